// A cart or a log entry dropped on the segue picture becomes the voice link
// between the editor's two items.
#include "logview/LogSegueLink.h"

#include "general/DragTexts.h"
#include "general/kzGeneral.h"
#include "logview/LogDrops.h"
#include "logview/LogFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/WaitGuard.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cHDItems.h"
#include "station/PlaySysGlobals.h"

namespace {

constexpr int kNone = 0, kCopy = 1;

void trace(const QString& Text, int32_t Indent = kzGeneral::diNone)
{
    kzGeneral::WriteDebugLog(Text, kzGeneral::dlNormal, Indent);
}

// False also when there is no audio interface to ask. The local shared pointer keeps that
// interface alive during the call.
bool validCart(const QString& Reference)
{
    const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio;
    return !Reference.isEmpty() && audio && audio->IsHDReferenceValid(Reference);
}

} // namespace

// Gives the effect to show while something hovers over the picture, and changes nothing. It
// refuses as soon as the join has a voice link. Whether the log hours may be edited is not asked
// here; drop does that.
int cLogSegueLink::dragOver(const QString* Text, int Shift, int State) const
{
    const uSegueEditor* e = CurrentEditor();
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (State == 1 || !log || !Text || !e || e->ItemReference(-1) != 0)
        return kNone;
    // Only carts: a log entry that is no cart has nothing to record over.
    const std::optional<DragTexts::DragText> d = DragTexts::Read(*Text);
    if (!d || d->kind != DragTexts::Kind::HardDiskItem)
        return kNone;
    // "HookList" is accepted by name, without asking the audio interface about it.
    if (d->Reference != QLatin1String("HookList") && !validCart(d->Reference))
        return kNone;
    return DragTexts::DropEffect(*d, LogDrops::OurDatabase(*log), Shift);
}

// Works in three steps: check that the join has both items, no voice link and editable hours; read
// the text into either an existing log entry or a cart to add; then change the log and turn the
// entry into the voice link. The returned effect is settled in the second step, before the log is
// touched.
int cLogSegueLink::drop(const QString* Text, int Shift)
{
    int effect = kNone;
    trace(QStringLiteral("Started picSegue OLEDragDrop"), kzGeneral::diIndent);
    // Closes the trace indent opened above and returns the effect as it stands at that moment,
    // because effect is captured by reference: still kNone until the kind of drop has been worked
    // out.
    auto exit = [&](const char* Why) {
        trace(QLatin1String(Why), kzGeneral::diOutdent);
        return effect;
    };
    uSegueEditor* const e = CurrentEditor();
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log || !e)
        return exit("Exit: No Station Database");
    // The drop works on the link and its editor: either may go in a wait.
    const kzos::WaitGuard alive(this, e);
    if (e->ItemReference(-1) != 0)
        return exit("Exit : Already got voice link");
    const double first = e->ItemReference(1);
    if (first == 0)
        return exit("Exit: don't have first item");
    // The two items can lie in different hours, so each is asked about separately. The guard is
    // tested after the call because the editor may have gone meanwhile, and e must not be used
    // then.
    if (!LogFunctions::CanEditLogHour(first, true, false) || !alive)
        return exit("Exit: cannot edit first item");
    const double second = e->ItemReference(2);
    if (second == 0)
        return exit("Exit: don't have second item");
    if (!LogFunctions::CanEditLogHour(second, true, false) || !alive)
        return exit("Exit: cannot edit second item");
    if (!Text)
        return exit("Exit: No Drag Drop data");

    trace(QStringLiteral("Dropped item data: ") + *Text);
    // A text that does not read is handled as the kind its first word names.
    const std::optional<DragTexts::Kind> kind = DragTexts::KindOf(*Text);
    const std::optional<DragTexts::DragText> d = DragTexts::Read(*Text);
    // The kind can be known although the text did not read, so both branches below test d before
    // using it. Past them d is set, which the later uses of d rely on.
    const bool cartKind = kind == DragTexts::Kind::HardDiskItem;
    double existing = 0;
    bool fromLog = false;
    if (cartKind) {
        trace(QStringLiteral("Hard Disk Item"));
        if (!d || (d->Reference != QLatin1String("HookList") && !validCart(d->Reference)))
            return exit("Hard Disk Item has no Reference so finished");
        // A cart that carries a log reference was dragged out of a log and is handled like an
        // entry; one without is simply copied in.
        fromLog = d->LogReference > 0;
        if (!fromLog)
            effect = kCopy; // a cart from a browser
    } else if (kind == DragTexts::Kind::LogEntry) {
        trace(QStringLiteral("Other Log Item"));
        if (!d || d->LogReference <= 0)
            return exit("Log Item has no Reference so finished");
        fromLog = true;
    } else {
        return exit("Unknown Drop Item so finished");
    }
    if (fromLog) {
        const QString ours = LogDrops::OurDatabase(*log);
        // An entry from another station's database leaves existing at 0, so its cart is added as a
        // new item instead of the entry being moved. The database names are compared without
        // regard to case.
        effect = DragTexts::DropEffect(*d, ours, Shift);
        // The drag source names the entry; the text may come from elsewhere.
        if (d->StationDatabase.toLower() == ours.toLower())
            existing = gDragLogReference;
    }

    const std::shared_ptr<cUser> user = LogFunctions::CurrentUser ? LogFunctions::CurrentUser() : nullptr;
    double newRef = 0;
    if (existing > 0) {
        // An entry from elsewhere in the log is moved in before the second item; one that already
        // is part of the join is converted where it stands. With items 101 and 102, dropping 250
        // moves it, while dropping 102 converts it.
        if (existing != first && existing != second) {
            trace(QStringLiteral("Moving existing Log Item"));
            double before = second;
            newRef = log->MoveLogItem(existing, before);
            // Once the guard fails, neither the link nor the editor may be touched; returning the
            // local effect is all that is left to do.
            if (!alive)
                return effect;
            if (newRef == 0)
                return exit("Exit: Failed to move log Item");
        } else {
            trace(QStringLiteral("Convert existing Log Item to 3Line"));
            // newRef stays 0 on this path, so the conversion near the end is not run a second
            // time.
            const bool converted = log->ConvertLogItemToVoiceLinkItem(existing, user);
            if (!alive)
                return effect;
            if (!converted)
                return exit("Exit: Failed to convert log Item");
        }
    } else {
        trace(QStringLiteral("Adding new Log Item"));
        // Tested again because "HookList" and log entries got this far without the check. With no
        // valid cart nothing is added and newRef stays 0.
        if (validCart(d->Reference)) {
            const std::shared_ptr<cHDItem> item = gPlaySysAudio->GetHDItem(d->Reference, 3, false);
            if (!alive)
                return effect;
            if (!item)
                return exit("New Log Item could not be read from Playout System so finished");
            if (item->AudioLength(1) < 0)
                return exit("New Log Item was empty so finished");
            // A negative length was refused above, so this is about exactly 0: such a cart counts
            // as a list when its part text, once cleaned, reads as a number above 0. A zero length
            // without that number goes on and is added.
            const bool listCart = item->AudioLength(1) == 0 &&
                                  kzos::Val(cGeneralFunctions::AlphaNumericOnly(item->PartText(1))) > 0;
            if (listCart) {
                // Neither outcome adds anything; the user is told only when the cart really yields
                // a list.
                if (!gPlaySysAudio->GetHDItemsListFromHDItem(item, true)) {
                    trace(QStringLiteral("No multiple carts listed in existing cart ") + item->HDReference,
                          kzGeneral::diOutdent);
                    return effect;
                }
                kzGeneral::ShowMessage(QStringLiteral("You cannot add 'list' carts to the Segue Editor"),
                                       kzGeneral::MessageIcon::Warning);
                return exit("Exit: cannot add 'list' carts");
            }
            const bool added = log->AddLogLibOrHDItem(second, item->HDReference, false);
            if (!alive)
                return effect;
            if (!added)
                return exit("Exit: failed to add item");
            bool end = false;
            // Adding reports just success, so the new entry's reference is found by position, one
            // place after the first item. This holds only while the new entry lands directly
            // between the two.
            newRef = log->GetItemReferenceByOffset(first, 1, end);
        }
    }
    if (!alive)
        return effect;
    // A moved or newly added entry is still an ordinary one until this call makes it the voice
    // link.
    if (newRef > 0)
        log->ConvertLogItemToVoiceLinkItem(newRef, user);
    // The editor shows the link before the log redraws around it.
    if (e == CurrentEditor())
        e->ReloadJoin();
    // newRef is 0 here after a conversion in place or when no cart was added, so the hook must
    // cope with having no new entry to highlight.
    if (alive && mHooks.Dropped)
        mHooks.Dropped(newRef);
    trace(QStringLiteral("Finish picSegue OLEDragDrop"), kzGeneral::diOutdent);
    return effect;
}
