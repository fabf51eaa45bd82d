#include "logview/frmLogDisplay.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uClockStrip.h"
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "dialogs/frmLogItemDetails.h"
#include "engine/ui/frmTempoAudioEngine.h"
#include "general/LocalisationFN.h"
#include "general/kzGeneral.h"
#include "logview/LogElementPainter.h"
#include "logview/LogFunctions.h"
#include "logview/LogGeometry.h"
#include "logview/LogLineRules.h"
#include "logview/LogNotes.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/Folders.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/browser/uAudioBrowser.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/wendlock/cUser.h"
#include "station/PlaySysGlobals.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

using kzGeneral::WriteDebugLog;

namespace {

constexpr int32_t kLevel = kzGeneral::dlNormal;

// Clears a flag on every way out of a scope.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : mFlag(flag) { mFlag = true; }
    ~FlagGuard() { mFlag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& mFlag;
};

QRect px(int l, int t, int w, int h)
{
    return LogGeometry::ToPixels(QRect(l, t, w, h));
}

QColor colour(uint32_t bgr)
{
    return kzos::vbColorToQColor(bgr);
}

tyRect toRect(int l, int t, int r, int b)
{
    return tyRect{l, t, r, b};
}

QString boolWord(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

// A 96 dpi image, so point sizes draw as on the screen.
void sizeImage(QImage& image, QSize size)
{
    if (image.size() == size)
        return;
    image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
}

class cIdleSegueEditor : public ILogSegueEditor {
public:
    explicit cIdleSegueEditor(QWidget* parent)
    {
        mPanel = new uPanel(parent);
        mPanel->setObjectName(QStringLiteral("ctlSegEdit"));
        mPanel->setCaption(QStringLiteral("Segue Editor"));
    }
    // The panel goes with the stand-in when the real editor takes its place.
    ~cIdleSegueEditor() override { delete mPanel.data(); }
    QWidget* EditorWidget() override { return mPanel; }
    bool HasItems() const override { return false; }
    double ItemReference(int) const override { return 0; }
    void Clear() override {}
    void SetPlaySysLog(std::shared_ptr<IPlaySysLog>) override {}
    void LoadLogItem(double, bool, bool, const std::shared_ptr<cLogItems>&) override {}

private:
    QPointer<uPanel> mPanel;
};

} // namespace

std::unique_ptr<ILogSegueEditor> NewIdleSegueEditor(QWidget* Parent)
{
    return std::make_unique<cIdleSegueEditor>(Parent);
}

// ---- The picture box ----

cLogPicture::cLogPicture(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    sizeImage(mImage, QSize(1, 1));
    mImage.fill(colour(BackColor));
}

void cLogPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, mImage);
    if (mDropMarkY >= 0) {
        p.setCompositionMode(QPainter::CompositionMode_Difference);
        p.fillRect(QRect(QPoint(mDropMarkLeft, mDropMarkY - 4), QPoint(mDropMarkRight, mDropMarkY + 4)),
                   Qt::white);
    }
}

void cLogPicture::setDropMark(int Y, int Left, int Right)
{
    mDropMarkY = Y;
    mDropMarkLeft = Left;
    mDropMarkRight = Right;
    update();
}

void cLogPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QImage old = mImage;
    sizeImage(mImage, size());
    if (old.size() != mImage.size()) {
        mImage.fill(colour(BackColor));
        QPainter(&mImage).drawImage(0, 0, old);
    }
    emit Resized();
}

// ---- Creation and load ----

frmLogDisplay::frmLogDisplay(std::shared_ptr<cGraphicsRenderer> Renderer, const cGraRendSvc* RenderServices,
                             QWidget* parent)
    : QWidget(parent), clsRenderer(std::move(Renderer)), mRenderServices(RenderServices)
{
    setObjectName(QStringLiteral("frmLogDisplay"));
    setWindowTitle(QStringLiteral("Log"));
    setAutoFillBackground(true);
    QFont formFont(QStringLiteral("Arial"));
    formFont.setPointSizeF(8.25);
    setFont(formFont);
    resize(kzos::twipsToPixels(11460), kzos::twipsToPixels(8130));

    // Without the main window's services (tests, tools) the window keeps its own.
    if (!mRenderServices) {
        mOwnServices = std::make_unique<cGraRendSvc>();
        mRenderServices = mOwnServices.get();
    }
    if (!clsRenderer)
        clsRenderer = mRenderServices->NewGraphicsRenderer();

    auto panel = [this](QWidget* parent, const char* name, QRect design, bool visible = true) {
        auto* p = new uPanel(parent);
        p->setObjectName(QString::fromLatin1(name));
        p->setGraphicsRenderer(clsRenderer);
        p->setGeometry(design);
        p->setVisible(visible);
        return p;
    };
    auto hover = [this](QWidget* parent, const char* name, const QString& caption, const QString& tip,
                        QRect design) {
        auto* h = new uHoverButton(parent);
        h->setObjectName(QString::fromLatin1(name));
        h->setCaption(caption);
        h->setToolTip(tip);
        h->setGeometry(design);
        return h;
    };
    auto label = [](QWidget* parent, const char* name, const QString& text) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };

    pnlClockStrip = new uClockStrip(this);
    pnlClockStrip->setObjectName(QStringLiteral("pnlClockStrip"));
    pnlClockStrip->setGraphicsRenderer(clsRenderer);
    pnlClockStrip->setGeometry(px(8640, 60, 2715, 675));
    pnlClockStrip->setToolTip(QStringLiteral("Click the clock to change it's mode"));

    picRemoteButtons = new QWidget(this);
    picRemoteButtons->setObjectName(QStringLiteral("picRemoteButtons"));
    picRemoteButtons->setGeometry(px(1680, 60, 7635, 315));
    cmdRefresh = panel(picRemoteButtons, "cmdRefresh", QRect(0, 0, 509, 21));
    cmdRefresh->setStyle(p3sButton);
    cmdRefresh->setCaption(QStringLiteral("Refresh"));
    cmdRefresh->setToolTip(QStringLiteral("Refresh the Log Display"));
    connect(cmdRefresh, &uPanel::Click, this, [this] {
        UpdateCache(true);
        UpdateDisplay(true, false, true);
    });

    fraLogNavigation = new QWidget(this);
    fraLogNavigation->setObjectName(QStringLiteral("fraLogNavigation"));
    fraLogNavigation->setGeometry(px(10860, 780, 555, 7095));
    hovPrevHour =
        hover(fraLogNavigation, "hovPrevHour", QStringLiteral("Hour"), QString(), px(0, 120, 555, 555));
    hovUp = hover(fraLogNavigation, "hovUp", QString(QChar(0x25B2)), QStringLiteral("Scroll up"),
                  px(60, 1680, 555, 555));
    hovHome = hover(fraLogNavigation, "hovHome", QStringLiteral("Now"), QStringLiteral("Jump to now"),
                    px(0, 2820, 555, 555));
    hovDown = hover(fraLogNavigation, "hovDown", QString(QChar(0x25BC)), QStringLiteral("Scroll down"),
                    px(60, 3960, 555, 555));
    hovNextHour =
        hover(fraLogNavigation, "hovNextHour", QStringLiteral("Hour"), QString(), px(0, 5100, 555, 555));
    hovTrash = hover(fraLogNavigation, "hovTrash", QStringLiteral("Trash"), QString(), px(0, 6240, 615, 735));
    connect(hovHome, &uHoverButton::Click, this, [this] { ProcessAction(22, -1, 0, false); });

    pnlLogItemInformation = panel(this, "pnlLogItemInformation", px(60, 6600, 10695, 1455));
    picInformation = new QWidget(pnlLogItemInformation);
    picInformation->setObjectName(QStringLiteral("picInformation"));
    picInformation->setAutoFillBackground(true);
    {
        QPalette pal = picInformation->palette();
        pal.setColor(QPalette::Window, Qt::white);
        picInformation->setPalette(pal);
    }
    picInformation->setGeometry(px(60, 60, 3615, 1335));
    imgInformationPic = label(picInformation, "imgInformationPic", QString());
    imgInformationPic->setGeometry(px(60, 60, 660, 660));
    imgInformationPic->setScaledContents(true);
    rtfLogNotes = new QTextEdit(picInformation);
    rtfLogNotes->setObjectName(QStringLiteral("rtfLogNotes"));
    rtfLogNotes->setReadOnly(true);
    rtfLogNotes->setFrameShape(QFrame::NoFrame);
    rtfLogNotes->setGeometry(px(780, 60, 2835, 1155));
    buildNotesPanel();
    pnlStatus = new uStatus(picInformation);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setGraphicsRenderer(clsRenderer);
    pnlStatus->setGeometry(px(780, 60, 2595, 1155));
    pnlStatus->hide();
    connect(pnlStatus, &uStatus::Show, this, [this] {
        pnlStatus->show();
        pnlStatus->raise();
        pnlStatus->setFocus();
    });
    connect(pnlStatus, &uStatus::Hide, this, [this] { pnlStatus->hide(); });
    cmdCancelOp = panel(picInformation, "cmdCancelOp", px(3000, 60, 645, 1155), false);
    cmdCancelOp->setStyle(p3sButton);
    cmdCancelOp->setMaskColour(0xC0C0C0);
    cmdCancelOp->setUseMaskColour(true);
    cmdCancelOp->setDisplayPressedBevel(false);
    cmdCancelOp->setDisplayUnPressedBevel(false);
    cmdCancelOp->setToolTip(QStringLiteral("Cancel the current operation"));
    connect(cmdCancelOp, &uPanel::Click, this, [this] { CancelOperation = true; });
    setSegueEditor(NewIdleSegueEditor(pnlLogItemInformation));

    pnlButtons = panel(this, "pnlButtons", px(60, 3780, 11235, 675), false);
    {
        auto* first = hover(pnlButtons, "hovButton", QString(), QString(), px(60, 60, 1800, 525));
        hovButton.append(first);
        connect(first, &uHoverButton::Click, this, [this] { hovButton_Click(1); });
    }

    pnlLogOuter = panel(this, "pnlLogOuter", px(240, 780, 10695, 5775));
    pnlLogInner = panel(pnlLogOuter, "pnlLogInner", px(60, 60, 10335, 4215));
    picLogHourType = new cLogPicture(pnlLogInner);
    picLogHourType->setObjectName(QStringLiteral("picLogHourType"));
    picLogHourType->setGeometry(px(60, 60, 135, 2535));
    picLog = new cLogPicture(pnlLogInner);
    picLog->setObjectName(QStringLiteral("picLog"));
    picLog->setGeometry(px(180, 60, 7695, 2655));
    QFont logFont(QStringLiteral("Arial"));
    logFont.setPointSizeF(9.75);
    picLog->setFont(logFont);

    pnlRunningInfo = panel(pnlLogInner, "pnlRunningInfo", px(60, 2280, 10035, 435));
    lblTimeRemainingDesc = label(pnlRunningInfo, "lblTimeRemainingDesc", QStringLiteral("Time Remaining:"));
    lblTimeRemainingDesc->setProperty("Tag", QStringLiteral("~257"));
    lblTimeRemaining = label(pnlRunningInfo, "lblTimeRemaining", QString());
    hovTimingRefresh = hover(pnlRunningInfo, "hovTimingRefresh", QString(), QString(), px(0, 60, 255, 315));
    hovTimingRefresh->hide();
    // The running engine's figures; hidden while it is in Standby.
    lblNextSegueDesc = label(pnlRunningInfo, "lblNextSegueDesc", QStringLiteral("Next Segue:"));
    pnlNextSegue = label(pnlRunningInfo, "pnlNextSegue", QString());
    lblOverrunDesc = label(pnlRunningInfo, "lblOverrunDesc", QStringLiteral("Overrun:"));
    pnlOverrun = label(pnlRunningInfo, "pnlOverrun", QString());
    for (QLabel* l : {pnlNextSegue, pnlOverrun}) {
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        l->setMinimumWidth(kzos::twipsToPixels(1000));
    }
    for (QLabel* l : {lblNextSegueDesc, pnlNextSegue, lblOverrunDesc, pnlOverrun})
        l->hide();
    pnlRemoteRunningInfo = panel(pnlLogInner, "pnlRemoteRunningInfo", px(60, 3480, 10035, 435));
    imgServerConnection = label(pnlRemoteRunningInfo, "imgServerConnection", QString());
    imgServerConnection->setGeometry(px(120, 0, 480, 480));
    lblCurrentServerDesc =
        label(pnlRemoteRunningInfo, "lblCurrentServerDesc", QStringLiteral("Connected to:"));
    lblCurrentServer = label(pnlRemoteRunningInfo, "lblCurrentServer", QString());
    lblActivity = label(pnlRemoteRunningInfo, "lblActivity", QString());
    lblActivity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    {
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(12);
        f.setBold(true);
        lblActivity->setFont(f);
    }

    pnlAnimation = new QFrame(pnlLogInner);
    pnlAnimation->setObjectName(QStringLiteral("pnlAnimation"));
    static_cast<QFrame*>(pnlAnimation)->setFrameShape(QFrame::Panel);
    pnlAnimation->setAutoFillBackground(true);
    pnlAnimation->hide();
    picSearching = pnlAnimation;
    ctlAnim = label(pnlAnimation, "ctlAnim", QStringLiteral("Searching..."));
    ctlAnim->setAlignment(Qt::AlignCenter);
    ctlAnim->setGeometry(px(60, 60, 2955, 1095));

    pnlDashOuter = new QWidget(this);
    pnlDashOuter->setObjectName(QStringLiteral("pnlDashOuter"));
    pnlDashOuter->hide();

    pnlNoDatabaseOuter = panel(this, "pnlNoDatabaseOuter", px(3720, 1380, 3195, 4875), false);
    pnlNoDatabaseInner = panel(pnlNoDatabaseOuter, "pnlNoDatabaseInner", px(60, 60, 2235, 1695));
    cmdOpenDatabase = panel(pnlNoDatabaseInner, "cmdOpenDatabase", px(480, 300, 1335, 1275));
    cmdOpenDatabase->setStyle(p3sButton);
    cmdOpenDatabase->setCaption(QStringLiteral("Open Database"));
    connect(cmdOpenDatabase, &uPanel::Click, this, [this] { cmdOpenDatabase_Click(); });

    pnlBrowserOuter = panel(this, "pnlBrowserOuter", px(60, 780, 4245, 7335), false);
    pnlBrowserInner = panel(pnlBrowserOuter, "pnlBrowserInner", px(120, 720, 4035, 6495));
    buildBrowserButtons();

    tmrTimer = new QTimer(this);
    tmrTimer->setInterval(250);
    connect(tmrTimer, &QTimer::timeout, this, [this] {
        if (mDash && !mbUnloading)
            mDash->Tick();
    });
    connect(
        pnlClockStrip, &uClockStrip::OLEDragOver, this,
        [this](const QMimeData* Data, int32_t& Effect, int16_t&, int16_t&, float&, float&, int16_t& State) {
            const QString text = Data && Data->hasText() ? Data->text() : QString();
            Effect = mDash ? mDash->ClockStripDragOver(text, State == 1) : 0;
        });
    connect(pnlClockStrip, &uClockStrip::OLEDragDrop, this,
            [this](const QMimeData* Data, int32_t& Effect, int16_t&, int16_t&, float&, float&) {
                const QString text = Data && Data->hasText() ? Data->text() : QString();
                Effect = mDash ? mDash->ClockStripDrop(text) : 0;
            });
    connect(pnlClockStrip, &uClockStrip::ClockDisplayModeChanged, this, [this](enClockDisplayMode Mode) {
        if (mDash)
            mDash->ClockDisplayModeChanged(Mode);
    });
    tmrProcessActionDelay = new QTimer(this);
    tmrProcessActionDelay->setSingleShot(true);
    tmrProcessActionDelay->setInterval(100);
    connect(tmrProcessActionDelay, &QTimer::timeout, this, [this] {
        if (Actions) {
            Actions->DelayTimerFired(*this);
            return;
        }
        const QList<int32_t> actions = std::exchange(mDelayed, {});
        for (int32_t action : actions)
            ProcessAction(action, -1, 0, false);
    });
    wireNavigation();
    wireDrops();
    tmrRemoteSearching = new QTimer(this);
    tmrRemoteSearching->setSingleShot(true);
    tmrRemoteSearching->setInterval(400);
    connect(tmrRemoteSearching, &QTimer::timeout, this, [this] {
        pnlAnimation->show();
        pnlAnimation->raise();
    });

    for (cLogImageList* list : {&imgList16, &imgList32, &imgList44, &imgListSegueArrow, &imgListTabButtons}) {
        const QString n = list->Name();
        const QStringList keys = n == QLatin1String("imgList16")           ? LogImageLists::Keys16()
                                 : n == QLatin1String("imgList44")         ? LogImageLists::Keys44()
                                 : n == QLatin1String("imgListSegueArrow") ? LogImageLists::KeysSegueArrow()
                                 : n == QLatin1String("imgListTabButtons") ? LogImageLists::KeysTabButtons()
                                                                           : LogImageLists::Keys32();
        if (!list->Load(keys))
            WriteDebugLog(QStringLiteral("Log window images missing from ") + n + QStringLiteral(": ") +
                              list->Missing().join(QLatin1Char(',')),
                          kzGeneral::dlNormal);
    }
    connect(picLog, &cLogPicture::Resized, this, [this] {
        if (!mbUnloading)
            pnlLogInner_Resize();
    });
    if (clsRenderer)
        connect(clsRenderer.get(), &cGraphicsRenderer::FactorsChanged, this,
                [this] { clsRenderer_FactorsChanged(); });

    Form_Load();
}

frmLogDisplay::~frmLogDisplay()
{
    Form_Unload();
}

namespace {

// What the raw editor asks of its log window.
class DetailsHost : public ILogDetailsHost {
public:
    explicit DetailsHost(frmLogDisplay* log) : mLog(log) {}
    double HighlightReference() const override { return mLog ? mLog->HighlightReference : 0; }
    void setHighlightReference(double Reference) override
    {
        if (mLog)
            mLog->HighlightReference = Reference;
    }
    void UpdateDisplay(bool ForceUpdate, bool UpdateDash, bool ReReadSegue) override
    {
        if (mLog)
            mLog->UpdateDisplay(ForceUpdate, UpdateDash, ReReadSegue);
    }

private:
    QPointer<frmLogDisplay> mLog;
};

} // namespace

void frmLogDisplay::Form_Load()
{
    WriteDebugLog(QStringLiteral("Load Log Display"), kLevel, kzGeneral::diIndent);
    mbHighlightDoubleHeight = true;
    mfntLogItem = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
    mfntLogHighlightItem = QFont(QStringLiteral("Arial"), 20, QFont::Bold);
    mclsLiveHourRenderer = mRenderServices->NewGraphicsRenderer();
    mclsLiveHourRenderer->SetToColour(0x4080FF);
    mclsAutoHourRenderer = mRenderServices->NewGraphicsRenderer();
    mclsAutoHourRenderer->SetToColour(0x00FF00);
    mlSegueDisplayMode = 1;
    pnlRemoteRunningInfo->show();
    picRemoteButtons->show();
    WriteDebugLog(QStringLiteral("Load Log Settings"), kLevel);
    LoadSettings(false);
    clsRenderer_FactorsChanged();
    mDetailsHost = std::make_unique<DetailsHost>(this);
    mLogItemDetails = new frmLogItemDetails(window());
    mLogItemDetails->fLogDisplay = mDetailsHost.get();
    mLogItemDetails->hide();
    WriteDebugLog(QStringLiteral("Finish"), kLevel, kzGeneral::diOutdent);
}

void frmLogDisplay::Form_Unload()
{
    mbUnloading = true;
    tmrTimer->stop();
    tmrProcessActionDelay->stop();
    if (mBrowser) {
        mBrowser->SetCurrentUser(nullptr);
        mBrowser->SetPlaySysAudio(nullptr);
    }
    clsCurrentUser.reset();
    if (clsRenderer)
        disconnect(clsRenderer.get(), nullptr, this, nullptr);
    clsRenderer.reset();
    mclsLiveHourRenderer.reset();
    mclsAutoHourRenderer.reset();
    mList.reset();
    mHighlightItem.reset();
    if (mLogItemDetails) {
        mLogItemDetails->fLogDisplay = nullptr;
        delete mLogItemDetails;
    }
    mbUnloading = false;
}

void frmLogDisplay::setCartBrowser(std::unique_ptr<ILogCartBrowser> Browser)
{
    mBrowser = std::move(Browser);
    if (mBrowser && mBrowser->BrowserWidget()) {
        mBrowser->BrowserWidget()->setParent(pnlBrowserInner);
        mBrowser->BrowserWidget()->show();
        wireCartBrowser();
    }
    Form_Resize();
}

void frmLogDisplay::setSegueEditor(std::unique_ptr<ILogSegueEditor> Editor)
{
    mSegEdit = std::move(Editor);
    if (mSegEdit && mSegEdit->EditorWidget()) {
        mSegEdit->EditorWidget()->setParent(pnlLogItemInformation);
        mSegEdit->EditorWidget()->show();
    }
}

void frmLogDisplay::setPopoutSegEditorActive(bool Value)
{
    mbPopoutSegEditorActive = Value;
    if (!pnlSegEditCover) {
        pnlSegEditCover = new uPanel(pnlLogItemInformation);
        pnlSegEditCover->setObjectName(QStringLiteral("pnlSegEditCover"));
        pnlSegEditCover->setCaption(QStringLiteral("'Popout' Segue Editor Active"));
        pnlSegEditCover->setFocusPolicy(Qt::StrongFocus);
    }
    if (mSegEdit && mSegEdit->EditorWidget())
        pnlSegEditCover->setGeometry(mSegEdit->EditorWidget()->geometry());
    pnlSegEditCover->setVisible(Value);
    if (Value) {
        pnlSegEditCover->raise();
        pnlSegEditCover->setFocus();
        return;
    }
    UpdateDisplay(true, true, true);
}

void frmLogDisplay::setDashboard(std::unique_ptr<ILogDashboard> Dashboard)
{
    mDash = std::move(Dashboard);
    if (mDash && mDash->Widget()) {
        mDash->Widget()->setParent(pnlDashOuter);
        mDash->Widget()->show();
    }
    LoadSettings(false);
}

void frmLogDisplay::Form_Activate()
{
    if (ActivateLogTab)
        ActivateLogTab();
    // Coming back to the log, the presenter's keys go to the list, not to
    // whichever of its controls held them last.
    if (isEnabled())
        focusHolder();
}

void frmLogDisplay::cmdOpenDatabase_Click()
{
    const QPointer<frmLogDisplay> self(this);
    cmdOpenDatabase->setEnabled(false);
    cmdOpenDatabase->setCaption(QStringLiteral("Opening.."));
    if (OpenStationDatabase)
        OpenStationDatabase();
    if (!self)
        return;
    cmdOpenDatabase->setCaption(QStringLiteral("Open Database"));
    cmdOpenDatabase->setEnabled(true);
}

// ---- Settings, buttons and colours ----

void frmLogDisplay::LoadSettings(bool UpdateLog)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    mbShowSegEditor = true;
    if (mSegEdit && mSegEdit->EditorWidget())
        mSegEdit->EditorWidget()->setVisible(true);

    // The bar: Goto, Scripts, Swap, Suggest, Preview, PreCue, SegEdit.
    const bool open = log != nullptr;
    auto row = [](int32_t action, const char* key, int32_t cap, const char* capDefault, int32_t tip,
                  const char* tipDefault, bool enabled) {
        return tyTabButton{action,
                           LocalisationFN::GetText(cap, QString::fromLatin1(capDefault)),
                           QString::fromLatin1(key),
                           LocalisationFN::GetText(tip, QString::fromLatin1(tipDefault)),
                           enabled,
                           false};
    };
    mTabButtons.clear();
    mTabButtons.append(
        row(20, "loggoto", 181, "Goto", 182, "Go to a specific time and date in the Log", open));
    mTabButtons.append(row(19, "dbinfo", 306, "Scripts", 307, "Display a Script", open));
    mTabButtons.append(row(67, "bfmovecart", 308, "Swap", 309, "Swap 2 Log Items", open));
    mTabButtons.append(row(51, "logsuggestitem", 187, "Suggest", 188, "Suggest a replacement item", open));
    if (gPlaySysAudio) {
        mTabButtons.append(
            row(89, "logpreview", 189, "Preview", 190, "Cue the Item in a player to Preview it", open));
        mTabButtons.append(row(7, "dbcue", 191, "PreCue", 192, "Pre-Cue the next item in the Log", false));
        mTabButtons.append(row(18, "logsegedit", 183, "SegEdit", 184, "Display the Segue Editor", open));
    }
    UpdateTabButtons(0);

    // The export tool is offered only where it is installed: the folder the
    // registry names, else the Tools folder beside the program.
    mstrHourExportTool.clear();
    const QString toolFolder = cRegistryFunctions::GetRegistryString(
        cRegistryFunctions::HKEY_LOCAL_MACHINE_ROOT,
        QStringLiteral("Software\\Kestrane\\Talven v3\\Tools\\Pindle"), QStringLiteral("AppLocation"),
        kzos::programFolder() + QStringLiteral("/Tools/Pindle"));
    const QFileInfo tool(toolFolder + QStringLiteral("/Pindle4"));
    if (!toolFolder.isEmpty() && tool.isFile() && tool.isExecutable())
        mstrHourExportTool = tool.filePath();

    if (!log) {
        if (mSegEdit)
            mSegEdit->SetPlaySysLog(nullptr);
        for (int32_t a : {20, 51, 89, 7, 18, 19})
            SetTabButtonEnabled(a, false);
        hovTimingRefresh->hide();
        pnlButtons->hide();
        pnlNoDatabaseOuter->show();
        pnlNoDatabaseOuter->raise();
        pnlNoDatabaseOuter->setFocus();
        pnlClockStrip->setCaption(QString());
        tmrTimer->stop();
        pnlLogItemInformation->show();
        pnlLogItemInformation->setEnabled(true);
        mbInfoPanelShown = true;
        pnlDashOuter->hide();
        if (mDash)
            mDash->SettingsLoaded(false);
        Form_Resize();
        return;
    }

    if (mSegEdit)
        mSegEdit->SetPlaySysLog(log);
    pnlClockStrip->show();
    pnlNoDatabaseOuter->hide();
    const std::shared_ptr<cStationSettings> st = log->Settings();
    if (MainSetTabButtonEnabled)
        MainSetTabButtonEnabled(4, 7, false);
    if (st) {
        if (frmTempoAudioEngine* engine = TAEWindowHost::EngineWindow())
            if (QAction* hook = engine->MenuEntry(QStringLiteral("mnuLogHookPlayer")))
                hook->setText(QStringLiteral("Cue no more than %1 'Hooked' items in a Hook Player")
                                  .arg(st->HookPlayerMaxItems));
        LogDisplayMode = st->LogDisplayMode;
        pnlLogInner->setTextColour(static_cast<OleColour>(st->LogTextColour));
        QFont notesFont = stationFont(st->LogItemFont, mfntLogItem);
        rtfLogNotes->setFont(notesFont);
    }
    for (int32_t a : {20, 51, 89})
        SetTabButtonEnabled(a, true);
    SetTabButtonEnabled(7, false);
    SetTabButtonEnabled(18, true);
    SetTabButtonEnabled(19, true);
    LayoutLogColumns();
    tmrTimer->start();
    pnlLogItemInformation->show();
    pnlLogItemInformation->setEnabled(true);
    mbInfoPanelShown = true;
    mbDisplayHourGap = true;
    hovTimingRefresh->show();
    pnlDashOuter->setVisible(mbUseDashboard && mDash);
    if (mDash)
        mDash->SettingsLoaded(true);
    Form_Resize();
    if (UpdateLog) {
        // No engine: the gap form.
        lblTimeRemainingDesc->setText(QStringLiteral("Total Hour Gap:"));
        lblTimeRemainingDesc->setToolTip(QStringLiteral("Number of minutes over or under a full Hour"));
        lblTimeRemainingDesc->adjustSize();
        lblTimeRemaining->move(lblTimeRemainingDesc->x() + lblTimeRemainingDesc->width() +
                                   kzos::twipsToPixels(120),
                               lblTimeRemaining->y());
        UpdateDisplay(true, true, true);
    }
}

void frmLogDisplay::SetTabButtonEnabled(int32_t ButtonReference, bool Enabled)
{
    if (mbUnloading)
        return;
    const int n = static_cast<int>(mTabButtons.size());
    for (int i = 1; i <= n; ++i) {
        tyTabButton& b = mTabButtons[i - 1];
        if ((ButtonReference == b.Action || ButtonReference == 0) && b.Enabled != Enabled) {
            b.Enabled = Enabled;
            UpdateTabButtons(i);
        }
    }
}

void frmLogDisplay::SetTabButtonHighlit(int32_t ButtonReference, bool Highlit)
{
    if (mbUnloading)
        return;
    const int n = static_cast<int>(mTabButtons.size());
    for (int i = 1; i <= n; ++i) {
        tyTabButton& b = mTabButtons[i - 1];
        if (ButtonReference == b.Action || ButtonReference == 0) {
            b.Highlit = Highlit;
            UpdateTabButtons(i);
        }
    }
}

void frmLogDisplay::UpdateTabButtons(int ButtonIndex)
{
    const int first = ButtonIndex > 0 ? ButtonIndex : 1;
    const int last = ButtonIndex > 0 ? ButtonIndex : static_cast<int>(mTabButtons.size());
    for (int i = first; i <= last && i <= mTabButtons.size(); ++i) {
        while (hovButton.size() < i) {
            uHoverButton* prev = hovButton.last();
            auto* h = new uHoverButton(pnlButtons);
            const int index = static_cast<int>(hovButton.size()) + 1;
            h->setObjectName(QStringLiteral("hovButton"));
            h->setGeometry(prev->x() + prev->width() + kzos::twipsToPixels(60), prev->y(), prev->width(),
                           prev->height());
            h->show();
            connect(h, &uHoverButton::Click, this, [this, index] { hovButton_Click(index); });
            hovButton.append(h);
        }
        const tyTabButton& b = mTabButtons[i - 1];
        uHoverButton* h = hovButton[i - 1];
        auto pic = [this](const QString& key) { return StdPicture::bitmap(imgListTabButtons.Image(key)); };
        if (b.ImageKey.isEmpty()) {
            h->setPicture({});
            h->setHovPicture({});
            h->setDownPicture({});
        } else if (!b.Enabled) {
            h->setPicture(pic(b.ImageKey + QStringLiteral("dis")));
            h->setHovPicture(pic(b.ImageKey + QStringLiteral("dis")));
            h->setDownPicture(pic(b.ImageKey + QStringLiteral("dis")));
        } else if (b.Highlit) {
            h->setPicture(pic(b.ImageKey + QStringLiteral("hi")));
            h->setHovPicture(pic(b.ImageKey + QStringLiteral("hi")));
            h->setDownPicture(pic(b.ImageKey));
        } else {
            h->setPicture(pic(b.ImageKey));
            h->setHovPicture(pic(b.ImageKey + QStringLiteral("hi")));
            h->setDownPicture(pic(b.ImageKey + QStringLiteral("hi")));
        }
        h->setCaption(b.Caption);
        if (clsRenderer)
            h->setHighlightTextColour(b.Enabled ? clsRenderer->TextColour() : clsRenderer->InnerColour());
        h->setToolTip(b.ToolTip);
        h->setProperty("Tag", QString::number(b.Action));
        h->setEnabled(true);
        h->setVisible(true);
        h->setMaskColour(0xC0C0C0);
        h->setUseMaskColour(true);
        h->setXPThemed(true);
        h->setForeColour(kzos::syscolor::ButtonText);
    }
}

void frmLogDisplay::hovButton_Click(int Index)
{
    if (Index >= 1 && Index <= mTabButtons.size())
        ProcessAction(mTabButtons[Index - 1].Action, -1, 0, false);
}

void frmLogDisplay::clsRenderer_FactorsChanged()
{
    if (!clsRenderer)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour(clsRenderer->LightColour()));
    setPalette(pal);
    for (QLabel* l :
         {lblCurrentServerDesc, lblCurrentServer, lblActivity, lblTimeRemainingDesc, lblTimeRemaining}) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, colour(clsRenderer->TextColour()));
        l->setPalette(lp);
    }
    QPalette ap = pnlAnimation->palette();
    ap.setColor(QPalette::Window, colour(clsRenderer->MainColour()));
    pnlAnimation->setPalette(ap);
    cmdCancelOp->setPressedInnerColour(clsRenderer->InnerColour());
    cmdCancelOp->setUnPressedInnerColour(clsRenderer->MainColour());
    if (gPlaySysLog)
        UpdateDisplay(true, true, true);
}

void frmLogDisplay::clsCurrentUser_PreferencesChanged(int32_t ApplicationMask, const QString& PreferenceName)
{
    auto matches = [&](const char* name) {
        return PreferenceName.isEmpty() ||
               PreferenceName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    bool changed = false;
    if ((ApplicationMask & 4) && clsCurrentUser) {
        const cUserPreferences& prefs = clsCurrentUser->Preferences();
        if (matches("DisplayDateOnClock") && pnlClockStrip->ClockDisplayCaption() != cdsAutoPlay)
            pnlClockStrip->setClockDisplayCaption(prefs.DisplayDateOnClock() ? cdsDate : cdsNo);
        if (matches("LogHighlightItemDoubleHeight") || matches("LogItemFont") ||
            matches("LogUseCustomFonts") || matches("LogHighlightItemFont")) {
            mbHighlightDoubleHeight = prefs.LogHighlightItemDoubleHeight();
            changed = true;
        }
        if (matches("LogDisplayPictures")) {
            mbDisplayPictures = prefs.LogDisplayPictures();
            changed = true;
        }
        if (matches("LogItemSegueDisplay")) {
            mlSegueDisplayMode = prefs.LogItemSegueDisplay();
            changed = true;
        }
        if (matches("LogInfoPanel"))
            applyLayout();
        if (matches("LogDisplayEditedLengths")) {
            mbDisplayEditedLengths = prefs.LogDisplayEditedLengths();
            changed = true;
        }
        if (matches("LogDisplayHDRefs")) {
            mbDisplayHDRefs = prefs.LogDisplayHDRefs();
            changed = true;
        }
    }
    if ((ApplicationMask & 1) && matches("Language"))
        LocalisationFN::TranslateForm(this);
    if (changed) {
        LayoutLogColumns();
        if (!mbLoadingUserSettings)
            UpdateDisplay(true, true, true);
    }
}

QString frmLogDisplay::ServerAddress() const
{
    return lblCurrentServer->text();
}

void frmLogDisplay::setServerAddress(const QString& value)
{
    mServerAddress = value;
    lblCurrentServer->setText(value);
    lblCurrentServer->adjustSize();
    applyLayout();
}

// ---- Remote activity ----

void frmLogDisplay::ShowSearching(bool SearchVisible, bool InstantDisplay)
{
    if (!SearchVisible) {
        tmrRemoteSearching->stop();
        pnlAnimation->hide();
        lblActivity->clear();
    } else if (InstantDisplay) {
        pnlAnimation->show();
        pnlAnimation->raise();
    } else {
        tmrRemoteSearching->start();
    }
}

void frmLogDisplay::SetRequestCounts(int32_t Current, int32_t Total)
{
    lblActivity->setText(QStringLiteral("Processing...") + QString::number(Current) + QStringLiteral(" of ") +
                         QString::number(Total));
    applyLayout();
}

bool frmLogDisplay::CancelOpBtnVisible() const
{
    return cmdCancelOp->isVisibleTo(picInformation);
}

void frmLogDisplay::setCancelOpBtnVisible(bool value)
{
    CancelOperation = false;
    if (value) {
        const QImage abandon = imgList44.Image(QStringLiteral("abandon"));
        cmdCancelOp->setPicture(StdPicture::bitmap(abandon));
        const int w = 12 + std::max(abandon.width(), 1);
        cmdCancelOp->setGeometry(picInformation->width() - w - cmdCancelOp->y(), cmdCancelOp->y(), w,
                                 cmdCancelOp->height());
        pnlStatus->resize(std::max(0, cmdCancelOp->x() - pnlStatus->x()), pnlStatus->height());
    } else {
        pnlStatus->resize(std::max(0, cmdCancelOp->x() + cmdCancelOp->width() - pnlStatus->x()),
                          pnlStatus->height());
    }
    cmdCancelOp->setVisible(value);
    if (value)
        cmdCancelOp->raise();
}

// ---- Actions ----

bool frmLogDisplay::ProcessAction(int32_t Action, int32_t Information, double Reference, bool WaitForTimer)
{
    if (Actions) {
        const std::shared_ptr<ILogActionDispatcher> keep = Actions;
        return keep->ProcessAction(*this, Action, Information, Reference, WaitForTimer);
    }
    if (WaitForTimer) {
        mDelayed.append(Action);
        tmrProcessActionDelay->start();
        return true;
    }
    if (IsConnected && !IsConnected())
        return false;
    try {
        runAction(Action);
    } catch (const std::exception& e) {
        WriteDebugLog(
            QStringLiteral("Log window action %1 failed: %2").arg(Action).arg(QString::fromUtf8(e.what())),
            kzGeneral::dlNormal);
        return false;
    }
    return true;
}

void frmLogDisplay::runAction(int32_t Action)
{
    const QPointer<frmLogDisplay> self(this);
    ActionsRun.append(Action);
    switch (Action) {
    case 0: // user login
        clsCurrentUser = LogFunctions::CurrentUser ? LogFunctions::CurrentUser() : nullptr;
        if (clsCurrentUser) {
            connect(clsCurrentUser.get(), &cUser::PreferencesChanged, this,
                    &frmLogDisplay::clsCurrentUser_PreferencesChanged, Qt::UniqueConnection);
            if (mBrowser)
                mBrowser->SetCurrentUser(clsCurrentUser);
        }
        mbLoadingUserSettings = true;
        clsCurrentUser_PermissionsChanged(5, QString());
        clsCurrentUser_PreferencesChanged(5, QString());
        mbLoadingUserSettings = false;
        LoadSettings(true);
        break;
    case 3: // database opened
        if (mDash)
            mDash->DatabaseOpened();
        LoadSettings(false);
        JumpToNow();
        // The carts are the open database's: the browser lists them anew.
        if (uAudioBrowser* b = self ? ctlBrowser() : nullptr)
            b->setSearchText(b->SearchText());
        break;
    case 4: // database closed
        LoadSettings(true);
        break;
    case 22:
        JumpToNow();
        break;
    case 95:
    case 96:
    case 97:
    case 98:
        DisplayAction(Action);
        break;
    case 30: // the playout engine's window, over the log window
        TAEWindowHost::DisplayEngine(mapToGlobal(QPoint(0, 0)));
        break;
    case 31: // the raw editor of the highlighted entry
        if (!gPlaySysLog) {
            WriteDebugLog(QStringLiteral("Display Log Item Details: no station log"), kLevel);
            break;
        }
        if (mLogItemDetails) {
            mLogItemDetails->show();
            mLogItemDetails->raise();
            UpdateDisplay(true, false, false);
        }
        break;
    case 8:
        CartBrowserVisible = !CartBrowserVisible;
        pnlBrowserOuter->setVisible(CartBrowserVisible);
        Form_Resize();
        break;
    default:
        break;
    }
    if (self)
        emit ActionRun(Action);
}

QString frmLogDisplay::GetIconReference(int32_t ItemType) const
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    const std::shared_ptr<cStationSettings> st = log ? log->Settings() : nullptr;
    return LogLineRules::IconReference(ItemType, st.get());
}

// ---- Geometry ----

void frmLogDisplay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmLogDisplay::Form_Resize()
{
    WriteDebugLog(QStringLiteral("Start LogDisplay.Form Resize, Left:%1, Top:%2, Width:%3, Height:%4")
                      .arg(kzos::pixelsToTwips(x()))
                      .arg(kzos::pixelsToTwips(y()))
                      .arg(kzos::pixelsToTwips(width()))
                      .arg(kzos::pixelsToTwips(height())),
                  kLevel, kzGeneral::diIndent);
    if (isMinimized() || (window() && window()->isMinimized())) {
        WriteDebugLog(QStringLiteral("Exit as main window minimised"), kLevel, kzGeneral::diOutdent);
        return;
    }
    if (kzos::pixelsToTwips(width()) < LogGeometry::kMinimumSize ||
        kzos::pixelsToTwips(height()) < LogGeometry::kMinimumSize) {
        WriteDebugLog(QStringLiteral("Exit as too small"), kLevel, kzGeneral::diOutdent);
        return;
    }
    applyLayout();
    WriteDebugLog(QStringLiteral("Finish LogDisplay.Form Resize Finish"), kLevel, kzGeneral::diOutdent);
}

void frmLogDisplay::applyLayout()
{
    LogGeometry::tyInputs in;
    in.ScaleWidth = kzos::pixelsToTwips(width());
    in.ScaleHeight = kzos::pixelsToTwips(height());
    in.CartBrowserVisible = CartBrowserVisible;
    in.SegEditorHasItems = mSegEdit && mSegEdit->HasItems();
    in.ShowSegEditor = mbShowSegEditor;
    in.ShowInfoPicture = !clsCurrentUser || clsCurrentUser->Preferences().LogInfoPanel() == 2;
    in.CancelOpVisible = cmdCancelOp->isVisibleTo(picInformation);
    if (mDash && pnlDashOuter->isVisibleTo(this))
        in.DashboardHeight = mDash->DesignHeight();
    const LogGeometry::tyLayout o = LogGeometry::Compute(in);
    if (!o.LaidOut)
        return;
    using LogGeometry::ToPixels;
    pnlClockStrip->setGeometry(ToPixels(o.pnlClockStrip));
    picRemoteButtons->setGeometry(ToPixels(o.picRemoteButtons));
    cmdRefresh->setGeometry(0, 0, picRemoteButtons->width(), picRemoteButtons->height());
    pnlNoDatabaseOuter->setGeometry(ToPixels(o.pnlNoDatabaseOuter));
    pnlNoDatabaseInner->setGeometry(ToPixels(o.pnlNoDatabaseInner));
    cmdOpenDatabase->setGeometry(ToPixels(o.cmdOpenDatabase));
    pnlLogItemInformation->setGeometry(ToPixels(o.pnlLogItemInformation));
    picInformation->setVisible(in.ShowInfoPicture);
    picInformation->setGeometry(ToPixels(o.picInformation));
    rtfLogNotes->setGeometry(ToPixels(o.rtfLogNotes));
    if (picLogNotesEdit)
        picLogNotesEdit->setGeometry(ToPixels(o.picLogNotesEdit));
    pnlStatus->setGeometry(ToPixels(o.pnlStatus));
    cmdCancelOp->setGeometry(ToPixels(o.cmdCancelOp));
    if (in.CancelOpVisible)
        setCancelOpBtnVisible(true);
    if (mSegEdit && mSegEdit->EditorWidget())
        mSegEdit->EditorWidget()->setGeometry(ToPixels(o.ctlSegEdit));
    if (pnlSegEditCover)
        pnlSegEditCover->setGeometry(ToPixels(o.ctlSegEdit));
    if (CartBrowserVisible) {
        pnlBrowserOuter->setGeometry(ToPixels(o.pnlBrowserOuter));
        pnlBrowserInner->setGeometry(ToPixels(o.pnlBrowserInner));
        layoutBrowserButtons();
        if (mBrowser && mBrowser->BrowserWidget())
            mBrowser->BrowserWidget()->setGeometry(4, 4, std::max(0, pnlBrowserInner->width() - 8),
                                                   std::max(0, pnlBrowserInner->height() - 8));
    }
    pnlLogOuter->setGeometry(ToPixels(o.pnlLogOuter));
    if (in.DashboardHeight > 0) {
        pnlDashOuter->setGeometry(ToPixels(o.pnlDashOuter));
        mDash->Widget()->setGeometry(pnlDashOuter->rect());
    }
    fraLogNavigation->setGeometry(ToPixels(o.fraLogNavigation));
    hovPrevHour->setGeometry(ToPixels(o.hovPrevHour));
    hovUp->setGeometry(ToPixels(o.hovUp0));
    hovHome->setGeometry(ToPixels(o.hovHome));
    hovDown->setGeometry(ToPixels(o.hovDown0));
    hovNextHour->setGeometry(ToPixels(o.hovNextHour));
    hovTrash->setGeometry(ToPixels(o.hovTrash));
    pnlLogInner->setGeometry(ToPixels(o.pnlLogInner));
    pnlRemoteRunningInfo->setGeometry(ToPixels(o.pnlRemoteRunningInfo));
    pnlRunningInfo->setGeometry(ToPixels(o.pnlRunningInfo));
    pnlAnimation->setGeometry(ToPixels(o.pnlAnimation));
    ctlAnim->setGeometry(4, 4, std::max(0, pnlAnimation->width() - 8),
                         std::max(0, pnlAnimation->height() - 8));

    // The strips' own children.
    const int margin = kzos::twipsToPixels(120);
    const int ih = pnlRunningInfo->height();
    // The time labels come with the running engine; without a value they
    // would only cover the hour title.
    lblTimeRemainingDesc->setVisible(!lblTimeRemaining->text().isEmpty());
    lblTimeRemainingDesc->adjustSize();
    lblTimeRemainingDesc->move(margin, (ih - lblTimeRemainingDesc->height()) / 2);
    lblTimeRemaining->adjustSize();
    lblTimeRemaining->move(lblTimeRemainingDesc->x() + lblTimeRemainingDesc->width() + margin,
                           (ih - lblTimeRemaining->height()) / 2);
    hovTimingRefresh->move(pnlRunningInfo->width() - margin - hovTimingRefresh->width(), 2);
    pnlRunningInfo_Resize();
    const int rh = pnlRemoteRunningInfo->height();
    imgServerConnection->setGeometry(margin, 0, rh, rh);
    lblCurrentServerDesc->adjustSize();
    lblCurrentServerDesc->move(imgServerConnection->x() + imgServerConnection->width() +
                                   kzos::twipsToPixels(60),
                               (rh - lblCurrentServerDesc->height()) / 2);
    lblCurrentServer->adjustSize();
    lblCurrentServer->move(lblCurrentServerDesc->x() + lblCurrentServerDesc->width() + margin,
                           (rh - lblCurrentServer->height()) / 2);
    lblActivity->adjustSize();
    lblActivity->move(pnlRemoteRunningInfo->width() - lblActivity->width() - margin,
                      (rh - lblActivity->height()) / 2);

    picLogHourType->setGeometry(ToPixels(o.picLogHourType));
    const QRect logRect = ToPixels(o.picLog);
    const bool sameSize = picLog->geometry() == logRect;
    picLog->setGeometry(logRect);
    if (sameSize)
        return;
    // A new size lays the list out again through the picture's resize.
}

void frmLogDisplay::pnlRunningInfo_Resize()
{
    // The next segue at the right before the refresh button, the overrun pair centred.
    const int ih = pnlRunningInfo->height();
    for (QLabel* l : {lblNextSegueDesc, pnlNextSegue, lblOverrunDesc, pnlOverrun})
        l->adjustSize();
    auto middle = [ih](QWidget* w) { return (ih - w->height()) / 2; };
    pnlNextSegue->move(hovTimingRefresh->x() - kzos::twipsToPixels(60) - pnlNextSegue->width(),
                       middle(pnlNextSegue));
    lblNextSegueDesc->move(pnlNextSegue->x() - kzos::twipsToPixels(120) - lblNextSegueDesc->width(),
                           middle(lblNextSegueDesc));
    const int k = pnlOverrun->width() + lblOverrunDesc->width() + kzos::twipsToPixels(120);
    lblOverrunDesc->move((pnlRunningInfo->width() - k) / 2, middle(lblOverrunDesc));
    pnlOverrun->move(lblOverrunDesc->x() + lblOverrunDesc->width() + kzos::twipsToPixels(120),
                     middle(pnlOverrun));
}

void frmLogDisplay::pnlLogInner_Resize()
{
    LayoutLogColumns();
    if (gPlaySysLog)
        UpdateDisplay(true, false, true);
}

// ---- Line layout ----

QFont frmLogDisplay::stationFont(const QString& Text, const QFont& Fallback) const
{
    if (Text.isEmpty())
        return Fallback;
    QFont f;
    return f.fromString(Text) ? f : Fallback;
}

void frmLogDisplay::setPictureFont(const QFont& Font)
{
    if (mLogPainter)
        mLogPainter->setFont(Font);
    picLog->setFont(Font);
}

void frmLogDisplay::LayoutLogColumns()
{
    const int sw = picLog->ScaleWidth();
    const bool narrow = sw <= 600;
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return;
    mbHighlightDoubleHeight = true;
    const std::shared_ptr<cStationSettings> st = log->Settings();
    if (clsCurrentUser) {
        const cUserPreferences& prefs = clsCurrentUser->Preferences();
        mbHighlightDoubleHeight = prefs.LogHighlightItemDoubleHeight();
        if (prefs.LogUseCustomFonts()) {
            mfntLogItem = stationFont(prefs.LogItemFont(), mfntLogItem);
            mfntLogHighlightItem = stationFont(prefs.LogHighlightItemFont(), mfntLogHighlightItem);
        } else if (st) {
            mfntLogItem = stationFont(st->LogItemFont, mfntLogItem);
            mfntLogHighlightItem = stationFont(st->LogHighlightItemFont, mfntLogHighlightItem);
        }
    } else if (st) {
        mfntLogItem = stationFont(st->LogItemFont, mfntLogItem);
        mfntLogHighlightItem = stationFont(st->LogHighlightItemFont, mfntLogHighlightItem);
    }
    const bool compact = LogDisplayMode == 1;
    const int a = compact ? 2 : 10;
    const QFontMetrics hm(mfntLogHighlightItem, &picLog->Image());
    const QFontMetrics im(mfntLogItem, &picLog->Image());
    BaseLogHighlightLineHeight = 2 * hm.height() + a;
    BaseLogLineHeight = 2 * im.height() + a;
    if (mbHighlightDoubleHeight)
        BaseLogHighlightLineHeight = std::max(2 * BaseLogLineHeight, BaseLogHighlightLineHeight);
    CalculateVisibleLogLines(false);

    auto m = [compact](int n) { return compact ? 0 : n; };
    const int icon = imgList32.ImageWidth();
    auto col = [narrow](int h, int v, int l, int r, int t, int b, int w, int hh) {
        return tyLogColumn{h, v, l, r, t, b, w, hh, narrow};
    };
    mcolTypeIcon = col(0, 2, 6, -1, 0, 0, icon, icon);
    mcolStartTime = col(0, 0, 45, -1, m(5), -1, -1, -1);
    mcolCartNumber = col(0, 1, 65, -1, -1, m(6), -1, -1);
    mcolHookIcon = col(1, 1, -1, 47, -1, m(8), -1, -1);
    mcolInfoIcon = col(0, 1, 46, -1, -1, m(7), -1, -1);
    mcolLoopIcon = col(1, 1, mcolHookIcon.Left, mcolHookIcon.Right, -1, m(24), -1, -1);
    const QString zero = cDateTimeFunctions::FormatSeconds(0, 2);
    const int tw = std::max(im.horizontalAdvance(zero), hm.horizontalAdvance(zero));
    const int L = mcolStartTime.Left + tw + 5 + (LogDisplayMode == 0 ? 10 : 0) + (compact ? 40 : 0);
    const int R = narrow ? 150 : 190;
    mcolText[0] = col(0, 0, L, R, m(5), -1, -1, -1);
    mcolText[1] = col(0, 1, L, R, -1, m(6), -1, -1);
    mcolPicture = col(0, 0, L, -1, m(7), -1, BaseLogLineHeight - 15, BaseLogLineHeight - 15);
    mcolLength = col(1, 0, -1, narrow ? 85 : 130, m(5), -1, -1, -1);
    mcolUneditedLength = col(1, 0, -1, 200, m(5), -1, 0, 0);
    mcolEnding = col(0, 0, -1, narrow ? 83 : 125, m(5), -1, -1, -1);
    mcolIntro = col(1, 1, -1, 85, -1, m(5), -1, -1);
    mcolStatusIcon = col(1, 2, -1, compact ? 4 : 8, 0, 0, icon, icon);
}

void frmLogDisplay::CalculateVisibleLogLines(bool Redraw)
{
    if (BaseLogLineHeight <= 0)
        return;
    const float a = static_cast<float>(picLog->ScaleHeight() - BaseLogHighlightLineHeight - 6) /
                    static_cast<float>(BaseLogLineHeight);
    int n = std::max(static_cast<int>(std::floor(a)), 5);
    if (a > n + 0.1f)
        ++n;
    ++n;
    // Only 50 line records exist.
    NumberVisibleLogLines = static_cast<int16_t>(std::min(n, kMaxLogLines));
    if (Redraw)
        UpdateDisplay(HighlightLine > NumberVisibleLogLines, false, true);
}

// ---- The redraw ----

void frmLogDisplay::UpdateCache(bool ForceUpdate)
{
    if (const std::shared_ptr<IPlaySysLog> log = gPlaySysLog)
        log->UpdateCache(HighlightReference, NumberVisibleLogLines, ForceUpdate);
}

QString frmLogDisplay::HourTitle() const
{
    return pnlRunningInfo->Caption();
}

void frmLogDisplay::UpdateDisplay(bool ForceUpdate, bool UpdateDash, bool ReReadSegue)
{
    WriteDebugLog(QStringLiteral("Start UpdateDisplay: ") + boolWord(ForceUpdate) + QLatin1Char(',') +
                      boolWord(UpdateDash),
                  kLevel, kzGeneral::diIndent);
    if (mbUnloading) {
        WriteDebugLog(QStringLiteral("Exit as Unloading"), kLevel, kzGeneral::diOutdent);
        return;
    }
    if (mbUpdatingDisplay) {
        WriteDebugLog(QStringLiteral("Exit as already Updating"), kLevel, kzGeneral::diOutdent);
        return;
    }
    bool reRead = false;
    if (ForceUpdate || HighlightReference != LastHighlightReference ||
        miLastDrawnHighlightLine != HighlightLine) {
        reRead = ReReadSegue;
    } else {
        WriteDebugLog(QStringLiteral("Finish as no need to update and not being forced"), kLevel,
                      kzGeneral::diOutdent);
        return;
    }
    mdLastDisplayUpdate = cDateTimeFunctions::NowSplitDate();
    if (HighlightLine > NumberVisibleLogLines)
        HighlightLine = 2;
    // One failed pass must never block every later one.
    const QPointer<frmLogDisplay> self(this);
    FlagGuard busy(mbUpdatingDisplay);
    mstrLogNotes.clear();
    redrawPass(reRead, ForceUpdate);
    if (!self)
        return;
    if (UpdateDash && mbUseDashboard && mDash)
        mDash->UpdateDashDisplay();
    // A visible raw editor follows the highlighted entry.
    if (mLogItemDetails && mLogItemDetails->isVisible())
        mLogItemDetails->update();
    mdLastDisplayUpdate = cDateTimeFunctions::NowSplitDate();
    WriteDebugLog(QStringLiteral("Finish UpdateDisplay"), kLevel, kzGeneral::diOutdent);
}

void frmLogDisplay::paintStripSegment()
{
    if (!mStripPainter)
        return;
    const std::shared_ptr<cGraphicsRenderer>& r =
        mHourMode == 2 ? mclsAutoHourRenderer : mclsLiveHourRenderer;
    if (r && mStripBottom > mStripTop)
        r->DrawLargeOuterBox(mStripPainter, toRect(0, mStripTop, picLogHourType->ScaleWidth(), mStripBottom),
                             r->MainColour());
}

void frmLogDisplay::redrawPass(bool ReRead, bool Forced)
{
    const uint32_t inner = clsRenderer ? clsRenderer->InnerColour() : 0xB1775B;
    picLog->BackColor = inner;
    picLogHourType->BackColor = inner;
    QImage& logImage = picLog->Image();
    QImage& stripImage = picLogHourType->Image();
    logImage.fill(colour(inner));
    stripImage.fill(colour(inner));

    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log) {
        if (mSegEdit)
            mSegEdit->Clear();
        pnlRunningInfo->setCaption(QString());
        picLog->update();
        picLogHourType->update();
        WriteDebugLog(QStringLiteral("Finish as no Station Database Object"), kLevel, kzGeneral::diOutdent);
        return;
    }
    const QPointer<frmLogDisplay> self(this);
    const bool compact = LogDisplayMode == 1;
    const int sw = picLog->ScaleWidth();
    for (int i = 0; i < kMaxLogLines; ++i) {
        tyLogDisplayLine& l = mLines[static_cast<size_t>(i)];
        l = tyLogDisplayLine{};
        l.Left = 1;
        l.Right = sw - 1;
        l.Top = i == 0 ? 1 : mLines[static_cast<size_t>(i - 1)].Bottom + (compact ? 1 : 2);
        const int h = (i + 1 == HighlightLine) ? BaseLogHighlightLineHeight : BaseLogLineHeight;
        l.Bottom = compact ? l.Top + h : l.Top + h - 1;
    }
    if (RedrawFault)
        RedrawFault();
    mStripTop = 0;
    mStripBottom = -1;

    // A reference drawn by the last pass is an item; only others are looked up.
    bool known = false;
    if (mList)
        known = mList->IndexOfReference(HighlightReference) > 0;
    if (!known) {
        const double first = log->GetFirstItemReference(HighlightReference);
        HighlightReference = first != 0 ? first : log->GetLastItemReference(0);
        if (!self)
            return;
    }

    // The hour title.
    mHourMode = 1;
    mHourAF = false;
    QString showName;
    mHS = log->GetHourStartReference(HighlightReference);
    {
        double hs = mHS;
        int32_t estLength = 0;
        int32_t mode = 1;
        bool af = false;
        if (log->GetHourInfo(hs, estLength, mode, af, showName)) {
            mHourMode = mode;
            mHourAF = af;
            const kzos::tySplitDate start = log->GetHourStartSD(mHS);
            const QString title = LogLineRules::FormatSeconds(start.seconds, 4) + QStringLiteral(", ") +
                                  LogLineRules::LongDayText(start.day) + QStringLiteral(" (Dur: ") +
                                  LogLineRules::FormatSeconds(estLength, 2) + QLatin1Char(')');
            if (pnlRunningInfo->Caption() != title)
                pnlRunningInfo->setCaption(title);
        }
    }
    if (!self)
        return;
    HighlightItemHourMode = mHourMode;
    HighlightItemHourAF = mHourAF;

    // Which items fill the lines.
    const int n = HighlightLine == 1 ? 1 : HighlightLine - 1;
    bool endReached = false;
    double first = log->GetItemReferenceByOffset(HighlightReference, -n, endReached);
    int start = 1;
    if (!endReached && HighlightLine == 1)
        start = 2;
    if (first == 0)
        first = log->GetFirstItemReference(0);
    const int count = NumberVisibleLogLines + 1 + (HighlightLine == 1 ? 1 : 0);
    WriteDebugLog(QStringLiteral("Update Cache ") + kzos::DoubleToString(first), kLevel);
    log->UpdateCache(first, count, false);
    if (!self)
        return;
    mList = log->GetLogItemsDisplay(first, 0, true, count);
    if (!self)
        return;
    int i = 2;
    std::shared_ptr<cLogItem> item;
    if (mList) {
        const int k = mList->IndexOfReference(HighlightReference);
        i = std::max(0, HighlightLine - k) + 1;
        item = mList->Item(start);
    }
    if (item && (mHS == 0 || log->GetHourStartReference(item->Reference) != mHS)) {
        mHS = item->Reference;
        double hs = mHS;
        int32_t estLength = 0;
        mHourMode = 1;
        mHourAF = false;
        log->GetHourInfo(hs, estLength, mHourMode, mHourAF, showName);
        mHS = log->GetHourStartReference(item->Reference);
    }

    mHighlightItem.reset();
    {
        QPainter lp(&logImage);
        QPainter sp(&stripImage);
        lp.setRenderHint(QPainter::TextAntialiasing);
        mLogPainter = &lp;
        mStripPainter = &sp;
        struct Release {
            frmLogDisplay* w;
            ~Release()
            {
                w->mLogPainter = nullptr;
                w->mStripPainter = nullptr;
            }
        } release{this};
        int last = 0;
        while (item && i <= NumberVisibleLogLines) {
            DrawLogItemLine(i, item);
            last = i;
            ++i;
            if (i <= NumberVisibleLogLines) {
                ++start;
                item = mList->Item(start);
            }
        }
        if (mHS != 0 && last > 0) {
            const tyLogDisplayLine& l = mLines[static_cast<size_t>(last - 1)];
            mStripBottom = l.Bottom + 1;
            paintStripSegment();
            mStripTop = mStripBottom + 2;
        }
        if (mSegEdit && mSegEdit->HasItems())
            DrawSegueArrows(lp);
    }

    if (imgInformationPic->property("Tag").toInt() == 0) {
        imgInformationPic->setPixmap(QPixmap::fromImage(imgList44.Image(QStringLiteral("info"))));
        imgInformationPic->setProperty("Tag", QStringLiteral("1"));
    }
    if (mHighlightItem) {
        hovPrevHour->setCaption(mHighlightItem->ItemType == 98 ? QStringLiteral("Prev")
                                                               : QStringLiteral("Start"));
        hovNextHour->setCaption(QStringLiteral("Next"));
        if (ReRead && mSegEdit && mbShowSegEditor && mbInfoPanelShown)
            mSegEdit->LoadLogItem(mHighlightItem->Reference, mSegEdit->HasItems(),
                                  LogFunctions::CanEditLogHour(mHighlightItem->Reference, false, true),
                                  mList);
        prepareNotes(mHighlightItem);
        if (!self)
            return;
        ShowNotes();
    } else {
        mNotesItem.reset();
        ShowNotes();
    }
    picLog->update();
    picLogHourType->update();
    if (LastHighlightReference != HighlightReference || Forced) {
        LastHighlightReference = HighlightReference;
        emit LogHighlightChanged(LastHighlightReference, mHighlightItem);
    }
    miLastDrawnHighlightLine = HighlightLine;
    LogEditTempoIndexNo = HighlightReference;
}

void frmLogDisplay::prepareNotes(const std::shared_ptr<cLogItem>& Item)
{
    // The same item object as last time: its notes are already known.
    if (Item == mNotesItem && !mNotesText.isNull()) {
        mstrLogNotes = mNotesText;
        return;
    }
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    LogNotes::tySources src;
    src.LogItemNotes = [log](double ref, int32_t type) {
        return log ? log->GetLogItemNotes(ref, type) : QString();
    };
    if (const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio) {
        src.HDItemNotes = [audio](const QString& ref, int32_t type) {
            return audio->GetHDItemNotes(ref, type);
        };
        src.ReadHDItem = [audio](const QString& ref) { return audio->GetHDItem(ref, 11, false); };
    }
    src.NotesFolder = NotesFolder;
    mstrLogNotes = LogNotes::NotesText(*Item, src);
    mNotesItem = Item;
    mNotesText = mstrLogNotes.isNull() ? QStringLiteral("") : mstrLogNotes;
}

void frmLogDisplay::DrawSegueArrows(QPainter& p)
{
    if (!mSegEdit)
        return;
    int outLine = 0, inLine = 0, linkLine = 0;
    for (int i = 1; i <= kMaxLogLines; ++i) {
        const double ref = mLines[static_cast<size_t>(i - 1)].Reference;
        if (ref <= 0)
            continue;
        if (mSegEdit->ItemReference(1) == ref)
            outLine = i;
        if (mSegEdit->ItemReference(2) == ref)
            inLine = i;
        if (mSegEdit->ItemReference(-1) == ref)
            linkLine = i;
    }
    if (outLine == 0 && inLine == 0 && linkLine == 0)
        return;
    auto middle = [this](int line) {
        const tyLogDisplayLine& l = mLines[static_cast<size_t>(line - 1)];
        return static_cast<int>(kzos::roundHalfEven((l.Bottom - l.Top) / 2.0 + l.Top));
    };
    int startY = -2, endY = 0;
    if (outLine > 0) {
        startY = middle(outLine);
        endY = startY + 2;
    }
    if (linkLine > 0)
        endY = middle(linkLine);
    if (inLine > 0)
        endY = std::max(endY, middle(inLine));
    else
        endY = startY + 2;
    if (startY == 0 || endY == 0)
        return;
    startY = std::max(startY, 0);
    const int h = imgListSegueArrow.ImageHeight();
    p.drawImage(0, startY, imgListSegueArrow.Image(QStringLiteral("top")));
    startY += h;
    while (startY < endY - h) {
        p.drawImage(0, startY, imgListSegueArrow.Image(QStringLiteral("middle")));
        startY += h;
    }
    p.drawImage(0, startY, imgListSegueArrow.Image(QStringLiteral("bottom")));
}

// ---- One line ----

void frmLogDisplay::DrawLogItemLine(int LineIndex, const std::shared_ptr<cLogItem>& Source)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!Source || !log || LineIndex < 1 || LineIndex > kMaxLogLines)
        return;
    std::shared_ptr<cStationSettings> st = log->Settings();
    if (!st)
        st = std::make_shared<cStationSettings>();
    QPainter* p = mLogPainter;
    std::unique_ptr<QPainter> own;
    if (!p) {
        own = std::make_unique<QPainter>(&picLog->Image());
        p = own.get();
    }
    tyLogDisplayLine& line = mLines[static_cast<size_t>(LineIndex - 1)];
    line.Reference = Source->Reference;
    line.ItemType = Source->ItemType;
    line.ItemFlags = Source->ItemFlags;
    line.PlayingLocation = Source->IsPlaying ? 1 : 0;
    const int lineTop = line.Top;
    const int lineHeight = line.Bottom - line.Top;
    const bool highlight = LineIndex == HighlightLine;
    const bool compact = LogDisplayMode == 1;
    const int sw = picLog->ScaleWidth();
    const int sh = picLog->ScaleHeight();

    cLogItem item = *Source; // the rules may put cart titles on it
    LogLineRules::tyLineContext cx;
    cx.Settings = st.get();
    cx.Highlight = highlight;
    cx.DisplayEditedLengths = mbDisplayEditedLengths;
    cx.DisplayHDRefs = mbDisplayHDRefs;
    cx.NarrowEnding = mcolEnding.Narrow;
    cx.SegueDisplayMode = mlSegueDisplayMode;
    cx.UseDashboard = mbUseDashboard;
    cx.RendererMain = clsRenderer ? clsRenderer->MainColour() : 0x808080;
    cx.RendererInner = clsRenderer ? clsRenderer->InnerColour() : 0xC0C0C0;
    cx.ItemColour = [log](int32_t type) { return log->GetLogItemColour(type); };
    cx.DayOfReference = [log](double ref) { return log->GetDateFromReference(ref); };
    const LogLineRules::tyLineTexts t = LogLineRules::ComputeLine(item, cx);

    // The hour strip closes the previous hour at an hour start.
    if (Source->ItemType == 98) {
        if (mHS != 0) {
            mStripBottom = lineTop - 2;
            if (mHS != Source->Reference)
                paintStripSegment();
            mStripTop = mStripBottom + 2;
        }
        mHS = Source->Reference;
        mHourMode = static_cast<int32_t>(kzos::roundHalfEven(Source->Information(1)));
        mHourAF = (static_cast<uint32_t>(Source->ItemFlags) & 0xFFFF8000u) != 0;
    }

    // The line's box.
    tyRect rect = toRect(line.Left, line.Top, line.Right, line.Bottom);
    if (!compact && clsRenderer)
        clsRenderer->DrawOuterBox(p, rect, clsRenderer->MainColour());
    const tyRect innerRect = compact ? toRect(line.Left + 3, line.Top, line.Right - 3, line.Bottom - 1)
                                     : toRect(line.Left + 40, line.Top + 3, line.Right - 40, line.Bottom - 3);
    if (compact)
        p->fillRect(QRect(0, innerRect.Top, sw, innerRect.Bottom - innerRect.Top), colour(t.FillColour));
    else if (clsRenderer)
        clsRenderer->DrawLargeInnerBox(p, innerRect, t.FillColour);

    auto element = [](tyLogDisplayElement& e, const tyLogColumn& c, const QString& text, uint32_t fore) {
        e.setLayout(c);
        e.Text = text;
        e.ListImage = QImage();
        e.Picture = QImage();
        e.ForeColor = fore;
        e.Strikethrough = false;
    };
    auto draw = [&](tyLogDisplayElement& e, bool layoutWhenEmpty = false) {
        const QFontMetrics metrics(p->font(), &picLog->Image());
        LogElementPainter::DrawLogElement(p, metrics, sw, sh, e, lineTop, lineHeight, layoutWhenEmpty);
    };

    element(mText[0], mcolText[0], t.Text1, t.TextColour);
    element(mText[1], mcolText[1], t.Text2, t.TextColour);
    element(mCartNumber, mcolCartNumber, t.CartNumber, t.TextColour);
    if (highlight)
        mHighlightItem = Source;

    QFont font = highlight ? mfntLogHighlightItem : mfntLogItem;
    if (highlight && (Source->ItemFlags & 8))
        font.setItalic(true);
    setPictureFont(mfntLogItem);
    if (t.ShowCartNumber)
        draw(mCartNumber);
    setPictureFont(font);
    element(mStartTime, mcolStartTime, t.StartTime, t.TextColour);
    draw(mStartTime);

    element(mLengthEl, mcolLength, t.Length, t.LengthColour);
    element(mUnedited, mcolUneditedLength, t.Unedited, t.LengthColour);
    mUnedited.Strikethrough = true;
    element(mIntro, mcolIntro, t.Intro, t.LengthColour);
    element(mEnding, mcolEnding, t.Ending, t.LengthColour);
    if (t.Ending.isEmpty() && t.EndingWarning)
        mEnding.ListImage = imgList32.Image(QStringLiteral("exclamation"));
    if (t.ShowLength)
        draw(mLengthEl);
    if (mbDisplayEditedLengths)
        draw(mUnedited);
    if (t.ShowLength) {
        draw(mEnding);
        draw(mIntro);
    }
    if (!highlight && !(Source->ItemFlags & 8))
        font.setItalic(mfntLogItem.italic());
    setPictureFont(font);
    const int x1 =
        (!mUnedited.Text.isEmpty() && mbDisplayEditedLengths) ? mUnedited.DrawnLeft : mLengthEl.DrawnLeft;
    mText[0].Right = x1 > 0 ? sw - x1 + 5 : mText[0].Right;
    mText[1].Right = mIntro.DrawnLeft > 0 ? sw - mIntro.DrawnLeft + 5 : mText[1].Right;
    draw(mText[0], true);
    draw(mText[1], true);
    setPictureFont(mfntLogItem);

    // Icons and markers.
    auto icon = [&](tyLogDisplayElement& e, const tyLogColumn& c, const QImage& image) {
        e.setLayout(c);
        e.Text.clear();
        e.Picture = QImage();
        e.ListImage = image;
        draw(e);
    };
    const auto& cart = Source->HDItem;
    if (Source->ItemType != 98 && Source->ItemType != 97) {
        const bool hasNotes =
            !Source->StudioNotes.isEmpty() ||
            (cart && (!cart->ExtraNotes.isEmpty() || !cart->DABNotes.isEmpty() || !cart->WebNotes.isEmpty()));
        icon(melInfoIcon, mcolInfoIcon,
             imgList16.Image(hasNotes ? QStringLiteral("info") : QStringLiteral("infodis")));
    }
    if (cart && cart->HookLength(1) > 0) {
        tyLogDisplayElement hook;
        icon(hook, mcolHookIcon, imgList16.Image(QStringLiteral("hook")));
    }
    if (cart && cart->LoopLength > 0) {
        tyLogDisplayElement loop;
        icon(loop, mcolLoopIcon, imgList16.Image(QStringLiteral("loop")));
    }
    QString typeKey = LogLineRules::IconReference(t.DrawType, st.get());
    if (typeKey == QLatin1String("twitter"))
        typeKey = LogLineRules::SocialIconKey(Source->CommandText);
    if (!typeKey.isEmpty()) {
        icon(melTypeIcon, mcolTypeIcon, imgList32.Image(typeKey));
        if (Source->ItemStatus & LogLineRules::kStatusDeleted)
            p->drawImage(melTypeIcon.DrawnLeft, melTypeIcon.DrawnTop,
                         imgList32.Image(QStringLiteral("cross")));
    }
    if ((Source->ItemFlags & 0x1000) || Source->IsPlaying) {
        melTypeIcon.setLayout(mcolTypeIcon);
        melTypeIcon.ListImage = imgList32.Image(QStringLiteral("locked"));
        draw(melTypeIcon);
    }
    std::array<QString, 2> keys = t.StatusKeys;
    if (!keys[0].isEmpty() && t.ShowStatusIcon) {
        bool noAudio = false;
        if (Source->ItemType != 21 && t.ShowLength)
            noAudio = cart ? !cart->AudioAvailable() : t.UneditedSeconds <= 0;
        if (keys[1].isEmpty() && noAudio)
            keys[1] = QStringLiteral("noaudio");
        melStatusIcon.ImageKey = keys;
        icon(melStatusIcon, mcolStatusIcon, imgList32.Image(keys[0]));
        if (!keys[1].isEmpty())
            p->drawImage(melStatusIcon.DrawnLeft, melStatusIcon.DrawnTop, imgList32.Image(keys[1]));
    }
    // Played on another computer: the blue marker.
    if (Source->IsPlaying && gPlaySysGeneral)
        p->drawImage(mcolText[0].Left - 37, mText[0].DrawnTop + 2,
                     imgList32.Image(QStringLiteral("playingblue")));
}
