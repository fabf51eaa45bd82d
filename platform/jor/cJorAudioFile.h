// One audio file of the kit: opened to read (any format FFmpeg decodes) or to
// append (PCM WAV), or created to write WAV (PCM or IMA ADPCM), MP3, OGG, WMA or MP2.
// Failures return false and leave the reason in LastError().
#pragma once

#include "platform/jor/JorTypes.h"
#include "platform/jor/cJorAudioFormat.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace jor {
class Source;
class Sink;
class Resampler;
} // namespace jor

class cJorAudioFile {
public:
    cJorAudioFile();
    ~cJorAudioFile();
    cJorAudioFile(const cJorAudioFile&) = delete;
    cJorAudioFile& operator=(const cJorAudioFile&) = delete;

    // WMA (ASF) files are opened only in WMA mode.
    bool WMAMode = false;

    bool OpenFile(const QString& FileName, int32_t Reserved, int32_t Mode);
    bool CreateFile(const QString& FileName, int32_t FileType);
    bool CloseFile();
    bool IsOpen() const;

    // Format set before CreateFile.
    bool SetPCMFormat(int32_t SampleRate, int16_t Channels, int16_t BitsPerSample);
    bool SetFormatFromFile(const QString& FileName);
    bool SetMP3Format(const cJorAudioFormat& Format);
    bool SetOggFormat(int32_t SampleRate, int16_t Channels, int32_t BitRate, int32_t Reserved1,
                      int32_t Reserved2, bool Vbr);
    bool SetMP2Format(int32_t SampleRate, int32_t BitRate, int16_t Channels);
    bool SetWMAProfile(int32_t ProfileNumber);
    // Reading: the rate and layout ReadSamples delivers. Writing: the rate and layout
    // of the blocks given to WriteSamples; the file keeps its own format.
    bool SetRateAndChannels(int32_t SampleRate, int16_t Channels);

    // Count is in frames. False on a read error; an empty block at the end.
    bool ReadSamples(int32_t Count, JorSamples& Block);
    // An empty block at the end of the audio or on error.
    JorSamples ReadSamples(int32_t Count)
    {
        JorSamples b;
        ReadSamples(Count, b);
        return b;
    }
    // As ReadSamples, without a copy where the file allows: Data points at Frames
    // frames (0 at the end) that stay valid until the next read.
    bool ReadSamplesView(int32_t Count, const int16_t*& Data, int32_t& Frames);
    bool WriteSamples(const JorSamples& Block);
    bool SeekFrame(int64_t Frame, int32_t Origin);

    // The rate and layout of the samples read or written.
    int32_t SampleRate() const;
    int16_t Channels() const;
    int64_t LengthFrames() const;
    int64_t LengthMs() const;
    // True when LengthFrames comes from an exact count (PCM WAV, or frames written)
    // rather than a container's estimate.
    bool LengthIsExact() const;
    // Frames the decoder delivers at a time.
    int32_t BlockFrames() const;

    QString LastError() const { return mLastError; }

private:
    friend class cJorWMACoder;
    struct Pending;
    void setWmaFormat(int32_t SampleRate, int16_t Channels, int32_t BitRate);
    void resetState();
    bool fail(const QString& why);

    std::unique_ptr<jor::Source> mSource;
    std::unique_ptr<jor::Sink> mSink;
    std::unique_ptr<Pending> mFormat;
    int32_t mRate = 0; // samples read or written
    int16_t mChannels = 0;
    std::unique_ptr<jor::Resampler> mResampler;
    JorSamples mBuffer;
    JorSamples mViewBlock;
    bool mFlushed = false;
    int64_t mPosition = 0; // frames read
    int64_t mFramesWritten = 0;
    int64_t mLastLengthFrames = 0;
    int32_t mLastRate = 0;
    QString mLastError;
};
