// One entry of the station log, with the text form that the server stores and
// sends in log sections. The text begins with its ref attribute.
#pragma once

#include "platform/os/OleDate.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/tyIndexed.h"

#include <QString>

#include <cstdint>
#include <memory>

// The kind of an entry. The values travel on the wire and in the stored texts.
enum enItemType : int32_t {
    itNone = 0, // a new entry, not yet of any kind
    itAbsoluteTime = 1,
    itCart = 2,
    itLink = 3,
    itAdvertBreak = 4,
    itHardware = 5,
    itClockRules = 6,
    itSong = 7,
    itScript = 8,
    itVoiceLink = 9,
    itCommand = 11,
    itSplitCart = 12,
    itSplitCartGroup = 13,
    itSplitAdvertBreak = 14,
    itAutoHook = 21,
    itResetTime = 31,
    itNewsStory = 41,
    itNewsAudio = 42,
    itSocialPost = 51,
    itHourEnd = 97,
    itHourStart = 98,
};

// Bits of ItemFlags.
enum enItemFlags : int32_t {
    flNoDrop = 1, // the "droppable" bit: set, AutoFade may not drop the entry
    flNoFade = 2, // the "fadeable" bit: set, no fade may shorten the entry
    flItalic = 8,
    flLocked = 0x1000,
    flAutoFade = 0x8000, // on an hour start: the hour runs with AutoFade
};

// Bits of ItemStatus; an entry whose status is exactly stBad is not scheduled.
enum enItemStatus : int32_t {
    stEmpty = 0,
    stBad = 1,
    stGood = 2,
    stDeleted = 4,
    stDropped = 16,
};

// How an entry ends into the next.
enum enEndType : int32_t {
    etStop = 0,
    etAuto = 50,   // continue into the next
    etSegue = 100, // sweep into the next one's intro
};

class cLogItem {
public:
    double Reference = 0;              // log reference, days
    int32_t ItemType = itNone;         // enItemType
    int32_t ItemFlags = 0;             // enItemFlags bits
    int32_t ItemStatus = stEmpty;      // enItemStatus bits
    int32_t ScheduledEndType = etStop; // enEndType
    int32_t ActualEndType = etStop;

    QString HDReference;             // cart number text, empty without a cart
    std::shared_ptr<cHDItem> HDItem; // nothing when none

    QString ItemTitle;
    tyIndexed<QString, 3> ArtistName;
    int32_t ItemNumber = 0;
    int32_t ItemTitleNumber = 0;
    tyIndexed<int32_t, 3> ArtistNumber;
    int32_t AlbumNumber = 0;
    QString CommandText;
    QString StudioNotes;
    QString WebNotes;
    QString DABNotes;
    QString ExtraText;
    QString ItemKey;

    // Kind-specific values: hardware line and mode, hook settings, split groups...
    tyIndexed<float, 4> Information;
    tyIndexed<QString, 4> InformationString;

    int32_t EstimatedLength = 0;
    float ScheduledLength = 0; // seconds
    float EditedLength = 0;    // seconds, 0 when none
    kzos::tySplitDate EstimatedStartDateTime;

    double ItemDate = 0;        // whole day number (split advert breaks)
    float ItemTime = 0;         // seconds of the day
    double ScheduledDay = 0;    // day number
    float ScheduledSeconds = 0; // seconds of the day

    bool IsPlaying = false;
    bool Played = false;
    bool Ticked = false;
    bool Changed = false;
    bool FadeInOnLoad = false;
    bool UseAltLevel = false;

    // Play timings in seconds into the item's audio.
    float SegueTime = 0;
    float ExtroTime = 0;
    float ExtroOverride = 0;
    float PreCueOverride = 0;
    float FadeInAt = 0;
    float FadeInLength = 0;
    float EarlyFadeAt = 0;
    float EarlyFadeLength = 0;
    float EarlyFadeStart = 0;
    float AutoFadeStart = 0;
    float AutoFadeLength = 0;
    float DuckAt = 0;
    float RestoreAt = 0;

    double SweeperReference = 0;
    QString SweeperHDReference;
    float SweeperStartAt = 0;

    // A voice link played over this item.
    double VCReference = 0;
    QString VCHDReference;
    std::shared_ptr<cHDItem> VCHDItem;
    float VCStart = 0;
    float VCFadeInAt = 0;
    float VCFadeInLength = 0;
    float VCEarlyFadeAt = 0;
    float VCEarlyFadeLength = 0;

    int32_t EngineAction = 0; // enTAEAction
    tyIndexed<int32_t, 2> HardwareEndTestNumber;
    tyIndexed<int32_t, 2> HardwareEndTestState;

    bool MayNotBeDropped() const { return (ItemFlags & flNoDrop) != 0; }
    // Neither AutoFade nor the station's forced fade may fade the entry.
    bool MayNotBeFaded() const { return (ItemFlags & flNoFade) != 0; }
    // An hour start's AutoFade bit, or any bit above it (a flag word kept as a negative 16-bit value).
    bool HourAutoFade() const
    {
        return (static_cast<uint32_t>(ItemFlags) & ~static_cast<uint32_t>(flAutoFade - 1)) != 0;
    }
    double ReferenceDate() const;
    float ReferenceTime() const; // seconds of the day of Reference
    kzos::tySplitDate ReferenceSD() const;
    kzos::tySplitDate ItemDateTime() const { return {static_cast<int32_t>(ItemDate), ItemTime}; }
    // The item's own date and time: ItemDateTime when a date is set, else ReferenceSD.
    kzos::tySplitDate ItemTimeSD() const;
    // The scheduled hour as ten digits yyyymmddhh.
    QString ScheduledHour() const;

    static QString ItemTypeName(int32_t itemType);
    QString ItemTypeDescription(int /*Style*/ = 0) const { return ItemTypeName(ItemType); }
    // A short text of the entry: the name of its kind (Mode 0, the printed
    // hour's time column); otherwise its title and first artist, or its
    // command, or the name of its kind.
    QString DescriptionText(int Mode = 0) const;

    // The text form. With IncludeCarts the entry's carts go with it as nested
    // texts; the server stores the form without them.
    QString Serialise(bool IncludeCarts = false) const;
    // Fills the entry from its text, starting from a new entry; ReadCarts takes
    // the nested carts too. Result (and the return) is False for a text without
    // a ref attribute.
    bool Deserialise(const QString& Text, bool ReadCarts, bool& Result);
    bool Deserialise(const QString& Text, bool ReadCarts = true);
    // The same from a piece of a longer text, without a copy of it.
    bool Deserialise(QStringView Text, bool ReadCarts, bool& Result);

    bool operator==(const cLogItem& other) const;
};
