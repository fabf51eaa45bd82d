// The station's settings, sent by the server when a database is selected, with
// their text form.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

class cStationSettings {
public:
    int16_t TriggerLevel = 0;        // 0-99, 0 off: the recorder starts by itself above it
    int16_t NormalisePercentage = 0; // below 1: uploads are not normalised
    int16_t NormalisationMode = 0;
    int32_t ClientSettingA = 0;
    int32_t ClientSettingB = 0;

    // Players per kind of item.
    int16_t AdvertPlayerFirst = 0;
    int16_t AdvertPlayerLast = 0;
    int16_t CartPlayerFirst = 0;
    int16_t CartPlayerLast = 0;
    int16_t SongPlayerFirst = 0;
    int16_t SongPlayerLast = 0;
    int16_t VoiceLinkPlayerFirst = 0;
    int16_t VoiceLinkPlayerLast = 0;
    bool AdvertBreakAltLevel = false;

    // AutoFade.
    float AutoFadeLength = 0;        // seconds
    int16_t AutoFadeLastItemMax = 0; // seconds
    int16_t AutoFadeMaxPerItem = 0;  // seconds
    int16_t AutoFadeMinTimeLeft = 0; // seconds
    bool AutoFadeAnyEnding = false;
    bool AutoFadeWhenNoCandidates = false;
    QList<int32_t> AutoFadeItemTypes;
    QList<int32_t> DropFadeItemTypes;
    int16_t ForceFadeMode = 0;
    bool FadeUnderTalkOver = false;
    float GoFadeLength = 0; // seconds
    bool GoFadesCurrent = false;
    bool PlayerStartFades = false;
    int16_t PreCueSeconds = 0;
    int16_t SweeperMode = 0;
    QList<int32_t> NearEndAlertItemTypes;

    // Editing and display.
    bool CartItemsAllowed = false;
    bool SongItemsAllowed = false;
    bool LinkItemsAllowed = false;
    bool DisplayCartTitles = false;
    bool UseCartTitles = false;
    bool UseCartColours = false;
    bool UseLogItemExtro = false;
    bool UseScheduledLength = false;
    bool ShowScheduledTimes = false;
    bool ShowNextItemMarkers = false;
    bool JumpToNowOnQueryLog = false;
    bool LMVEnabled = false;
    int16_t LogDisplayMode = 0;
    // &HBBGGRR; a station that leaves them out gets black text, the highlight pale amber.
    int32_t LogTextColour = 0x000000;
    int32_t LogHighlightColour = 0x80F0FF;
    int32_t LogHighlightTextColour = 0x000000;
    int32_t LengthTextColour = 0;
    QString LogItemFont; // a font description (family,size,...) as QFont writes it
    QString LogHighlightItemFont;
    QString CurrencyName;
    QString DefaultQLPreset;
    QString AutoHourTemplate;
    int16_t HistoryWindowDays = 28;
    int16_t KeepLogDays = 0;
    bool TrimOldLog = false;

    // Hooks.
    int16_t HookNumberHours = 0;
    int16_t HookNumberItems = 0;
    int16_t HookPlayerMaxItems = 0;
    QString HookPreRollCart;
    QString HookSeparatorCart;
    QString HookPostRollCart;
    int32_t HookSelectionMode = 0;
    bool HookStopAtNextAutoHook = false;

    // Split transmission.
    bool SplitDumpOnGo = false;
    bool SplitWaitForEnd = false;
    int16_t SplitInfoHours = 0;
    int16_t SplitLengthHours = 0;
    float SplitLengthTolerance = 0; // seconds

    bool HooksStopAtNextAutoHook() const { return HookStopAtNextAutoHook; }
    bool IsAutoFadeItemType(int32_t ItemType) const { return AutoFadeItemTypes.contains(ItemType); }
    bool ItemTypeDropFadeAllowed(int32_t ItemType) const { return DropFadeItemTypes.contains(ItemType); }
    bool NearEndAlert(int32_t ItemType, int32_t = 0) const
    {
        return NearEndAlertItemTypes.contains(ItemType);
    }

    // Reads the text form, starting from new settings; unknown attributes are ignored.
    void LoadFromText(const QString& Text);
    QString SaveToText() const;

    bool operator==(const cStationSettings&) const = default;
};
