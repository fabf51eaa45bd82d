// The input box window: a prompt, one text field, OK and Cancel. Always on
// top, fixed border, centred on its owner. The outcome starts as cancelled and
// becomes accepted only through OK.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmGoodInputBox : public QDialog {
    Q_OBJECT
public:
    explicit frmGoodInputBox(QWidget* owner = nullptr);

    QLabel* lblCaption = nullptr;
    QLineEdit* Text1 = nullptr;
    QListWidget* listMultiNonSel = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    bool ReturnText = false;
    // The list mode; it takes precedence over ReturnText.
    bool ReturnMultiListNonSel = false;
    // The answer: the text as typed, or the chosen entry's 1-based position.
    QString Tag;
    // "1" cancelled, "0" accepted.
    QString CancelL = QStringLiteral("1");
    // The text's maximum length; 0 is no limit.
    void setTLength(int length);
    int TLength() const { return mTLength; }

public slots:
    void cmdOk_Click();
    void cmdCancel_Click();
    void reject() override; // Esc

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int mTLength = 0;
};
