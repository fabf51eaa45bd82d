/*
 * Works out, as plain data keyed by menu entry name, how the log's popup menus should look for one
 * item; no menu is touched here. cLogPopupMenus::Apply copies the result onto the real actions, so
 * each name must match an entry of the engine window. An entry absent from the result keeps the
 * state it had. Both functions build their result afresh from their arguments and hold nothing
 * between calls.
 */
#include "logedit/LogMenuRules.h"

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"

namespace {

bool oneOf(int32_t value, std::initializer_list<int32_t> values)
{
    for (int32_t v : values)
        if (v == value)
            return true;
    return false;
}

} // namespace

QHash<QString, tyMenuState> LogMenuRules::ItemMenu(const cLogItem& Item, const tyLogMenuContext& Context)
{
    QHash<QString, tyMenuState> m;
    const int32_t type = Item.ItemType;
    const bool locked = (Item.ItemFlags & flLocked) != 0;
    const bool playing = Item.IsPlaying;
    // An unset callback counts as not audio, which turns the ending, sweep and preview entries
    // off.
    const auto audio = [&](bool split) {
        return Context.IsLogItemAudio && Context.IsLogItemAudio(type, split);
    };
    const bool editType = oneOf(type, {1, 5, 11, 13, 21, 31, 51});

    m[QStringLiteral("mnuLogEditItem")] = {
        true, true, false, editType ? QStringLiteral("Edit Item") : QStringLiteral("Display Item Details")};
    // Hidden by name on each popup, since Apply leaves entries that are not named as they were.
    for (const char* hidden : {"mnuLogEditClipboard",
                               "mnuLogEditCut",
                               "mnuLogEditCopy",
                               "mnuLogEditPaste",
                               "mnuLogEditSwap",
                               "mnuLogInsertLinkSep",
                               "mnuLogInsertLink",
                               "mnuLogInsertDatabaseSong",
                               "mnuLogEditInsertAutoHookSep",
                               "mnuLogEditInsertAutoHook",
                               "mnuLogEditInsertCommand",
                               "mnuLogEditInsertHardware",
                               "mnuLogEditInsertWaitTimeSep",
                               "mnuLogEditInsertWaitTime",
                               "mnuLogEditInsertResetTime",
                               "mnuLogEditInsertAdvertSep",
                               "mnuLogEditInsertAdvert",
                               "mnuLogEditInsertScript",
                               "mnuLogEditInsertSocial",
                               "mnuLogEditInsertSplitSep",
                               "mnuLogEditInsertCartGroup",
                               "mnuLogEditInsertSplitBreak",
                               "mnuLogReplaceLinkSep",
                               "mnuLogReplaceLink",
                               "mnuLogReplaceDatabaseSong",
                               "mnuHookPlayerSep",
                               "mnuLogHookPlayer",
                               "mnuLogLMVSep",
                               "mnuLogLMV"})
        m[QLatin1String(hidden)] = {false, true, false, {}};

    // The type decides whether the entry shows, and a voice link gets the caption for the opposite
    // direction.
    tyMenuState convert{oneOf(type, {2, 3, 41, 42, 9}), true, false,
                        type == itVoiceLink ? QStringLiteral("&Convert Voice Link Log Item to Cart")
                                            : QStringLiteral("&Convert Log Item To Voice Link")};
    m[QStringLiteral("mnuLogConvertToVoiceLink")] = convert;
    m[QStringLiteral("mnuLogConvertToVoiceLinkSep")] = {convert.Visible, true, false, {}};

    // Split items count as audio here, unlike in the sweep test below. The result greys the parent
    // entry, which also keeps ShowPopupEditMenu from popping up the ending submenu on its own.
    bool ending = audio(true);
    if (ending && locked)
        ending = false;
    // The entry names no computer that plays it, so this one may not change a playing item.
    if (ending && playing)
        ending = false;
    m[QStringLiteral("mnuLogEditChangeEnding")] = {true, ending, false, {}};
    const int32_t end = Item.ScheduledEndType;
    // An item ending in a segue has both Stop and Continue enabled, one ending in auto has just
    // Stop, and one with another ending has just Continue. A voice link has neither.
    m[QStringLiteral("mnuLogChangeStop")] = {
        true, type != itVoiceLink && (end == etSegue || end == etAuto), false, {}};
    m[QStringLiteral("mnuLogChangeContinue")] = {
        true, type != itVoiceLink && (end == etSegue || end != etAuto), false, {}};
    m[QStringLiteral("mnuLogChangeSweep")] = {
        true, audio(false) && type != itSong && type != itVoiceLink && end != etSegue && !playing, false, {}};

    // Lock and playing are tested on the parent alone; the entries below it vary by station
    // permission and tick the current type.
    const bool changeType = oneOf(type, {2, 3, 4, 7, 41, 42}) && !locked && !playing;
    m[QStringLiteral("mnuLogEditChangeType")] = {true, changeType, false, {}};
    m[QStringLiteral("mnuLogEditChangeTypeCart")] = {Context.CartItemsAllowed, true, type == itCart, {}};
    m[QStringLiteral("mnuLogEditChangeTypeLink")] = {Context.LinkItemsAllowed, true, type == itLink, {}};
    m[QStringLiteral("mnuLogEditChangeTypeSong")] = {Context.SongItemsAllowed, true, type == itSong, {}};
    m[QStringLiteral("mnuLogEditChangeTypeNews")] = {
        Context.CartItemsAllowed, true, type == itNewsStory || type == itNewsAudio, {}};
    m[QStringLiteral("mnuLogEditChangeTypeAdvert")] = {true, true, type == itAdvertBreak, {}};
    // The station log gives this client no engine object: never "next to play".
    m[QStringLiteral("mnuLogMoveItemNext")] = {true, false, false, {}};

    // A lock does not disable inserting, while replace and delete test both lock and playing.
    m[QStringLiteral("mnuLogEditInsert")] = {true, !playing, false, {}};
    m[QStringLiteral("mnuLogInsertCart")] = {true, Context.CartItemsAllowed, false, {}};
    m[QStringLiteral("mnuLogEditReplace")] = {
        true, !oneOf(type, {1, 4, 5, 6, 11, 13, 14, 21, 31, 51}) && !locked && !playing, false, {}};
    m[QStringLiteral("mnuLogReplaceCart")] = {true, Context.CartItemsAllowed, false, {}};
    m[QStringLiteral("mnuLogEditDelete")] = {true, !locked && !playing, false, {}};
    // A bit test, so other status bits do not matter. Delete and restore are opposites: exactly
    // one is enabled, except for clock rules, where neither is.
    const bool deleted = (Item.ItemStatus & stDeleted) != 0;
    m[QStringLiteral("mnuLogEditSoftDelete")] = {true, !deleted && type != itClockRules, false, {}};
    m[QStringLiteral("mnuLogEditRestore")] = {true, deleted && type != itClockRules, false, {}};
    m[QStringLiteral("mnuLogEditDeletePermanently")] = {true, true, false, {}};
    m[QStringLiteral("mnuLogEditAdvanced")] = {
        true,
        Context.ItemTypeDropFadeAllowed && Context.ItemTypeDropFadeAllowed(type) && !locked && !playing,
        false,
        {}};
    // The item answers in the negative, so the mark here and on the next entry is inverted.
    m[QStringLiteral("mnuLogEditDroppable")] = {true, true, !Item.MayNotBeDropped(), {}};
    m[QStringLiteral("mnuLogEditFadeable")] = {true, true, !Item.MayNotBeFaded(), {}};
    // Playing counts as locked for the mark. Idle and unlocked gives enabled without a tick;
    // playing and unlocked gives disabled with a tick; locked gives enabled with a tick, playing
    // or not, so a lock can still be taken off.
    m[QStringLiteral("mnuLogEditLocked")] = {true, locked || !playing, locked || playing, {}};
    m[QStringLiteral("mnuLogEditItemInfo")] = {true, true, false, {}};
    m[QStringLiteral("mnuLogEditItemInfoSep")] = {true, true, false, {}};

    // Must follow the assignments above, which replace the whole state and would reset Checkable
    // to false. A name not set above would be created here as a visible, enabled entry.
    for (const char* name :
         {"mnuLogEditChangeTypeCart", "mnuLogEditChangeTypeLink", "mnuLogEditChangeTypeSong",
          "mnuLogEditChangeTypeNews", "mnuLogEditChangeTypeAdvert", "mnuLogEditDroppable",
          "mnuLogEditFadeable", "mnuLogEditLocked"})
        m[QLatin1String(name)].Checkable = true;

    // HDItem is tested here before the hook line reads through it. Without a hook end the hook
    // entries are hidden, while the preview entries stay visible and are merely disabled when
    // there is nothing to preview.
    const bool preview = Context.HasPlaySysAudio && Item.HDItem && audio(false);
    const bool hook = preview && Item.HDItem->HookEnd(1) > 0;
    m[QStringLiteral("mnuLogEditHookSep")] = {hook, true, false, {}};
    m[QStringLiteral("mnuLogEditHook")] = {hook, true, false, {}};
    m[QStringLiteral("mnuLogEditPreviewExtro")] = {true, preview, false, {}};
    m[QStringLiteral("mnuLogEditPreview")] = {true, preview, false, {}};
    return m;
}

QHash<QString, tyMenuState> LogMenuRules::HourStartMenu(const cLogItem& HourStart, bool ExportToolConfigured)
{
    QHash<QString, tyMenuState> m;
    const float mode = HourStart.Information(1);
    // Every bit from the AutoFade value up counts as AutoFade.
    const bool autoFade = HourStart.HourAutoFade();
    const auto check = [&m](bool liveAssist, bool autoPlay, bool fade) {
        m[QStringLiteral("mnuLogHourStartLiveAssist")] = {true, true, liveAssist, {}, true};
        m[QStringLiteral("mnuLogHourStartFullAuto")] = {true, true, autoPlay, {}, true};
        m[QStringLiteral("mnuLogHourStartFullAutoFade")] = {true, true, fade, {}, true};
    };
    // Mode 2 covers two entries, told apart by the fade flag: without it full auto is ticked, with
    // it full auto fade. Mode 0 clears all three marks, which differs from leaving them out.
    if (mode == 2)
        check(false, !autoFade, autoFade);
    else if (mode == 0)
        check(false, false, false);
    else if (mode == 1)
        check(true, false, false);
    for (const char* hidden :
         {"mnuLogHourStartExportSep", "mnuLogHourStartExport", "mnuLogHourStartPrintSep"})
        m[QLatin1String(hidden)] = {false, true, false, {}};
    // Hidden, not greyed, when no export program is configured.
    m[QStringLiteral("mnuLogHourStartExportSession")] = {ExportToolConfigured, true, false, {}};
    return m;
}
