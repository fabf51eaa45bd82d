#include "logview/LogSegueLink.h"

#include "net/cNetClientCmdChannel.h"
#include "net/cRemoteConnection.h"

#include <QMessageBox>
#include <QPointer>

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
    connect(mEditor, &uSegueEditor::ItemsLoaded, this, &cLogSegueLink::itemsLoaded);
    connect(mEditor, &uSegueEditor::AudioRequired, this, &cLogSegueLink::audioRequired);
    connect(mEditor, &uSegueEditor::ItemsReleased, this, &cLogSegueLink::itemsReleased);
    connect(mEditor, &uSegueEditor::ItemsClosed, this, &cLogSegueLink::itemsReleased);
    connect(mEditor, &uSegueEditor::RecordRequested, this,
            [this](const QString& cart, int, int, int, int, bool& result) {
                result = mHooks.StartRecording && mHooks.StartRecording(cart);
            });
    connect(mEditor, &uSegueEditor::LogItemChanged, this, [this](double ref, bool timing) {
        if (mHooks.LogItemChanged)
            mHooks.LogItemChanged(ref, timing);
    });
    connect(mEditor, &uSegueEditor::DisplayRefreshRequired, this, [this] {
        if (mHooks.RefreshDisplay)
            mHooks.RefreshDisplay();
    });
    connect(mEditor, &uSegueEditor::UserActivity, this, [this] {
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
    return mEditor && mEditor->HasItems();
}
double cLogSegueLink::ItemReference(int Index) const
{
    return mEditor ? mEditor->ItemReference(Index) : 0;
}

void cLogSegueLink::Clear()
{
    if (mEditor)
        mEditor->Clear();
}

void cLogSegueLink::SetPlaySysLog(std::shared_ptr<IPlaySysLog> Value)
{
    if (!mEditor)
        return;
    if (!Value)
        mEditor->Clear();
    mEditor->setPlaySysLog(std::move(Value));
}

void cLogSegueLink::LoadLogItem(double Reference, bool KeepItems, bool CanEdit,
                                const std::shared_ptr<cLogItems>&)
{
    if (!mEditor)
        return;
    // A segue being edited stays until it is saved or closed.
    if (mEditor->SegueEdited() || mEditor->EditorState() != uSegueEditor::kStateIdle)
        return;
    if (KeepItems && mEditor->ItemReference(1) == Reference) {
        mEditor->LoadLogItem();
        return;
    }
    double ref = Reference;
    mEditor->ShowSegue(ref, false, CanEdit);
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

void cLogSegueLink::itemsLoaded()
{
    // Every slot is locked, an empty one as reference 0, so the station sees the three in order.
    for (int index : {1, 2, -1})
        if (mHooks.LockItem)
            mHooks.LockItem(mEditor->ItemLockReference(index));
    if (!mHooks.UpdateHDCache)
        return;
    // A failed download leaves the editor with what the cache holds.
    if (!mEditor->ItemHDReference(1).isEmpty())
        mHooks.UpdateHDCache(mEditor->ItemHDReference(1), kExtroPart);
    if (!mEditor->ItemHDReference(2).isEmpty())
        mHooks.UpdateHDCache(mEditor->ItemHDReference(2), kIntroPart);
    if (mEditor->ItemLockReference(-1) != 0 && !mEditor->ItemHDReference(-1).isEmpty())
        mHooks.UpdateHDCache(mEditor->ItemHDReference(-1), kWholeFile);
}

void cLogSegueLink::audioRequired()
{
    if (!mHooks.UpdateHDCache)
        return;
    const std::pair<int, int> parts[] = {{1, kExtroPart}, {2, kIntroPart}, {-1, kWholeFile}};
    for (const auto& [index, part] : parts) {
        const QString cart = mEditor->ItemHDReference(index);
        if (!cart.isEmpty() && !mHooks.UpdateHDCache(cart, part))
            return; // the rest would wait on the same failing station
    }
}

void cLogSegueLink::itemsReleased()
{
    for (int index : {1, 2, -1})
        if (mHooks.UnLockItem)
            mHooks.UnLockItem(mEditor->ItemLockReference(index));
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
