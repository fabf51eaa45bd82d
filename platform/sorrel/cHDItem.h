// One cart of the station's audio store: its texts, lengths, markers and colours,
// with the text form the server sends in an audio-ready reply.
#pragma once

#include "platform/sorrel/tyIndexed.h"
#include "platform/teasel/cAudioFormat.h"

#include <QString>

#include <cstdint>
#include <memory>

// How the audio itself ends; Fades and SlowFade count as fading endings.
enum enEndingType : int32_t {
    endNonSpecific = 0,
    endEnds = 1,
    endFades = 2,
    endSustain = 4,
    endSlowFade = 8,
};

// A hardware event tied to a cart marker.
struct cHDItemHardware {
    int32_t Line = 0;
    int32_t Action = 0;
    bool operator==(const cHDItemHardware&) const = default;
};

class cHDItem {
public:
    // Parts of the audio are addressed by index; 1 is the cart's main audio.
    static constexpr int kParts = 4;
    using Seconds = tyIndexed<float, kParts>;

    QString HDReference; // cart number text, "1" to "9999"
    QString Title;
    tyIndexed<QString, 3> Artist;
    tyIndexed<QString, 3> Description;
    QString Notes;
    QString DABNotes;
    QString WebNotes;
    QString ExtraNotes;
    int16_t ContentType = 0;
    int16_t ContentSubType = 0;

    std::shared_ptr<cAudioFormat> AudioFormat; // nothing when unknown
    int32_t AudioFormatType = 0;               // enAudioFileFormat of the cached file
    QString AudioFileName;                     // the local cache path

    // Lengths and markers in seconds, single precision.
    float ItemLength = -1; // 0 or more when the cart holds an item, negative when empty
    Seconds Length;
    Seconds AudioLength; // recorded length of the audio
    Seconds PlayLength;
    Seconds IntroLength;
    Seconds HookLength;
    Seconds TailLength;
    Seconds StartPoint;
    Seconds EndPoint;
    Seconds Intro;
    Seconds IntroStart;
    Seconds IntroEnd;
    Seconds IntroPoint1;
    Seconds IntroPoint2;
    Seconds HookStart;
    Seconds HookEnd;
    Seconds ExtroStart;
    Seconds Extro; // the segue point
    Seconds MarkerPosition;
    float LoopLength = 0;
    int32_t LoopValue = 0;

    tyIndexed<cHDItemHardware, kParts> IntroStartHardware;
    tyIndexed<cHDItemHardware, kParts> IntroEndHardware;
    tyIndexed<cHDItemHardware, kParts> HookStartHardware;
    tyIndexed<cHDItemHardware, kParts> HookEndHardware;
    tyIndexed<cHDItemHardware, kParts> ExtroHardware;

    int32_t EndingType = endNonSpecific;                   // enEndingType
    int32_t BackColour = static_cast<int32_t>(0x8000000F); // &HBBGGRR; button face means none
    int32_t ForeColour = 0;
    tyIndexed<int32_t, kParts> PartID;
    tyIndexed<QString, kParts> PartText;

    QString ArtistName(int index) const { return Artist(index); }
    int32_t Colour() const { return BackColour; }
    int32_t TextColour() const { return ForeColour; }
    bool HasAudio() const { return AudioLength(1) > 0; }
    bool AudioAvailable() const { return HasAudio(); }
    // Words for the ending; Mode 0 is the narrow form, 1 and 2 the full one.
    QString EndingText(int Mode = 1) const;
    QString EndingDescription(int Mode = 1) const { return EndingText(Mode); }

    // The text form: one attribute a field; reading starts from a new cart and
    // ignores attributes it does not know. Deserialise is False for a text that
    // holds no cart (no HDReference).
    QString Serialise() const;
    bool Deserialise(const QString& Text);

    bool operator==(const cHDItem& other) const;
};
