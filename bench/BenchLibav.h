// The FFmpeg libraries called directly, for the baselines: no code of ours.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace benchlibav {

// The baseline decoder: demuxed and decoded by the libraries, made 16-bit
// interleaved by libswresample and written to out (nowhere when out is
// empty); peak, when given, gets the largest absolute sample.
inline bool decode(const QString& file, const QString& out, int* peak = nullptr)
{
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, file.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    const int stream = avformat_find_stream_info(ic, nullptr) >= 0
                           ? av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)
                           : -1;
    AVCodecContext* dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    bool ok = stream >= 0 && dec && avcodec_parameters_to_context(dec, ic->streams[stream]->codecpar) >= 0 &&
              avcodec_open2(dec, codec, nullptr) >= 0;
    SwrContext* swr = nullptr;
    ok = ok &&
         swr_alloc_set_opts2(&swr, &dec->ch_layout, AV_SAMPLE_FMT_S16, dec->sample_rate, &dec->ch_layout,
                             dec->sample_fmt, dec->sample_rate, 0, nullptr) >= 0 &&
         swr_init(swr) >= 0;
    QFile sink(out);
    if (ok && !out.isEmpty())
        ok = sink.open(QIODevice::WriteOnly | QIODevice::Truncate);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<int16_t> pcm;
    int top = 0;
    auto take = [&]() {
        while (ok && avcodec_receive_frame(dec, frame) >= 0) {
            const int channels = frame->ch_layout.nb_channels;
            pcm.resize(size_t(frame->nb_samples) * channels);
            auto* to = reinterpret_cast<uint8_t*>(pcm.data());
            const int got = swr_convert(swr, &to, frame->nb_samples,
                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            if (got < 0) {
                ok = false;
                return;
            }
            const size_t values = size_t(got) * channels;
            for (size_t i = 0; i < values; ++i)
                top = std::max(top, std::abs(int(pcm[i])));
            if (!out.isEmpty())
                sink.write(reinterpret_cast<const char*>(pcm.data()), qint64(values * 2));
        }
    };
    while (ok && av_read_frame(ic, pkt) >= 0) {
        if (pkt->stream_index == stream && avcodec_send_packet(dec, pkt) >= 0)
            take();
        av_packet_unref(pkt);
    }
    if (ok) {
        avcodec_send_packet(dec, nullptr);
        take();
    }
    if (peak)
        *peak = top;
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&ic);
    return ok;
}

} // namespace benchlibav
