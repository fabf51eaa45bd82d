/*
 * Shows the playout dashboard: three log rows, a countdown over the GO button, the mode buttons
 * and a running-information strip. Station data and commands go through the host interface; the
 * calculations sit in helper objects (mTiming, mLive, mSegue, mButtons), whose results the apply
 * functions copy into the widgets. UpdateDashDisplay rebuilds the rows from the engine's state,
 * while player events and a timer refresh the times and mode changes switch the controls on and
 * off. Clicks, drags and drops on a row act on the entry last stored for it in mDashLogItem. Rows
 * count from 1.
 */
#include "logedit/uDashboard.h"

#include "controls/input/uHoverButton.h"
#include "controls/render/cGraRendSvc.h"
#include "controls/render/cGraphicsRenderer.h"
#include "engine/TAETypes.h"
#include "engine/cTAEWindowLogic.h"
#include "general/DragTexts.h"
#include "general/DragTextsUi.h"
#include "general/LocalisationFN.h"
#include "general/kzGeneral.h"
#include "logedit/DashFormat.h"
#include "logedit/DashImages.h"
#include "logview/LogLineRules.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/WaitGuard.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/peak/cPeakFile.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Pixel sizes. The top bar and the strip count twice, in layoutAll and in the GoTop value handed
// to mTiming, so both places must keep using these constants.
constexpr int kTopBar = 30;
constexpr int kRunningInfo = 24;
constexpr int kLeftColumn = 170;
constexpr int kDumpWidth = 24;

// Callers pass 1 with a Start line, 2 with the line that ends the block and 0 in between.
void trace(const QString& Message, int32_t Indent)
{
    kzGeneral::WriteDebugLog(Message, 5, Indent);
}

// A later setStyleSheet replaces the whole sheet of a widget, so background and text colour are
// written together.
QString colourStyle(int32_t back, int32_t fore)
{
    return QStringLiteral("background:%1;color:%2;")
        .arg(DashImages::Colour(back).name(), DashImages::Colour(fore).name());
}

// Shows one button state. Caption and value are compared first, so a refresh without changes does
// not set them again.
void setButton(uHoverButton* b, const tyDashButton& s)
{
    if (b->Caption() != s.Caption)
        b->setCaption(s.Caption);
    b->setToolTip(s.ToolTip);
    if (b->Value() != s.Value)
        b->setValue(s.Value);
    // kButtonText is a marker in the button state and is swapped for a system colour value; other
    // colours pass through unchanged.
    b->setForeColour(s.ForeColour == kButtonText ? 0x80000012u : static_cast<OleColour>(s.ForeColour));
    b->setVisible(s.Visible);
}

// With check the button gets the checkbox style and can hold an on or off value, as start, the
// mode buttons and pause need; GO and the dump buttons are plain.
uHoverButton* makeButton(QWidget* parent, const QString& caption, const QString& tip, bool check)
{
    auto* b = new uHoverButton(parent);
    b->setCaption(caption);
    b->setToolTip(tip);
    if (check)
        b->setStyle(hcCheckbox);
    return b;
}

// The dump buttons of the Next and Later rows show whether a drag over them would be taken.
const QString kDumpCaption = QStringLiteral("✕");
const QString kAddCaption = QStringLiteral("+");

// The item types for which row 1's dump button can be enabled with no current player, as long as
// the split is not done; UpdateDashDisplay applies this.
bool isSplit(int32_t t)
{
    return t == 12 || t == 13 || t == 14;
}

} // namespace

void cDashPicture::paintEvent(QPaintEvent*)
{
    // An image is drawn unscaled from the top left corner, so whoever sets it has to make it in
    // the widget's size. Without an image the back colour fills the widget.
    QPainter p(this);
    if (Image.isNull())
        p.fillRect(rect(), DashImages::Colour(BackColour));
    else
        p.drawImage(0, 0, Image);
}

void cDashPicture::mousePressEvent(QMouseEvent* e)
{
    // Press and release report the button that changed: 2 for the right one and 1 for another, so
    // the middle button counts as 1.
    emit MouseDown(e->button() == Qt::RightButton ? 2 : 1, e->position().x(), e->position().y());
}

void cDashPicture::mouseMoveEvent(QMouseEvent* e)
{
    // A move reports the buttons held down, not one that changed. Right goes before left, so both
    // together give 2; neither gives 0.
    emit MouseMove(e->buttons() & Qt::RightButton ? 2 : (e->buttons() & Qt::LeftButton ? 1 : 0),
                   e->position().x(), e->position().y());
}

void cDashPicture::mouseReleaseEvent(QMouseEvent* e)
{
    emit MouseUp(e->button() == Qt::RightButton ? 2 : 1, e->position().x(), e->position().y());
}

bool cDashPicture::event(QEvent* e)
{
    // Without an OnDrag handler, or for an event that AnswerDragEvent does not answer, the event
    // takes the normal widget path.
    if (OnDrag && DragTexts::AnswerDragEvent(e, OnDrag))
        return true;
    return QWidget::event(e);
}

// The child widgets have to exist before HideModeButtons is called near the end, because that call
// reaches layoutAll, which places the rows, the labels and the GO button.
uDashboard::uDashboard(IDashHost& Host, QWidget* parent) : QWidget(parent), mHost(Host)
{
    setObjectName(QStringLiteral("uDashboard"));
    cGraRendSvc svc;
    // Without a default renderer the two colour members keep the values they already have, and the
    // helpers below are given those.
    if (auto r = svc.DefaultGraphicsRenderer()) {
        mInnerColour = static_cast<int32_t>(r->InnerColour());
        mMainColour = static_cast<int32_t>(r->MainColour());
    }
    mTiming.InnerColour = mInnerColour;
    mTiming.MainColour = mMainColour;
    mLive.NormalBack = mPressedInner;
    mLive.NormalFore = mInnerText;
    mLive.Reset();
    mSegue.NormalBack = mInnerColour;
    // The helpers do not know the host; these callbacks are their way to it. They capture this, so
    // the helpers must not outlive the dashboard.
    mLive.Now = [this] { return mHost.Now(); };
    mLive.UpdateDisplay = [this](bool a, bool b, bool c) { mHost.UpdateDisplay(a, b, c); };
    mLive.JumpToNow = [this] { mHost.JumpToNow(false); };
    mLive.Trace = [](const QString& m) { trace(m, 0); };
    mSegue.SendTimeToNextSegue = [this] { mHost.SendLogTimeToNextSegue(); };

    // The top bar.
    hovStart = makeButton(this, QStringLiteral("▶"), QString(), true);
    hovLiveMode = makeButton(this, mButtons.Live.Caption, mButtons.Live.ToolTip, true);
    hovAutoMode = makeButton(this, mButtons.Auto.Caption, mButtons.Auto.ToolTip, true);
    hovAutoFadeMode = makeButton(this, mButtons.AutoFade.Caption, mButtons.AutoFade.ToolTip, true);
    hovOnAir = makeButton(this, mButtons.OnAir.Caption, mButtons.OnAir.ToolTip, true);
    hovOnAir->setVisible(false);
    connect(hovStart, &uHoverButton::Click, this, &uDashboard::hovStart_Click);
    connect(hovLiveMode, &uHoverButton::Click, this, &uDashboard::hovLiveMode_Click);
    connect(hovAutoMode, &uHoverButton::Click, this, &uDashboard::hovAutoMode_Click);
    connect(hovAutoFadeMode, &uHoverButton::Click, this, &uDashboard::hovAutoFadeMode_Click);
    connect(hovOnAir, &uHoverButton::Click, this, &uDashboard::hovOnAir_Click);

    // The running-information strip.
    pnlDashRunningInfo = new QWidget(this);
    pnlDashRunningInfo->setAutoFillBackground(true);
    pnlDashRunningInfo->setStyleSheet(colourStyle(mInnerColour, 0));
    lblDashTimeRemainingDesc = new QLabel(QStringLiteral("Time Remaining:"), pnlDashRunningInfo);
    lblDashTimeRemaining = new QLabel(pnlDashRunningInfo);
    lblDashRunningInfo = new QLabel(pnlDashRunningInfo);
    lblDashOverrunDesc = new QLabel(QStringLiteral("Overrun:"), pnlDashRunningInfo);
    pnlDashOverrun = new QLabel(pnlDashRunningInfo);
    pnlDashOverrun->setAlignment(Qt::AlignCenter);
    for (QLabel* l : {lblDashTimeRemaining, pnlDashOverrun}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }

    // The countdown, the large time and GO.
    lblDashCurTimeRemaining = new QLabel(this);
    lblDashCurTimeRemaining->setAlignment(Qt::AlignCenter);
    picDashLargeTime = new cDashPicture(this);
    lblDashLargeTime = new QLabel(picDashLargeTime);
    lblDashLargeTime->setAlignment(Qt::AlignCenter);
    // The label lies over the picture. An opaque background would cover the shape drawn there.
    lblDashLargeTime->setAttribute(Qt::WA_TranslucentBackground);
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(24);
        f.setBold(true);
        lblDashLargeTime->setFont(f);
    }
    picDashLargeTime->hide();
    hovDashGo = makeButton(this, QStringLiteral("GO"), QStringLiteral("Log Go!"), false);
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(28);
        f.setBold(true);
        hovDashGo->setFont(f);
    }
    connect(hovDashGo, &uHoverButton::Click, this, &uDashboard::hovDashGo_Click);
    connect(hovDashGo, &uHoverButton::KeyDown, this,
            [this](int16_t& KeyCode, int16_t& Shift) { hovDashGo_KeyDown(KeyCode, Shift); });
    lblDashTimeToStop = new QLabel(this);
    lblDashTimeToStop->setAlignment(Qt::AlignCenter);
    shpDashTimeToStop = new QWidget(this);
    shpDashTimeToStop->setStyleSheet(QStringLiteral("background:#d02020;"));
    shpDashTimeToStop->hide();

    // The rows.
    for (int i = 1; i <= 3; ++i) {
        pnlDashLog[i] = new QWidget(this);
        picDashLog[i] = new cDashPicture(pnlDashLog[i]);
        picDashLog[i]->BackColour = mInnerColour;
        hovDashDump[i] = makeButton(pnlDashLog[i], kDumpCaption,
                                    QStringLiteral("'Dump' the currently playing item"), false);
        connect(hovDashDump[i], &uHoverButton::Click, this, [this, i] { hovDashDump_Click(i); });
        connect(picDashLog[i], &cDashPicture::MouseUp, this,
                [this, i](int b, int x, int y) { picDashLog_MouseUp(i, b, x, y); });
        connect(picDashLog[i], &cDashPicture::MouseDown, this,
                [this, i](int b, int x, int y) { picDashLog_MouseDown(i, b, x, y); });
        connect(picDashLog[i], &cDashPicture::MouseMove, this,
                [this, i](int b, int x, int y) { picDashLog_MouseMove(i, b, x, y); });
        picDashLog[i]->setAcceptDrops(true);
        // State 3 is the drop and goes to the drop handler; the other states go to the drag-over
        // handler, where 1 puts the button's caption back. The result is the drop effect, with 0
        // for a refusal.
        picDashLog[i]->OnDrag = [this, i](const QString* text, int shift, QPoint, int state) {
            return state == 3 ? picDashLog_OLEDragDrop(i, text, shift)
                              : picDashLog_OLEDragOver(i, text, shift, state);
        };
    }
    hovDashPause = makeButton(pnlDashLog[1], QStringLiteral("❚❚"),
                              QStringLiteral("'Pause' the currently playing item"), true);
    connect(hovDashPause, &uHoverButton::Click, this, &uDashboard::hovDashPause_Click);
    lblDashStandby = new QLabel(QStringLiteral("Standby"), picDashLog[1]);
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(22);
        f.setBold(true);
        lblDashStandby->setFont(f);
        lblDashStandby->setStyleSheet(QStringLiteral("color:#606060;"));
        lblDashStandby->adjustSize();
    }
    picDashProgress = new cDashPicture(picDashLog[1]);
    picDashProgress->BackColour = mInnerColour;
    connect(picDashProgress, &cDashPicture::MouseDown, this, &uDashboard::picDashProgress_MouseDown);
    connect(picDashProgress, &cDashPicture::MouseMove, this, &uDashboard::picDashProgress_MouseMove);
    pnlDashSecondary = new QWidget(picDashLog[1]);
    pnlDashSecondary->setAutoFillBackground(true);
    pnlDashSecondary->setStyleSheet(colourStyle(mPressedInner, 0));
    lblDashSecondaryPlayer = new QLabel(pnlDashSecondary);
    lblDashSecondaryTitle = new QLabel(pnlDashSecondary);
    lblDashSecondaryArtist = new QLabel(pnlDashSecondary);
    lblDashSecondarySeconds = new QLabel(pnlDashSecondary);
    lblDashSecondarySeconds->hide();
    picDashSecondaryProgress = new cDashPicture(pnlDashSecondary);
    pnlDashSecondary->hide();

    // Four ticks a second once it runs. The timer is only set up here; StartTimer starts and stops
    // it.
    tmrTimer.setInterval(250);
    connect(&tmrTimer, &QTimer::timeout, this, &uDashboard::tmrTimer_Timer);

    // The face at load: the engine in Standby.
    HideModeButtons();
    hovDashGo->setVisible(false);
    for (int i = 1; i <= 3; ++i)
        hovDashDump[i]->setVisible(false);
    hovDashPause->setVisible(false);
    UpdateOnAirDisplay();
    applyLive();
    resize(900, 420);
}

uDashboard::~uDashboard() = default;

// The index is checked, so a row outside 1 to 3 gives null just as an empty row does and callers
// need one test.
std::shared_ptr<cLogItem> uDashboard::DashLogItem(int Index) const
{
    return Index >= 1 && Index <= 3 ? mDashLogItem[static_cast<size_t>(Index)] : nullptr;
}

// Works out the column templates from the item font, the width of row 1 and the captions of the
// players from 1 to NumberPlayers. Without a log the former templates stay.
void uDashboard::UpdateDashLogSizeDisplay()
{
    if (!mHost.HasLog())
        return;
    QStringList captions;
    for (int p = 1; p <= mHost.NumberPlayers(); ++p)
        captions << mHost.PlayerCaption(p);
    // The leading :: picks the free function. Without it the name would find this member, which
    // takes no arguments.
    mTemplates = ::UpdateDashLogSizeDisplay(mHost.ItemFont(), picDashLog[1]->width(), captions);
}

// With the entry gone, clicks and drags on the row do nothing until it is filled again. The icon
// positions in mDrawn are not reset here, which is why the mouse handlers look at the entry first.
void uDashboard::clearRow(int Row)
{
    mDashLogItem[static_cast<size_t>(Row)].reset();
    picDashLog[Row]->Image = QImage();
    picDashLog[Row]->BackColour = mInnerColour;
    picDashLog[Row]->update();
}

// Puts the widgets into the Standby look without going through a mode change. The dump and pause
// buttons are shown again by frmTAE_ModeChanged, the rows are filled by UpdateDashDisplay.
void uDashboard::ResetFace()
{
    for (int r = 1; r <= 3; ++r)
        clearRow(r);
    hovDashGo->setVisible(false);
    for (int i = 1; i <= 3; ++i)
        hovDashDump[i]->setVisible(false);
    hovDashPause->setVisible(false);
    picDashProgress->hide();
    HideDashLargeTime();
    lblDashStandby->show();
    lblDashRunningInfo->clear();
}

void uDashboard::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        mHost.FrameClicked();
}

// Draws into an image off screen, so that a paint event just copies it. The order matters:
// background, then the waveform in row 1, then the texts over it. The icon positions that
// DrawDashRow returns go into mDrawn, where picDashLog_MouseUp compares them with the click.
void uDashboard::drawRow(int Row, cLogItem& Item, tyDashRowContext& Context)
{
    cDashPicture* pic = picDashLog[Row];
    Context.Row = Row;
    Context.Narrow = mTemplates.Narrow;
    const tyDashRow content = BuildDashRow(Item, Context);
    // A painter cannot open an image of size 0, so a row that is not laid out yet still gets one
    // pixel.
    const int w = std::max(1, pic->width());
    const int h = std::max(1, pic->height());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(DashImages::Colour(content.BackColour));
    if (Row == 1)
        drawWaveform(img, Item, content.BackColour);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        tyDashCanvas canvas = PainterCanvas(p, mHost.ItemFont(), w, h);
        mDrawn[static_cast<size_t>(Row)] =
            DrawDashRow(canvas, mTemplates, Row, content, picDashLog[2]->width());
    }
    pic->Image = img;
    pic->BackColour = content.BackColour;
    pic->update();
}

// Draws the cart's waveform behind the texts of row 1. It gives false and leaves the row as it is
// when waveforms are switched off, the cart has no audio file, the peak file cannot be read or is
// empty, or there is no room.
bool uDashboard::drawWaveform(QImage& Row, const cLogItem& Item, int32_t BackColour)
{
    if (!mHost.DashboardDisplayWaveForm() || !Item.HDItem || Item.HDItem->AudioFileName.isEmpty())
        return false;
    tyPeakData peaks;
    if (!cPeakFile::ReadPeakFile(cPeakFile::PeakFileName(Item.HDItem->AudioFileName), peaks) ||
        peaks.PeakCount() == 0 || peaks.TotalFrames == 0)
        return false;
    const int w = Row.width() - 2;
    // The wave ends above the progress bar. In a picture 118 pixels high the bar starts at 104,
    // which leaves h = 102.
    const int h = picDashProgress->y() - 2;
    if (w <= 0 || h <= 0)
        return false;
    QPainter g(&Row);
    g.setPen(DashImages::Colour(kzGeneral::ScaleColour(BackColour, 0.9f)));
    const uint64_t count = peaks.PeakCount();
    const double mid = 1 + h / 2.0;
    for (int x = 0; x < w; ++x) {
        // Column x covers the peaks from count * x / w up to, but not including, count * (x + 1) /
        // w. With 1000 peaks on 400 columns, column 3 takes peaks 7, 8 and 9. With 100 peaks,
        // column 5 would run from 1 to 1 and be empty; from + 1 makes it show peak 1.
        const uint64_t from = count * static_cast<uint64_t>(x) / static_cast<uint64_t>(w);
        const uint64_t to =
            std::max(from + 1, count * static_cast<uint64_t>(x + 1) / static_cast<uint64_t>(w));
        // Both start at 0, so the line drawn for a column reaches at least the middle, even when
        // its peaks lie wholly on one side of it.
        int lo = 0;
        int hi = 0;
        for (uint64_t i = from; i < to && i < count; ++i)
            for (uint32_t c = 0; c < peaks.Channels; ++c) {
                // The table holds a minimum and a maximum for each channel of each peak. In a
                // stereo file, channel 1 of peak 2 has its minimum at (2 * 2 + 1) * 2 = 10 and its
                // maximum at 11.
                lo = std::min<int>(lo, peaks.MinMax[(i * peaks.Channels + c) * 2]);
                hi = std::max<int>(hi, peaks.MinMax[(i * peaks.Channels + c) * 2 + 1]);
            }
        // A span of 65536 fills the height h. With h = 102 a maximum of 16384 reaches 25.5 pixels
        // above the middle; the subtraction is needed because y grows downwards.
        g.drawLine(QPointF(1 + x, mid - hi * h / 65536.0), QPointF(1 + x, mid - lo * h / 65536.0));
    }
    return true;
}

// Shows or hides the panel for a second player in row 1. It is wanted when the engine names a
// secondary cart and a player is found for it. Work is done only when that differs from what is
// shown, so repeated calls cost little.
void uDashboard::secondaryPanel()
{
    const tyDashEngine e = mHost.Engine();
    const int32_t player = mHost.FindPlayerByLogItem(e.SecondaryCart, e.SecondaryReference);
    const bool found = !e.SecondaryCart.isEmpty() && player > 0;
    if (found && !mbDashSecondaryShown) {
        // Set before UpdateDashItemTime below, which hands the flag on to the timing.
        mbDashSecondaryShown = true;
        lblDashSecondaryPlayer->setText(mHost.PlayerCaption(player));
        if (const auto p = mHost.Player(player); p && p->HDItem) {
            lblDashSecondaryTitle->setText(p->HDItem->Title);
            lblDashSecondaryArtist->setText(p->HDItem->Artist(1));
        }
        pnlDashSecondary->show();
        pnlDashLog_Resize(1);
        UpdateDashItemTime();
    } else if (!found && mbDashSecondaryShown) {
        mbDashSecondaryShown = false;
        pnlDashSecondary->hide();
        for (QLabel* l :
             {lblDashSecondaryPlayer, lblDashSecondaryTitle, lblDashSecondaryArtist, lblDashSecondarySeconds})
            l->clear();
        lblDashSecondarySeconds->hide();
        picDashSecondaryProgress->Image = QImage();
        picDashSecondaryProgress->update();
        pnlDashLog_Resize(1);
        UpdateDashItemTime();
    }
}

// Fills the rows by walking along the log. The walk starts in row 1 with the current entry, or in
// row 2 with the next one when none is current, and goes on until row 3 is filled or the log ends.
// Rows after the last one filled are cleared, then the dump and pause buttons are set to match.
void uDashboard::UpdateDashDisplay()
{
    if (!mbUseDashboard)
        return;
    trace(QStringLiteral("Start UpdateDashDisplay: "), 1);
    if (mbDashUpdateInhibited) {
        trace(QStringLiteral("Exit frmLogDisplay:UpdateDashDisplay - Dash Update Inhibited"), 2);
        return;
    }
    // A nested call would change the row entries under the walk that is still running, so it is
    // turned away.
    if (mBusy) {
        trace(QStringLiteral("Exit as already Updating"), 2);
        return;
    }
    mBusy = true;
    // One snapshot serves the whole walk, so that the rows agree with each other even if the
    // engine moves on meanwhile.
    const tyDashEngine e = mHost.Engine();
    // Clears mBusy, so each way out from here on has to go through it; a plain return would block
    // later updates for good.
    auto finish = [this](const QString& line) {
        mBusy = false;
        trace(line, 2);
    };
    if (!mHost.HasLog()) {
        lblDashRunningInfo->clear();
        return finish(QStringLiteral("Finish as no Station Database Object"));
    }
    if (!e.Exists) {
        lblDashRunningInfo->clear();
        return finish(QStringLiteral("Finish as no Station Database TempoAudioEngine Object"));
    }
    if (!e.LogHasEngine) {
        if (!lblDashRunningInfo->text().isEmpty())
            lblDashRunningInfo->clear();
        return finish(QStringLiteral("Exit frmLogDisplay:UpdateDashDisplay - TempoAudioEnding is nothing"));
    }
    if (mTemplates.b == 0)
        UpdateDashLogSizeDisplay();

    QString info;
    // In Standby info stays empty, which clears the label below.
    if (e.Mode != TAEFunctions::tmStandby) {
        info = DashFormat::FormatSeconds(e.CurrentHourStart.seconds, 4) + QStringLiteral(", ") +
               LogLineRules::LongDayText(e.CurrentHourStart.day, true, QStringLiteral(", ")) +
               QStringLiteral(": ") + e.ShowTitle;
    }
    if (lblDashRunningInfo->text() != info)
        lblDashRunningInfo->setText(info);

    std::shared_ptr<cLogItem> entry;
    int row = 1;
    // When neither reference is set, entry stays null and row stays 1: the walk is skipped and the
    // three rows are cleared.
    if (e.CurrentReference > 0) {
        entry = mHost.GetLogItemDisplay(e.CurrentReference);
    } else if (e.NextIndex > 0) {
        entry = mHost.GetLogItemDisplay(e.NextIndex);
        row = 2;
    }
    tyDashRowContext ctx;
    ctx.Engine = e;
    ctx.Settings = mHost.StationSettings();
    ctx.EditedLengths = mHost.LogDisplayEditedLengths();
    ctx.ShowHDRefs = mHost.LogDisplayHDRefs();
    ctx.PlayerVolume = mHost.PlayerVolume();
    ctx.AutoFadeLevel = mHost.AutoFadeLevel();
    ctx.InnerColour = mInnerColour;
    ctx.MainColour = mMainColour;
    // The row builder asks the host through these callbacks. They capture this and belong to ctx,
    // a local, so they end with this call.
    ctx.ItemColour = [this](int32_t t) { return mHost.GetLogItemColour(t); };
    ctx.PlayerCaption = [this](int32_t p) { return mHost.PlayerCaption(p); };
    ctx.FindPlayer = [this](const QString& c, double r) { return mHost.FindPlayerByLogItem(c, r); };
    ctx.HardwareLineName = [this](int32_t l) { return mHost.HardwareLineName(l); };
    ctx.DateText = [this](double r) { return mHost.DateTextFromReference(r); };
    ctx.EffectiveHourMode = e.Mode;

    // Guards against a log whose next entries never end.
    int steps = 0;
    // An entry that is skipped counts as a step but does not use up a row. The limit allows 999
    // passes.
    while (entry && row <= 3 && ++steps < 1000) {
        if (row == 1)
            secondaryPanel();
        // A good link entry without a cart is shown as a script, or as a social post when it has a
        // command text. The type is changed on the entry object itself, which is also the one kept
        // for the row.
        if (entry->ItemType == itLink && entry->HDReference.isEmpty() && (entry->ItemStatus & stGood))
            entry->ItemType = entry->CommandText.isEmpty() ? itScript : itSocialPost;
        // No row goes to an hour end, to an entry that is bad, deleted or dropped, or to an advert
        // break without a cart that has already played.
        const bool skip = entry->ItemType == itHourEnd ||
                          (entry->ItemStatus & (stBad | stDeleted | stDropped)) ||
                          (entry->ItemType == itAdvertBreak && entry->HDReference.isEmpty() && entry->Played);
        // Kept because the search for the next entry starts from here, after a skipped entry as
        // well.
        const double handled = entry->Reference;
        if (!skip) {
            drawRow(row, *entry, ctx);
            mDashLogItem[static_cast<size_t>(row)] = entry;
            ++row;
        }
        std::shared_ptr<cLogItem> candidate;
        // True just after row 1 was drawn. What follows the current entry is then decided by the
        // engine before the log order: its next secondary reference, else its next index, else the
        // entry after the one cued last.
        if (row == 2 && !skip) {
            if (e.NextSecondaryReference != 0)
                candidate = mHost.GetLogItemDisplay(e.NextSecondaryReference);
            else if (e.NextIndex > 0)
                candidate = mHost.GetLogItemDisplay(e.NextIndex);
            else if (e.LastCuedReference > 0) {
                candidate = mHost.GetNextLogItem(e.LastCuedReference);
                if (candidate && !(candidate->Reference > handled))
                    candidate.reset();
            }
            // The next event may name the entry just handled: move past it.
            if (candidate && candidate->Reference <= handled)
                candidate.reset();
        }
        // Passes over unusable entries. If the log ends in doing so, candidate is null and the
        // line below falls back to the entry after the one just handled.
        while (candidate && (candidate->ItemStatus & (stBad | stDeleted | stDropped)))
            candidate = mHost.GetNextLogItem(candidate->Reference);
        entry = candidate ? candidate : mHost.GetNextLogItem(handled);
    }
    // row now names the first row not filled: after two entries from row 1 on it is 3, and row 3
    // is cleared if it still holds an entry.
    for (int r = row; r <= 3; ++r)
        if (mDashLogItem[static_cast<size_t>(r)])
            clearRow(r);

    for (int i = 1; i <= 3; ++i) {
        const auto& item = mDashLogItem[static_cast<size_t>(i)];
        // An entry that is neither an hour start nor an hour end is needed in each row. Row 1 also
        // needs a current player, or a split that is not done yet; row 2 needs a selector other
        // than 0; row 3 has no further condition.
        const bool enabled = item && item->ItemType != itHourEnd && item->ItemType != itHourStart &&
                             (i != 2 || e.Selector != 0) &&
                             (e.CurrentPlayer > 0 || (isSplit(item->ItemType) && !e.SplitDone) || i > 1);
        if (hovDashDump[i]->isEnabled() != enabled)
            hovDashDump[i]->setEnabled(enabled);
    }
    UpdateDashPauseButton();
    // Standby and ResetFace hide the bar; it comes back here once row 1 has an entry.
    if (picDashProgress->isHidden())
        picDashProgress->setVisible(mDashLogItem[1] != nullptr);
    finish(QStringLiteral("Finish UpdateDashDisplay"));
}

// The button looks pressed in every player state but psPlaying, so a cued player shows it pressed
// too. Without an entry in row 1 or a current player it is disabled and keeps its last value.
void uDashboard::UpdateDashPauseButton()
{
    const tyDashEngine e = mHost.Engine();
    bool enabled = false;
    if (mDashLogItem[1] && e.CurrentPlayer != 0) {
        if (const auto p = mHost.Player(e.CurrentPlayer)) {
            hovDashPause->setValue(p->State != psPlaying);
            enabled = true;
        }
    }
    if (hovDashPause->isEnabled() != enabled)
        hovDashPause->setEnabled(enabled);
}

// Gives the timing either a player with a cart or nothing at all: a player without an HDItem is
// treated like no player, so the caller need not test for it.
std::optional<tyDashPlayer> uDashboard::currentPlayer(const tyDashEngine& E)
{
    if (E.CurrentPlayer == 0)
        return std::nullopt;
    auto p = mHost.Player(E.CurrentPlayer);
    if (p && !p->HDItem)
        return std::nullopt;
    return p;
}

// Copies the results in mTiming to the widgets, as the last step of the timing updates. Texts are
// set only when they differ, so an unchanged label is not laid out and painted again.
void uDashboard::applyTiming()
{
    const cDashTiming& t = mTiming;
    if (lblDashCurTimeRemaining->text() != t.Countdown)
        lblDashCurTimeRemaining->setText(t.Countdown);
    // A negative value leaves the font of the countdown as it is.
    if (t.CountdownSizedFor >= 0) {
        QFont f = lblDashCurTimeRemaining->font();
        if (f.pointSize() != t.CountdownFontSize) {
            f.setPointSize(t.CountdownFontSize);
            f.setBold(true);
            lblDashCurTimeRemaining->setFont(f);
        }
    }
    lblDashCurTimeRemaining->setVisible(t.CountdownVisible);
    picDashLargeTime->setVisible(t.LargeVisible);
    if (t.LargeVisible) {
        // Made for the picture's size at this moment. It has to be raised because layoutAll gives
        // it the same rectangle as the countdown label.
        picDashLargeTime->Image = t.LargeTimePicture(picDashLargeTime->width(), picDashLargeTime->height());
        picDashLargeTime->raise();
        picDashLargeTime->update();
    }
    if (lblDashLargeTime->text() != t.LargeText)
        lblDashLargeTime->setText(t.LargeText);
    picDashProgress->Image = t.Progress;
    picDashProgress->update();
    if (lblDashSecondarySeconds->text() != t.SecondarySeconds)
        lblDashSecondarySeconds->setText(t.SecondarySeconds);
    // Only shows the label; hiding it is left to secondaryPanel and to the change to Standby.
    if (t.SecondaryVisible && !t.SecondarySeconds.isEmpty() && lblDashSecondarySeconds->isHidden())
        lblDashSecondarySeconds->show();
}

// Refreshes the times of the item on the current player. The helper cannot see the widgets, so the
// position of GO and the size of the progress bar are handed over before it calculates.
void uDashboard::UpdateDashItemTime()
{
    const tyDashEngine e = mHost.Engine();
    // Measured from below the top bar and the strip: with GO at y = 227 this is 227 - 30 - 24 =
    // 173.
    mTiming.GoTop = hovDashGo->y() - kTopBar - kRunningInfo;
    mTiming.SetProgressSize(picDashProgress->width(), picDashProgress->height());
    mTiming.UpdateDashItemTime(e, currentPlayer(e), mbDashSecondaryShown);
    applyTiming();
}

// The counterpart of UpdateDashItemTime that passes no player, just the engine's state. Its
// callers, resizeEvent and frmTAE_TimeUntilSegueChanged, choose it when CurrentPlayer is 0.
void uDashboard::UpdateDashSegueTime()
{
    mTiming.GoTop = hovDashGo->y() - kTopBar - kRunningInfo;
    mTiming.SetProgressSize(picDashProgress->width(), picDashProgress->height());
    mTiming.UpdateDashSegueTime(mHost.Engine());
    applyTiming();
}

void uDashboard::ShowDashLargeTimeShape(int32_t Shape)
{
    mTiming.ShowDashLargeTimeShape(Shape);
    applyTiming();
}

void uDashboard::HideDashLargeTime()
{
    mTiming.HideDashLargeTime();
    // The picture widget keeps its own copy of the image, so it is dropped here apart from the
    // state in mTiming.
    picDashLargeTime->Image = QImage();
    applyTiming();
}

void uDashboard::UpdateColours(const cGraphicsRenderer& Renderer)
{
    mInnerColour = static_cast<int32_t>(Renderer.InnerColour());
    mMainColour = static_cast<int32_t>(Renderer.MainColour());
    const auto light = static_cast<int32_t>(Renderer.LightColour());
    const auto text = static_cast<int32_t>(Renderer.TextColour());
    const auto innerText = static_cast<int32_t>(Renderer.InnerTextColour());
    // The helpers hold their own copies of the colours; these are renewed before the redraw at the
    // end uses them.
    mTiming.InnerColour = mInnerColour;
    mTiming.MainColour = mMainColour;
    mSegue.NormalBack = mInnerColour;
    auto back = [](QWidget* w, int32_t colour) {
        w->setStyleSheet(QStringLiteral("background:%1;").arg(DashImages::Colour(colour).name()));
    };
    auto backFore = [](QWidget* w, int32_t b, int32_t f) { w->setStyleSheet(colourStyle(b, f)); };

    for (uHoverButton* b : {hovStart, hovLiveMode, hovAutoMode, hovAutoFadeMode, hovOnAir})
        b->setBackColour(static_cast<OleColour>(light));
    // The strip the labels below stand on.
    back(pnlDashRunningInfo, mInnerColour);
    // Outside Standby the overrun panel is left alone, since its colours come from the live timing
    // through applyLive.
    if (const tyDashEngine e = mHost.Engine(); !e.Exists || e.Mode == TAEFunctions::tmStandby)
        backFore(pnlDashOverrun, mLive.NormalBack, mLive.NormalFore);
    backFore(lblDashStandby, mInnerColour, cGeneralFunctions::TranslateColour(innerText));
    for (int i = 1; i <= 3; ++i) {
        picDashLog[i]->BackColour = mInnerColour;
        picDashLog[i]->update();
        hovDashDump[i]->setBackColour(static_cast<OleColour>(mInnerColour));
    }
    hovDashPause->setBackColour(static_cast<OleColour>(mInnerColour));
    // A picture box takes its new colour cleared; the next player event draws the bar again.
    picDashSecondaryProgress->BackColour = mInnerColour;
    picDashSecondaryProgress->Image = QImage();
    picDashSecondaryProgress->update();
    // Forgets the width drawn last. Otherwise a bar of the same width would count as unchanged at
    // the next player event and stay blank.
    mSecondaryWidth = 0;
    for (QLabel* l : {lblDashSecondaryPlayer, lblDashSecondaryTitle, lblDashSecondaryArtist})
        back(l, mMainColour);
    back(lblDashTimeRemainingDesc, mInnerColour);
    back(lblDashTimeRemaining, mInnerColour);
    backFore(lblDashTimeToStop, mMainColour, text);
    back(lblDashOverrunDesc, mInnerColour);
    backFore(lblDashRunningInfo, mInnerColour, innerText);
    backFore(lblDashCurTimeRemaining, mMainColour, text);
    picDashLargeTime->BackColour = mMainColour;
    hovDashGo->setBackColour(static_cast<OleColour>(mMainColour));
    picDashProgress->BackColour = mInnerColour;
    mTiming.ClearProgress();
    // A large number showing is drawn again on the new main colour.
    if (mTiming.CurrentShape != 0)
        ShowDashLargeTimeShape(mTiming.CurrentShape);
    else
        applyTiming();
}

void uDashboard::applyButtons()
{
    setButton(hovLiveMode, mButtons.Live);
    setButton(hovAutoMode, mButtons.Auto);
    setButton(hovAutoFadeMode, mButtons.AutoFade);
    setButton(hovOnAir, mButtons.OnAir);
    // The layout follows the button states because a hidden mode button gives up its place and the
    // next ones move to the left.
    layoutAll();
}

// The free function of the same name changes the states in mButtons, and applyButtons then shows
// them.
void uDashboard::UpdateOnAirDisplay()
{
    ::UpdateOnAirDisplay(mButtons, mHost.HasLog(), mHost.OnAirControl());
    applyButtons();
}

void uDashboard::HideModeButtons()
{
    ::HideModeButtons(mButtons);
    applyButtons();
}

void uDashboard::UpdateRunningInfoVisible()
{
    // The list's running-info strip is the window's; with the dashboard in use it stays hidden.
    mHost.UpdateListRunningInfoVisible();
}

// Shared by the three mode buttons. With no action to carry out it returns before the wait pointer
// is touched; otherwise the pointer is on for just as long as ProcessAction runs.
void uDashboard::dispatchWithWait(int32_t Action)
{
    if (Action == kNoModeAction)
        return;
    mHost.SetWaitPointer(true);
    mHost.ProcessAction(Action, -1, 0, false);
    mHost.SetWaitPointer(false);
}

void uDashboard::hovStart_Click()
{
    mHost.UpdateUserLastActive();
    mHost.ProcessAction(ModeButtonAction(enDashModeButton::Start, mButtons, mHost), -1, 0, false);
}

void uDashboard::setOnAirValue(bool Value)
{
    // State and widget change together: with only the widget changed, the next applyButtons would
    // put the old value back.
    mButtons.OnAir.Value = Value;
    if (hovOnAir->Value() != Value)
        hovOnAir->setValue(Value);
}

void uDashboard::hovOnAir_Click()
{
    mHost.UpdateUserLastActive();
    // An action of 0 means that there is nothing to do for this click.
    if (const int32_t a = ModeButtonAction(enDashModeButton::OnAir, mButtons, mHost))
        mHost.ProcessAction(a, -1, 0, false);
}

void uDashboard::hovAutoFadeMode_Click()
{
    mHost.UpdateUserLastActive();
    dispatchWithWait(ModeButtonAction(enDashModeButton::AutoFade, mButtons, mHost));
}

void uDashboard::hovAutoMode_Click()
{
    mHost.UpdateUserLastActive();
    dispatchWithWait(ModeButtonAction(enDashModeButton::Auto, mButtons, mHost));
}

void uDashboard::hovLiveMode_Click()
{
    mHost.UpdateUserLastActive();
    dispatchWithWait(ModeButtonAction(enDashModeButton::Live, mButtons, mHost));
}

// Control granted and control ended are both passed on with SendOnAirStatus, after the display and
// the button are up to date. The two request handlers refresh what is shown and send nothing.
void uDashboard::evOnAirControl_OnAirControlGranted()
{
    mHost.UpdateDisplay(false, false, true);
    UpdateOnAirDisplay();
    mHost.SendOnAirStatus();
}

void uDashboard::evOnAirControl_OnAirControlEnded()
{
    mHost.UpdateDisplay(false, true, true);
    UpdateOnAirDisplay();
    mHost.SendOnAirStatus();
}

void uDashboard::evOnAirControl_OnAirControlRequested()
{
    mHost.UpdateDisplay(false, false, true);
    UpdateOnAirDisplay();
}

void uDashboard::evOnAirControl_OnAirControlRequestedEnd()
{
    UpdateOnAirDisplay();
}

void uDashboard::evOnAirControl_OnAirControlMessage(const QString& MessageText)
{
    tyDashOnAirControl* control = mHost.OnAirControl();
    if (!mHost.HasLog() || !control)
        return;
    bool retime = false;
    // The parser changes the control in place, so the button is refreshed after it. A message it
    // does not accept ends here; retime is its sign that split information and log times are
    // needed again.
    if (!ParseOnAirControlMessage(MessageText, *control, retime))
        return;
    UpdateOnAirDisplay();
    if (retime) {
        mHost.RequestSplitInfo();
        mHost.UpdateLogTimes(false);
    }
}

// Can be called again with another window: the connections to the former one are cut first, so its
// signals no longer arrive here. Null only unbinds.
void uDashboard::BindEngineWindow(TAEFunctions::cTAEWindowLogic* Window)
{
    if (mEngineWindow)
        disconnect(mEngineWindow, nullptr, this, nullptr);
    mEngineWindow = Window;
    if (!Window)
        return;
    using W = TAEFunctions::cTAEWindowLogic;
    // The signal hands over its two flags by reference, so the slot has to run inside the emit,
    // while they still exist.
    connect(
        Window, &W::UpdateDisplay, this, [this](bool& a, bool& b) { frmTAE_UpdateDisplay(a, b); },
        Qt::DirectConnection);
    connect(Window, &W::DisplayStatusMessage, this, [this](const QVariant& m) {
        // The message is expected as a map with Reference and Message. A plain text gives an empty
        // map: the reference becomes 0 and the text itself is used as the message.
        const QVariantMap map = m.toMap();
        frmTAE_DisplayStatusMessage(map.value(QStringLiteral("Reference")).toInt(),
                                    map.value(QStringLiteral("Message"), m.toString()).toString());
    });
    connect(Window, &W::ClearStatusMessage, this, &uDashboard::frmTAE_ClearStatusMessage);
    connect(Window, &W::MenuSelected, this, &uDashboard::frmTAE_MenuSelected);
    connect(Window, &W::ModeChanged, this, &uDashboard::frmTAE_ModeChanged);
    connect(Window, &W::TimeUntilSegueChanged, this, &uDashboard::frmTAE_TimeUntilSegueChanged);
}

void uDashboard::frmTAE_UpdateDisplay(bool ForceDisplayUpdate, bool ForceDashDisplayUpdate)
{
    mHost.UpdateDisplay(ForceDisplayUpdate, ForceDashDisplayUpdate, true);
}

void uDashboard::frmTAE_DisplayStatusMessage(int32_t Reference, const QString& Message)
{
    mHost.AddStatusMessage(Reference, Message);
}

void uDashboard::frmTAE_ClearStatusMessage(int32_t Reference)
{
    mHost.RemoveStatusMessages(Reference);
}

void uDashboard::frmTAE_MenuSelected(int32_t Action)
{
    mHost.ProcessAction(Action, -1, 0, false);
}

// Switches between the Standby face and the running face, then passes the mode on: the display,
// the tab button, the log mode, the hardware lamps and the hour label. The widget part is left out
// when the dashboard is not in use, while the host is told in both cases.
void uDashboard::frmTAE_ModeChanged(int32_t NewMode, bool AutoFade)
{
    trace(QStringLiteral("Start LogDisplay.frmTAE.ModeChanged Event %1,%2")
              .arg(NewMode)
              .arg(AutoFade ? QStringLiteral("True") : QStringLiteral("False")),
          1);
    UpdateRunningInfoVisible();
    if (mbUseDashboard) {
        hovDashGo->setVisible(NewMode != TAEFunctions::tmStandby);
        if (NewMode != TAEFunctions::tmStandby) {
            for (int i = 1; i <= 3; ++i)
                hovDashDump[i]->show();
            hovDashPause->show();
            lblDashStandby->hide();
        } else {
            // Cleared in mTiming as well as in the label, since the next applyTiming would
            // otherwise write the old text back.
            mTiming.Countdown.clear();
            lblDashCurTimeRemaining->clear();
            lblDashTimeRemaining->clear();
            lblDashTimeToStop->clear();
            mbLiveAssistMode = false;
            shpDashTimeToStop->hide();
            picDashProgress->hide();
            mTiming.ClearProgress();
            mLive.Reset();
            HideDashLargeTime();
            for (int i = 1; i <= 3; ++i)
                hovDashDump[i]->hide();
            hovDashPause->hide();
            lblDashStandby->show();
            if (mbDashSecondaryShown) {
                // Cleared before UpdateDashItemTime below, so that the times are worked out
                // without the secondary panel.
                mbDashSecondaryShown = false;
                pnlDashSecondary->hide();
                for (QLabel* l : {lblDashSecondaryArtist, lblDashSecondaryTitle, lblDashSecondaryPlayer,
                                  lblDashSecondarySeconds})
                    l->clear();
                lblDashSecondarySeconds->hide();
                picDashSecondaryProgress->Image = QImage();
                pnlDashLog_Resize(1);
                UpdateDashItemTime();
            }
            applyLive();
        }
    }
    mHost.UpdateDisplay(true, true, true);
    trace(QStringLiteral("Update LogDisplay OK"), 0);
    mHost.SetTabButtonEnabled(laPreCueNext, NewMode > 0);
    // Has to be set before the marker below, whose visibility depends on it;
    // frmTAE_TimeUntilSegueChanged reads it later too.
    mbLiveAssistMode = NewMode == TAEFunctions::tmLiveAssist;
    // A TimeToStop below 0 means that there is no stop time; 0 still shows the marker.
    shpDashTimeToStop->setVisible(mHost.Engine().TimeToStop >= 0 && mbLiveAssistMode);
    mHost.SendLogMode();
    // One row for each lamp pattern, with the columns in the order of kLampNumbers. Automation
    // with AutoFade takes row 3: numbers 255 and 4 get 1, and numbers 1, 2 and 3 get 0.
    static const int32_t kLamps[4][5] = {
        {0, 1, 0, 0, 0}, // Standby: master off, Standby on
        {1, 0, 1, 0, 0},
        {1, 0, 0, 1, 0},
        {1, 0, 0, 0, 1},
    };
    // Stays -1 for a mode other than the three below; no lamp command is sent then and the lamps
    // keep their state.
    int lampRow = -1;
    if (NewMode == TAEFunctions::tmStandby)
        lampRow = 0;
    else if (NewMode == TAEFunctions::tmLiveAssist)
        lampRow = 1;
    else if (NewMode == TAEFunctions::tmAutomation)
        lampRow = AutoFade ? 3 : 2;
    // Stands apart from the dashboard branch above because the list's segue and timing panels have
    // to be reset in Standby even when the dashboard is not in use.
    if (NewMode == TAEFunctions::tmStandby) {
        mSegue.Panel = tyDashPanel{};
        mSegue.Panel.BackColor = mSegue.NormalBack;
        mSegue.Panel.ForeColor = mSegue.NormalFore;
        mHost.ShowListNextSegue(mSegue.Panel);
        mLive.Reset();
        applyLive();
        mHost.ShowListLiveTiming(mLive.TimeRemaining, mLive.OverrunDesc, mLive.Overrun);
    }
    if (lampRow >= 0) {
        static const int32_t kLampNumbers[5] = {255, 1, 2, 3, 4};
        for (int i = 0; i < 5; ++i)
            mHost.SendHardwareCommand(kLamps[lampRow][i], kLampNumbers[i]);
    }
    if (NewMode == TAEFunctions::tmStandby)
        mHost.SendCurrentLogItemInformation();
    mHost.SetListHourLabel(NewMode);
    HideModeButtons();
    trace(QStringLiteral("Finish LogDisplay.frmTAE.ModeChanged Event"), 2);
}

void uDashboard::frmTAE_TimeUntilSegueChanged(float NewTime)
{
    const tyDashEngine e = mHost.Engine();
    if (mbUseDashboard) {
        // The segue countdown is drawn from here only while no player is current; with one, its
        // time events draw through UpdateDashItemTime. Audio must be playing or the engine must be
        // at an absolute time entry.
        if (NewTime > 0 && e.CurrentPlayer == 0 && (e.AudioPlaying || e.CurrentItemType == itAbsoluteTime))
            UpdateDashSegueTime();
        QString stop;
        // Outside Live Assist stop stays empty and clears the label. In Live Assist a stop time is
        // shown together with the red marker; when there is none, the remaining time takes its
        // place and the marker goes.
        if (e.Mode == TAEFunctions::tmLiveAssist) {
            if (e.TimeToStop >= 0) {
                stop = DashFormat::FormatSeconds(e.TimeToStop, 22);
                if (mbLiveAssistMode && shpDashTimeToStop->isHidden())
                    shpDashTimeToStop->show();
            } else {
                stop = DashFormat::FormatSeconds(e.TimeRemaining, 22);
                if (mbLiveAssistMode && !shpDashTimeToStop->isHidden())
                    shpDashTimeToStop->hide();
            }
        }
        if (lblDashTimeToStop->text() != stop)
            lblDashTimeToStop->setText(stop);
    }
    // Runs with or without the dashboard, because the next segue is also shown in the list.
    mSegue.Changed(NewTime);
    mHost.ShowListNextSegue(mSegue.Panel);
}

// The live timing goes to one place: the host's list when the dashboard is not in use, otherwise
// the labels of the strip.
void uDashboard::applyLive()
{
    if (!mbUseDashboard) {
        mHost.ShowListLiveTiming(mLive.TimeRemaining, mLive.OverrunDesc, mLive.Overrun);
        return;
    }
    if (lblDashTimeRemaining->text() != mLive.TimeRemaining)
        lblDashTimeRemaining->setText(mLive.TimeRemaining);
    if (lblDashOverrunDesc->text() != mLive.OverrunDesc)
        lblDashOverrunDesc->setText(mLive.OverrunDesc);
    if (pnlDashOverrun->text() != mLive.Overrun.Caption)
        pnlDashOverrun->setText(mLive.Overrun.Caption);
    pnlDashOverrun->setFrameStyle(mLive.Overrun.BevelOuter ? QFrame::Panel | QFrame::Raised
                                                           : QFrame::NoFrame);
    pnlDashOverrun->setStyleSheet(colourStyle(mLive.Overrun.BackColor, mLive.Overrun.ForeColor));
}

void uDashboard::StartTimer(bool Enabled)
{
    if (Enabled)
        tmrTimer.start();
    else
        tmrTimer.stop();
}

// Collects the state for one tick in a plain structure, lets mLive work on it and then shows the
// result. Changes to the log or the station come back through the callbacks set in the
// constructor.
void uDashboard::tmrTimer_Timer()
{
    tyDashTickInput in;
    in.HasLog = mHost.HasLog();
    in.HasHost = mHost.HasPlayoutHost();
    in.FollowLogWhenNotOnAir = mHost.FollowLogWhenNotOnAir();
    in.SegueEditorOpen = mHost.SegueEditorOpen();
    const auto timeout = mHost.LogInactivityTimeout();
    in.HasUser = timeout.has_value();
    // An absent timeout means that there is no user. The 60 then merely fills the field, and
    // HasUser tells the two cases apart.
    in.InactivityTimeout = timeout.value_or(60);
    in.Engine = mHost.Engine();
    mLive.Tick(in);
    applyLive();
}

// A click is judged on release, by its X position alone: the whole height of the row over an icon
// counts. The end icon marks an advert break as played or toggles the end type; the notes icon
// opens the script. The display is refreshed only after a change was made.
void uDashboard::picDashLog_MouseUp(int Index, int Button, int X, int Y)
{
    (void)Button, (void)Y;
    // No drag starts before the next press.
    mDragX = mDragY = -1;
    mHost.UpdateUserLastActive();
    const auto item = DashLogItem(Index);
    if (!item)
        return;
    const tyDashDrawnRow& drawn = DrawnRow(Index);
    auto refresh = [this] {
        mHost.UpdateLogTimes(true);
        mHost.UpdateDisplay(true, true, true);
        mHost.SendCurrentLogItemInformation();
    };
    // Drawn is tested before the positions, which count only for an icon that was drawn. Both
    // edges belong to the icon: drawn from 300 to 316, it takes X = 300 and X = 316.
    if (drawn.EndIcon.Drawn && X >= drawn.EndIcon.DrawnLeft && X <= drawn.EndIcon.DrawnRight) {
        if (!mHost.CanEditLogHour(item->Reference, false, false))
            return;
        const tyDashOnAirControl* control = mHost.OnAirControl();
        if (item->ItemType == itAdvertBreak && item->HDReference.isEmpty() && item->ItemStatus == stGood &&
            control && control->HasControl) {
            // Read once, so that the log entry and the reconciliation file carry the same time.
            const auto now = mHost.Now();
            mHost.SetLogItemPlayed(item->Reference, now);
            mHost.AddAdvertToReconciliationFile(now, item->ItemTitle);
            mHost.UpdateDisplay(true, true, true);
        } else if (mHost.ToggleLogItemEndType(item->Reference)) {
            refresh();
        }
    } else if (drawn.Notes.Drawn && X >= drawn.Notes.DrawnLeft && X <= drawn.Notes.DrawnRight) {
        // Editing a script's notes is an edit of the log: it needs the right first.
        if (!mHost.CanEditScripts() || !mHost.CanEditLogHour(item->Reference, false, false))
            return;
        if (mHost.EditScriptItem(item->Reference))
            refresh();
    }
}

// Notes where a drag may begin but does not start it. The armed flag is cleared first, so a press
// that fails the test leaves nothing behind from an earlier one. Row 1 cannot be dragged.
void uDashboard::picDashLog_MouseDown(int Index, int Button, int X, int Y)
{
    mDragArmed = false;
    const auto item = DashLogItem(Index);
    if (Index < 2 || Button != 1 || !item)
        return;
    mDragX = X;
    mDragY = Y;
    mDragArmed = item->Reference > 0 && item->ItemType != itVoiceLink && item->ItemType != itHourEnd &&
                 item->ItemType != itHourStart;
}

void uDashboard::picDashLog_MouseMove(int Index, int Button, int X, int Y)
{
    if (Button != 1 || !mDragArmed || mDragX < 0)
        return;
    // The drag starts beyond 5 pixels from the press: 3 across and 4 down is exactly 5 and does
    // not start it, 4 and 4 (about 5.7) does.
    if (std::hypot(X - mDragX, Y - mDragY) <= 5.0)
        return;
    const auto item = DashLogItem(Index);
    // Tested again at the move, since the row may have got another entry, or the entry may have
    // started to play, after the press.
    if (Index < 2 || !item || item->Reference <= 0 || item->IsPlaying ||
        !mHost.CanEditLogHour(item->Reference, true, false))
        return;
    // Disarmed before the drag begins, so that moves arriving while it runs cannot start a second
    // one.
    mDragArmed = false;
    // The entry travels in the log window's own drag, so every target reads it alike.
    mHost.DragLogItem(item->Reference);
}

int32_t uDashboard::picDashLog_OLEDragOver(int Index, const QString* Text, int Shift, int State)
{
    // Comes before the other tests, so the caption is put back even if the row has lost its entry
    // during the drag.
    if (State == 1) {
        if (Index >= 2)
            hovDashDump[Index]->setCaption(kDumpCaption);
        return 0;
    }
    // A drop would go before this entry, so row 1, a playing entry and the dragged entry itself
    // are refused.
    const auto item = DashLogItem(Index);
    if (Index < 2 || !mHost.HasLog() || !item || item->Reference <= 0 ||
        item->Reference == mHost.DraggedLogReference() || item->IsPlaying || !Text)
        return 0;
    // The host calls below may outlast this widget, so the guard is tested before a member is used
    // after them.
    const kzos::WaitGuard alive(this);
    if (!mHost.CanEditLogHour(item->Reference, true, false) || !alive)
        return 0;
    const int32_t effect = mHost.DragEffectBefore(item->Reference, *Text, Shift);
    if (effect != 0 && alive)
        hovDashDump[Index]->setCaption(kAddCaption);
    return effect;
}

// The tests of the drag-over are made again, as the entry may have changed or started to play
// before the button was released. Most refusals leave through finished, which closes the trace
// block and returns 0.
int32_t uDashboard::picDashLog_OLEDragDrop(int Index, const QString* Text, int Shift)
{
    trace(QStringLiteral("Start DashLog OLEDragDrop"), 1);
    auto finished = [](const char* line) {
        trace(QLatin1String(line), 2);
        return 0;
    };
    if (Index < 2)
        return finished("exit as dropped on first line");
    // Put back before the tests below, so that a refused drop does not leave the plus sign
    // standing.
    hovDashDump[Index]->setCaption(kDumpCaption);
    const auto item = DashLogItem(Index);
    if (!mHost.HasLog())
        return finished("exit as database closed");
    if (!item)
        return finished("exit as dropped on empty item");
    if (item->Reference <= 0)
        return finished("Dropped on invalid item so finished");
    if (item->Reference == mHost.DraggedLogReference())
        return finished("Dropped on self so finished");
    if (item->IsPlaying)
        return finished("Dropped on locked by TAE item so finished");
    // A refusal here is shown to the presenter by the rule itself.
    const kzos::WaitGuard alive(this);
    if (!mHost.CanEditLogHour(item->Reference, false, false) || !alive)
        return 0;
    if (!Text)
        return finished("Dropped item has no data so finished");
    trace(QStringLiteral("Dropped item data: ") + *Text, 0);
    return mHost.DropBefore(item->Reference, *Text, Shift);
}

void uDashboard::picDashProgress_MouseDown(int Button, int X, int Y)
{
    // A press cues at once, by the same path as a move with the button held.
    picDashProgress_MouseMove(Button, X, Y);
}

// With the right button held, the bar cues the current player to the place pointed at. At X = 150
// on a bar 600 wide f is 0.25; with a Length(1) of 200 and a StartPoint(1) of 2 the player is cued
// at 52.
void uDashboard::picDashProgress_MouseMove(int Button, int X, int Y)
{
    (void)Y;
    const tyDashEngine e = mHost.Engine();
    if (Button != 2 || e.CurrentPlayer == 0 || !mDashLogItem[1])
        return;
    const auto p = mHost.Player(e.CurrentPlayer);
    if (!p || !p->HDItem)
        return;
    const double width = picDashProgress->width();
    if (width <= 0)
        return;
    // X can lie outside the bar while the button is held, so it is clamped. At the right edge f is
    // 1, which the next test leaves out: the end itself is not cued.
    const double f = cGeneralFunctions::ClampDouble(X, 0, width) / width;
    if (f >= 0 && f < 1)
        mHost.CueAt(e.CurrentPlayer, static_cast<float>(f * p->HDItem->Length(1) + p->HDItem->StartPoint(1)));
}

void uDashboard::hovDashGo_Click()
{
    mHost.ProcessAction(laGo, -1, 0, true);
    // Moves the keyboard focus from the GO button to the dashboard; a disabled widget cannot take
    // it.
    if (isEnabled())
        setFocus();
}

void uDashboard::hovDashGo_KeyDown(int16_t KeyCode, int16_t Shift)
{
    mHost.HandleKeyCommand(KeyCode, Shift);
}

void uDashboard::hovDashPause_Click()
{
    mHost.ProcessAction(laTogglePause, -1, 0, false);
}

// The buttons of rows 2 and 3 arrive here too. For them the click counts as user activity and does
// nothing else.
void uDashboard::hovDashDump_Click(int Index)
{
    mHost.UpdateUserLastActive();
    if (Index != 1 || !mDashLogItem[1])
        return;
    if (mHost.DumpCurrent())
        mHost.UpdateDisplay(true, true, true);
}

void uDashboard::hovTimingRefresh_Click()
{
    mHost.ProcessAction(laHourStartUpdateTiming, -1, 0, false);
}

// Sorts the events of the players. Event 18 for the engine's current index restarts the item
// times, events of the secondary player move its bar, and events of the current player set the
// pause button and the times. An event without a player stops after the first block.
void uDashboard::clsLogPlayers_PlayerEvent(int32_t PlayerReference, int32_t EventReference,
                                           const QString& HDReference)
{
    const tyDashEngine e = mHost.Engine();
    const auto reporter = PlayerReference > 0 ? mHost.Player(PlayerReference) : std::nullopt;
    if (reporter && reporter->HasPlayInfo && EventReference == 18 && e.CurrentIndex > 0 &&
        e.CurrentIndex == reporter->PlayInfoReference) {
        HideDashLargeTime();
        UpdateDashItemTime();
    }
    if (PlayerReference <= 0 || !mHost.HasLog())
        return;
    if (mbUseDashboard) {
        // Cart and log reference both have to match, since the same cart may stand in the log more
        // than once.
        if (reporter && HDReference == e.SecondaryCart && mbDashSecondaryShown &&
            reporter->LogReference == e.SecondaryReference) {
            const int32_t width = picDashSecondaryProgress->width();
            // The bar in whole pixels: 96 wide at 50 percent gives 48. A half goes to the even
            // number, so 12.5 becomes 12. The percentage is clamped first, which keeps the bar
            // inside its widget.
            const auto w = static_cast<int32_t>(kzos::roundHalfEven(
                width * cGeneralFunctions::ClampDouble(reporter->PercentPlayed, 0, 100) / 100.0));
            if (w != mSecondaryWidth) {
                QImage img = picDashSecondaryProgress->Image;
                // An image cleared elsewhere has no size and so is made anew here, as it is after
                // a resize.
                if (img.size() != picDashSecondaryProgress->size()) {
                    img = QImage(std::max(1, width), std::max(1, picDashSecondaryProgress->height()),
                                 QImage::Format_RGB32);
                    img.fill(DashImages::Colour(mInnerColour));
                }
                QPainter g(&img);
                g.fillRect(QRect(0, 0, w, img.height()), Qt::white);
                // A longer bar just paints over the old one. A shorter one, for instance after a
                // jump back, needs the part to its right filled with the back colour.
                if (w < mSecondaryWidth)
                    g.fillRect(QRect(w + 1, 0, img.width() - w - 1, img.height()),
                               DashImages::Colour(mInnerColour));
                // Ended before the assignment: an image that still has an open painter is copied
                // in full instead of being shared.
                g.end();
                picDashSecondaryProgress->Image = img;
                picDashSecondaryProgress->update();
                mSecondaryWidth = w;
            }
        }
        if (PlayerReference == e.CurrentPlayer) {
            switch (EventReference) {
            case pevPlaying:
                hovDashPause->setValue(false);
                break;
            // Paused and cued share a branch: both show the button pressed, as
            // UpdateDashPauseButton does for a player that is not playing.
            case pevPaused:
            case pevCued:
                UpdateDashItemTime();
                hovDashPause->setValue(true);
                break;
            case pevStopped:
                HideDashLargeTime();
                UpdateDashItemTime();
                lblDashLargeTime->clear();
                break;
            case pevTimeUpdate:
                UpdateDashItemTime();
                break;
            default:
                break;
            }
        }
    }
    // The rows are rebuilt last, after the times and the pause button have been brought up to date
    // above.
    if (EventReference == 18 && mbUseDashboard && reporter && reporter->HasPlayInfo &&
        reporter->PlayInfoReference != 0)
        UpdateDashDisplay();
}

namespace {

// A cart text's cart number (empty when it names none, "HookList" included);
// IsCartText tells a cart text from any other.
QString draggedCart(const QString& Text, bool& IsCartText)
{
    IsCartText = DragTexts::KindOf(Text) == DragTexts::Kind::HardDiskItem;
    // Only a cart text is parsed. If that fails the number is empty while IsCartText stays true,
    // so a caller can tell a bad cart text from a text of another kind.
    const std::optional<DragTexts::DragText> d = IsCartText ? DragTexts::Read(Text) : std::nullopt;
    return d ? DragTexts::CanonicalCart(d->Reference) : QString();
}

} // namespace

// A cart is welcome when the host has AutoPlay. A text of another kind is refused but drives the
// scrolling of the list, and Leaving goes along so that the host knows when the drag has left.
int32_t uDashboard::pnlClockStrip_OLEDragOver(const QString& Text, bool Leaving)
{
    if (Text.isEmpty())
        return 0;
    bool cartText = false;
    draggedCart(Text, cartText);
    if (!cartText) {
        mHost.DragScrollUp(Leaving);
        return 0;
    }
    return mHost.HasAutoPlay() ? 1 : 0;
}

// A text of another kind ends the scrolling that the drag-over began. A cart is accepted with no
// engine or in Standby, and one without audio is not handed to AutoPlay.
int32_t uDashboard::pnlClockStrip_OLEDragDrop(const QString& Text)
{
    if (Text.isEmpty())
        return 0;
    bool cartText = false;
    const QString reference = draggedCart(Text, cartText);
    if (!cartText) {
        mHost.StopDragScrollUp();
        return 0;
    }
    if (reference.isEmpty())
        return 0;
    const tyDashEngine e = mHost.Engine();
    if (e.Exists && e.Mode != TAEFunctions::tmStandby) {
        mHost.ShowExclamation(
            QStringLiteral("You can only use the AutoPlay function when the Log is in Standby Mode"));
        return 0;
    }
    const auto cart = mHost.GetHDItem(reference);
    if (!cart)
        return 0;
    if (mHost.HasAutoPlay() && cart->AudioLength(1) > 0)
        mHost.AutoPlaySetItem(reference, cart->Title, cart->MarkerPosition(1));
    return 1;
}

void uDashboard::pnlClockStrip_ClockDisplayModeChanged(int32_t ClockDisplayMode)
{
    mHost.SetClockWindowMode(ClockDisplayMode);
}

// Places the contents of one row panel. In row 1 the order matters: the picture gets its size
// first, the progress bar is placed from that, and the secondary panel ends above the bar.
void uDashboard::pnlDashLog_Resize(int Index)
{
    QWidget* panel = pnlDashLog[Index];
    const int pw = panel->width();
    const int ph = panel->height();
    const int D = kDumpWidth + 3;
    if (Index == 1) {
        picDashLog[1]->setGeometry(D, 2, std::max(1, pw - 2 - D), std::max(1, ph - 3));
        const int w = picDashLog[1]->width();
        const int h = picDashLog[1]->height();
        const int barH = 12;
        picDashProgress->setGeometry(2, h - 2 - barH, std::max(1, w - 4), barH);
        // Centred on the whole panel, not on the picture, which starts D pixels further right;
        // hence the shift by D / 2.
        lblDashStandby->move((w - lblDashStandby->width()) / 2 - D / 2,
                             h - 4 - lblDashStandby->height() - barH);
        pnlDashSecondary->setGeometry(2, 2, 130, std::max(1, picDashProgress->y() - 4 - 2));
        const int sh = pnlDashSecondary->height();
        lblDashSecondaryPlayer->setGeometry(4, sh / 2 - 14, 22, 24);
        lblDashSecondaryTitle->setGeometry(30, 2, 130 - 36, 16);
        lblDashSecondaryArtist->setGeometry(30, 18, 130 - 36, 16);
        lblDashSecondarySeconds->setGeometry(30, sh - 34, 130 - 36, 16);
        picDashSecondaryProgress->setGeometry(30, sh - 4 - 8, 130 - 34, 8);
        // Splits the left edge between dump above and pause beside the progress bar. With ph =
        // 150, H is 150 - 4 - 13 = 133, so dump gets 133 pixels and pause 150 - 1 - 133 = 16.
        const int H = ph - 4 - (barH + 1);
        hovDashPause->setGeometry(1, H, kDumpWidth, ph - 1 - H);
        hovDashDump[1]->setGeometry(1, 0, kDumpWidth, H);
    } else {
        picDashLog[Index]->setGeometry(D, 0, std::max(1, pw - 2 - D), std::max(1, ph - (Index == 2 ? 1 : 2)));
        hovDashDump[Index]->setGeometry(1, 0, kDumpWidth, picDashLog[Index]->height() + 1);
    }
}

// The overrun panel holds to the right edge and the remaining time to the left; the info text gets
// what lies between, down to 0. The descriptions are adjusted to their text before their widths
// are read.
void uDashboard::pnlDashRunningInfo_Resize()
{
    const int w = pnlDashRunningInfo->width();
    const int h = pnlDashRunningInfo->height();
    pnlDashOverrun->setGeometry(w - 4 - 70, 2, 70, h - 4);
    lblDashOverrunDesc->adjustSize();
    lblDashOverrunDesc->move(pnlDashOverrun->x() - 8 - lblDashOverrunDesc->width(),
                             (h - lblDashOverrunDesc->height()) / 2);
    lblDashTimeRemainingDesc->adjustSize();
    lblDashTimeRemainingDesc->move(6, (h - lblDashTimeRemainingDesc->height()) / 2);
    lblDashTimeRemaining->setGeometry(lblDashTimeRemainingDesc->x() + lblDashTimeRemainingDesc->width() + 2,
                                      0, 70, h);
    const int left = lblDashTimeRemaining->x() + lblDashTimeRemaining->width() + 2;
    lblDashRunningInfo->setGeometry(left, 0, std::max(0, lblDashOverrunDesc->x() - 2 - left), h);
}

// Places the widgets from the current size. It runs after a resize and after a change of the mode
// buttons, so it must not depend on being called just once.
void uDashboard::layoutAll()
{
    const int W = width();
    const int H = height();
    // The top bar: start and the mode buttons, the On-Air button only when it is shown.
    int x = 2;
    hovStart->setGeometry(x, 2, 30, kTopBar - 4);
    x += 34;
    for (uHoverButton* b : {hovLiveMode, hovAutoMode, hovAutoFadeMode}) {
        // isHidden tells whether the button itself was hidden. isVisible would also be false for
        // all of them until the window is shown, and the first layout would skip them.
        if (b->isHidden())
            continue;
        b->setGeometry(x, 2, 110, kTopBar - 4);
        x += 114;
    }
    if (mButtons.OnAirButtonVisible)
        hovOnAir->setGeometry(x, 2, 110, kTopBar - 4);
    pnlDashRunningInfo->setGeometry(0, kTopBar, W, kRunningInfo);
    pnlDashRunningInfo_Resize();

    const int top = kTopBar + kRunningInfo + 2;
    const int rowsHeight = std::max(30, H - top - 2);
    // Left column: the countdown over GO.
    const int goHeight = 80;
    // At a height of 420, top is 56 and rowsHeight 362, so GO starts at 56 + 171 = 227. In a low
    // window the 70 keeps room for the countdown above it.
    const int goTop = top + std::max(70, rowsHeight / 2 - 10);
    hovDashGo->setGeometry(6, goTop, kLeftColumn - 12, goHeight);
    lblDashCurTimeRemaining->setGeometry(4, top + 4, kLeftColumn - 8, goTop - top - 8);
    picDashLargeTime->setGeometry(4, top + 4, kLeftColumn - 8, goTop - top - 8);
    lblDashLargeTime->setGeometry(0, 0, picDashLargeTime->width(), picDashLargeTime->height());
    lblDashTimeToStop->setGeometry(4, goTop + goHeight + 4, kLeftColumn - 8, 24);
    shpDashTimeToStop->setGeometry(8, goTop + goHeight + 10, 10, 10);

    const int rowsLeft = kLeftColumn;
    const int rowsWidth = std::max(60, W - rowsLeft - 4);
    // Row 1 takes 44 percent and row 2 half of the rest; row 3 gets the remainder, so rounding
    // leaves no gap: 362 pixels give 159, 101 and 102.
    const int h1 = rowsHeight * 44 / 100;
    const int h23 = (rowsHeight - h1) / 2;
    pnlDashLog[1]->setGeometry(rowsLeft, top, rowsWidth, h1);
    pnlDashLog[2]->setGeometry(rowsLeft, top + h1, rowsWidth, h23);
    pnlDashLog[3]->setGeometry(rowsLeft, top + h1 + h23, rowsWidth, rowsHeight - h1 - h23);
    // The panels are plain widgets without a resize handler of their own, so their contents are
    // placed from here.
    for (int i = 1; i <= 3; ++i)
        pnlDashLog_Resize(i);
}

void uDashboard::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The layout comes first: the templates read the new width of row 1, and the timing reads the
    // position of GO and the size of the bar. The row images themselves are redrawn at the next
    // UpdateDashDisplay.
    layoutAll();
    UpdateDashLogSizeDisplay();
    const tyDashEngine en = mHost.Engine();
    if (en.CurrentPlayer != 0)
        UpdateDashItemTime();
    else
        UpdateDashSegueTime();
}
