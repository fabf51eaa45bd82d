// The raw editor of one row of the station database's Log table: every column
// in a plain box with its decoded value beside it, written back in place.
#pragma once

#include <QDialog>
#include <QMap>
#include <QVariant>

#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace ADODB {
class Connection;
}

// What the editor needs of the log window that owns it.
class ILogDetailsHost {
public:
    virtual ~ILogDetailsHost() = default;
    virtual double HighlightReference() const = 0;
    virtual void setHighlightReference(double Reference) = 0;
    virtual void UpdateDisplay(bool ForceUpdate, bool UpdateDash, bool ReReadSegue) = 0;
};

class frmLogItemDetails : public QDialog {
    Q_OBJECT
public:
    explicit frmLogItemDetails(QWidget* parent = nullptr);
    ~frmLogItemDetails() override;

    ILogDetailsHost* fLogDisplay = nullptr;

    void DisplayEvent(double Reference);
    double CurrentReference() const { return currentReference_; }

    // The box of a column (tests drive it as a user would).
    QWidget* control(const QString& name) const;
    QString companionText(const QString& name) const;
    QPushButton* cmdPrevEntry = nullptr;
    QPushButton* cmdSaveEntry = nullptr;
    QPushButton* cmdNextEntry = nullptr;
    QListWidget* listStatus = nullptr;

    void cmdSaveEntry_Click();
    void cmdPrevEntry_Click() { step(-1); }
    void cmdNextEntry_Click() { step(+1); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Box;
    void build();
    void boxChanged(Box& box);
    void statusChanged();
    void listStatus_ItemCheck(QListWidgetItem* item);
    void step(int offset);
    std::shared_ptr<ADODB::Connection> connection() const;
    QString boxText(const Box& box) const;
    void setBoxText(Box& box, const QString& text);

    QTabWidget* tbsEntry_ = nullptr;
    std::vector<std::unique_ptr<Box>> boxes_;
    QMap<QString, Box*> byName_;
    double currentReference_ = 0;
    bool loaded_ = false;
    bool loading_ = false;
    QString listTag_;
};
