// The station settings and their text form.
#include "platform/sorrel/cStationSettings.h"

#include "platform/sorrel/ModelText.h"

using namespace kzsorrel;

// clang-format off
#define KZ_STATION_FIELDS(X) \
    X(TriggerLevel) X(NormalisePercentage) X(NormalisationMode) X(ClientSettingA)            \
    X(ClientSettingB) X(AdvertPlayerFirst) X(AdvertPlayerLast) X(CartPlayerFirst)            \
    X(CartPlayerLast) X(SongPlayerFirst) X(SongPlayerLast) X(VoiceLinkPlayerFirst)           \
    X(VoiceLinkPlayerLast) X(AdvertBreakAltLevel) X(AutoFadeLength) X(AutoFadeLastItemMax)   \
    X(AutoFadeMaxPerItem) X(AutoFadeMinTimeLeft) X(AutoFadeAnyEnding)                        \
    X(AutoFadeWhenNoCandidates) X(AutoFadeItemTypes) X(DropFadeItemTypes) X(ForceFadeMode)   \
    X(FadeUnderTalkOver) X(GoFadeLength) X(GoFadesCurrent) X(PlayerStartFades)               \
    X(PreCueSeconds) X(SweeperMode) X(NearEndAlertItemTypes) X(CartItemsAllowed)             \
    X(SongItemsAllowed) X(LinkItemsAllowed) X(DisplayCartTitles) X(UseCartTitles)            \
    X(UseCartColours) X(UseLogItemExtro) X(UseScheduledLength) X(ShowScheduledTimes)         \
    X(ShowNextItemMarkers) X(JumpToNowOnQueryLog) X(LMVEnabled) X(LogDisplayMode)            \
    X(LogTextColour) X(LogHighlightColour) X(LogHighlightTextColour) X(LengthTextColour)     \
    X(LogItemFont) X(LogHighlightItemFont) X(CurrencyName) X(DefaultQLPreset)                \
    X(AutoHourTemplate) X(HistoryWindowDays) X(KeepLogDays) X(TrimOldLog) X(HookNumberHours) \
    X(HookNumberItems) X(HookPlayerMaxItems) X(HookPreRollCart) X(HookSeparatorCart)         \
    X(HookPostRollCart) X(HookSelectionMode) X(HookStopAtNextAutoHook) X(SplitDumpOnGo)      \
    X(SplitWaitForEnd) X(SplitInfoHours) X(SplitLengthHours) X(SplitLengthTolerance)
// clang-format on

void cStationSettings::LoadFromText(const QString& Text)
{
    static const tyFieldTable<cStationSettings> table = [] {
        tyFieldTable<cStationSettings> t;
#define X(f) t.field(QStringLiteral(#f), &cStationSettings::f);
        KZ_STATION_FIELDS(X)
#undef X
        return t;
    }();
    cStationSettings s;
    table.read(Text, s);
    *this = s;
}

QString cStationSettings::SaveToText() const
{
    QString text;
#define X(f) putField(text, QStringLiteral(#f), f);
    KZ_STATION_FIELDS(X)
#undef X
    return text.mid(1);
}
