#include "logview/LogSegueLink.h"

#include "net/cNetClientCmdChannel.h"
#include "net/cRemoteConnection.h"

#include <QMessageBox>
#include <QPointer>

#include <utility>

namespace {
// Parts of a cart's audio each slot needs: the end of the outgoing item, the
// start of the incoming one, all of the voice link.
constexpr int kExtroPart = 4;
constexpr int kIntroPart = 1;
constexpr int kWholeFile = -1;
} // namespace

cLogSegueLink::cLogSegueLink(QWidget* Parent, tySegueLinkHooks Hooks)
    : QObject(Parent), mEditor(new uSegueEditor(Parent)), mHooks(std::move(Hooks))
{
    mEditor->setObjectName(QStringLiteral("ctlSegEdit"));
    connect(mEditor, &uSegueEditor::EditorShown, this, [this] {
        if (mHooks.EditorShownOrHidden)
            mHooks.EditorShownOrHidden(true);
        // The join at the highlight is loaded by the redraw, now that the editor is open.
        if (mHooks.RefreshDisplay)
            mHooks.RefreshDisplay();
    });
    connect(mEditor, &uSegueEditor::EditorHidden, this, [this] {
        if (mHooks.EditorShownOrHidden)
            mHooks.EditorShownOrHidden(false);
    });
    connect(mEditor, &uSegueEditor::FocusReleased, this, [this] {
        if (mHooks.FocusReleased)
            mHooks.FocusReleased();
    });
    connect(mEditor, &uSegueEditor::PopoutRequested, this, [this] {
        if (mHooks.PopoutRequested)
            mHooks.PopoutRequested();
    });
    bind(mEditor);
}

void cLogSegueLink::setCurrentEditor(uSegueEditor* Editor)
{
    mCurrent = Editor == mEditor ? nullptr : Editor;
    bind(CurrentEditor());
}

void cLogSegueLink::bind(uSegueEditor* Editor)
{
    for (const auto& c : mBound)
        disconnect(c);
    mBound.clear();
    if (!Editor)
        return;
    mBound << connect(Editor, &uSegueEditor::ItemsLoaded, this, &cLogSegueLink::itemsLoaded);
    mBound << connect(Editor, &uSegueEditor::AudioRequired, this, &cLogSegueLink::audioRequired);
    mBound << connect(Editor, &uSegueEditor::ItemsReleased, this, &cLogSegueLink::itemsReleased);
    mBound << connect(Editor, &uSegueEditor::ItemsClosed, this, &cLogSegueLink::itemsReleased);
    mBound << connect(Editor, &uSegueEditor::RecordRequested, this,
                      [this](const QString& cart, int format, int trigger, int start, int mode, bool& result,
                             QString& why) {
                          result = mHooks.StartRecording &&
                                   mHooks.StartRecording(cart, format, trigger, start, mode, why);
                      });
    mBound << connect(Editor, &uSegueEditor::StopRecordingRequested, this, [this] {
        if (mHooks.StopRecording)
            mHooks.StopRecording();
    });
    mBound << connect(Editor, &uSegueEditor::SegueItemSaved, this,
                      [this](int index, std::shared_ptr<cLogItem> item, int) {
                          if (mHooks.SegueItemSaved && item)
                              mHooks.SegueItemSaved(index, item);
                      });
    mBound << connect(Editor, &uSegueEditor::LogItemChanged, this, [this](double ref, bool timing) {
        if (mHooks.LogItemChanged)
            mHooks.LogItemChanged(ref, timing);
    });
    mBound << connect(Editor, &uSegueEditor::DisplayRefreshRequired, this, [this] {
        if (mHooks.RefreshDisplay)
            mHooks.RefreshDisplay();
    });
    mBound << connect(Editor, &uSegueEditor::OLEDragOver, this,
                      [this](const QString* text, int& effect, int shift, int, int, int state) {
                          effect = dragOver(text, shift, state);
                      });
    mBound << connect(
        Editor, &uSegueEditor::OLEDragDrop, this,
        [this](const QString* text, int& effect, int shift, int, int) { effect = drop(text, shift); });
    mBound << connect(Editor, &uSegueEditor::UserActivity, this, [this] {
        if (mHooks.UserActivity)
            mHooks.UserActivity();
    });
}

QWidget* cLogSegueLink::EditorWidget()
{
    return mEditor;
}
bool cLogSegueLink::HasItems() const
{
    const uSegueEditor* e = CurrentEditor();
    return e && e->HasItems();
}
void cLogSegueLink::SpaceKeyAction()
{
    if (uSegueEditor* e = CurrentEditor())
        e->SpaceKeyAction();
}
double cLogSegueLink::ItemReference(int Index) const
{
    const uSegueEditor* e = CurrentEditor();
    return e ? e->ItemReference(Index) : 0;
}

void cLogSegueLink::Clear()
{
    if (uSegueEditor* e = CurrentEditor())
        e->Clear();
}

void cLogSegueLink::SetPlaySysLog(std::shared_ptr<IPlaySysLog> Value)
{
    for (uSegueEditor* e : {mEditor.data(), mCurrent.data()}) {
        if (!e)
            continue;
        if (!Value)
            e->Clear();
        e->setPlaySysLog(Value);
    }
}

void cLogSegueLink::LoadLogItem(double Reference, bool KeepItems, bool CanEdit,
                                const std::shared_ptr<cLogItems>&)
{
    uSegueEditor* e = CurrentEditor();
    if (!e)
        return;
    // A segue being edited stays until it is saved or closed.
    if (e->SegueEdited() || e->EditorState() != uSegueEditor::kStateIdle || e->Busy())
        return;
    // A closed editor holds no locks and fetches no audio while the highlight moves.
    if (!e->EditorOpen()) {
        if (e->HasItems())
            e->Clear();
        return;
    }
    // The highlight on the join's own voice link keeps the join too.
    if (KeepItems &&
        (e->ItemReference(1) == Reference || (Reference > 0 && e->ItemReference(-1) == Reference))) {
        e->LoadLogItem();
        return;
    }
    double ref = Reference;
    e->ShowSegue(ref, false, CanEdit);
}

bool cLogSegueLink::PrepareHandOver(const std::function<int(const QString&)>& Ask)
{
    if (!mEditor)
        return false;
    if (mEditor->SegueEdited()) {
        const int answer = Ask(QString::fromLatin1(kHandOverQuestion));
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes && !mEditor->SaveSegue())
            return false;
    }
    mEditor->ChangeState(uSegueEditor::kStateIdle);
    return true;
}

void cLogSegueLink::RecordingEnded(const QString& AskedCart, const QString& StoredCart, bool Kept)
{
    for (uSegueEditor* e : {CurrentEditor(), mEditor.data()})
        if (e && e->RecordingCart() == AskedCart) {
            e->LinkRecorded(AskedCart, StoredCart, Kept);
            return;
        }
}

void cLogSegueLink::lockPlaces(uSegueEditor* Editor)
{
    const QList<double> places{Editor->ItemLockReference(1), Editor->ItemLockReference(2),
                               Editor->ItemLockReference(-1)};
    // The places the editor no longer holds go first: nothing stays locked
    // behind it. The empty place (0) is let go and taken again with every
    // join, so each of its locks has its release.
    const QList<double> held = std::exchange(mLocked, {});
    for (double ref : held)
        if ((ref == 0 || !places.contains(ref)) && mHooks.UnLockItem)
            mHooks.UnLockItem(ref);
    // Every slot in order, an empty one as reference 0; a place held already
    // (or named twice, as two empty slots are) is not locked again.
    for (double ref : places) {
        if (mLocked.contains(ref))
            continue;
        if ((ref == 0 || !held.contains(ref)) && mHooks.LockItem)
            mHooks.LockItem(ref);
        mLocked << ref;
    }
}

void cLogSegueLink::itemsLoaded()
{
    uSegueEditor* e = CurrentEditor();
    lockPlaces(e);
    if (!mHooks.UpdateHDCache)
        return;
    // A failed download leaves the editor with what the cache holds.
    if (!e->ItemHDReference(1).isEmpty())
        mHooks.UpdateHDCache(e->ItemHDReference(1), kExtroPart);
    if (!e->ItemHDReference(2).isEmpty())
        mHooks.UpdateHDCache(e->ItemHDReference(2), kIntroPart);
    if (e->ItemLockReference(-1) != 0 && !e->ItemHDReference(-1).isEmpty())
        mHooks.UpdateHDCache(e->ItemHDReference(-1), kWholeFile);
}

void cLogSegueLink::audioRequired()
{
    if (!mHooks.UpdateHDCache)
        return;
    uSegueEditor* e = CurrentEditor();
    const std::pair<int, int> parts[] = {{1, kExtroPart}, {2, kIntroPart}, {-1, kWholeFile}};
    for (const auto& [index, part] : parts) {
        const QString cart = e->ItemHDReference(index);
        if (!cart.isEmpty() && !mHooks.UpdateHDCache(cart, part))
            return; // the rest would wait on the same failing station
    }
}

void cLogSegueLink::itemsReleased()
{
    uSegueEditor* e = CurrentEditor();
    // The editor's places in order, then whatever else was still held; each once.
    QList<double> places{e->ItemLockReference(1), e->ItemLockReference(2), e->ItemLockReference(-1)};
    places += std::exchange(mLocked, {});
    QList<double> released;
    for (double ref : places) {
        if (released.contains(ref))
            continue;
        released << ref;
        if (mHooks.UnLockItem)
            mHooks.UnLockItem(ref);
    }
}

tySegueLinkHooks SegueLinkHooks(cRemoteConnection* Connection)
{
    const QPointer<cRemoteConnection> conn(Connection);
    tySegueLinkHooks hooks;
    hooks.LockItem = [conn](double ref) {
        if (conn && conn->CommandChannel())
            conn->CommandChannel()->LockItem(ref);
    };
    hooks.UnLockItem = [conn](double ref) {
        if (conn && conn->CommandChannel())
            conn->CommandChannel()->UnLockItem(ref);
    };
    hooks.UpdateHDCache = [conn](const QString& cart, int part) {
        return conn && conn->UpdateHDCache(cart, part);
    };
    return hooks;
}
