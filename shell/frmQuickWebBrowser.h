// The small always-on-top web window: a page or a local HTML or text file with
// the caller's caption in its tool band, optional form data with the request,
// in-place editing of a local file and saving it back. One instance, reused.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QToolBar;
class uWebBrowser;

class frmQuickWebBrowser : public QWidget {
    Q_OBJECT
public:
    // The one window, made (and loaded) on first use.
    static frmQuickWebBrowser* Instance();
    static bool IsLoaded();
    // Shows the window (without an owner when Owner is null) and navigates it.
    static void ShowPage(const QString& Caption, const QString& URL, QWidget* Owner = nullptr);

    void Navigate(const QString& Caption, const QString& URL, const QString& PostHeaders);
    bool Editable() const { return mEditable; }
    void setEditable(bool Value);
    bool Emailable() const { return mEmailable; }
    void setEmailable(bool Value);
    bool Printable() const { return mPrintable; }
    void setPrintable(bool Value);
    void setBackColour(const QColor& Colour);

    // Commands of the two tool bars by key.
    void toolButtons_ButtonClick(const QString& Key);
    void toolPrint_ButtonClick(const QString& Key);

    QString CurrentDocument() const { return mCurrentDocument; }

    QFrame* CoolBar1 = nullptr;
    QLabel* lblBand1 = nullptr;
    QWidget* band2 = nullptr;
    QToolBar* toolPrint = nullptr;
    QToolBar* toolButtons = nullptr;
    QAction* cmdEditSave = nullptr;
    QAction* cmdEdit = nullptr;
    QAction* cmdPrintSave = nullptr;
    QAction* cmdEmail = nullptr;
    QAction* cmdPrint = nullptr;
    uWebBrowser* wbBrowser = nullptr;

    // Replaceable by tests: the closing question (6 Yes, 7 No, 2 Cancel) and
    // the save-copy dialog ("" when cancelled).
    static std::function<int()> AskSaveChanges;
    static std::function<QString(const QString& Proposed)> SaveCopyDialog;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit frmQuickWebBrowser(QWidget* owner = nullptr);
    ~frmQuickWebBrowser() override;
    bool handleKey(QKeyEvent* event);
    void layoutBands();
    void saveEdited();
    // Local files are written only inside the notes folder.
    bool mayWrite(const QString& Path) const;

    static QPointer<frmQuickWebBrowser> sInstance;
    bool mLoaded = false;
    bool mEditable = false;
    bool mEmailable = false;
    bool mPrintable = false;
    QString mCurrentDocument;
    QString sSaveFilename;
    QString sSourceFilename;
};
