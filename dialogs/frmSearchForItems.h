// The search prompt: asks for the text to search for, or for all items.
#pragma once

#include <QDialog>

class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class frmSearchForItems : public QDialog {
    Q_OBJECT
public:
    explicit frmSearchForItems(QWidget* parent = nullptr);

    // True after OK with ReturnText the text as typed ("" for all items);
    // False after Cancel, Esc or the close box, with ReturnText empty.
    bool GetSearchString(const QString& InitialText, bool ShowAll, QString& ReturnText);

    QRadioButton* optAllItems = nullptr;
    QRadioButton* optSomeItems = nullptr;
    QFrame* fraSomeItems = nullptr;
    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void optionUpdate();
    QTabWidget* tbsItems = nullptr;
    bool mCancelled = false;
};
