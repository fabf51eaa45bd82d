/*
 * Answers a text dragged over the log, plans its drop and adds the carts it brings. Effect gives
 * the answer during the drag and changes nothing; PlanDrop repeats the checks at the drop and
 * yields either a Source to move or Source 0, for which AddCart does the inserting. No state is
 * kept between calls, so the caller carries the plan and the dragged entry's reference from one
 * step to the next.
 */
#include "logview/LogDrops.h"

#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cHDItems.h"

namespace LogDrops {

QString OurDatabase(IPlaySysLog& Log)
{
    const std::shared_ptr<cDatabaseInfo> info = Log.DatabaseInfo();
    return info ? info->DatabaseID() : QString();
}

int32_t Effect(const DragTexts::DragText& Text, IPlaySysLog& Log, IPlaySysAudio* Audio, int Shift,
               bool WithLibrary)
{
    if (Text.kind == DragTexts::Kind::TLItem)
        return 0;
    // A split group needs no cart number, so it skips these checks and goes straight to
    // DropEffect.
    if (Text.kind == DragTexts::Kind::HardDiskItem && Text.SplitCartGroupReference <= 0) {
        if (Text.Reference.isEmpty()) {
            if (!WithLibrary || Text.LibraryReference == 0)
                return 0;
        } else if (Text.Reference != QLatin1String("HookList") &&
                   (!Audio || !Audio->IsHDReferenceValid(Text.Reference))) {
            return 0;
        }
    }
    return DragTexts::DropEffect(Text, OurDatabase(Log), Shift);
}

// Trace must hold a callable, as calling an empty std::function throws.
tyDropPlan PlanDrop(const DragTexts::DragText& Text, IPlaySysLog& Log, IPlaySysAudio* Audio, int Shift,
                    double Dragged, bool WithLibrary, const std::function<void(const QString& Line)>& Trace)
{
    tyDropPlan plan;
    if (Text.kind == DragTexts::Kind::TLItem) {
        plan.Exit = QStringLiteral("Unknown Drop Item so finished");
        return plan;
    }
    const bool sameDatabase = Text.StationDatabase.toLower() == OurDatabase(Log).toLower();
    if (Text.kind == DragTexts::Kind::HardDiskItem) {
        Trace(QStringLiteral("Hard Disk Item"));
        if ((!WithLibrary || Text.LibraryReference <= 0) && Text.SplitCartGroupReference <= 0 &&
            Text.Reference != QLatin1String("HookList") &&
            (!Audio || !Audio->IsHDReferenceValid(Text.Reference))) {
            plan.Exit = QStringLiteral("Hard Disk Item has no Reference so finished");
            return plan;
        }
        // Without a log reference there is no entry to move, so Source stays 0. A split group
        // leaves with Effect 0 but an empty Exit, so Effect 0 alone does not mean a refusal.
        if (Text.LogReference <= 0) {
            plan.Effect = Text.SplitCartGroupReference > 0 ? 0 : 1;
            return plan;
        }
    } else {
        Trace(QStringLiteral("Other Log Item"));
        if (Text.LogReference <= 0) {
            plan.Exit = QStringLiteral("Log Item has no Reference so finished");
            return plan;
        }
    }
    plan.Effect = DragTexts::DropEffect(Text, OurDatabase(Log), Shift);
    // The entry moved is the caller's Dragged, not the text's LogReference, and only when the
    // database names match, ignoring case.
    plan.Source = sameDatabase ? Dragged : 0;
    return plan;
}

bool AddCart(IPlaySysLog& Log, IPlaySysAudio* Audio, double Before, const DragTexts::DragText& Text,
             const std::function<void(const QString& Line)>& Trace, QString& Exit)
{
    if (Text.SplitCartGroupReference >= 1)
        return Log.EditLogSplitGroup(Before, Text.SplitCartGroupReference, false);
    if (!Audio || !Audio->IsHDReferenceValid(Text.Reference))
        return false;
    const std::shared_ptr<cHDItem> cart = Audio->GetHDItem(Text.Reference, 3, false);
    if (!cart) {
        Exit = QStringLiteral("New Log Item could not be read from Playout System so finished");
        return false;
    }
    // Only a negative length counts as empty; zero goes on, since a list cart has no audio of its
    // own.
    if (cart->AudioLength(1) < 0) {
        Exit = QStringLiteral("New Log Item was empty so finished");
        return false;
    }
    // With length 0, a part text starting with 1234 gives a value above 0 and marks a list; one
    // starting with a letter gives 0 and the cart is added as itself.
    const bool listCart =
        cart->AudioLength(1) == 0 && kzos::Val(cGeneralFunctions::AlphaNumericOnly(cart->PartText(1))) > 0;
    if (!listCart) {
        if (!Log.AddLogLibOrHDItem(Before, cart->HDReference, false))
            return false;
        Trace(QStringLiteral("Added new Item successfully"));
        return true;
    }
    const std::shared_ptr<cHDItems> list = Audio->GetHDItemsListFromHDItem(cart, true);
    if (!list || list->Count() < 1) {
        Trace(QStringLiteral("No multiple carts listed in existing cart ") + cart->HDReference);
        return false;
    }
    Trace(QStringLiteral("Adding multiple carts listed in existing cart ") + cart->HDReference);
    // Items count from 1, and each goes in before the same entry, which keeps the list's order;
    // null items are skipped.
    for (int i = 1; i <= list->Count(); ++i)
        if (const std::shared_ptr<cHDItem> one = list->Item(i))
            Log.AddLogLibOrHDItem(Before, one->HDReference, false);
    return true;
}

} // namespace LogDrops
