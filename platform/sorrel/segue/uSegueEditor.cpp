// The segue editor's state: the join read from the log, the values edited by mouse and
// keys, playing the transition, a voice link recorded and put in the log, and the status line.
#include "platform/sorrel/segue/uSegueEditor.h"

#include "platform/os/VbNumbers.h"
#include "platform/os/WaitGuard.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/segue/uSegueEditorPrivate.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <tuple>
#include <utility>

using namespace SegueEditorPrivate;

namespace {

// Sent with each DeleteHDItem call below. As a signed 32-bit argument it is 0xFFFF8000, not
// 0x8000, so replacing it with 32768 would change the upper bits that are sent.
constexpr int32_t kDeleteCartFlags = -32768; // &H8000 as a 16-bit value
constexpr int kWavFormat = 2;

// The status line: too long for its room, it ends in an ellipsis and its
// tooltip holds the whole text.
class cStatusLine : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The text is shortened afresh at each paint, so a resize needs no new setText and text()
    // keeps the whole string. It is drawn as plain text: markup would show as written.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QRect r = contentsRect();
        p.drawText(r, static_cast<int>(alignment()),
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

} // namespace

uSegueEditor::uSegueEditor(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Small enough for the log window's information strip, and for its column
    // beside the list under a dashboard, where the buttons take two rows.
    setMinimumSize(200, kBarHeight + 2 * kMinimumRow);
    setAcceptDrops(true);
    mOpenButton = new QPushButton(tr("Open"), this);
    mPlayButton = new QPushButton(tr("Play"), this);
    mRecordButton = new QPushButton(tr("Record"), this);
    mSaveButton = new QPushButton(tr("Save"), this);
    mPopoutButton = new QPushButton(tr("Pop-out"), this);
    mPlayheadTimer = new QTimer(this);
    // 25 position readings a second. ChangeState starts the timer when playing begins, and
    // movePlayhead stops it once there is no position to show.
    mPlayheadTimer->setInterval(40);
    connect(mPlayheadTimer, &QTimer::timeout, this, &uSegueEditor::movePlayhead);
    mStatus = new cStatusLine(this);
    mStatus->setStyleSheet(QStringLiteral("color: #e0e0e0"));
    // A button holding the focus would take the space bar and arrow keys, which keyPressEvent uses
    // for playing and for nudging the segue point.
    for (auto* b : {mOpenButton, mPlayButton, mRecordButton, mSaveButton, mPopoutButton})
        b->setFocusPolicy(Qt::NoFocus);
    mOpenButton->setObjectName(QStringLiteral("cmdOpen"));
    mPlayButton->setObjectName(QStringLiteral("cmdPlay"));
    mRecordButton->setObjectName(QStringLiteral("cmdRecord"));
    mSaveButton->setObjectName(QStringLiteral("cmdSave"));
    mPopoutButton->setObjectName(QStringLiteral("cmdPopout"));
    connect(mOpenButton, &QPushButton::clicked, this, [this] {
        emit UserActivity();
        // CloseWhenDone says yes only while a recorded link is being finished; the close is then
        // left to finishLink. The extra flag marks that this button asked: a CloseWhenDone call
        // from elsewhere only sets the flag that LinkFinished reports, and does not make the
        // editor close itself.
        if (!mOpen)
            OpenEditor();
        else if (CloseWhenDone())
            mCloseMyselfWhenDone = true; // the recorded link is still on its way into the log
        else
            CloseEditor(true);
    });
    connect(mPlayButton, &QPushButton::clicked, this, &uSegueEditor::TogglePlay);
    connect(mRecordButton, &QPushButton::clicked, this, [this] {
        // Asking for the stop does not change the state here. The editor stays in
        // kStateCreatingLink until LinkUploading or LinkRecorded reports on the take, or
        // ChangeState cancels it.
        if (mState == kStateCreatingLink)
            emit StopRecordingRequested();
        else
            RecordLink();
    });
    connect(mSaveButton, &QPushButton::clicked, this, [this] { SaveSegue(); });
    connect(mPopoutButton, &QPushButton::clicked, this, [this] {
        emit UserActivity();
        emit PopoutRequested();
    });
    updateStatus();
}

uSegueEditor::~uSegueEditor() = default;

void uSegueEditor::setPlaySysLog(std::shared_ptr<IPlaySysLog> Log)
{
    mLog = std::move(Log);
}

void uSegueEditor::setPlaySysAudio(std::shared_ptr<IPlaySysAudio> Audio)
{
    mAudio = std::move(Audio);
}

void uSegueEditor::setPeakFileSource(std::function<QString(const QString&)> Source)
{
    mPeakSource = std::move(Source);
}

// Play answers whether the plan was started. Position gives seconds into the plan, negative when
// nothing is playing. Stop is called by ChangeState on leaving the playing state. Each may be
// empty and is tested before it is called.
void uSegueEditor::setPlayback(std::function<bool(const std::vector<tySegueCue>&)> Play,
                               std::function<void()> Stop, std::function<double()> Position)
{
    mPlay = std::move(Play);
    mStop = std::move(Stop);
    mPosition = std::move(Position);
}

// Turns the player's plan time into a time in the outgoing item, the scale SlotStart also uses. If
// kLeadSeconds were 5 and the segue 180, the plan would begin at 175 and a position of 2 would put
// the playhead at 177. With the segue at 3 the plan begins at 0, so the same position gives 2.
void uSegueEditor::movePlayhead()
{
    const double at = mState == kStatePlaying && mPosition ? mPosition() : -1;
    const double was = mPlayhead;
    // Plan time runs from where the transition starts in the outgoing item.
    mPlayhead = at < 0 ? -1 : std::max(0.0, mSegue - kLeadSeconds) + at;
    // Only the drawing ends here. mState is left alone, and leaves playing through PlaybackEnded
    // or ChangeState.
    if (mPlayhead < 0)
        mPlayheadTimer->stop();
    if (mPlayhead != was)
        update();
}

// Shares the lookup with the const overload. Casting the const away is sound because this overload
// runs on a non-const editor.
uSegueEditor::tySlot* uSegueEditor::slot(int Index)
{
    return const_cast<tySlot*>(std::as_const(*this).slot(Index));
}

// Slot numbers used throughout: 1 is the outgoing item, 2 the incoming one and -1 the voice link
// between them. Other numbers give null, which callers turn into an empty result.
const uSegueEditor::tySlot* uSegueEditor::slot(int Index) const
{
    switch (Index) {
    case 1:
        return &mOut;
    case 2:
        return &mIn;
    case -1:
        return &mLink;
    default:
        return nullptr;
    }
}

// The link is not asked about because ShowSegue takes a link only together with an outgoing item.
bool uSegueEditor::HasItems() const
{
    return mOut.Item || mIn.Item;
}

std::shared_ptr<cLogItem> uSegueEditor::Item(int Index) const
{
    const auto* s = slot(Index);
    return s ? s->Item : nullptr;
}

bool uSegueEditor::HasWaveform(int Index) const
{
    const auto* s = slot(Index);
    return s && s->HasPeaks;
}

QString uSegueEditor::ItemHDReference(int Index) const
{
    const auto item = Item(Index);
    return item ? item->HDReference : QString();
}

double uSegueEditor::ItemLockReference(int Index) const
{
    return ItemReference(Index);
}

// 0 stands for no item; the code here treats only references above 0 as entries of the log.
double uSegueEditor::ItemReference(int Index) const
{
    const auto item = Item(Index);
    return item ? item->Reference : 0;
}

// Drops the old peaks first, so a cart whose file is absent or unreadable does not keep showing
// the previous one's picture. A sample rate of 0 counts as no peaks, because itemLength divides by
// it.
void uSegueEditor::loadPeaks(tySlot& s)
{
    s.HasPeaks = false;
    s.Peaks = {};
    if (!s.Item || s.Item->HDReference.isEmpty() || !mPeakSource)
        return;
    const QString file = mPeakSource(s.Item->HDReference);
    if (!file.isEmpty() && QFileInfo::exists(file))
        s.HasPeaks = cPeakFile::ReadPeakFile(file, s.Peaks) && s.Peaks.SampleRate > 0;
}

// Takes the best length at hand: the frames counted in the peak file, then the cart's audio
// length, then the cart's stated length, and last the log's scheduled length, never below 0. A
// peak file of 8,820,000 frames at 44,100 per second gives 200 s. The segue and fade limits rest
// on this value, so loading peaks can move them.
double uSegueEditor::itemLength(const tySlot& s) const
{
    if (!s.Item)
        return 0;
    if (s.HasPeaks)
        return static_cast<double>(s.Peaks.TotalFrames) / s.Peaks.SampleRate;
    if (s.Item->HDItem && s.Item->HDItem->AudioLength(1) > 0)
        return s.Item->HDItem->AudioLength(1);
    if (s.Item->HDItem && s.Item->HDItem->Length(1) > 0)
        return s.Item->HDItem->Length(1);
    return std::max<double>(0, s.Item->ScheduledLength);
}

double uSegueEditor::OutgoingLength() const
{
    return itemLength(mOut);
}

// Fills the edited values from the loaded items. The segue point is the log's own time if above 0,
// else the cart's extro, else the end of the item. A link with no segue time likewise hands over
// at its end. It runs after loadPeaks in ShowSegue, since the lengths used here come from the
// peaks when there are any.
void uSegueEditor::takeValuesFromItems()
{
    const double length = OutgoingLength();
    mSegue = length;
    mFadeStart = mFadeLength = mLinkSegue = 0;
    if (const auto& out = mOut.Item) {
        if (out->SegueTime > 0)
            mSegue = out->SegueTime;
        else if (out->HDItem && out->HDItem->Extro(1) > 0)
            mSegue = out->HDItem->Extro(1);
        mFadeStart = out->EarlyFadeStart;
        mFadeLength = out->EarlyFadeLength;
    }
    if (const auto& link = mLink.Item)
        mLinkSegue = link->SegueTime > 0 ? link->SegueTime : itemLength(mLink);
    // Values read from the log obey the same limits as those set here.
    setSeguePoint(mSegue);
    setEarlyFade(mFadeStart, mFadeLength);
    setLinkSeguePoint(mLinkSegue);
    // What was just read, clamped or not, counts as unchanged, so Save stays disabled until the
    // presenter alters something.
    mEdited = false;
    const double join = mLink.Item ? SlotStart(-1) : SlotStart(2);
    // Short items fill the view rather than sitting as slivers in a 20 s window.
    const double span = SlotStart(2) + itemLength(mIn);
    // The span runs from the start of the outgoing item to the end of the incoming one. With the
    // incoming item starting at 2 s and lasting 3 s, the span is 5 and the view 6.25 s wide,
    // centred on the join. A span of 380 s would ask for 475 and is held to 20.
    const double seconds = std::clamp(span * 1.25, 4.0, 20.0);
    setView(join - seconds / 2, seconds);
}

// Finds the outgoing item, an optional voice link and the incoming item around Reference, then
// takes them as the join being edited. Returns false when no outgoing item is found or when a
// later load, a release or the end of the editor overtakes the search. On being overtaken it
// leaves the members to whoever overtook it.
bool uSegueEditor::ShowSegue(double& Reference, bool Open, bool AllowEdit)
{
    // A load of this join already waiting on the station is this load: no
    // second round of requests, no second set of locks.
    if (mLoadingReference > 0 && Reference == mLoadingReference) {
        mOpenWhenLoaded = mOpenWhenLoaded || Open;
        return true;
    }
    // The number identifies this load. A newer ShowSegue or supersedeLoad raises mLoadSerial, and
    // the check after each request below then sees the difference. The guard is tested first so
    // that the member is not read once the editor is gone.
    const uint64_t serial = ++mLoadSerial;
    const kzos::WaitGuard alive(this);
    // Each station request may let other events run; a later load supersedes this one.
    const auto superseded = [&] { return !alive || serial != mLoadSerial; };
    mLoadingReference = Reference;
    mOpenWhenLoaded = Open;
    std::shared_ptr<cLogItem> out, link, in;
    // The local copy keeps the log object alive through the waits, even if setPlaySysLog replaces
    // the member meanwhile.
    if (const std::shared_ptr<IPlaySysLog> log = mLog; log && Reference > 0) {
        out = log->GetLogItem(Reference, true);
        if (superseded())
            return false;
        // A voice link is the middle of the join around it: a take goes into its place.
        if (out && out->ItemType == itVoiceLink) {
            // With entries A, link, B in the log, choosing the link gives the same join as
            // choosing A. If nothing stands before the link, or another link does, the chosen link
            // itself serves as the outgoing item in the branch below.
            auto before = log->GetPreviousLogItem(out->Reference, true);
            if (superseded())
                return false;
            if (before && before->ItemType != itVoiceLink) {
                link = out;
                out = before;
                in = log->GetNextLogItem(link->Reference, true);
                if (superseded())
                    return false;
            }
        }
        if (out && !link) {
            in = log->GetNextLogItem(out->Reference, true);
            if (superseded())
                return false;
            // A link right after the outgoing item moves the search one entry on: the incoming
            // item is the one after the link. Only one link is stepped over.
            if (in && in->ItemType == itVoiceLink) {
                link = in;
                in = log->GetNextLogItem(link->Reference, true);
                if (superseded())
                    return false;
            }
        }
    }
    // The search is over, so the same reference asked for from a signal handler below starts a new
    // load instead of being taken for this one. The wish to open is read back because a second
    // call may have added it during the waits.
    mLoadingReference = 0;
    Open = mOpenWhenLoaded;
    mAllowEdit = AllowEdit;
    if (!out) {
        // Nothing to show at this reference: the join held so far is let go, not left on screen
        // under a different selection.
        if (HasItems())
            releaseItems(false);
        updateStatus();
        update();
        return false;
    }
    // The transition being heard was planned from the old join, so it is stopped before the slots
    // change.
    if (mState == kStatePlaying)
        ChangeState(kStateIdle);
    // The new join is taken at once; the owner locks its places (keeping those
    // it holds already and letting the others go) and brings its audio in.
    mChosen = Reference;
    // mReference is the outgoing item, while mChosen keeps the entry that was picked. They differ
    // when a voice link was picked, and a reload starts again from mChosen.
    mReference = out->Reference;
    mOut = {out};
    mLink = {link};
    mIn = {in};
    mEdited = false;
    emit ItemsLoaded();
    // A handler may have begun another load or destroyed the editor; going on would read peaks and
    // values for a join that is no longer this one. The answer is true because the join had been
    // taken.
    if (superseded())
        return true;
    // Done after ItemsLoaded, so peak files that a directly connected handler brings in are
    // already there to read.
    for (auto* s : {&mOut, &mLink, &mIn})
        loadPeaks(*s);
    takeValuesFromItems();
    if (Open)
        OpenEditor();
    updateStatus();
    update();
    return true;
}

namespace {
// What of an item the editor shows and edits; times the log recomputes do not count.
auto joinKey(const std::shared_ptr<cLogItem>& Item)
{
    // A missing item gets a key of zeros and an empty cart, so two missing items compare equal: a
    // join without a voice link matches as long as the log still has none there.
    return Item ? std::make_tuple(Item->Reference, Item->ItemType, Item->HDReference, Item->SegueTime,
                                  Item->EarlyFadeStart, Item->EarlyFadeLength, Item->ScheduledLength)
                : std::make_tuple(0.0, 0, QString(), 0.0f, 0.0f, 0.0f, 0.0f);
}
} // namespace

// Walks the log again from the outgoing item, stepping over a voice link as ShowSegue does, and
// compares all three places. An entry put in between, removed or given another cart or segue time
// makes it false.
bool uSegueEditor::sameItems() const
{
    if (!mLog || !mOut.Item)
        return false;
    auto out = mLog->GetLogItem(mReference, false);
    if (!out || joinKey(out) != joinKey(mOut.Item))
        return false;
    auto next = mLog->GetNextLogItem(out->Reference, false);
    std::shared_ptr<cLogItem> link;
    if (next && next->ItemType == itVoiceLink) {
        link = next;
        next = mLog->GetNextLogItem(next->Reference, false);
    }
    return joinKey(link) == joinKey(mLink.Item) && joinKey(next) == joinKey(mIn.Item);
}

void uSegueEditor::LoadLogItem()
{
    if (mEdited || !HasItems())
        return; // never throw away the presenter's changes
    // An unchanged join keeps its locks and its audio: nothing to ask the station again.
    if (sameItems())
        return;
    // ShowSegue takes its reference as a non-const double&, so it is handed a copy. Passing
    // mChosen itself would let releaseItems set the argument to 0 in the middle of the load.
    double ref = mChosen;
    const bool open = mOpen;
    ShowSegue(ref, false, mAllowEdit);
    mOpen = open;
}

void uSegueEditor::supersedeLoad()
{
    // A load still waiting on the station finds itself overtaken and takes nothing.
    ++mLoadSerial;
    // Without this, asking for the same reference again would be taken as joining the abandoned
    // load, and nothing would come of it.
    mLoadingReference = 0;
}

void uSegueEditor::releaseItems(bool Closing)
{
    supersedeLoad();
    if (mState == kStatePlaying)
        ChangeState(kStateIdle);
    // Sent while the slots are still filled, so a handler can still ask for the items and their
    // lock references. Clearing the slots first would leave it with empty answers.
    if (Closing)
        emit ItemsClosed();
    else
        emit ItemsReleased();
    mOut = {};
    mIn = {};
    mLink = {};
    mEdited = false;
    mReference = 0;
    mChosen = 0;
}

void uSegueEditor::Clear()
{
    if (HasItems())
        releaseItems(false);
    updateStatus();
    update();
}

// Peaks can be missing because the audio was not there when the join was loaded. The owner is
// asked for it through AudioRequired, and the slots still without peaks are read again as soon as
// the signal returns.
void uSegueEditor::OpenEditor()
{
    if (HasItems()) {
        bool missing = false;
        for (auto* s : {&mOut, &mLink, &mIn})
            missing |= s->Item && !s->Item->HDReference.isEmpty() && !s->HasPeaks;
        if (missing) {
            emit AudioRequired();
            for (auto* s : {&mOut, &mLink, &mIn})
                if (s->Item && !s->HasPeaks)
                    loadPeaks(*s);
        }
    }
    const bool was = mOpen;
    // Set before the signal, so a handler of EditorShown finds the editor open. Opening an editor
    // that is already open refreshes it without a second signal.
    mOpen = true;
    if (!was)
        emit EditorShown();
    updateStatus();
    update();
}

// With Release the join is given up as well; without it the editor is only folded away and keeps
// its items and edited values.
void uSegueEditor::CloseEditor(bool Release)
{
    if (mState == kStatePlaying)
        ChangeState(kStateIdle);
    // Needed even when there are no items: the first load may still be waiting on the station, and
    // would otherwise fill the editor after it was closed.
    if (Release)
        supersedeLoad();
    if (Release && HasItems())
        releaseItems(true);
    const bool was = mOpen;
    mOpen = false;
    if (was)
        emit EditorHidden();
    updateStatus();
    update();
}

// Moves between states with their side effects: playback is stopped on leaving playing and the
// playhead timer started on entering it. kStateLinkCancelled is a request and not a stored state;
// it ends as idle.
void uSegueEditor::ChangeState(int State)
{
    if (mState == kStatePlaying && State != kStatePlaying && mStop)
        mStop();
    // Cancelling a link being created leaves the editor idle.
    if (State == kStateLinkCancelled || (mState == kStateCreatingLink && State == kStateIdle)) {
        // Once idle with no cart noted, a late LinkUploading or LinkRecorded for the cancelled
        // take is turned away by their state and cart checks.
        mRecordingCart.clear();
        mReservedCart.clear();
    }
    mState = State == kStateLinkCancelled ? kStateIdle : State;
    if (mState == kStatePlaying)
        mPlayheadTimer->start();
    // Reads the first position at once, or hides the playhead when not playing. The position
    // source must already answer 0 or more when playing begins, because a negative answer here
    // stops the timer just started.
    movePlayhead();
    updateStatus();
}

void uSegueEditor::TogglePlay()
{
    emit UserActivity();
    if (mState == kStatePlaying) {
        ChangeState(kStateIdle);
        return;
    }
    if (!canPlay())
        return;
    // canPlay has made sure that mPlay is set. The state changes only after the player accepts the
    // plan, so a refusal leaves the editor as it was.
    if (mPlay(TransitionPlan()))
        ChangeState(kStatePlaying);
}

// Asks the owner to record into the given cart, which must not be empty. Why is filled only when
// the request was really sent; a refusal by the first test leaves it untouched.
bool uSegueEditor::RecordVoiceLink(const QString& HDReference, QString* Why)
{
    emit UserActivity();
    if (!HasItems() || !mAllowEdit || HDReference.isEmpty() || mState == kStateCreatingLink)
        return false;
    // State and cart are set before the signal, so that a report on the take arriving during it is
    // recognised.
    mState = kStateCreatingLink;
    mRecordingCart = HDReference;
    bool result = false;
    QString why;
    // The answer comes back through result and why, so the handler has to run within the emit, as
    // a direct connection does. With no handler, result stays false and the recording counts as
    // refused.
    emit RecordRequested(HDReference, kWavFormat, 0, 0, 0, result, why);
    if (Why)
        *Why = why;
    if (!result) {
        mState = kStateIdle;
        mRecordingCart.clear();
    }
    updateStatus();
    return result;
}

// A link that already has a cart is recorded over in that cart. Otherwise a free cart is reserved
// at the station first, and given back if the recording does not start.
bool uSegueEditor::RecordLink()
{
    // An earlier failure never silences what this attempt says.
    mLastError.clear();
    QString cart = ItemHDReference(-1);
    bool reserved = false;
    if (cart.isEmpty()) {
        if (!mLog || !mOut.Item || !mIn.Item || !mAllowEdit) {
            fail(tr("A voice link needs two items of the log that may be edited."));
            return false;
        }
        // A new link is refused now by the rule that would refuse it once recorded.
        if (!mLink.Item) {
            const QString refusal = newLinkRefusal();
            if (!refusal.isEmpty()) {
                fail(refusal);
                return false;
            }
        }
        // The request may let other events run, among them the end of the editor, so the guard is
        // tested before members are touched again.
        const kzos::WaitGuard alive(this);
        const std::shared_ptr<IPlaySysLog> log = mLog;
        cart = log->FindNextEmptyHDByItemType(itVoiceLink, 0, true);
        if (!alive)
            return false;
        if (cart.isEmpty()) {
            fail(tr("The voice link cannot be recorded: %1.")
                     .arg(RequestFailureReason(log->LastRequestOutcome(),
                                               tr("the station has no free cart for it"))));
            return false;
        }
        reserved = true;
    }
    QString why;
    if (!RecordVoiceLink(cart, &why)) {
        // The free cart the station held for the take is not left behind.
        if (reserved && mAudio)
            mAudio->DeleteHDItem(cart, kDeleteCartFlags);
        fail(why.isEmpty() ? tr("The recording into cart %1 could not start.").arg(cart)
                           : tr("The recording into cart %1 could not start: %2.").arg(cart, why));
        return false;
    }
    // Remembered so that LinkRecorded can give the cart back if the take is dropped or stored
    // elsewhere. It stays empty when the link's own cart is used, which keeps that cart from being
    // treated as a reservation.
    mReservedCart = reserved ? cart : QString();
    return true;
}

// Empty means a new link may go in. The outgoing item must exist; RecordLink checks that before
// calling.
QString uSegueEditor::newLinkRefusal() const
{
    // The new entry goes after the outgoing item, which the conversion then tests.
    if (mOut.Item->HDReference.isEmpty())
        return tr("You cannot alter this item because the previous one does not have a cart number");
    if (mOut.Item->ItemStatus == stBad)
        return tr("You cannot alter the position of item that follows an un-scheduled items");
    return QString();
}

void uSegueEditor::setPhase(const QString& Phase)
{
    mPhase = Phase;
    updateStatus();
    emit PhaseChanged(mPhase);
}

// Accepts two reports: the first, which ends the recording stage, and later ones that name a new
// destination cart. A repeat without a destination is refused, as is a report on a cart other than
// the one being recorded.
bool uSegueEditor::LinkUploading(const QString& AskedCart, const QString& IntoCart)
{
    const bool starts = mState == kStateCreatingLink;
    const bool moves = mState == kStateFinishingLink && !IntoCart.isEmpty();
    if ((!starts && !moves) || AskedCart.isEmpty() || AskedCart != mRecordingCart)
        return false;
    mState = kStateFinishingLink;
    setPhase(tr("Uploading the voice link into cart %1").arg(IntoCart.isEmpty() ? AskedCart : IntoCart));
    return true;
}

bool uSegueEditor::CloseWhenDone()
{
    if (mState != kStateFinishingLink)
        return false;
    mCloseWhenDone = true;
    updateStatus();
    return true;
}

// Ends a take, whether it succeeded or not. State and carts are reset before the signals, so
// handlers see an idle editor, and the flags are cleared as they are read so that the next take
// does not inherit a Close. The editor's own close comes last because it releases the join.
void uSegueEditor::finishLink()
{
    mState = kStateIdle;
    mRecordingCart.clear();
    mReservedCart.clear();
    const bool closing = std::exchange(mCloseWhenDone, false);
    setPhase(QString());
    emit LinkFinished(closing);
    if (closing && std::exchange(mCloseMyselfWhenDone, false))
        CloseEditor(true);
}

// Gives the reserved cart back unless it is the one holding the take. The reservation is forgotten
// before the station is asked, so a second call during the wait finds nothing to delete.
void uSegueEditor::releaseReservation(const QString& Unless)
{
    const QString cart = std::exchange(mReservedCart, QString());
    const std::shared_ptr<IPlaySysAudio> audio = mAudio;
    if (cart.isEmpty() || cart == Unless || !audio)
        return;
    // Only while it is still the empty record the station made for the take.
    const auto held = audio->GetHDItem(cart, 3, true);
    if (held && !held->HasAudio() && held->ItemLength < 0)
        audio->DeleteHDItem(cart, kDeleteCartFlags);
}

// Undoes what a failed take left on the station and returns the text to append to the error
// message, with its leading space. An Entry of 0 or an empty Cart is skipped. If the entry is
// removed but cart 250 is not, the text is " Taken back: the entry added for it. Still on the
// station: cart 250."
QString uSegueEditor::takeBack(double Entry, const QString& Cart)
{
    const std::shared_ptr<IPlaySysLog> log = mLog;
    const std::shared_ptr<IPlaySysAudio> audio = mAudio;
    QStringList back, kept;
    if (Entry > 0)
        (log && log->DeleteRestoreLogItem(Entry, true, false) ? back : kept) << tr("the entry added for it");
    if (!Cart.isEmpty())
        (audio && audio->DeleteHDItem(Cart, kDeleteCartFlags) ? back : kept) << tr("cart %1").arg(Cart);
    QString said;
    if (!back.isEmpty())
        said += QLatin1Char(' ') + tr("Taken back: %1.").arg(back.join(tr(" and ")));
    if (!kept.isEmpty())
        said += QLatin1Char(' ') + tr("Still on the station: %1.").arg(kept.join(tr(" and ")));
    return said;
}

// Puts a finished take into the log. It either points the existing link at the stored cart or adds
// a new entry and converts it to a link, then reads the join again. False means the report was not
// for this take, the take was not kept, or the log could not be changed; a refused log change is
// also reported through fail.
bool uSegueEditor::LinkRecorded(const QString& AskedCart, const QString& StoredCart, bool Kept)
{
    const bool waiting = mState == kStateCreatingLink || mState == kStateFinishingLink;
    if (!waiting || AskedCart.isEmpty() || AskedCart != mRecordingCart)
        return false;
    mState = kStateFinishingLink;
    mLastError.clear();
    const kzos::WaitGuard alive(this);
    // Whatever happens below, the editor comes back to the presenter (and a Close
    // pressed meanwhile is carried out).
    struct Finish {
        // Becomes null if the editor is destroyed during a station wait, and the destructor then
        // does nothing.
        QPointer<uSegueEditor> e;
        ~Finish()
        {
            if (e)
                e->finishLink();
        }
    } finish{this};
    // A cart the take itself made (the free one it was given, or the one the
    // station moved it to) goes again when the log cannot take the link.
    const QString madeCart = StoredCart == mReservedCart || StoredCart != AskedCart ? StoredCart : QString();
    // Must follow the choice of madeCart, because it empties mReservedCart. With cart 100 reserved
    // and the take stored in 250, madeCart is 250 and cart 100 is given back. A take stored in 100
    // keeps it, and a take that was not kept releases it.
    releaseReservation(Kept ? StoredCart : QString());
    if (!alive || !Kept || StoredCart.isEmpty() || !mLog || !mOut.Item)
        return false;
    const std::shared_ptr<IPlaySysLog> log = mLog;
    if (mLink.Item) {
        // The link's place takes the take's cart and its length; the hour's times follow.
        const QString was = mLink.Item->HDReference;
        // The change is made on a copy, so a refused save leaves the editor's item as the log
        // still has it.
        auto link = std::make_shared<cLogItem>(*mLink.Item);
        link->HDReference = StoredCart;
        // The attached cart object belongs to the old cart reference and its lengths would
        // mislead.
        link->HDItem.reset();
        const auto cart = mAudio ? mAudio->GetHDItem(StoredCart, 3, true) : nullptr;
        if (!alive)
            return false;
        // If the cart's record cannot be had, the link keeps its former lengths and only the cart
        // reference may change.
        if (cart) {
            const float length =
                cart->AudioLength(1) > 0 ? cart->AudioLength(1) : std::max(0.0f, cart->Length(1));
            link->ScheduledLength = length;
            // A half goes to the even second: 12.5 becomes 12 and 13.5 becomes 14.
            link->EstimatedLength = static_cast<int32_t>(kzos::roundHalfEven(length));
        }
        const bool repointed = was != StoredCart;
        // A take of the same length into the same cart leaves nothing to save, so the log is not
        // asked.
        if (repointed || link->ScheduledLength != mLink.Item->ScheduledLength ||
            link->EstimatedLength != mLink.Item->EstimatedLength) {
            setPhase(repointed ? tr("Pointing the voice link at cart %1").arg(StoredCart)
                               : tr("Giving the voice link the length of its take"));
            if (!log->SaveLogItem(link->Reference, link)) {
                if (!alive)
                    return false;
                // Read before the take-back asks the station anything more.
                const QString why = RequestFailureReason(log->LastRequestOutcome(),
                                                         tr("the station did not take the change"));
                // Only a changed cart is taken back. When the link already named this cart, the
                // take is in its proper place and just the length in the log is out of step.
                if (repointed)
                    fail(tr("The voice link was recorded into cart %1, but the log still names %2: %3.")
                             .arg(StoredCart, was.isEmpty() ? tr("no cart") : tr("cart %1").arg(was), why) +
                         takeBack(0, madeCart));
                else
                    fail(tr("The voice link was recorded into cart %1, but the log keeps its old length: %2.")
                             .arg(StoredCart, why));
                return false;
            }
        }
    } else {
        const double first = mOut.Item->Reference;
        const double second = ItemReference(2);
        setPhase(tr("Adding the voice link (cart %1) to the log").arg(StoredCart));
        bool end = false;
        double added = 0;
        // The link is added by reference to the incoming item, then looked up as the entry right
        // after the outgoing one. If the two items are 10 and 11 and the lookup gives 10.5, that
        // is the new entry; if it gives 11, nothing came in between and added goes back to 0.
        if (second > 0 && log->AddLogLibOrHDItem(second, StoredCart, false) && alive)
            added = log->GetItemReferenceByOffset(first, 1, end);
        // The entry after the outgoing item is the new one unless nothing came in between.
        if (added == second)
            added = 0;
        if (alive && added > 0)
            setPhase(tr("Making it the voice link between the two items"));
        if (!alive || added <= 0 || !log->ConvertLogItemToVoiceLinkItem(added, nullptr)) {
            if (!alive)
                return false;
            // A refusal says itself; no answer is said as such. Nothing of the
            // take stays half in the log.
            const QString why = RequestFailureReason(log->LastRequestOutcome(), QString());
            const QString notPut = tr("The voice link was recorded into cart %1, but it could not be put in "
                                      "the log between the two items")
                                       .arg(StoredCart);
            fail((why.isEmpty() ? notPut + QLatin1Char('.') : tr("%1: %2.").arg(notPut, why)) +
                 takeBack(added, madeCart));
            return false;
        }
    }
    if (!alive)
        return false;
    setPhase(tr("Reading the join again"));
    // Brings in the link as the log now holds it, while the presenter's unsaved segue and fade
    // values are carried across.
    ReloadJoin();
    if (!alive)
        return false;
    emit LogItemChanged(mChosen, true);
    return true;
}

void uSegueEditor::ReloadJoin()
{
    if (!mLog || mReference <= 0)
        return;
    const double segue = mSegue, fadeStart = mFadeStart, fadeLength = mFadeLength;
    const bool edited = mEdited;
    const bool open = mOpen;
    mEdited = false;
    double ref = mChosen;
    ShowSegue(ref, false, mAllowEdit);
    mOpen = open;
    setSeguePoint(segue);
    setEarlyFade(fadeStart, fadeLength);
    mEdited = edited;
    updateStatus();
    update();
}

// For playback that ran out by itself. It bypasses ChangeState, which would call mStop on players
// that have already finished. movePlayhead then hides the playhead and stops the timer, as the
// state is no longer playing.
void uSegueEditor::PlaybackEnded()
{
    if (mState != kStatePlaying)
        return;
    mState = kStateIdle;
    movePlayhead();
    updateStatus();
}

// The signal goes first because updateStatus wipes mLastError while the editor is closed; the
// message then reaches the presenter through SaveFailed alone.
void uSegueEditor::fail(const QString& Message)
{
    mLastError = Message;
    emit SaveFailed(Message);
    updateStatus();
}

void uSegueEditor::setSegueEdited(bool Value)
{
    mEdited = Value;
    updateStatus();
}

// Called after a change by mouse or key. The setters do not mark the join as changed themselves,
// which lets loading use them too.
void uSegueEditor::edited()
{
    mEdited = true;
    emit UserActivity();
    updateStatus();
    update();
}

// Holds the point within the outgoing item: with a length of 200, a request for 205 gives 200.
// With no item the length is 0 and so is the point.
void uSegueEditor::setSeguePoint(double Seconds)
{
    mSegue = std::clamp(Seconds, 0.0, std::max(0.0, OutgoingLength()));
    updateStatus();
    update();
}

// The start is limited first, and the length then to what is left after it. In a 200 s item a
// start of 195 with a length of 8 gives a fade of 5 s.
void uSegueEditor::setEarlyFade(double Start, double Length)
{
    const double length = std::max(0.0, OutgoingLength());
    mFadeStart = std::clamp(Start, 0.0, length);
    mFadeLength = std::clamp(Length, 0.0, length - mFadeStart);
    updateStatus();
    update();
}

void uSegueEditor::setLinkSeguePoint(double Seconds)
{
    mLinkSegue = std::clamp(Seconds, 0.0, std::max(0.0, itemLength(mLink)));
    updateStatus();
    update();
}

// Saves the outgoing item first and then the voice link, if there is one. If the link is refused,
// the outgoing item stays saved and mEdited stays true, so Save can be pressed again and repeats
// both.
bool uSegueEditor::SaveSegue()
{
    emit UserActivity();
    mLastError.clear();
    if (!HasItems() || !mOut.Item) {
        mLastError = tr("There is no segue to save.");
        emit SaveFailed(mLastError);
        return false;
    }
    if (!mAllowEdit || !mLog) {
        mLastError = tr("This part of the log cannot be edited.");
        emit SaveFailed(mLastError);
        return false;
    }
    mBusy = true;
    // A copy is sent, and replaces the editor's item only once the station has taken it.
    auto out = std::make_shared<cLogItem>(*mOut.Item);
    out->SegueTime = static_cast<float>(mSegue);
    out->EarlyFadeStart = static_cast<float>(mFadeStart);
    out->EarlyFadeLength = static_cast<float>(mFadeLength);
    const std::shared_ptr<IPlaySysLog> log = mLog;
    if (!log->SaveLogItem(out->Reference, out)) {
        mBusy = false;
        mLastError =
            tr("The segue could not be saved: %1. Your changes are still here.")
                .arg(RequestFailureReason(log->LastRequestOutcome(),
                                          tr("the station did not take the outgoing item's changes")));
        emit SaveFailed(mLastError);
        updateStatus();
        return false;
    }
    mOut.Item = out;
    emit SegueItemSaved(1, out, 0);
    if (mLink.Item) {
        auto link = std::make_shared<cLogItem>(*mLink.Item);
        link->SegueTime = static_cast<float>(mLinkSegue);
        if (!log->SaveLogItem(link->Reference, link)) {
            mBusy = false;
            mLastError =
                tr("The outgoing item was saved, but the voice link's segue could not be: %1. "
                   "Your changes are still here.")
                    .arg(RequestFailureReason(log->LastRequestOutcome(), tr("the station did not take it")));
            emit SaveFailed(mLastError);
            updateStatus();
            return false;
        }
        mLink.Item = link;
        emit SegueItemSaved(-1, link, 0);
    }
    mBusy = false;
    // Cleared only now that both saves have gone through. The failure returns above leave it set,
    // which keeps Save enabled.
    mEdited = false;
    emit LogItemChanged(out->Reference, true);
    updateStatus();
    update();
    return true;
}

// Start of a slot in seconds from the beginning of the outgoing item. With a segue at 180 and a
// link segue of 12, the link starts at 180 and the incoming item at 192; without a link the
// incoming item starts at 180.
double uSegueEditor::SlotStart(int Index) const
{
    switch (Index) {
    case 1:
        return 0;
    case -1:
        return mSegue;
    case 2:
        return mLink.Item ? mSegue + mLinkSegue : mSegue;
    default:
        return 0;
    }
}

// Turns the join into cues whose time 0 is shortly before the segue point. If kLeadSeconds were 5,
// a segue at 180 and a link segue of 12 would start the outgoing item from 175, the link at 5 and
// the incoming item at 17. A fade starting at 178 would come at 3, and one starting before 175 at
// 0.
std::vector<tySegueCue> uSegueEditor::TransitionPlan() const
{
    std::vector<tySegueCue> plan;
    if (!mOut.Item)
        return plan;
    const double from = std::max(0.0, mSegue - kLeadSeconds);
    tySegueCue out{1, mOut.Item->HDReference, from, 0, 0, 0};
    if (mFadeLength > 0) {
        out.FadeAt = std::max(0.0, mFadeStart - from);
        out.FadeLength = mFadeLength;
    }
    plan.push_back(out);
    if (mLink.Item)
        plan.push_back({-1, mLink.Item->HDReference, 0, SlotStart(-1) - from, 0, 0});
    if (mIn.Item)
        plan.push_back({2, mIn.Item->HDReference, 0, SlotStart(2) - from, 0, 0});
    return plan;
}

bool uSegueEditor::canPlay() const
{
    // Every item of the transition has a cart to hear (an hour's end or a command
    // has none), and no voice link is being recorded or is on its way.
    if (!mPlay || mState == kStateCreatingLink || mState == kStateFinishingLink)
        return false;
    const std::vector<tySegueCue> plan = TransitionPlan();
    // The test for an empty plan is needed because all_of is true when there is nothing to check.
    return !plan.empty() && std::all_of(plan.begin(), plan.end(),
                                        [](const tySegueCue& Cue) { return !Cue.HDReference.isEmpty(); });
}

void uSegueEditor::mousePressEvent(QMouseEvent* e)
{
    emit UserActivity();
    setFocus();
    mDrag = enDrag::None;
    if (!mAllowEdit || !HasItems() || e->button() != Qt::LeftButton)
        return;
    const QPoint at = e->position().toPoint();
    // Dragging a waveform moves the point at which that item starts. The incoming item follows the
    // link's segue point when there is a link, and otherwise the outgoing item's. The first
    // rectangle that contains the mouse wins.
    if (WaveRect(2).contains(at)) {
        mDrag = mLink.Item ? enDrag::Link : enDrag::Segue;
        mDragFrom = mLink.Item ? mLinkSegue : mSegue;
    } else if (mLink.Item && WaveRect(-1).contains(at)) {
        mDrag = enDrag::Segue;
        mDragFrom = mSegue;
    } else if (WaveRect(1).contains(at)) {
        // On the outgoing waveform the drag sets the fade: its start, or its length with Shift
        // held at the press.
        const bool length = e->modifiers() & Qt::ShiftModifier;
        mDrag = length ? enDrag::FadeLength : enDrag::FadeStart;
        mDragFrom = length ? mFadeLength : mFadeStart;
    }
    mDragX = at.x();
}

void uSegueEditor::mouseMoveEvent(QMouseEvent* e)
{
    if (mDrag == enDrag::None)
        return;
    // Pixels become seconds by the scale of the view: 100 pixels in a 20 s view 800 pixels wide
    // are 2.5 s. The distance is measured from the press and added to the value held then, so a
    // drag past a limit and back follows the mouse without drifting.
    const double moved = (e->position().x() - mDragX) * mViewSeconds / waveWidth();
    const auto before = std::make_tuple(mSegue, mLinkSegue, mFadeStart, mFadeLength);
    switch (mDrag) {
    case enDrag::Segue:
        setSeguePoint(mDragFrom + moved);
        break;
    case enDrag::Link:
        setLinkSeguePoint(mDragFrom + moved);
        break;
    case enDrag::FadeStart:
        setEarlyFade(mDragFrom + moved, mFadeLength);
        break;
    case enDrag::FadeLength:
        setEarlyFade(mFadeStart, mDragFrom + moved);
        break;
    case enDrag::None:
        break;
    }
    // A drag held against a limit changes nothing.
    if (before != std::make_tuple(mSegue, mLinkSegue, mFadeStart, mFadeLength))
        edited();
}

void uSegueEditor::mouseReleaseEvent(QMouseEvent*)
{
    mDrag = enDrag::None;
}

// Arrows move by 0.1 s, or 1 s with Shift. Plain arrows move the segue point, Ctrl the fade start
// and Alt the fade length; Ctrl wins if both are held.
void uSegueEditor::keyPressEvent(QKeyEvent* e)
{
    const bool edit = mAllowEdit && HasItems();
    const double step = (e->modifiers() & Qt::ShiftModifier) ? 1.0 : 0.1;
    const double sign = e->key() == Qt::Key_Left ? -1 : 1;
    switch (e->key()) {
    case Qt::Key_Space:
        TogglePlay();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // When editing is not allowed, the arrow falls through to QWidget, which can pass it on to
        // the parent. Otherwise it is consumed, even if the value is already at its limit.
        if (!edit)
            break;
        {
            // The link's segue point is left out of the comparison because no key here changes it.
            const auto before = std::make_tuple(mSegue, mFadeStart, mFadeLength);
            if (e->modifiers() & Qt::ControlModifier)
                setEarlyFade(mFadeStart + sign * step, mFadeLength);
            else if (e->modifiers() & Qt::AltModifier)
                setEarlyFade(mFadeStart, mFadeLength + sign * step);
            else
                setSeguePoint(mSegue + sign * step);
            if (before != std::make_tuple(mSegue, mFadeStart, mFadeLength))
                edited();
        }
        return;
    case Qt::Key_Escape:
        emit FocusReleased(0);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

// Derives the button texts, their enabled state and the status line from the current state. Code
// that changes one of the members read here has to call it afterwards, or the buttons keep
// offering what no longer applies.
void uSegueEditor::updateStatus()
{
    // A closed editor forgets what went wrong: opened again, it starts afresh.
    if (!mOpen)
        mLastError.clear();
    const bool items = HasItems();
    mOpenButton->setText(mOpen ? tr("Close") : tr("Open"));
    mPlayButton->setText(mState == kStatePlaying ? tr("Stop") : tr("Play"));
    const bool recording = mState == kStateCreatingLink;
    const bool finishing = mState == kStateFinishingLink;
    mRecordButton->setText(recording ? tr("Stop Rec") : tr("Record"));
    // With no link yet the recording becomes a new link between the two items.
    mRecordButton->setEnabled(recording || (!finishing && items && mAllowEdit && mOut.Item && mIn.Item));
    mSaveButton->setEnabled(!finishing && items && mAllowEdit && mEdited);
    mPopoutButton->setEnabled(!finishing && items);
    // Stop must stay reachable while playing, even if the join could no longer be started.
    mPlayButton->setEnabled(mState == kStatePlaying || canPlay());
    if (!items) {
        // Closed, the picture says so; the status line has nothing to add.
        mStatus->setText(mOpen ? tr("Highlight an item of the log: its join with the next one is shown here")
                               : QString());
        mStatus->setToolTip(mStatus->text());
        return;
    }
    // What the editor is doing or what went wrong comes first: a short status
    // line shows the start of the text.
    QStringList parts;
    if (recording)
        parts << tr("Recording the voice link into cart %1").arg(mRecordingCart);
    if (!mPhase.isEmpty())
        parts << mPhase + QStringLiteral("...");
    if (mCloseWhenDone)
        parts << tr("(closing when this is done)");
    if (!mLastError.isEmpty())
        parts << mLastError;
    parts << tr("Segue %1").arg(clockText(mSegue));
    if (mLink.Item)
        parts << tr("Next %1").arg(clockText(mLinkSegue));
    if (mFadeLength > 0)
        parts << tr("Fade %1 for %2 s").arg(clockText(mFadeStart)).arg(mFadeLength, 0, 'f', 1);
    if (mEdited)
        parts << tr("(changed)");
    const QString text = parts.join(QStringLiteral("  "));
    mStatus->setText(text);
    mStatus->setToolTip(text);
}
