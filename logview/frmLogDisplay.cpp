/*
 * Builds the log window's widgets in code, connects their signals and handles loading, unloading,
 * resizing and the display of remote activity. The constructor creates the widgets and timers
 * first and runs Form_Load last, and the destructor runs Form_Unload while the child widgets still
 * exist. The cart browser, segue editor and dashboard are plugged in through setters that take
 * ownership. User actions pass through ProcessAction to a shared dispatcher, and size changes pass
 * through Form_Resize to applyLayout. The flag mbUnloading keeps several handlers quiet during
 * unloading.
 */
#include "logview/frmLogDisplay.h"

#include "controls/input/uAnimatedGif.h"
#include "controls/input/uHoverButton.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "controls/render/uClockStrip.h"
#include "controls/render/uPanel.h"
#include "controls/render/uStatus.h"
#include "dialogs/frmLogItemDetails.h"
#include "general/LocalisationFN.h"
#include "general/kzGeneral.h"
#include "logview/LogElementPainter.h"
#include "logview/LogFunctions.h"
#include "logview/LogGeometry.h"
#include "logview/LogLineRules.h"
#include "logview/LogNotes.h"
#include "logview/frmLogDisplayPrivate.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/Folders.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"
#include "platform/os/WaitGuard.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/browser/uAudioBrowser.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/wendlock/cUser.h"
#include "station/PlaySysGlobals.h"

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
using namespace LogDisplayPrivate;

namespace {

// Design positions are given in twips, 1440 to the inch, so at 96 dpi 15 twips make one pixel and
// a width of 7635 becomes 509.
QRect px(int l, int t, int w, int h)
{
    return LogGeometry::ToPixels(QRect(l, t, w, h));
}

// Keeps the image when the size already fits. A replacement comes with undefined pixels, so the
// caller has to fill it before it is shown.
void sizeImage(QImage& image, QSize size)
{
    if (image.size() != size)
        image = cLogPicture::NewImage(size);
}

// Fills the segue editor's place until setSegueEditor brings another. It reports no items and
// ignores loads, so the window can call its editor without asking which kind it has.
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
    // A guarded pointer, because the parent widget also owns the panel and may delete it first. It
    // then reads null, and the delete in the destructor does nothing.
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
    // Tells Qt not to clear the background before painting, which avoids flicker. In return
    // paintEvent has to cover the whole widget, which it does with an image of the widget's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    sizeImage(mImage, QSize(1, 1));
    mImage.fill(colour(BackColor));
}

QImage cLogPicture::NewImage(QSize Size)
{
    // 96 dpi, so point sizes draw as on the screen.
    QImage image(Size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // 96 dots per inch divided by 0.0254 metres per inch is 3779.5, rounded to 3780 dots per
    // metre.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

void cLogPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, mImage);
    // A negative Y means no mark. Painting white in Difference mode inverts what lies beneath, so
    // the mark shows on light and dark lines alike. Both corners are included: Y 100 covers rows
    // 96 to 104, nine pixels high.
    if (mDropMarkY >= 0) {
        p.setCompositionMode(QPainter::CompositionMode_Difference);
        p.fillRect(QRect(QPoint(mDropMarkLeft, mDropMarkY - 4), QPoint(mDropMarkRight, mDropMarkY + 4)),
                   Qt::white);
    }
}

// The mark is kept apart from mImage and drawn over it at paint time, so moving or removing it
// needs a repaint but no redrawing of the log picture.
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
    // Copying a QImage shares its pixels, so this is cheap, and it keeps the old picture alive
    // while mImage is replaced.
    QImage old = mImage;
    sizeImage(mImage, size());
    if (old.size() != mImage.size()) {
        // The old picture is put back at the top left, and the newly gained area shows the
        // background colour until the log is drawn again.
        mImage.fill(colour(BackColor));
        QPainter(&mImage).drawImage(0, 0, old);
    }
    // Sent after the image has its new size, so that a receiver can draw into it at once.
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
    // At 15 twips to the pixel this is 764 by 542 pixels.
    resize(kzos::twipsToPixels(11460), kzos::twipsToPixels(8130));

    // Without the main window's services (tests, tools) the window keeps its own.
    if (!mRenderServices) {
        mOwnServices = std::make_unique<cGraRendSvc>();
        mRenderServices = mOwnServices.get();
    }
    if (!clsRenderer)
        clsRenderer = mRenderServices->NewGraphicsRenderer();

    // Takes its rectangle in pixels, so callers convert twips with px first. The parent owns the
    // new panel, and the window's renderer is handed over here, so clsRenderer must be set before
    // the first call.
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
    pnlClockStrip->setToolTip(QStringLiteral("Click the clock to change its mode"));

    picRemoteButtons = new QWidget(this);
    picRemoteButtons->setObjectName(QStringLiteral("picRemoteButtons"));
    picRemoteButtons->setGeometry(px(1680, 60, 7635, 315));
    // This rectangle is already in pixels and fills the parent: 7635 by 315 twips are 509 by 21
    // pixels.
    cmdRefresh = panel(picRemoteButtons, "cmdRefresh", QRect(0, 0, 509, 21));
    cmdRefresh->setStyle(p3sButton);
    cmdRefresh->setCaption(QStringLiteral("Refresh"));
    cmdRefresh->setToolTip(QStringLiteral("Refresh the Log Display"));
    connect(cmdRefresh, &uPanel::Click, this, [this] {
        // The cache is renewed before the display, so that the redraw uses the new items. The
        // display update is forced and rereads the segue, but leaves out the dashboard.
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
    connect(hovHome, &uHoverButton::Click, this, [this] { ProcessAction(laHome, -1, 0, false); });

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
    // The status panel starts at the same corner as the notes box, so it stays hidden until its
    // Show signal, which also raises it above the notes.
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
    // The click just sets a flag. A running operation has to look at CancelOperation itself to
    // stop.
    connect(cmdCancelOp, &uPanel::Click, this, [this] { CancelOperation = true; });
    // The idle editor goes in now, so mSegEdit is set before Form_Load and the first layout run.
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
    // A second name for the same widget, not another panel; hiding one hides the other.
    picSearching = pnlAnimation;
    ctlAnim = new uAnimatedGif(pnlAnimation);
    ctlAnim->setObjectName(QStringLiteral("ctlAnim"));
    ctlAnim->setDelayAnimation(gfdNone);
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
    // Gives the dashboard four ticks a second while the timer runs. The handler does nothing when
    // no dashboard is set or the window is unloading.
    tmrTimer->setInterval(250);
    connect(tmrTimer, &QTimer::timeout, this, [this] {
        if (mDash && !mbUnloading)
            mDash->Tick();
    });
    // The dashboard decides which text may be dropped on the clock. Data without text is passed on
    // as an empty string, and without a dashboard the effect is 0, so the drop is not accepted.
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
        tmrProcessActionDelay->stop();
        // The local copy keeps the dispatcher alive until its call returns, even if that call
        // replaces or clears Actions. ProcessAction does the same.
        if (const std::shared_ptr<ILogActionDispatcher> keep = Actions)
            keep->DelayTimerFired(*this);
    });
    wireNavigation();
    wireDrops();
    tmrRemoteSearching = new QTimer(this);
    tmrRemoteSearching->setSingleShot(true);
    // The animation appears after 400 milliseconds, so a request that ends sooner and calls
    // ShowSearching(false) shows nothing.
    tmrRemoteSearching->setInterval(400);
    connect(tmrRemoteSearching, &QTimer::timeout, this, [this] {
        pnlAnimation->show();
        pnlAnimation->raise();
        ctlAnim->setAction(gfaPlay);
    });

    for (cLogImageList* list : {&imgList16, &imgList32, &imgList44, &imgListSegueArrow, &imgListTabButtons}) {
        // The list's name chooses its keys; a name without its own case, here imgList32, takes
        // Keys32. Missing pictures are written to the debug log and the window carries on without
        // them.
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
    // The inner panel is laid out again when the picture changes size, except during unloading.
    connect(picLog, &cLogPicture::Resized, this, [this] {
        if (!mbUnloading)
            pnlLogInner_Resize();
    });
    if (clsRenderer)
        connect(clsRenderer.get(), &cGraphicsRenderer::FactorsChanged, this,
                [this] { clsRenderer_FactorsChanged(); });

    // Has to come last: loading uses the widgets, timers and render services made above.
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

// Sets the fonts and hour renderers before LoadSettings and the colour update run. The first and
// last debug lines form an indent and outdent pair, so an early return added between them would
// leave the log indented.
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
    // The activity animation at its own size; without the file the panel stays empty.
    const QString searching = kzos::findResource(QStringLiteral("logview/search.gif"));
    if (!searching.isEmpty()) {
        ctlAnim->setStretch(gfsActualSize);
        ctlAnim->LoadAnimatedGIF(searching);
        ctlAnim->setAction(gfaStop);
    }
    WriteDebugLog(QStringLiteral("Load Log Settings"), kLevel);
    LoadSettings(false);
    clsRenderer_FactorsChanged();
    mDetailsHost = std::make_unique<DetailsHost>(this);
    // The dialog's parent is the top-level window, not this widget, so destroying this widget
    // would not remove it. Form_Unload deletes it for that reason.
    mLogItemDetails = new frmLogItemDetails(window());
    mLogItemDetails->fLogDisplay = mDetailsHost.get();
    mLogItemDetails->hide();
    WriteDebugLog(QStringLiteral("Finish"), kLevel, kzGeneral::diOutdent);
}

// Sets the flag and stops timers first, so that no tick reaches objects being released. After that
// the browser lets go of the user and the audio service, and the shared pointers are dropped.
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
    // The renderer is shared and may live on after this window, so its signals are cut before the
    // reference is given up.
    if (clsRenderer)
        disconnect(clsRenderer.get(), nullptr, this, nullptr);
    clsRenderer.reset();
    mclsLiveHourRenderer.reset();
    mclsAutoHourRenderer.reset();
    mList.reset();
    mHighlightItem.reset();
    if (mLogItemDetails) {
        // The dialog holds a plain pointer to the host, so it is cleared before the dialog is
        // destroyed.
        mLogItemDetails->fLogDisplay = nullptr;
        delete mLogItemDetails;
    }
    mbUnloading = false;
}

// Takes ownership, and the previous browser is destroyed by the assignment. Null is accepted and
// leaves the window without a browser. The layout runs in either case, since the space to share
// out has changed.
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

// The assignment destroys the previous editor, and with the idle one its panel, before the new
// widget is placed in the information panel.
void frmLogDisplay::setSegueEditor(std::unique_ptr<ILogSegueEditor> Editor)
{
    mSegEdit = std::move(Editor);
    if (mSegEdit && mSegEdit->EditorWidget()) {
        mSegEdit->EditorWidget()->setParent(pnlLogItemInformation);
        mSegEdit->EditorWidget()->show();
    }
}

// Covers the built-in segue editor while the popout one is in use. The cover is made on first use
// and placed over the editor's current position.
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
    // Focus moves to the cover so that keys do not reach the editor beneath it. Returning here
    // skips the full update, which is needed once the cover goes and the editor is visible again.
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
    // A dashboard that arrives after loading gets the current colours at once, without waiting for
    // the next FactorsChanged signal.
    if (mDash && clsRenderer)
        mDash->UpdateColours(*clsRenderer);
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
    // Opening the database may process events, and the window can be destroyed meanwhile. The
    // guard notices this, and the function then returns before it touches a member. The disabled
    // button prevents a second opening during the wait.
    const kzos::WaitGuard alive(this);
    cmdOpenDatabase->setEnabled(false);
    cmdOpenDatabase->setCaption(QStringLiteral("Opening.."));
    if (OpenStationDatabase)
        OpenStationDatabase();
    if (!alive)
        return;
    cmdOpenDatabase->setCaption(QStringLiteral("Open Database"));
    cmdOpenDatabase->setEnabled(true);
}

// ---- Remote activity ----

void frmLogDisplay::ShowSearching(bool SearchVisible, bool InstantDisplay)
{
    if (!SearchVisible) {
        // Stopping the timer first matters for short requests: a pending timeout would otherwise
        // show the animation after the work has ended.
        tmrRemoteSearching->stop();
        // Hidden first: hiding pauses the animation, which is to end stopped.
        pnlAnimation->hide();
        ctlAnim->setAction(gfaStop);
        lblActivity->clear();
    } else if (InstantDisplay) {
        pnlAnimation->show();
        pnlAnimation->raise();
        ctlAnim->setAction(gfaPlay);
    } else {
        // Starting a timer that is already running begins its wait again, so repeated calls within
        // 400 milliseconds put the animation off further.
        tmrRemoteSearching->start();
    }
}

// Counts 3 and 12 read "Processing...3 of 12". The layout is run again for the changed text, which
// stays until ShowSearching(false) clears it.
void frmLogDisplay::SetRequestCounts(int32_t Current, int32_t Total)
{
    lblActivity->setText(QStringLiteral("Processing...") + QString::number(Current) + QStringLiteral(" of ") +
                         QString::number(Total));
    applyLayout();
}

// Asks whether the button would show if picInformation were visible, so the answer does not depend
// on the log window being on screen.
bool frmLogDisplay::CancelOpBtnVisible() const
{
    return cmdCancelOp->isVisibleTo(picInformation);
}

// Showing and hiding both reset CancelOperation, so an operation has to read the flag before it
// hides the button.
void frmLogDisplay::setCancelOpBtnVisible(bool value)
{
    CancelOperation = false;
    if (value) {
        const QImage abandon = imgList44.Image(QStringLiteral("abandon"));
        cmdCancelOp->setPicture(StdPicture::bitmap(abandon));
        // The button is 12 pixels wider than its picture, and its y also serves as the right
        // margin. With a 44 pixel picture in a 241 pixel parent and y 4, the width is 56 and x is
        // 181. A missing picture counts as one pixel wide.
        const int w = 12 + std::max(abandon.width(), 1);
        cmdCancelOp->setGeometry(picInformation->width() - w - cmdCancelOp->y(), cmdCancelOp->y(), w,
                                 cmdCancelOp->height());
        // The status panel ends where the button begins: with the button at 181 and the panel at
        // 52 it becomes 129 wide. Hiding the button gives its width back, 185 in this case. The
        // lower limit of 0 keeps the width from going negative.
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
    // Every code is the editing half's dispatcher's; without one the call is traced, never dropped.
    if (const std::shared_ptr<ILogActionDispatcher> keep = Actions)
        return keep->ProcessAction(*this, Action, Information, Reference, WaitForTimer);
    WriteDebugLog(QStringLiteral("Exit LogDisplay.ProcessAction %1: no action dispatcher").arg(Action),
                  kLevel);
    return false;
}

// The dialog is made by Form_Load and deleted by Form_Unload, so a caller borrows it and must not
// delete it.
frmLogItemDetails* frmLogDisplay::LogItemDetails() const
{
    return mLogItemDetails;
}

// Resizes as well as showing or hiding the panel, because the rest of the window has to be laid
// out again around it.
void frmLogDisplay::setCartBrowserVisible(bool Visible)
{
    CartBrowserVisible = Visible;
    pnlBrowserOuter->setVisible(Visible);
    Form_Resize();
}

QString frmLogDisplay::GetIconReference(int32_t ItemType) const
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    // Without a log the settings are null, and null is what IconReference receives. The local
    // pointer keeps the settings alive during the call.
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
    // A minimised window has no useful size, so the last layout is kept. The check covers the
    // top-level window too, since this widget may sit inside it.
    if (isMinimized() || (window() && window()->isMinimized())) {
        WriteDebugLog(QStringLiteral("Exit as main window minimised"), kLevel, kzGeneral::diOutdent);
        return;
    }
    // The size is compared in twips, the unit of kMinimumSize. Being too small in one direction is
    // enough to skip the layout. Both early exits write the outdent that matches the indent above.
    if (kzos::pixelsToTwips(width()) < LogGeometry::kMinimumSize ||
        kzos::pixelsToTwips(height()) < LogGeometry::kMinimumSize) {
        WriteDebugLog(QStringLiteral("Exit as too small"), kLevel, kzGeneral::diOutdent);
        return;
    }
    applyLayout();
    WriteDebugLog(QStringLiteral("Finish LogDisplay.Form Resize Finish"), kLevel, kzGeneral::diOutdent);
}
