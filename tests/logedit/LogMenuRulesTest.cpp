// The item menu's states for the kinds of item a presenter right-clicks.
#include "logedit/LogMenuRules.h"

#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"

#include <gtest/gtest.h>

namespace {

tyLogMenuContext context()
{
    tyLogMenuContext c;
    c.IsLogItemAudio = [](int32_t type, bool) {
        return type == itCart || type == itSong || type == itVoiceLink || type == itLink;
    };
    c.ItemTypeDropFadeAllowed = [](int32_t type) { return type == itSong || type == itCart; };
    c.HasPlaySysAudio = true;
    return c;
}

cLogItem item(int type, int flags = 0, int status = stGood, int ending = etAuto, bool playing = false)
{
    cLogItem i;
    i.ItemType = type;
    i.ItemFlags = flags;
    i.ItemStatus = status;
    i.ScheduledEndType = ending;
    i.IsPlaying = playing;
    i.HDItem = std::make_shared<cHDItem>();
    return i;
}

// Expected states: "+" enabled, "-" disabled, "v" checked, "h" hidden.
struct Case {
    const char* name;
    cLogItem logItem;
    std::vector<std::pair<const char*, const char*>> states;
};

} // namespace

TEST(LogMenuRules, StatesPerKindOfItem)
{
    const Case cases[] = {
        {"soft-deleted song",
         item(itSong, 0, stGood | stDeleted),
         {{"mnuLogEditRestore", "+"},
          {"mnuLogEditSoftDelete", "-"},
          {"mnuLogEditChangeType", "+"},
          {"mnuLogEditChangeTypeSong", "v"},
          {"mnuLogEditChangeTypeCart", "+"},
          {"mnuLogChangeSweep", "-"},
          {"mnuLogConvertToVoiceLink", "h"},
          {"mnuLogConvertToVoiceLinkSep", "h"}}},
        {"voice link",
         item(itVoiceLink),
         {{"mnuLogChangeStop", "-"},
          {"mnuLogChangeContinue", "-"},
          {"mnuLogChangeSweep", "-"},
          {"mnuLogEditChangeType", "-"},
          {"mnuLogConvertToVoiceLink", "+"}}},
        {"locked cart",
         item(itCart, flLocked),
         {{"mnuLogEditChangeEnding", "-"},
          {"mnuLogEditChangeType", "-"},
          {"mnuLogEditReplace", "-"},
          {"mnuLogEditDelete", "-"},
          {"mnuLogEditAdvanced", "-"},
          {"mnuLogEditInsert", "+"},
          {"mnuLogEditLocked", "v"}}},
        {"playing song, not locked",
         item(itSong, 0, stGood, etAuto, true),
         {{"mnuLogEditInsert", "-"}, {"mnuLogEditChangeEnding", "-"}}},
        {"sweep ending",
         item(itCart, 0, stGood, etSegue),
         {{"mnuLogChangeStop", "+"}, {"mnuLogChangeContinue", "+"}, {"mnuLogChangeSweep", "-"}}},
        {"continue ending",
         item(itCart, 0, stGood, etAuto),
         {{"mnuLogChangeStop", "+"},
          {"mnuLogChangeContinue", "-"},
          {"mnuLogChangeSweep", "+"},
          {"mnuLogEditDroppable", "v"},
          {"mnuLogEditAdvanced", "+"}}},
        {"command item", item(itCommand), {{"mnuLogEditChangeType", "-"}, {"mnuLogEditReplace", "-"}}},
        {"not droppable song",
         item(itSong, flNoDrop),
         {{"mnuLogEditDroppable", "+"}, {"mnuLogEditFadeable", "v"}}},
    };
    for (const Case& c : cases) {
        const auto states = LogMenuRules::ItemMenu(c.logItem, context());
        for (const auto& [name, expected] : c.states) {
            ASSERT_TRUE(states.contains(QLatin1String(name))) << c.name << " " << name;
            const tyMenuState s = states.value(QLatin1String(name));
            const QString e = QLatin1String(expected);
            if (e == QLatin1String("h"))
                EXPECT_FALSE(s.Visible) << c.name << " " << name;
            else if (e == QLatin1String("v"))
                EXPECT_TRUE(s.Checked && s.Visible) << c.name << " " << name;
            else
                EXPECT_EQ(s.Enabled && s.Visible, e == QLatin1String("+")) << c.name << " " << name;
        }
    }
    // The two captions that follow the item.
    EXPECT_EQ(LogMenuRules::ItemMenu(item(itVoiceLink), context())
                  .value(QStringLiteral("mnuLogConvertToVoiceLink"))
                  .Caption,
              QStringLiteral("&Convert Voice Link Log Item to Cart"));
    EXPECT_EQ(
        LogMenuRules::ItemMenu(item(itVoiceLink), context()).value(QStringLiteral("mnuLogEditItem")).Caption,
        QStringLiteral("Display Item Details"));
    EXPECT_EQ(
        LogMenuRules::ItemMenu(item(itCommand), context()).value(QStringLiteral("mnuLogEditItem")).Caption,
        QStringLiteral("Edit Item"));
    // A playing item that is not locked: checked but disabled.
    const auto playing = LogMenuRules::ItemMenu(item(itSong, 0, stGood, etAuto, true), context());
    EXPECT_TRUE(playing.value(QStringLiteral("mnuLogEditLocked")).Checked);
    EXPECT_FALSE(playing.value(QStringLiteral("mnuLogEditLocked")).Enabled);
}

TEST(LogMenuRules, HookAndPreviewNeedACartWithAudio)
{
    cLogItem withHook = item(itSong);
    withHook.HDItem->HookEnd(1) = 12;
    auto noAudio = context();
    noAudio.HasPlaySysAudio = false;
    cLogItem noCart = item(itSong);
    noCart.HDItem.reset();
    struct {
        const char* name;
        cLogItem logItem;
        tyLogMenuContext ctx;
        bool hook;
        bool preview;
    } cases[] = {
        {"cart with a hook", withHook, context(), true, true},
        {"cart without a hook", item(itSong), context(), false, true},
        {"no audio object", withHook, noAudio, false, false},
        {"no cart", noCart, context(), false, false},
    };
    for (const auto& c : cases) {
        const auto m = LogMenuRules::ItemMenu(c.logItem, c.ctx);
        EXPECT_EQ(m.value(QStringLiteral("mnuLogEditHook")).Visible, c.hook) << c.name;
        EXPECT_EQ(m.value(QStringLiteral("mnuLogEditPreview")).Enabled, c.preview) << c.name;
    }
}

TEST(LogMenuRules, HourStartModeChecks)
{
    const auto hourStart = [](float mode, int flags) {
        cLogItem i;
        i.ItemType = itHourStart;
        i.Information(1) = mode;
        i.ItemFlags = flags;
        return i;
    };
    struct {
        const char* name;
        cLogItem hour;
        bool setsChecks;
        bool live, autoPlay, autoFade;
    } cases[] = {
        {"LiveAssist", hourStart(1, 0), true, true, false, false},
        {"Automation", hourStart(2, 0), true, false, true, false},
        {"Automation with AutoFade", hourStart(2, 0x8000), true, false, false, true},
        {"a higher flag bit counts as AutoFade", hourStart(2, 0x10000), true, false, false, true},
        {"a lower flag bit does not", hourStart(2, 0x4000), true, false, true, false},
        {"no mode", hourStart(0, 0x8000), true, false, false, false},
        {"unknown mode keeps the last marks", hourStart(3, 0), false, false, false, false},
    };
    for (const auto& c : cases) {
        const auto m = LogMenuRules::HourStartMenu(c.hour, true);
        EXPECT_EQ(m.contains(QStringLiteral("mnuLogHourStartLiveAssist")), c.setsChecks) << c.name;
        if (!c.setsChecks)
            continue;
        EXPECT_EQ(m.value(QStringLiteral("mnuLogHourStartLiveAssist")).Checked, c.live) << c.name;
        EXPECT_EQ(m.value(QStringLiteral("mnuLogHourStartFullAuto")).Checked, c.autoPlay) << c.name;
        EXPECT_EQ(m.value(QStringLiteral("mnuLogHourStartFullAutoFade")).Checked, c.autoFade) << c.name;
    }
    const auto m = LogMenuRules::HourStartMenu(hourStart(1, 0), false);
    for (const char* hidden :
         {"mnuLogHourStartExport", "mnuLogHourStartExportSep", "mnuLogHourStartPrintSep"})
        EXPECT_FALSE(m.value(QLatin1String(hidden)).Visible) << hidden;
    EXPECT_FALSE(m.value(QStringLiteral("mnuLogHourStartExportSession")).Visible)
        << "no export program configured";
    EXPECT_TRUE(LogMenuRules::HourStartMenu(hourStart(1, 0), true)
                    .value(QStringLiteral("mnuLogHourStartExportSession"))
                    .Visible);
}
