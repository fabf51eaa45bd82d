// The pop-out segue editor: a top-most window with a second, larger segue
// editor that is the log window's current editor while it is open.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class cLogSegueLink;
class frmLogDisplay;
class uSegueEditor;

class frmSegueEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kBusyText =
        "The Segue Editor is currently busy - please wait until it has finished the current task then "
        "try again";
    static constexpr const char* kSaveQuestion = "Do you want the changes to this Segue?";

    frmSegueEditor(frmLogDisplay* LogWindow, QWidget* Owner);
    ~frmSegueEditor() override;

    uSegueEditor* ctlSegEdit = nullptr;
    // Yes/No/Cancel question (QMessageBox buttons) and the busy warning; tests replace them.
    std::function<int(const QString& Text)> Ask;
    std::function<void(const QString& Text)> Warn;

    // Shows the window over the log window without taking the focus from it,
    // and makes its editor the current one.
    void Load();
    // False when the editor is busy, the question was cancelled or the save failed.
    bool QueryUnload();
    // Closes the window after QueryUnload agreed.
    void Unload();

    // The window's key handler, which sees every key of the window before its
    // controls: the program's key dispatcher first, then Space plays and
    // Escape closes. KeyCode is set to 0 when the key is taken.
    void Form_KeyDown(int& KeyCode, int Shift);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPointer<frmLogDisplay> mLog;
    bool mLoaded = false;
    // A Close waits for the recorded link to reach the log.
    bool mCloseWhenDone = false;
    const QEvent* mPreviewedKey = nullptr;
};
