// The audio format object: format type, sample rate, channels, bits, WMA profile,
// with a text form that reads back into an equal object.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

// One WMA encoding profile the coder knows by number.
struct tyWMAProfile {
    int32_t Number;
    int32_t BitRate; // bits per second
    int32_t SampleRate;
    int16_t Channels;
};

class cAudioFormat {
public:
    // enAudioFileFormat code: 2 wav, 4 mp3, 8 ogg, 16 wma, 32 mp2; 0 while unset.
    int32_t FormatType = 0;
    int32_t SampleRate = 44100;
    int16_t Channels = 2;
    int16_t BitsPerSample = 16;
    // Bits per second of a compressed format; for PCM the data rate.
    int32_t BitRate = 0;
    // WAVEFORMATEX format tag: 1 PCM, 17 IMA ADPCM, ...
    int32_t WaveFormatTag = 1;
    int32_t WMAProfileNumber = 0;
    // The WMA profile file (attribute WMAPrxFile of the text form).
    QString WMAProfileFile;

    int32_t WMAProfile() const { return WMAProfileNumber; }
    void setWMAProfile(int32_t number) { WMAProfileNumber = number; }

    // The text form: one attribute a field. Setting it first returns every field
    // to its value at creation, so a format set from another's equals it.
    QString FormatText() const;
    void setFormatText(const QString& text);

    // A short human description ("PCM, 44100 Hz, 16 bit, Stereo"); Mode is reserved.
    QString Description(int32_t Mode = 0) const;

    std::shared_ptr<cAudioFormat> Clone() const { return std::make_shared<cAudioFormat>(*this); }

    // Takes the format of an audio file. WAV files are read here; other formats go
    // to the file probe installed by the audio-file layer. False when neither
    // recognises the file; the object is then unchanged.
    bool ReadFromFile(const QString& FileName);

    // Picks the WMA profile closest to the given rate and layout and sets
    // WMAProfileNumber to it; Result gets the number (0 when none matches).
    bool MatchWMAProfile(int32_t BitRate, int32_t SampleRate, int32_t Channels, int32_t& Result);

    // The profiles MatchWMAProfile chooses from, numbered from 1.
    static std::span<const tyWMAProfile> WMAProfiles();

    using FileProbe = std::function<bool(const QString& fileName, cAudioFormat& format)>;
    static void setFileProbe(FileProbe probe);

    bool operator==(const cAudioFormat&) const = default;
};
