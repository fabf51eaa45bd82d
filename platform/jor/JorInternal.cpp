// FFmpeg decoding and encoding behind the kit's objects, and the PCM WAV reader
// and writer (ours, so lengths are exact and files can be appended to).
#include "platform/jor/JorInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jor {

namespace {

constexpr int kWavHeaderBytes = 44;
// Readers hand out blocks of up to a second of frames: a header claiming more
// than these would make a damaged or hostile file ask for gigabytes.
constexpr int kMaxReadRate = 768000;
constexpr int kMaxReadChannels = 64;

bool plausibleFormat(int rate, int channels)
{
    return rate > 0 && rate <= kMaxReadRate && channels > 0 && channels <= kMaxReadChannels;
}

int16_t clip16(double v)
{
    if (v >= 32767.0)
        return 32767;
    if (v <= -32768.0)
        return -32768;
    return static_cast<int16_t>(std::lrint(v));
}

uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (uint32_t(u[3]) << 24);
}
uint16_t le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(u[0] | (u[1] << 8));
}
void put32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
void put16(char* p, uint16_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

QByteArray localPath(const QString& path)
{
    return QFile::encodeName(path);
}

// Where the chunks of a RIFF WAVE file lie.
struct WavLayout {
    int tag = 0, channels = 0, rate = 0, bits = 0, blockAlign = 0;
    int64_t dataOffset = -1;
    int64_t dataBytes = 0; // as the header declares it (or to the end of file)
    int64_t fileBytes = 0;
    bool dataIsLast = false;
    qint64 riffSizeOffset = 4, dataSizeOffset = -1;
};

bool readWavLayout(QFile& f, WavLayout& w)
{
    w.fileBytes = f.size();
    char hdr[12];
    if (f.read(hdr, 12) != 12 || std::memcmp(hdr, "RIFF", 4) != 0 || std::memcmp(hdr + 8, "WAVE", 4) != 0)
        return false;
    bool haveFmt = false;
    while (true) {
        char ch[8];
        if (f.read(ch, 8) != 8)
            break;
        const int64_t size = le32(ch + 4);
        const int64_t body = f.pos();
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            if (size < 16)
                return false;
            QByteArray fmt = f.read(std::min<int64_t>(size, 64));
            if (fmt.size() < 16)
                return false;
            w.tag = le16(fmt.constData());
            w.channels = le16(fmt.constData() + 2);
            w.rate = int(le32(fmt.constData() + 4));
            w.blockAlign = le16(fmt.constData() + 12);
            w.bits = le16(fmt.constData() + 14);
            if (w.tag == 0xFFFE && fmt.size() >= 26)
                w.tag = le16(fmt.constData() + 24); // sub-format of WAVE_FORMAT_EXTENSIBLE
            haveFmt = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            w.dataOffset = body;
            w.dataSizeOffset = body - 4;
            const int64_t rest = w.fileBytes - body;
            // Streaming writers leave the size open; then the data runs to the end.
            w.dataBytes = (size == 0xFFFFFFFFLL) ? rest : size;
            w.dataIsLast = body + size + (size & 1) >= w.fileBytes;
            break;
        }
        if (!f.seek(body + size + (size & 1)))
            break;
    }
    return haveFmt && w.dataOffset >= 0;
}

class PcmWavSource : public Source {
public:
    QFile file;
    WavLayout w;
    int64_t pos = 0;

    int64_t read(JorSamples& out, int64_t frames) override
    {
        const int64_t left = lengthFrames - pos;
        const int64_t want = std::min(frames, left);
        if (want <= 0)
            return 0;
        const size_t at = out.size();
        out.resize(at + size_t(want * channels));
        const qint64 bytes = file.read(reinterpret_cast<char*>(out.data() + at), want * channels * 2);
        if (bytes < 0) {
            out.resize(at);
            error = file.errorString();
            return -1;
        }
        const int64_t got = bytes / (channels * 2);
        out.resize(at + size_t(got * channels));
        pos += got;
        return got;
    }
    bool seek(int64_t frame) override
    {
        frame = std::clamp<int64_t>(frame, 0, lengthFrames);
        if (!file.seek(w.dataOffset + frame * channels * 2)) {
            error = file.errorString();
            return false;
        }
        pos = frame;
        return true;
    }
};

// Converts one decoded frame of any FFmpeg sample format to interleaved 16-bit.
// One tight loop per format and channel: this runs for every decoded sample.
// A frame may carry another channel count than the stream opened with (MP3
// frames can switch): its own channels are read, the last one repeated.
template <typename T, typename Convert>
void interleave(const AVFrame* fr, int channels, bool planar, int16_t* o, Convert convert)
{
    const int n = fr->nb_samples;
    const int frameChannels = fr->ch_layout.nb_channels;
    if (frameChannels <= 0) {
        std::fill(o, o + size_t(n) * channels, int16_t(0));
        return;
    }
    if (planar) {
        for (int c = 0; c < channels; ++c) {
            const T* src = reinterpret_cast<const T*>(fr->extended_data[std::min(c, frameChannels - 1)]);
            int16_t* dst = o + c;
            for (int i = 0; i < n; ++i, dst += channels)
                *dst = convert(src[i]);
        }
    } else if (frameChannels == channels) {
        const T* src = reinterpret_cast<const T*>(fr->extended_data[0]);
        const size_t total = size_t(n) * channels;
        for (size_t i = 0; i < total; ++i)
            o[i] = convert(src[i]);
    } else {
        const T* src = reinterpret_cast<const T*>(fr->extended_data[0]);
        for (int c = 0; c < channels; ++c) {
            const T* s = src + std::min(c, frameChannels - 1);
            int16_t* dst = o + c;
            for (int i = 0; i < n; ++i, dst += channels, s += frameChannels)
                *dst = convert(*s);
        }
    }
}

int16_t floatTo16(float v)
{
    const float x = v * 32768.0f;
    if (x >= 32767.0f)
        return 32767;
    if (x <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(std::lrintf(x));
}

template <typename Samples> void appendFrame(const AVFrame* fr, int channels, Samples& out)
{
    const auto fmt = static_cast<AVSampleFormat>(fr->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    const size_t at = out.size();
    out.resize(at + size_t(fr->nb_samples) * channels);
    int16_t* o = out.data() + at;
    switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_U8:
        interleave<uint8_t>(fr, channels, planar, o, [](uint8_t v) { return int16_t((int(v) - 128) << 8); });
        break;
    case AV_SAMPLE_FMT_S16:
        interleave<int16_t>(fr, channels, planar, o, [](int16_t v) { return v; });
        break;
    case AV_SAMPLE_FMT_S32:
        interleave<int32_t>(fr, channels, planar, o, [](int32_t v) { return int16_t(v >> 16); });
        break;
    case AV_SAMPLE_FMT_FLT:
        interleave<float>(fr, channels, planar, o, floatTo16);
        break;
    case AV_SAMPLE_FMT_DBL:
        interleave<double>(fr, channels, planar, o, [](double v) { return clip16(v * 32768.0); });
        break;
    case AV_SAMPLE_FMT_S64:
        interleave<int64_t>(fr, channels, planar, o, [](int64_t v) { return int16_t(v >> 48); });
        break;
    default:
        std::fill(o, o + size_t(fr->nb_samples) * channels, int16_t(0));
        break;
    }
}

class DecodedSource : public Source {
public:
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    RawSamples buf;
    size_t bufPos = 0; // samples of buf already handed out
    bool ended = false;
    bool flushing = false;
    int64_t dropFrames = 0;
    int64_t seekTarget = -1;
    int64_t countSkip = 0;

    SwrContext* convert = nullptr;
    int convertFormat = -1;

    // Planar float (WMA, Vorbis, MP3) goes through FFmpeg's SIMD conversion;
    // other layouts through our loops.
    void toInterleaved(const AVFrame* fr)
    {
        if (fr->format != AV_SAMPLE_FMT_FLTP || fr->ch_layout.nb_channels != channels) {
            appendFrame(fr, channels, buf);
            return;
        }
        if (!convert || convertFormat != fr->format) {
            swr_free(&convert);
            // Copying into a layout first releases what it held: it must start empty.
            AVChannelLayout layout{};
            av_channel_layout_copy(&layout, &fr->ch_layout);
            const bool ok =
                swr_alloc_set_opts2(&convert, &layout, AV_SAMPLE_FMT_S16, fr->sample_rate, &layout,
                                    AVSampleFormat(fr->format), fr->sample_rate, 0, nullptr) >= 0 &&
                swr_init(convert) >= 0;
            av_channel_layout_uninit(&layout);
            if (!ok) {
                swr_free(&convert);
                appendFrame(fr, channels, buf);
                return;
            }
            convertFormat = fr->format;
        }
        const size_t at = buf.size();
        buf.resize(at + size_t(fr->nb_samples) * channels);
        uint8_t* out = reinterpret_cast<uint8_t*>(buf.data() + at);
        const int got = swr_convert(convert, &out, fr->nb_samples,
                                    const_cast<const uint8_t**>(fr->extended_data), fr->nb_samples);
        buf.resize(at + size_t(std::max(got, 0)) * channels);
    }

    ~DecodedSource() override
    {
        swr_free(&convert);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }

    bool open(const QString& path)
    {
        int r = avformat_open_input(&fmt, localPath(path).constData(), nullptr, nullptr);
        if (r < 0) {
            error = avErrorText(r);
            return false;
        }
        r = avformat_find_stream_info(fmt, nullptr);
        if (r < 0) {
            error = avErrorText(r);
            return false;
        }
        const AVCodec* codec = nullptr;
        stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream < 0 || !codec) {
            error = QStringLiteral("no audio stream that can be decoded");
            return false;
        }
        dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar);
        r = avcodec_open2(dec, codec, nullptr);
        if (r < 0) {
            error = avErrorText(r);
            return false;
        }
        rate = dec->sample_rate;
        channels = dec->ch_layout.nb_channels;
        if (!plausibleFormat(rate, channels)) {
            error = QStringLiteral("the audio stream's format (%1 Hz, %2 channels) cannot be read")
                        .arg(rate)
                        .arg(channels);
            return false;
        }
        isAsf = std::strcmp(fmt->iformat->name, "asf") == 0;
        const AVStream* st = fmt->streams[stream];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            lengthFrames = av_rescale_q(st->duration, st->time_base, AVRational{1, rate});
        else if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
            lengthFrames = av_rescale(fmt->duration, rate, AV_TIME_BASE);
        blockFrames = dec->frame_size > 0 ? dec->frame_size : 4096;
        if (dec->codec_id == AV_CODEC_ID_WMAV2 || dec->codec_id == AV_CODEC_ID_WMAV1) {
            // WMA's frame length follows from its rate. The container counts every
            // coded frame; the decoder delivers one fewer.
            blockFrames = rate <= 16000 ? 512 : rate <= 22050 ? 1024 : 2048;
            if (lengthFrames > blockFrames)
                lengthFrames -= blockFrames;
        }
        pkt = av_packet_alloc();
        frame = av_frame_alloc();
        return true;
    }

    int64_t frameIndexOf(const AVFrame* fr) const
    {
        const AVStream* st = fmt->streams[stream];
        int64_t ts = fr->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            return -1;
        if (st->start_time != AV_NOPTS_VALUE)
            ts -= st->start_time;
        return av_rescale_q(ts, st->time_base, AVRational{1, rate});
    }

    // Decodes one more frame into buf; false at the end or on error.
    bool decodeMore()
    {
        while (!ended) {
            int r = avcodec_receive_frame(dec, frame);
            if (r == 0) {
                int64_t skip = 0;
                if (seekTarget >= 0) {
                    // After a seek, frames before the target are dropped to the sample.
                    const int64_t at = frameIndexOf(frame);
                    if (at < 0) {
                        seekTarget = -1;
                    } else if (at + frame->nb_samples <= seekTarget) {
                        skip = frame->nb_samples;
                    } else {
                        skip = std::max<int64_t>(0, seekTarget - at);
                        seekTarget = -1;
                    }
                }
                const size_t before = buf.size();
                toInterleaved(frame);
                av_frame_unref(frame);
                if (countSkip > 0) {
                    skip = std::min<int64_t>(countSkip, int64_t(buf.size() - before) / channels);
                    countSkip -= skip;
                }
                if (skip > 0)
                    buf.erase(buf.begin() + before, buf.begin() + before + size_t(skip * channels));
                return true;
            }
            if (r == AVERROR_EOF) {
                ended = true;
                return false;
            }
            if (r != AVERROR(EAGAIN)) {
                error = avErrorText(r);
                ended = true;
                return false;
            }
            if (flushing) {
                ended = true;
                return false;
            }
            r = av_read_frame(fmt, pkt);
            if (r < 0) {
                if (r != AVERROR_EOF && !(fmt->pb && avio_feof(fmt->pb)))
                    error = avErrorText(r);
                avcodec_send_packet(dec, nullptr);
                flushing = true;
                continue;
            }
            if (pkt->stream_index == stream) {
                // A damaged packet is skipped: the decoder goes on with the next.
                avcodec_send_packet(dec, pkt);
            }
            av_packet_unref(pkt);
        }
        return false;
    }

    // Decodes until buf holds samples not yet handed out; false at the end.
    bool fill()
    {
        while (bufPos >= buf.size()) {
            buf.clear();
            bufPos = 0;
            if (!decodeMore())
                return false;
        }
        return true;
    }

    int64_t read(JorSamples& out, int64_t frames) override
    {
        int64_t got = 0;
        while (got < frames && fill()) {
            const int64_t avail = int64_t(buf.size() - bufPos) / channels;
            const int64_t take = std::min(avail, frames - got);
            out.insert(out.end(), buf.begin() + bufPos, buf.begin() + bufPos + size_t(take * channels));
            bufPos += size_t(take * channels);
            got += take;
        }
        if (got == 0 && !error.isEmpty())
            return -1;
        return got;
    }

    int64_t view(const int16_t*& data, int64_t frames) override
    {
        if (frames <= 0 || !fill())
            return error.isEmpty() ? 0 : -1;
        const int64_t take = std::min(int64_t(buf.size() - bufPos) / channels, frames);
        data = buf.data() + bufPos;
        bufPos += size_t(take * channels);
        return take;
    }

    bool seek(int64_t target) override
    {
        const AVStream* st = fmt->streams[stream];
        if (isAsf) {
            // ASF timestamps are too coarse to land on a frame: go back to the start
            // and count decoded frames up to the target instead.
            int r = av_seek_frame(fmt, stream, st->start_time != AV_NOPTS_VALUE ? st->start_time : 0,
                                  AVSEEK_FLAG_BACKWARD);
            if (r < 0) {
                error = avErrorText(r);
                return false;
            }
            resetDecoder();
            countSkip = target;
            return true;
        }
        int64_t ts = av_rescale_q(target, AVRational{1, rate}, st->time_base);
        if (st->start_time != AV_NOPTS_VALUE)
            ts += st->start_time;
        int r = av_seek_frame(fmt, stream, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0)
            r = av_seek_frame(fmt, stream, st->start_time != AV_NOPTS_VALUE ? st->start_time : 0,
                              AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        if (r < 0) {
            error = avErrorText(r);
            return false;
        }
        resetDecoder();
        seekTarget = target;
        return true;
    }

    void resetDecoder()
    {
        avcodec_flush_buffers(dec);
        buf.clear();
        bufPos = 0;
        ended = false;
        flushing = false;
        error.clear();
        seekTarget = -1;
        countSkip = 0;
    }
};

// Interleaved 16-bit into the encoder's own sample format: the format is
// chosen once a frame, the loops run per sample.
template <typename T, typename Convert>
void fillAs(AVFrame* fr, const int16_t* in, int n, int channels, bool planar, Convert convert)
{
    if (planar) {
        for (int c = 0; c < channels; ++c) {
            T* out = reinterpret_cast<T*>(fr->extended_data[c]);
            const int16_t* s = in + c;
            for (int i = 0; i < n; ++i, s += channels)
                out[i] = convert(*s);
        }
    } else {
        T* out = reinterpret_cast<T*>(fr->extended_data[0]);
        const size_t count = size_t(n) * size_t(channels);
        for (size_t i = 0; i < count; ++i)
            out[i] = convert(in[i]);
    }
}

void fillFrame(AVFrame* fr, const int16_t* in, int n, int channels)
{
    const auto fmt = static_cast<AVSampleFormat>(fr->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_U8:
        fillAs<uint8_t>(fr, in, n, channels, planar, [](int16_t s) { return uint8_t((s >> 8) + 128); });
        break;
    case AV_SAMPLE_FMT_S16:
        fillAs<int16_t>(fr, in, n, channels, planar, [](int16_t s) { return s; });
        break;
    case AV_SAMPLE_FMT_S32:
        fillAs<int32_t>(fr, in, n, channels, planar, [](int16_t s) { return int32_t(s) << 16; });
        break;
    case AV_SAMPLE_FMT_FLT:
        fillAs<float>(fr, in, n, channels, planar, [](int16_t s) { return float(s) / 32768.0f; });
        break;
    case AV_SAMPLE_FMT_DBL:
        fillAs<double>(fr, in, n, channels, planar, [](int16_t s) { return double(s) / 32768.0; });
        break;
    default:
        break;
    }
}

class PcmWavSink : public Sink {
public:
    QFile file;
    int64_t dataStart = kWavHeaderBytes;
    qint64 dataSizeOffset = 40;

    bool write(const int16_t* samples, int64_t frames) override
    {
        const qint64 bytes = frames * format.channels * 2;
        if (file.write(reinterpret_cast<const char*>(samples), bytes) != bytes) {
            error = file.errorString();
            return false;
        }
        framesWritten += frames;
        return true;
    }
    bool close() override
    {
        if (!file.isOpen())
            return true;
        const int64_t dataBytes = (baseFrames + framesWritten) * format.channels * 2;
        char b[4];
        bool ok = file.flush();
        put32(b, uint32_t(dataStart + dataBytes - 8));
        ok = ok && file.seek(4) && file.write(b, 4) == 4;
        put32(b, uint32_t(dataBytes));
        ok = ok && file.seek(dataSizeOffset) && file.write(b, 4) == 4;
        ok = ok && file.flush();
        if (!ok)
            error = file.errorString();
        file.close();
        return ok;
    }
    ~PcmWavSink() override { close(); }
};

class EncodedSink : public Sink {
public:
    AVFormatContext* oc = nullptr;
    AVCodecContext* enc = nullptr;
    AVStream* st = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    int frameSize = 0;
    bool variableLast = false;
    JorSamples pending;
    int64_t pts = 0;
    bool headerWritten = false;
    bool closed = false;

    ~EncodedSink() override
    {
        if (!closed)
            close();
    }

    bool open(const QString& path)
    {
        const char* muxer = "wav";
        const AVCodec* codec = nullptr;
        switch (format.codec) {
        case Codec::Pcm16:
            codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
            break;
        case Codec::PcmU8:
            codec = avcodec_find_encoder(AV_CODEC_ID_PCM_U8);
            break;
        case Codec::Pcm24:
            codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S24LE);
            break;
        case Codec::Pcm32:
            codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S32LE);
            break;
        case Codec::ALaw:
            codec = avcodec_find_encoder(AV_CODEC_ID_PCM_ALAW);
            break;
        case Codec::MuLaw:
            codec = avcodec_find_encoder(AV_CODEC_ID_PCM_MULAW);
            break;
        case Codec::ImaAdpcm:
            codec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_IMA_WAV);
            break;
        case Codec::Mp3:
            muxer = "mp3";
            codec = avcodec_find_encoder_by_name("libmp3lame");
            break;
        case Codec::Vorbis:
            muxer = "ogg";
            codec = avcodec_find_encoder_by_name("libvorbis");
            break;
        case Codec::Wma:
            muxer = "asf";
            codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
            break;
        case Codec::Mp2:
            muxer = "mp2";
            codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
            break;
        }
        if (!codec) {
            error = QStringLiteral("no encoder for this format");
            return false;
        }
        int r = avformat_alloc_output_context2(&oc, nullptr, muxer, localPath(path).constData());
        if (r < 0 || !oc) {
            error = avErrorText(r);
            return false;
        }
        enc = avcodec_alloc_context3(codec);
        enc->sample_rate = format.rate;
        av_channel_layout_default(&enc->ch_layout, format.channels);
        enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        if (codec->sample_fmts)
            for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == AV_SAMPLE_FMT_S16)
                    enc->sample_fmt = *f;
        if (format.bitRate > 0)
            enc->bit_rate = format.bitRate;
        enc->time_base = AVRational{1, format.rate};
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        r = avcodec_open2(enc, codec, nullptr);
        if (r < 0) {
            error = QStringLiteral("the encoder refused the format (%1 Hz, %2 channels, %3 bit/s): %4")
                        .arg(format.rate)
                        .arg(format.channels)
                        .arg(format.bitRate)
                        .arg(avErrorText(r));
            return false;
        }
        st = avformat_new_stream(oc, nullptr);
        avcodec_parameters_from_context(st->codecpar, enc);
        st->time_base = enc->time_base;
        r = avio_open(&oc->pb, localPath(path).constData(), AVIO_FLAG_WRITE);
        if (r < 0) {
            error = avErrorText(r);
            return false;
        }
        r = avformat_write_header(oc, nullptr);
        if (r < 0) {
            error = avErrorText(r);
            return false;
        }
        headerWritten = true;
        frameSize = enc->frame_size > 0 ? enc->frame_size : 4096;
        variableLast =
            (codec->capabilities & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME)) ||
            enc->frame_size == 0;
        frame = av_frame_alloc();
        pkt = av_packet_alloc();
        // FFmpeg's WMA decoder drops its first frame (the transform's overlap);
        // one frame of silence ahead keeps decoded audio where it was written.
        if (format.codec == Codec::Wma)
            pending.assign(size_t(frameSize) * format.channels, 0);
        return true;
    }

    bool drain()
    {
        while (true) {
            int r = avcodec_receive_packet(enc, pkt);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0) {
                error = avErrorText(r);
                return false;
            }
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            r = av_interleaved_write_frame(oc, pkt);
            if (r < 0) {
                error = avErrorText(r);
                return false;
            }
        }
    }

    bool encode(const int16_t* in, int n)
    {
        av_frame_unref(frame);
        frame->nb_samples = n;
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) {
            error = QStringLiteral("out of memory");
            return false;
        }
        fillFrame(frame, in, n, format.channels);
        frame->pts = pts;
        pts += n;
        const int r = avcodec_send_frame(enc, frame);
        if (r < 0) {
            error = avErrorText(r);
            return false;
        }
        return drain();
    }

    bool write(const int16_t* samples, int64_t frames) override
    {
        if (closed)
            return false;
        const size_t chunk = size_t(frameSize) * format.channels;
        const size_t count = size_t(frames) * format.channels;
        size_t at = 0;
        bool ok = true;
        // What waits from the last block is topped up to one frame; whole frames of
        // the new block are encoded where they lie, and only the rest is kept.
        if (!pending.empty()) {
            at = std::min(count, chunk - pending.size());
            pending.insert(pending.end(), samples, samples + at);
            if (pending.size() == chunk) {
                ok = encode(pending.data(), frameSize);
                pending.clear();
            }
        }
        while (ok && count - at >= chunk) {
            ok = encode(samples + at, frameSize);
            at += chunk;
        }
        if (ok)
            pending.insert(pending.end(), samples + at, samples + count);
        if (ok)
            framesWritten += frames;
        return ok;
    }

    bool close() override
    {
        if (closed)
            return error.isEmpty();
        closed = true;
        bool ok = true;
        if (enc && headerWritten) {
            if (!pending.empty()) {
                int n = int(pending.size() / format.channels);
                if (!variableLast) {
                    pending.resize(size_t(frameSize) * format.channels, 0);
                    n = frameSize;
                }
                ok = encode(pending.data(), n);
            }
            ok = avcodec_send_frame(enc, nullptr) >= 0 && ok;
            ok = drain() && ok;
            const int r = av_write_trailer(oc);
            if (r < 0) {
                error = avErrorText(r);
                ok = false;
            }
        }
        if (oc && oc->pb && !(oc->oformat->flags & AVFMT_NOFILE))
            ok = avio_closep(&oc->pb) >= 0 && ok;
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&enc);
        avformat_free_context(oc);
        oc = nullptr;
        return ok;
    }
};

// FFmpeg's own chatter goes to stderr; keep only its errors.
void quietLogs()
{
    static const bool once = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)once;
}

} // namespace

int64_t Source::view(const int16_t*& data, int64_t frames)
{
    viewed.clear();
    const int64_t n = read(viewed, frames);
    data = viewed.data();
    return n;
}

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

Resampler::~Resampler()
{
    release();
}

void Resampler::release()
{
    if (mSwr)
        swr_free(&mSwr);
}

bool Resampler::setup(int inRate, int inChannels, int outRate, int outChannels, QString& error)
{
    release();
    mInRate = inRate;
    mInCh = inChannels;
    mOutRate = outRate;
    mOutCh = outChannels;
    if (inRate <= 0 || outRate <= 0 || inChannels <= 0 || outChannels <= 0) {
        error = QStringLiteral("invalid rate or channels");
        return false;
    }
    mPassthrough = inRate == outRate && inChannels == outChannels;
    mOwnMix = inChannels <= 2 && outChannels <= 2;
    if (mPassthrough || (mOwnMix && inRate == outRate))
        return true;
    AVChannelLayout inLayout{}, outLayout{};
    av_channel_layout_default(&inLayout, mOwnMix ? outChannels : inChannels);
    av_channel_layout_default(&outLayout, outChannels);
    int r = swr_alloc_set_opts2(&mSwr, &outLayout, AV_SAMPLE_FMT_S16, outRate, &inLayout, AV_SAMPLE_FMT_S16,
                                inRate, 0, nullptr);
    if (r >= 0)
        r = swr_init(mSwr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (r < 0) {
        error = avErrorText(r);
        release();
        return false;
    }
    return true;
}

void Resampler::convert(const int16_t* in, int64_t frames, JorSamples& out)
{
    if (frames <= 0)
        return;
    if (mPassthrough) {
        out.insert(out.end(), in, in + frames * mInCh);
        return;
    }
    const int16_t* src = in;
    if (mOwnMix && mInCh != mOutCh) {
        mMixed.resize(size_t(frames) * mOutCh);
        if (mInCh == 1)
            for (int64_t i = 0; i < frames; ++i)
                mMixed[2 * i] = mMixed[2 * i + 1] = in[i];
        else
            for (int64_t i = 0; i < frames; ++i)
                mMixed[i] = int16_t((int(in[2 * i]) + int(in[2 * i + 1])) / 2);
        src = mMixed.data();
    }
    if (!mSwr) {
        out.insert(out.end(), src, src + frames * mOutCh);
        return;
    }
    const int capacity = swr_get_out_samples(mSwr, int(frames));
    const size_t at = out.size();
    out.resize(at + size_t(std::max(capacity, 0)) * mOutCh);
    uint8_t* o = reinterpret_cast<uint8_t*>(out.data() + at);
    const uint8_t* i = reinterpret_cast<const uint8_t*>(src);
    const int got = swr_convert(mSwr, &o, capacity, &i, int(frames));
    out.resize(at + size_t(std::max(got, 0)) * mOutCh);
}

void Resampler::flush(JorSamples& out)
{
    if (!mSwr)
        return;
    const int capacity = swr_get_out_samples(mSwr, 0) + 64;
    const size_t at = out.size();
    out.resize(at + size_t(capacity) * mOutCh);
    uint8_t* o = reinterpret_cast<uint8_t*>(out.data() + at);
    const int got = swr_convert(mSwr, &o, capacity, nullptr, 0);
    out.resize(at + size_t(std::max(got, 0)) * mOutCh);
}

std::unique_ptr<Source> openPcmWav(const QString& path, QString& error)
{
    auto s = std::make_unique<PcmWavSource>();
    s->file.setFileName(path);
    if (!s->file.open(QIODevice::ReadOnly)) {
        error = s->file.errorString();
        return nullptr;
    }
    if (!readWavLayout(s->file, s->w) || s->w.tag != 1 || s->w.bits != 16 ||
        !plausibleFormat(s->w.rate, s->w.channels))
        return nullptr;
    s->rate = s->w.rate;
    s->channels = s->w.channels;
    s->lengthFrames = s->w.dataBytes / (s->channels * 2);
    s->lengthExact = true;
    s->blockFrames = 4096;
    if (!s->file.seek(s->w.dataOffset)) {
        error = s->file.errorString();
        return nullptr;
    }
    return s;
}

std::unique_ptr<Source> openDecoded(const QString& path, QString& error)
{
    quietLogs();
    auto s = std::make_unique<DecodedSource>();
    if (!s->open(path)) {
        error = s->error;
        return nullptr;
    }
    return s;
}

std::unique_ptr<Sink> createSink(const QString& path, const SinkFormat& format, QString& error)
{
    if (format.rate <= 0 || format.channels <= 0 || format.channels > 8) {
        error = QStringLiteral("invalid sample rate or channels");
        return nullptr;
    }
    if (format.codec == Codec::Pcm16) {
        auto s = std::make_unique<PcmWavSink>();
        s->format = format;
        s->file.setFileName(path);
        if (!s->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = s->file.errorString();
            return nullptr;
        }
        char h[kWavHeaderBytes] = {};
        std::memcpy(h, "RIFF", 4);
        put32(h + 4, 36);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(h + 16, 16);
        put16(h + 20, 1);
        put16(h + 22, uint16_t(format.channels));
        put32(h + 24, uint32_t(format.rate));
        put32(h + 28, uint32_t(format.rate * format.channels * 2));
        put16(h + 32, uint16_t(format.channels * 2));
        put16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        if (s->file.write(h, kWavHeaderBytes) != kWavHeaderBytes) {
            error = s->file.errorString();
            s->file.close();
            QFile::remove(path);
            return nullptr;
        }
        return s;
    }
    quietLogs();
    auto s = std::make_unique<EncodedSink>();
    s->format = format;
    if (!s->open(path)) {
        error = s->error;
        s->closed = true;
        if (s->oc && s->oc->pb)
            avio_closep(&s->oc->pb);
        avcodec_free_context(&s->enc);
        avformat_free_context(s->oc);
        s->oc = nullptr;
        QFile::remove(path);
        return nullptr;
    }
    return s;
}

std::unique_ptr<Sink> appendPcmWav(const QString& path, QString& error)
{
    auto s = std::make_unique<PcmWavSink>();
    s->file.setFileName(path);
    if (!s->file.open(QIODevice::ReadWrite)) {
        error = s->file.errorString();
        return nullptr;
    }
    WavLayout w;
    if (!readWavLayout(s->file, w) || w.tag != 1 || w.bits != 16 || w.channels <= 0) {
        error = QStringLiteral("only 16-bit PCM WAV files can be appended to");
        s->file.close();
        return nullptr;
    }
    if (!w.dataIsLast) {
        error = QStringLiteral("the audio data is not at the end of the file");
        s->file.close();
        return nullptr;
    }
    s->format.codec = Codec::Pcm16;
    s->format.rate = w.rate;
    s->format.channels = w.channels;
    s->dataStart = w.dataOffset;
    s->dataSizeOffset = w.dataSizeOffset;
    s->baseFrames = std::min(w.dataBytes, w.fileBytes - w.dataOffset) / (w.channels * 2);
    if (!s->file.seek(w.dataOffset + s->baseFrames * w.channels * 2)) {
        error = s->file.errorString();
        s->file.close();
        return nullptr;
    }
    return s;
}

bool codecForWaveTag(int tag, int bits, Codec& codec)
{
    switch (tag) {
    case 1:
        if (bits == 8)
            codec = Codec::PcmU8;
        else if (bits == 24)
            codec = Codec::Pcm24;
        else if (bits == 32)
            codec = Codec::Pcm32;
        else
            codec = Codec::Pcm16;
        return true;
    case 6:
        codec = Codec::ALaw;
        return true;
    case 7:
        codec = Codec::MuLaw;
        return true;
    case 17:
        codec = Codec::ImaAdpcm;
        return true;
    default:
        return false;
    }
}

bool formatOfFile(const QString& path, SinkFormat& format, QString& error)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        WavLayout w;
        if (readWavLayout(f, w)) {
            if (!codecForWaveTag(w.tag, w.bits, format.codec)) {
                error = QStringLiteral("WAV format tag %1 cannot be written").arg(w.tag);
                return false;
            }
            format.rate = w.rate;
            format.channels = w.channels;
            format.bitRate = 0;
            return w.rate > 0 && w.channels > 0;
        }
    }
    AVFormatContext* fmt = nullptr;
    int r = avformat_open_input(&fmt, localPath(path).constData(), nullptr, nullptr);
    if (r < 0) {
        error = avErrorText(r);
        return false;
    }
    avformat_find_stream_info(fmt, nullptr);
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    bool ok = stream >= 0;
    if (ok) {
        const AVCodecParameters* p = fmt->streams[stream]->codecpar;
        format.rate = p->sample_rate;
        format.channels = p->ch_layout.nb_channels;
        format.bitRate = int(p->bit_rate);
        switch (p->codec_id) {
        case AV_CODEC_ID_MP3:
            format.codec = Codec::Mp3;
            break;
        case AV_CODEC_ID_VORBIS:
            format.codec = Codec::Vorbis;
            break;
        case AV_CODEC_ID_WMAV2:
        case AV_CODEC_ID_WMAV1:
            format.codec = Codec::Wma;
            break;
        case AV_CODEC_ID_MP2:
            format.codec = Codec::Mp2;
            break;
        default:
            ok = false;
            error = QStringLiteral("this file's format cannot be written");
        }
    } else {
        error = QStringLiteral("no audio stream");
    }
    avformat_close_input(&fmt);
    return ok && format.rate > 0 && format.channels > 0;
}

} // namespace jor
