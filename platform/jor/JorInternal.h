// Private to the kit: decoding sources, encoding sinks and the resampler, over
// FFmpeg, plus a PCM WAV reader and writer of our own (exact lengths, appending).
#pragma once

#include "platform/jor/JorTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct SwrContext;

namespace jor {

QString avErrorText(int code);

// Rate and channel conversion of interleaved 16-bit blocks. Mono and stereo are
// mapped without level change (mono is copied to both sides, stereo averaged);
// wider layouts are mixed down by FFmpeg's matrix.
class Resampler {
public:
    ~Resampler();
    bool setup(int inRate, int inChannels, int outRate, int outChannels, QString& error);
    bool passthrough() const { return mPassthrough; }
    void convert(const int16_t* in, int64_t frames, JorSamples& out);
    void flush(JorSamples& out);
    int outChannels() const { return mOutCh; }

private:
    void release();
    int mInRate = 0, mInCh = 0, mOutRate = 0, mOutCh = 0;
    bool mPassthrough = true;
    bool mOwnMix = true;
    SwrContext* mSwr = nullptr;
    JorSamples mMixed;
};

// A decoded audio stream, delivered as interleaved 16-bit samples at its own rate.
class Source {
public:
    virtual ~Source() = default;
    int rate = 0;
    int channels = 0;
    int64_t lengthFrames = 0;
    bool lengthExact = false;
    int blockFrames = 4096;
    bool isAsf = false;
    QString error;
    // Appends up to frames frames; returns the frames appended, 0 at the end, -1 on error.
    virtual int64_t read(JorSamples& out, int64_t frames) = 0;
    // Up to frames frames without a copy where the source can: data points at them
    // until the next call. Same returns as read.
    virtual int64_t view(const int16_t*& data, int64_t frames);
    virtual bool seek(int64_t frame) = 0;

protected:
    JorSamples viewed; // what view hands out for sources that only copy
};

// A vector whose growth leaves new samples uninitialised: they are written at once.
template <typename T> struct UninitAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UninitAllocator<U>;
    };
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using RawSamples = std::vector<int16_t, UninitAllocator<int16_t>>;

// 16-bit PCM WAV files are read directly: null (and no error) for anything else.
std::unique_ptr<Source> openPcmWav(const QString& path, QString& error);
std::unique_ptr<Source> openDecoded(const QString& path, QString& error);

enum class Codec { Pcm16, PcmU8, Pcm24, Pcm32, ALaw, MuLaw, ImaAdpcm, Mp3, Vorbis, Wma, Mp2 };

struct SinkFormat {
    Codec codec = Codec::Pcm16;
    int rate = 44100;
    int channels = 2;
    int bitRate = 0; // bits per second, compressed codecs
};

// An encoded file being written; frames are at the sink's own rate and layout.
class Sink {
public:
    virtual ~Sink() = default;
    SinkFormat format;
    int64_t framesWritten = 0;
    int64_t baseFrames = 0; // frames already in a file opened to append
    QString error;
    virtual bool write(const int16_t* samples, int64_t frames) = 0;
    virtual bool close() = 0;
};

std::unique_ptr<Sink> createSink(const QString& path, const SinkFormat& format, QString& error);
// Opens a 16-bit PCM WAV file to add samples at its end.
std::unique_ptr<Sink> appendPcmWav(const QString& path, QString& error);

// The codec a WAV format tag names, or false for tags the kit cannot write.
bool codecForWaveTag(int tag, int bits, Codec& codec);
// The format of an existing file, for SetFormatFromFile.
bool formatOfFile(const QString& path, SinkFormat& format, QString& error);

} // namespace jor
