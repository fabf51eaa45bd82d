// Shows a text, or a rich-text or plain-text file, and lets the user reload
// it, print all of it or the selection, and save it as RTF or plain text.
// The update notes open here.
#pragma once

#include <QDialog>

#include <functional>

class QPrinter;
class QTextEdit;
class QToolBar;
class QPushButton;

class frmPrintPreview : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintPreview(QWidget* owner = nullptr);

    QToolBar* toolButtons = nullptr;
    QAction* cmdSave = nullptr;
    QAction* cmdRefresh = nullptr;
    QAction* cmdPrint = nullptr;
    QPushButton* cmdOK = nullptr;
    QTextEdit* rtfFile = nullptr;

    // Modal 1 waits until the window closes (and unloads it); 0 returns at once.
    void DisplayText(const QString& Information, const QString& Caption, int Modal, bool Floating);
    // Nothing is shown when the file does not exist.
    void DisplayFile(const QString& Filename, const QString& Caption, int Modal, bool Floating);
    QString ShownFile() const { return mFile; }

    // The tool bar's commands by key: "refresh", "print", "save".
    void toolButtons_ButtonClick(const QString& Key);
    void Reload();
    void Print();
    void Save();

    // The dialogs, replaceable by tests. The print dialog sets up Printer and
    // says whether only the selection prints; false when cancelled.
    static std::function<bool(QPrinter& Printer, bool HasSelection, bool& SelectionOnly)> PrintDialog;
    // The name to save to; "" when cancelled.
    static std::function<QString(const QString& ProposedName)> SaveDialog;
    // The printer the print dialog starts from.
    static std::function<std::unique_ptr<QPrinter>()> MakePrinter;


protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;

private:
    void setCaption(const QString& Caption, const QString& Fallback);
    void showWith(int Modal, bool Floating);
    void clearView();
    QString mFile;
};
