// The station log window: the list of hours and items drawn line by line, the
// hour title and running-information strips, the navigation column, the
// information panel with the notes and the segue editor, the button bar, the
// remote-activity display and the no-database face.
#pragma once

#include "general/enLogAction.h"
#include "logview/LogDashboard.h"
#include "logview/LogDisplayTypes.h"
#include "logview/LogImageLists.h"
#include "logview/LogPanels.h"
#include "logview/tyTabButton.h"
#include "platform/os/OleDate.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QTextEdit;
class QTimer;
class cAudioSettings;
class cGraRendSvc;
class cGraphicsRenderer;
class cLogItem;
class cLogItems;
class cUser;
class uAnimatedGif;
class uClockStrip;
class uHoverButton;
class uPanel;
class uStatus;

// An owner-drawn picture box: the window draws into its image, the widget shows it.
class cLogPicture : public QWidget {
    Q_OBJECT
public:
    explicit cLogPicture(QWidget* parent = nullptr);
    QImage& Image() { return mImage; }
    const QImage& Image() const { return mImage; }
    int ScaleWidth() const { return width(); }
    int ScaleHeight() const { return height(); }
    // A blank picture of that size, as the widget's own are made.
    static QImage NewImage(QSize Size);
    uint32_t BackColor = 0xB1775B;
    // The drop marker: a thick inverted line along this row (-1 none).
    void setDropMark(int Y, int Left, int Right);
    int DropMarkY() const { return mDropMarkY; }

signals:
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage mImage;
    int mDropMarkY = -1;
    int mDropMarkLeft = 0;
    int mDropMarkRight = 0;
};

class frmLogItemDetails;
class frmJumpToCart;
class IAudioCallback;
class uAudioBrowser;
class ILogDetailsHost;
class frmLogDisplay;

// The editing half's dispatcher (logedit), set on the window by the shell.
class ILogActionDispatcher {
public:
    virtual ~ILogActionDispatcher() = default;
    virtual bool ProcessAction(frmLogDisplay& Window, int32_t Action, int32_t& Information, double Reference,
                               bool WaitForTimer) = 0;
    virtual void DelayTimerFired(frmLogDisplay& Window) = 0;
};

class frmLogDisplay : public QWidget {
    Q_OBJECT
public:
    explicit frmLogDisplay(std::shared_ptr<cGraphicsRenderer> Renderer = nullptr,
                           const cGraRendSvc* RenderServices = nullptr, QWidget* parent = nullptr);
    ~frmLogDisplay() override;

    // Public state, read and written by the rest of the program.
    bool mbShowSegEditor = false;
    bool mbUseDashboard = false;
    bool ScrollByPage = false;
    bool CancelOperation = false;
    double HighlightReference = 0;
    int16_t HighlightLine = 2;
    double LastHighlightReference = 0;
    int32_t LogDisplayMode = 0;
    int32_t HighlightItemHourMode = 0;
    bool HighlightItemHourAF = false;
    int16_t NumberVisibleLogLines = 0;
    int32_t BaseLogLineHeight = 0;
    int32_t BaseLogHighlightLineHeight = 0;
    bool CartBrowserVisible = false;
    double LogEditTempoIndexNo = 0;
    bool FollowTAE = false;
    QString mstrLogNotes;
    bool AutoRefreshActive = false;
    std::shared_ptr<cUser> clsCurrentUser;
    std::shared_ptr<cGraphicsRenderer> clsRenderer;

    // What the window asks of the main window.
    std::function<void()> OpenStationDatabase;
    std::function<bool()> IsConnected;
    std::function<void(int32_t TabReference, int32_t ButtonReference, bool Enabled)> MainSetTabButtonEnabled;
    // Makes the window the main window's current one, on the Log tab.
    std::function<void()> ActivateLogTab;
    // The one folder whose small text files notes may name; empty: none are read.
    QString NotesFolder;
    // The players' settings (their volume and fade level shape edited lengths); unset: full volume, fade to
    // 0.
    std::function<std::shared_ptr<cAudioSettings>()> AudioSettings;

    void LoadSettings(bool UpdateLog);
    void SetTabButtonEnabled(int32_t ButtonReference, bool Enabled);
    void SetTabButtonHighlit(int32_t ButtonReference, bool Highlit);
    void UpdateDisplay(bool ForceUpdate, bool UpdateDash, bool ReReadSegue);
    void UpdateCache(bool ForceUpdate);
    void ShowSearching(bool SearchVisible, bool InstantDisplay);
    bool CancelOpBtnVisible() const;
    void setCancelOpBtnVisible(bool value);
    void SetRequestCounts(int32_t Current, int32_t Total);
    QString GetIconReference(int32_t ItemType) const;
    QString ServerAddress() const;
    void setServerAddress(const QString& value);
    // True while the pop-out segue editor window holds the segue; the local editor is covered.
    bool PopoutSegEditorActive() const { return mbPopoutSegEditorActive; }
    void setPopoutSegEditorActive(bool Value);
    uPanel* pnlSegEditCover = nullptr;
    void ShowNotes();
    void tmrScrollInformation_Timer();
    void imgInformationPic_Click();
    void picLogNotesEdit_Click() { imgInformationPic_Click(); }
    QTimer* tmrScrollInformation = nullptr;
    QLabel* picLogNotesEdit = nullptr;
    // Runs one action through the dispatcher (with WaitForTimer about 100 ms
    // later from the window's timer); without a dispatcher it is traced and refused.
    bool ProcessAction(int32_t Action, int32_t Information, double Reference, bool WaitForTimer);
    std::shared_ptr<ILogActionDispatcher> Actions;
    // Shows or hides the cart browser panel and lays the window out again.
    void setCartBrowserVisible(bool Visible);
    // The raw editor of the highlighted entry's database row.
    frmLogItemDetails* LogItemDetails() const;
    // Set while the user's permissions and preferences are applied at login.
    void setLoadingUserSettings(bool Value) { mbLoadingUserSettings = Value; }
    // Highlights the entry due now and follows the log again; Interactive lets
    // it say that nothing is left.
    void JumpToNow(bool Interactive = false);

    // Moving through the log.
    void QScrollDown(int Change);
    void QScrollUp(int Change);
    void ShowNextHour();
    void ShowPreviousHour();
    void UpdateUserLastActive();
    QRect GetLogLinePositionByReference(double Reference) const;
    // WheelDistance in 120ths of a step, positive away from the user.
    void HWndGrab1_WindowsMouseWheel(int WheelDistance);
    // KeyCode (virtual key) is set to 0 when the key is consumed.
    void Form_KeyDown(int& KeyCode, int Shift);
    // Button 1 left, 2 right; Shift the Shift/Ctrl mask; X and Y pixels in picLog.
    void picLog_MouseDown(int Button, int Shift, int X, int Y);
    void picLog_MouseMove(int Button, int Shift, int X, int Y);
    void picLog_MouseUp(int Button, int Shift, int X, int Y);
    void picLog_DblClick();
    void hovScroll_MouseDown(bool Down);
    void hovScroll_MouseUp(bool Down);
    void tmrScroll_Timer();
    // The right-click menus (the editing code fills these in).
    std::function<void(bool ChangeTypeOnly, bool ChangeEndTypeOnly)> ShowPopupEditMenu;
    std::function<void()> ShowHourStartPopupMenu;
    // The program-wide dispatcher's say on a key first: returns the key left (0 consumed).
    std::function<int(int KeyCode, int Shift, bool TakeDigitKeys)> HandleKeyCommand;
    // Starts the drag of a log entry (returns when it ends); empty: no drag.
    std::function<void(double Reference)> StartLogItemDrag;
    // Drag and drop on the list. The text a drag of LogEditTempoIndexNo
    // carries (empty: nothing to drag); the effect a drop at Y would have and
    // the drop itself (0 none, 1 copy, 2 move); State 0 enter, 1 leave, 2 over.
    QString lblTempoNXTEntry_OLEStartDrag();
    int32_t picLog_OLEDragOver(const QString* Text, int Shift, int Y, int State);
    int32_t picLog_OLEDragDrop(const QString* Text, int Shift, int Y);
    int DropMarkLine() const { return miDropMarkLine; }
    bool DashUpdateInhibited() const { return mbInhibitDashUpdate; }
    double SelectionStart() const { return mdSelectionStart; }
    double SelectionEnd() const { return mdSelectionEnd; }
    int32_t ClipboardMode() const { return mlClipboardMode; }
    void setClipboardMode(int32_t Mode) { mlClipboardMode = Mode; }
    void setSelection(double Start, double End)
    {
        mdSelectionStart = Start;
        mdSelectionEnd = End;
    }
    bool DragArmed() const { return mbDragArmed; }
    QTimer* tmrScroll = nullptr;

    void setCartBrowser(std::unique_ptr<ILogCartBrowser> Browser);
    // The cart browser panel: its buttons and the browser's events.
    uAudioBrowser* ctlBrowser() const;
    IAudioCallback* BrowserCallback();
    frmJumpToCart* JumpToCart();
    void cmdBrowserJump_Click();
    void cmdBrowserFind_Click();
    void ctlBrowser_SearchStarted();
    void ctlBrowser_SearchFinished();
    void ctlBrowser_LoadPlayerRequested(const QString& HDReference);
    // Loads a cart into the players (the shell sets it; empty: no players).
    std::function<void(const QString& HDReference)> LoadCartIntoPlayers;
    // The search prompt (tests replace it; empty: the dialog).
    std::function<bool(const QString& InitialText, bool ShowAll, QString& ReturnText)> AskSearchString;
    QWidget* picBrowserTopButtons = nullptr;
    uPanel* cmdBrowserJump = nullptr;
    uPanel* cmdBrowserFind = nullptr;
    uPanel* cmdBrowserUp = nullptr;
    uPanel* cmdBrowserDown = nullptr;
    QLabel* lblBrowserSearch = nullptr;
    ILogCartBrowser* CartBrowser() const { return mBrowser.get(); }
    void setSegueEditor(std::unique_ptr<ILogSegueEditor> Editor);
    ILogSegueEditor* SegueEditor() const { return mSegEdit.get(); }

    void clsRenderer_FactorsChanged();
    void clsCurrentUser_PreferencesChanged(int32_t ApplicationMask, const QString& PreferenceName);
    void clsCurrentUser_PermissionsChanged(int32_t, const QString&) {}
    void cmdOpenDatabase_Click();
    // The window became the active one of the main window.
    void Form_Activate();
    void Form_Resize();

    // Controls.
    uClockStrip* pnlClockStrip = nullptr;
    QWidget* picRemoteButtons = nullptr;
    uPanel* cmdRefresh = nullptr;
    QWidget* fraLogNavigation = nullptr;
    uHoverButton* hovPrevHour = nullptr;
    uHoverButton* hovUp = nullptr;
    uHoverButton* hovHome = nullptr;
    uHoverButton* hovDown = nullptr;
    uHoverButton* hovNextHour = nullptr;
    uHoverButton* hovTrash = nullptr;
    uPanel* pnlLogItemInformation = nullptr;
    QWidget* picInformation = nullptr;
    QLabel* imgInformationPic = nullptr;
    QTextEdit* rtfLogNotes = nullptr;
    uStatus* pnlStatus = nullptr;
    uPanel* cmdCancelOp = nullptr;
    uPanel* pnlButtons = nullptr;
    QList<uHoverButton*> hovButton; // index 0 is member 1
    uPanel* pnlLogOuter = nullptr;
    uPanel* pnlLogInner = nullptr;
    QWidget* pnlAnimation = nullptr;
    QWidget* picSearching = nullptr; // the animation's panel, as the main window knows it
    uAnimatedGif* ctlAnim = nullptr;
    uPanel* pnlRunningInfo = nullptr;
    QLabel* lblTimeRemainingDesc = nullptr;
    QLabel* lblTimeRemaining = nullptr;
    uHoverButton* hovTimingRefresh = nullptr;
    uPanel* pnlRemoteRunningInfo = nullptr;
    QLabel* imgServerConnection = nullptr;
    QLabel* lblCurrentServerDesc = nullptr;
    QLabel* lblCurrentServer = nullptr;
    QLabel* lblActivity = nullptr;
    cLogPicture* picLog = nullptr;
    cLogPicture* picLogHourType = nullptr;
    uPanel* pnlNoDatabaseOuter = nullptr;
    uPanel* pnlNoDatabaseInner = nullptr;
    uPanel* cmdOpenDatabase = nullptr;
    uPanel* pnlBrowserOuter = nullptr;
    uPanel* pnlBrowserInner = nullptr;
    QTimer* tmrTimer = nullptr;
    QTimer* tmrProcessActionDelay = nullptr;
    QTimer* tmrRemoteSearching = nullptr;

    cLogImageList imgList16{QStringLiteral("imgList16"), {16, 16}};
    cLogImageList imgList32{QStringLiteral("imgList32"), {32, 32}};
    cLogImageList imgList44{QStringLiteral("imgList44"), {44, 44}};
    cLogImageList imgListSegueArrow{QStringLiteral("imgListSegueArrow"), {60, 31}};
    cLogImageList imgListTabButtons{QStringLiteral("imgListTabButtons"), {32, 32}};

    // The dashboard face (the editing half's, handed in by the shell); it
    // shows above the list while mbUseDashboard is set and also handles the
    // engine window's events for the list's running-info strip.
    void setDashboard(std::unique_ptr<ILogDashboard> Dashboard);
    ILogDashboard* Dashboard() const { return mDash.get(); }
    QWidget* pnlDashOuter = nullptr;
    QLabel* lblNextSegueDesc = nullptr;
    QLabel* pnlNextSegue = nullptr;
    QLabel* lblOverrunDesc = nullptr;
    QLabel* pnlOverrun = nullptr;
    kzos::tySplitDate LastDisplayUpdate() const { return mdLastDisplayUpdate; }
    kzos::tySplitDate LastUserActivity() const { return mdLastUserActivity; }
    // Lays the running-info strip out again after its labels changed.
    void pnlRunningInfo_Resize();

    // What the last redraw left, for the pointer code and the tests.
    const tyLogDisplayLine& Line(int Index) const { return mShownLines.at(static_cast<size_t>(Index - 1)); }
    const tyTabButton& TabButton(int Index) const { return mTabButtons.at(Index - 1); }
    int TabButtonCount() const { return static_cast<int>(mTabButtons.size()); }
    QString HourTitle() const;
    bool Unloading() const { return mbUnloading; }
    QString HourExportTool() const { return mstrHourExportTool; }
    int32_t SegueDisplayMode() const { return mlSegueDisplayMode; }
    void setSegueDisplayMode(int32_t Value) { mlSegueDisplayMode = Value; }
    bool DisplayEditedLengths() const { return mbDisplayEditedLengths; }
    bool DisplayHDRefs() const { return mbDisplayHDRefs; }
    bool HighlightDoubleHeight() const { return mbHighlightDoubleHeight; }
    // The pass that draws one item line, and the two text lines it drew last
    // (for the tests of the painter).
    void DrawLogItemLine(int LineIndex, const std::shared_ptr<cLogItem>& Item);
    const tyLogDisplayElement& DrawnText(int Row) const { return mText.at(static_cast<size_t>(Row - 1)); }
    void CalculateVisibleLogLines(bool Redraw);
    void LayoutLogColumns();
    // A step inside each pass (tests only), after the lines are cleared and
    // before the station is asked: a fault thrown, or input arriving meanwhile.
    std::function<void()> RedrawFault;

    QList<int32_t> ActionsRun;
    std::shared_ptr<cUser> User() const { return clsCurrentUser; }

signals:
    void LogItemClicked(double LogReference);
    void LogEditItemRequest(double LogReference, bool& Handled);
    void LogHighlightChanged(double LogReference, std::shared_ptr<cLogItem> LogItem);
    void ActionRun(int32_t Action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    int LogLineAtY(int Y) const;
    void statusIconClick(double Reference);
    // The window's keys, taken before the control that has the focus: True when consumed.
    bool previewKey(QObject* Watched, QEvent* Event);
    const QEvent* mPreviewedKey = nullptr;
    void invertLineFrame(const tyLogDisplayLine& Line);
    static bool IsXInElement(const tyLogDisplayElement& Element, int X);
    void focusHolder();
    void wireNavigation();
    void wireDrops();
    void buildNotesPanel();
    QString mShownNotes;
    void buildBrowserButtons();
    void layoutBrowserButtons();
    void wireCartBrowser();
    std::shared_ptr<IAudioCallback> mJumpCallback;
    QPointer<frmJumpToCart> mJumpToCart;
    void runItemDrag();
    void eraseDropMark();
    void dragScroll(int Y);
    bool dropEvent(QEvent* Event);
    bool dropFinished(const char* Why);
    void dropRefresh();
    void SpeakCurrentLogItem() {}

    void Form_Load();
    void Form_Unload();
    void UpdateTabButtons(int ButtonIndex);
    void applyLayout();
    void pnlLogInner_Resize();
    void setPictureFont(const QFont& Font);
    // False when the picture drawn is already behind (the highlight moved on or the list was resized
    // meanwhile).
    bool redrawPass(bool ReRead, bool Forced);
    void paintStripSegment();
    void DrawSegueArrows(QPainter& p);
    void prepareNotes(const std::shared_ptr<cLogItem>& Item);
    void hovButton_Click(int Index);
    QFont stationFont(const QString& Text, const QFont& Fallback) const;

    // The raw editor of the highlighted entry's database row, shown by action 31.
    QPointer<frmLogItemDetails> mLogItemDetails;
    std::unique_ptr<ILogDetailsHost> mDetailsHost;
    std::unique_ptr<ILogCartBrowser> mBrowser;
    std::unique_ptr<ILogSegueEditor> mSegEdit;
    std::unique_ptr<ILogDashboard> mDash;
    std::unique_ptr<cGraRendSvc> mOwnServices;
    const cGraRendSvc* mRenderServices = nullptr;
    std::shared_ptr<cGraphicsRenderer> mclsLiveHourRenderer;
    std::shared_ptr<cGraphicsRenderer> mclsAutoHourRenderer;

    bool mbUnloading = false;
    bool mbUpdatingDisplay = false;
    bool mbHighlightDoubleHeight = true;
    bool mbDisplayPictures = true;
    bool mbDisplayEditedLengths = true;
    bool mbDisplayHDRefs = true;
    int32_t mlSegueDisplayMode = 1;
    bool mbLoadingUserSettings = false;
    bool mbInfoPanelShown = false;
    bool mbPopoutSegEditorActive = false;
    bool mbDisplayHourGap = true;
    QString mstrHourExportTool;
    QFont mfntLogItem;
    QFont mfntLogHighlightItem;
    int16_t miLastDrawnHighlightLine = 0;
    kzos::tySplitDate mdLastDisplayUpdate;
    // The lines of the pass being drawn, and those of the picture on the screen.
    std::array<tyLogDisplayLine, kMaxLogLines> mLines{};
    std::array<tyLogDisplayLine, kMaxLogLines> mShownLines{};
    // A redraw asked for while a pass runs, served after it; and one left to the event loop.
    struct tyRedrawAsk {
        bool Asked = false;
        bool Forced = false;
        bool Dash = false;
        bool ReRead = false;
    };
    tyRedrawAsk mRedrawAsk;
    tyRedrawAsk mPostedRedraw;
    static constexpr int kRedrawPassesInARow = 3;
    void postRedraw(bool UpdateDash, bool ReReadSegue);
    QList<tyTabButton> mTabButtons;
    QString mServerAddress;

    // Column templates.
    tyLogColumn mcolTypeIcon, mcolStartTime, mcolCartNumber, mcolHookIcon, mcolInfoIcon, mcolLoopIcon,
        mcolPicture, mcolLength, mcolUneditedLength, mcolEnding, mcolIntro, mcolStatusIcon;
    std::array<tyLogColumn, 2> mcolText{};
    tyLogDisplayElement melTypeIcon, melStatusIcon, melInfoIcon;
    // Elements whose drawn rectangles carry from line to line.
    std::array<tyLogDisplayElement, 2> mText{};
    tyLogDisplayElement mLengthEl, mUnedited, mIntro, mEnding, mCartNumber, mStartTime;

    // Pass state.
    double mHS = 0;
    int32_t mHourMode = 1;
    bool mHourAF = false;
    int mStripTop = 0;
    int mStripBottom = -1;
    QPainter* mLogPainter = nullptr;
    QPainter* mStripPainter = nullptr;
    std::shared_ptr<cLogItem> mHighlightItem;
    std::shared_ptr<cLogItems> mList;
    // The notes shown for this item object (a new object after any cache change).
    std::shared_ptr<cLogItem> mNotesItem;
    QString mNotesText;

    // Pointer and scrolling state.
    int mMouseDownX = -1;
    int mMouseDownY = -1;
    bool mbDragArmed = false;
    double mdSelectionStart = 0;
    double mdSelectionEnd = 0;
    int32_t mlClipboardMode = 0;
    kzos::tySplitDate mdLastUserActivity;
    bool mbScrollingDown = false;
    bool mbDragScrolling = false;
    bool mbScrollTimerFired = false;
    bool mbInWheel = false;

    // Drag and drop state.
    int miDropMarkLine = 0;
    bool mbInhibitDashUpdate = false;
    bool mbItemDragRunning = false;
};
