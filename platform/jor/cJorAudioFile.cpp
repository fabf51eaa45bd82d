// The kit's audio file: a decoding source or an encoding sink, with rate and
// channel conversion between the samples the caller sees and the file's own.
#include "platform/jor/cJorAudioFile.h"

#include "platform/jor/JorInternal.h"
#include "platform/jor/JorWmaProfile.h"
#include "platform/jor/cJorWMACoder.h"

#include <QFileInfo>

#include <cmath>

// Moves 16-bit samples between a caller and one file, which is either a source being read or a
// sink being written. mRate and mChannels describe the caller's side; a resampler stands between
// the two only when the file's own format differs. The setters store a Pending format that
// CreateFile uses and that outlasts the file. Reading through the resampler leaves surplus samples
// in mBuffer for the next read, and closing a sink writes out what the resampler still holds.
struct cJorAudioFile::Pending {
    jor::SinkFormat format;
};

namespace {
// Tells CreateFile which set formats a WAV file may keep.
bool isWavCodec(jor::Codec c)
{
    switch (c) {
    case jor::Codec::Pcm16:
    case jor::Codec::PcmU8:
    case jor::Codec::Pcm24:
    case jor::Codec::Pcm32:
    case jor::Codec::ALaw:
    case jor::Codec::MuLaw:
    case jor::Codec::ImaAdpcm:
        return true;
    default:
        return false;
    }
}
} // namespace

cJorAudioFile::cJorAudioFile() = default;

// Closing here writes the resampler's tail and finishes the file, but a failure goes unreported;
// call CloseFile first to learn of it.
cJorAudioFile::~cJorAudioFile()
{
    CloseFile();
}

bool cJorAudioFile::fail(const QString& why)
{
    mLastError = why;
    return false;
}

// Leaves mRate, mChannels and mFormat alone, so settings made before CreateFile survive it.
void cJorAudioFile::resetState()
{
    mResampler.reset();
    mBuffer.clear();
    mFlushed = false;
    mPosition = 0;
    mFramesWritten = 0;
}

bool cJorAudioFile::OpenFile(const QString& FileName, int32_t, int32_t Mode)
{
    // CloseFile must come before resetState: it needs the resampler for the tail and the frame
    // count for the remembered length.
    CloseFile();
    resetState();
    mLastError.clear();
    if (!QFileInfo(FileName).isFile())
        return fail(QStringLiteral("the file '%1' does not exist").arg(FileName));
    QString error;
    if (Mode == jomAppend) {
        mSink = jor::appendPcmWav(FileName, error);
        if (!mSink)
            return fail(error);
        // Appended blocks must have the file's own rate and layout; no resampler is made here, and
        // SetRateAndChannels refuses a change while a sink is open.
        mRate = mSink->format.rate;
        mChannels = int16_t(mSink->format.channels);
        return true;
    }
    if (Mode != jomRead)
        return fail(QStringLiteral("unknown open mode %1").arg(Mode));
    // The direct WAV reader goes first and returns null for other files. Its error is cleared so
    // that the message below comes from the decoder alone.
    mSource = jor::openPcmWav(FileName, error);
    if (!mSource) {
        error.clear();
        mSource = jor::openDecoded(FileName, error);
    }
    if (!mSource)
        return fail(QStringLiteral("cannot open '%1': %2").arg(FileName, error));
    // The container is known only once the source is open, so the refusal has to release it again.
    if (mSource->isAsf && !WMAMode) {
        mSource.reset();
        return fail(QStringLiteral("'%1' is a WMA file and WMA mode is off").arg(FileName));
    }
    // Opening replaces any rate and layout set earlier; to have reads converted, call
    // SetRateAndChannels afterwards.
    mRate = mSource->rate;
    mChannels = int16_t(mSource->channels);
    return true;
}

bool cJorAudioFile::IsOpen() const
{
    return mSource || mSink;
}

bool cJorAudioFile::CloseFile()
{
    bool ok = true;
    // Taken while the file and resampler still exist, since LengthFrames depends on both. With
    // nothing open, the earlier values stay.
    if (mSink || mSource) {
        mLastLengthFrames = LengthFrames();
        mLastRate = mRate;
    }
    if (mSink) {
        // The resampler holds back the last samples until flushed; without this step the end of
        // the audio would be missing.
        if (mResampler) {
            JorSamples tail;
            mResampler->flush(tail);
            if (!tail.empty())
                ok = mSink->write(tail.data(), int64_t(tail.size()) / mSink->format.channels);
        }
        // close stands on the left so that it runs even after a failed write, and a good close
        // cannot hide that failure. The error text must be copied before the sink is released.
        ok = mSink->close() && ok;
        if (!ok)
            mLastError = mSink->error;
        mSink.reset();
    }
    mSource.reset();
    mResampler.reset();
    mBuffer.clear();
    return ok;
}

// Takes effect at the next CreateFile; a file already being written keeps its format.
bool cJorAudioFile::SetPCMFormat(int32_t SampleRate, int16_t Channels, int16_t BitsPerSample)
{
    auto p = std::make_unique<Pending>();
    jor::codecForWaveTag(1, BitsPerSample, p->format.codec);
    p->format.rate = SampleRate;
    p->format.channels = Channels;
    mFormat = std::move(p);
    return true;
}

bool cJorAudioFile::SetFormatFromFile(const QString& FileName)
{
    // Filled aside and moved in only on success, so a failure keeps the format set before.
    auto p = std::make_unique<Pending>();
    QString error;
    if (!jor::formatOfFile(FileName, p->format, error))
        return fail(QStringLiteral("cannot take the format of '%1': %2").arg(FileName, error));
    mFormat = std::move(p);
    return true;
}

bool cJorAudioFile::SetMP3Format(const cJorAudioFormat& Format)
{
    auto p = std::make_unique<Pending>();
    p->format = {jor::Codec::Mp3, Format.SampleRate, Format.Channels, Format.BitRate};
    mFormat = std::move(p);
    return true;
}

bool cJorAudioFile::SetOggFormat(int32_t SampleRate, int16_t Channels, int32_t BitRate, int32_t, int32_t,
                                 bool)
{
    auto p = std::make_unique<Pending>();
    p->format = {jor::Codec::Vorbis, SampleRate, Channels, BitRate};
    mFormat = std::move(p);
    return true;
}

bool cJorAudioFile::SetMP2Format(int32_t SampleRate, int32_t BitRate, int16_t Channels)
{
    auto p = std::make_unique<Pending>();
    // The fields are given by position as codec, rate, channels, bit rate, while this method takes
    // the bit rate before the channels.
    p->format = {jor::Codec::Mp2, SampleRate, Channels, BitRate};
    mFormat = std::move(p);
    return true;
}

void cJorAudioFile::setWmaFormat(int32_t SampleRate, int16_t Channels, int32_t BitRate)
{
    auto p = std::make_unique<Pending>();
    p->format = {jor::Codec::Wma, SampleRate, Channels, BitRate};
    mFormat = std::move(p);
}

bool cJorAudioFile::SetWMAProfile(int32_t ProfileNumber)
{
    jor::WmaProfile profile;
    QString error;
    if (!jor::loadWmaProfile(cJorWMACoder::DefaultProfileFile(), ProfileNumber, profile, error))
        return fail(error);
    setWmaFormat(profile.sampleRate, int16_t(profile.channels), profile.bitRate);
    return true;
}

// Has three cases: an open source gets a new conversion, an open sink accepts only the values it
// has, and with no file open the values wait for CreateFile.
bool cJorAudioFile::SetRateAndChannels(int32_t SampleRate, int16_t Channels)
{
    if (SampleRate <= 0 || Channels <= 0)
        return fail(QStringLiteral("invalid rate %1 or channels %2").arg(SampleRate).arg(Channels));
    if (mSource) {
        QString error;
        auto r = std::make_unique<jor::Resampler>();
        if (!r->setup(mSource->rate, mSource->channels, SampleRate, Channels, error))
            return fail(error);
        // A null resampler marks matching formats and lets reads go straight to the source. It is
        // replaced only after setup succeeds, so a failure leaves the old conversion working.
        mResampler = r->passthrough() ? nullptr : std::move(r);
        // Samples left here are in the previous rate and layout and must not mix with new ones.
        mBuffer.clear();
        mFlushed = false;
    } else if (mSink) {
        if (SampleRate != mRate || Channels != mChannels)
            return fail(QStringLiteral("the input format cannot change while writing"));
    }
    mRate = SampleRate;
    mChannels = Channels;
    return true;
}

bool cJorAudioFile::CreateFile(const QString& FileName, int32_t FileType)
{
    CloseFile();
    resetState();
    mLastError.clear();
    jor::SinkFormat f;
    const bool havePending = mFormat != nullptr;
    if (havePending)
        f = mFormat->format;
    else {
        f.rate = mRate > 0 ? mRate : 44100;
        f.channels = mChannels > 0 ? mChannels : 2;
    }
    // A bit rate set for the same codec is kept: MP3 set at 192000 stays so, while a PCM format
    // turned into MP3 gets 128000. Rate and channels stay in both cases.
    auto want = [&](jor::Codec codec, int defaultBitRate) {
        if (!havePending || f.codec != codec) {
            f.codec = codec;
            f.bitRate = defaultBitRate;
        }
    };
    switch (FileType) {
    case jftFromFormat:
        if (!havePending)
            return fail(QStringLiteral("no format was set before creating '%1'").arg(FileName));
        break;
    case jftWav:
        // Set 24-bit PCM stays 24-bit; a set MP3 format becomes 16-bit PCM at the same rate and
        // channels.
        if (!havePending || !isWavCodec(f.codec))
            f.codec = jor::Codec::Pcm16;
        break;
    case jftMp3:
        want(jor::Codec::Mp3, 128000);
        break;
    case jftOgg:
    case jftOggVorbis:
        want(jor::Codec::Vorbis, 128000);
        break;
    case jftMp2:
        want(jor::Codec::Mp2, f.channels == 1 ? 96000 : 192000);
        break;
    case jftWma:
        // The first profile supplies rate and channels too, replacing those in f, and stays in
        // mFormat for later files.
        if (!havePending || f.codec != jor::Codec::Wma) {
            if (!SetWMAProfile(0))
                return false;
            f = mFormat->format;
        }
        break;
    default:
        return fail(QStringLiteral("unknown file type %1").arg(FileType));
    }
    QString error;
    mSink = jor::createSink(FileName, f, error);
    if (!mSink)
        return fail(QStringLiteral("cannot create '%1': %2").arg(FileName, error));
    // Without a rate and layout from the caller, blocks are taken to be in the file's own.
    if (mRate <= 0 || mChannels <= 0) {
        mRate = f.rate;
        mChannels = int16_t(f.channels);
    }
    if (mRate != f.rate || mChannels != f.channels) {
        auto r = std::make_unique<jor::Resampler>();
        if (!r->setup(mRate, mChannels, f.rate, f.channels, error)) {
            // The sink is closed before the removal so that the file is released and no empty
            // output stays behind.
            mSink->close();
            mSink.reset();
            QFile::remove(FileName);
            return fail(error);
        }
        mResampler = std::move(r);
    }
    return true;
}

bool cJorAudioFile::ReadSamples(int32_t Count, JorSamples& Block)
{
    Block.clear();
    if (!mSource)
        return fail(QStringLiteral("no file is open for reading"));
    if (Count <= 0)
        return true;
    // Without conversion the source fills the block directly; it may be short, and is empty at the
    // end.
    if (!mResampler) {
        const int64_t n = mSource->read(Block, Count);
        if (n < 0)
            return fail(mSource->error);
        mPosition += n;
        return true;
    }
    const size_t want = size_t(Count) * mChannels;
    JorSamples raw;
    // One read may yield too little, as the source can return fewer frames and the resampler can
    // hold some back. mFlushed ends the loop at the end of the audio and keeps the flush from
    // running twice.
    while (mBuffer.size() < want && !mFlushed) {
        raw.clear();
        // Converts the request to the source's rate: 1024 frames at 48000 need 940 at 44100. The
        // minimum of 1 matters for small requests, where rounding down to 0 would look like the
        // end of the file.
        const int64_t ask = std::max<int64_t>(1, int64_t(Count) * mSource->rate / mRate);
        const int64_t n = mSource->read(raw, ask);
        if (n < 0)
            return fail(mSource->error);
        if (n == 0) {
            mResampler->flush(mBuffer);
            mFlushed = true;
        } else {
            mResampler->convert(raw.data(), n, mBuffer);
        }
    }
    // Takes whole frames only; the surplus waits in mBuffer for the next call.
    const size_t take = std::min(want, mBuffer.size() - mBuffer.size() % size_t(mChannels));
    Block.assign(mBuffer.begin(), mBuffer.begin() + take);
    mBuffer.erase(mBuffer.begin(), mBuffer.begin() + take);
    mPosition += int64_t(take) / mChannels;
    return true;
}

bool cJorAudioFile::ReadSamplesView(int32_t Count, const int16_t*& Data, int32_t& Frames)
{
    Frames = 0;
    Data = nullptr;
    // The copying path covers conversion, empty requests and the error for no open source.
    // ReadSamples moves mPosition itself, so only the direct path below adds to it.
    if (!mSource || mResampler || Count <= 0) {
        if (!ReadSamples(Count, mViewBlock))
            return false;
        Data = mViewBlock.data();
        Frames = int32_t(mViewBlock.size() / size_t(std::max<int16_t>(mChannels, 1)));
        return true;
    }
    const int64_t n = mSource->view(Data, Count);
    if (n < 0)
        return fail(mSource->error);
    Frames = int32_t(n);
    mPosition += n;
    return true;
}

bool cJorAudioFile::WriteSamples(const JorSamples& Block)
{
    if (!mSink)
        return fail(QStringLiteral("no file is open for writing"));
    if (Block.empty())
        return true;
    const int64_t frames = int64_t(Block.size()) / mChannels;
    bool ok;
    if (mResampler) {
        // The output may be shorter than the input suggests; held samples come with a later block
        // or with the flush in CloseFile.
        JorSamples out;
        mResampler->convert(Block.data(), frames, out);
        ok = mSink->write(out.data(), int64_t(out.size()) / mSink->format.channels);
    } else {
        ok = mSink->write(Block.data(), frames);
    }
    if (!ok)
        return fail(mSink->error);
    // Counted in the caller's frames, not the file's, and only after a successful write.
    mFramesWritten += frames;
    return true;
}

bool cJorAudioFile::SeekFrame(int64_t Frame, int32_t Origin)
{
    if (mSink) {
        // Writers only ever stand at their end.
        if (Origin == jsoEnd && Frame == 0)
            return true;
        return fail(QStringLiteral("a file being written can only be at its end"));
    }
    if (!mSource)
        return fail(QStringLiteral("no file is open"));
    int64_t target = Frame;
    // Offsets from the end are added, so -100 in 1000 frames gives 900. Any origin other than end
    // or current counts from the start.
    if (Origin == jsoEnd)
        target = LengthFrames() + Frame;
    else if (Origin == jsoCurrent)
        target = mPosition + Frame;
    target = std::max<int64_t>(0, target);
    // The target is in the caller's frames: 48000 at 48000 becomes 44100 in a source at 44100.
    const int64_t native =
        mResampler ? int64_t(std::llround(double(target) * mSource->rate / mRate)) : target;
    if (!mSource->seek(native))
        return fail(mSource->error);
    if (mResampler) {
        QString error;
        // Setting up again drops samples held from the old position, which would otherwise sound
        // after the seek. Clearing mFlushed lets reading resume after the end was reached.
        mResampler->setup(mSource->rate, mSource->channels, mRate, mChannels, error);
        mBuffer.clear();
        mFlushed = false;
    }
    mPosition = target;
    return true;
}

int32_t cJorAudioFile::SampleRate() const
{
    return mRate;
}

int16_t cJorAudioFile::Channels() const
{
    return mChannels;
}

// In the caller's frames throughout: 44100 source frames at 44100 count as 48000 when read at
// 48000. After closing, the last file's length remains available.
int64_t cJorAudioFile::LengthFrames() const
{
    if (mSource) {
        if (!mResampler)
            return mSource->lengthFrames;
        return int64_t(std::llround(double(mSource->lengthFrames) * mRate / mSource->rate));
    }
    if (mSink)
        return mSink->baseFrames + mFramesWritten;
    return mLastLengthFrames;
}

int64_t cJorAudioFile::LengthMs() const
{
    // A closed file needs its remembered rate, since mRate may since have been set for the next
    // one.
    const int32_t rate = IsOpen() ? mRate : mLastRate;
    if (rate <= 0)
        return 0;
    return int64_t(std::llround(double(LengthFrames()) * 1000.0 / rate));
}

bool cJorAudioFile::LengthIsExact() const
{
    if (mSource)
        return mSource->lengthExact;
    return true;
}

// Counted at the source's own rate, even when reads are converted.
int32_t cJorAudioFile::BlockFrames() const
{
    return mSource ? mSource->blockFrames : 4096;
}
