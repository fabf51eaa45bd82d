// Tags through FFmpeg's metadata; writing remuxes the file with its streams copied.
#include "platform/jor/cJorAudioTags.h"

#include "platform/jor/JorInternal.h"
#include "platform/jor/cJorAudioFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {
struct InputGuard {
    AVFormatContext* fmt = nullptr;
    ~InputGuard() { avformat_close_input(&fmt); }
};

bool openInput(const QString& name, InputGuard& in, QString& error)
{
    int r = avformat_open_input(&in.fmt, QFile::encodeName(name).constData(), nullptr, nullptr);
    if (r < 0) {
        error = jor::avErrorText(r);
        return false;
    }
    r = avformat_find_stream_info(in.fmt, nullptr);
    if (r < 0) {
        error = jor::avErrorText(r);
        return false;
    }
    return true;
}
} // namespace

bool cJorAudioTags::ReadTags(const QString& FileName)
{
    Tags.clear();
    InputGuard in;
    if (!openInput(FileName, in, LastError))
        return false;
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(in.fmt->metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
        Tags.append({QString::fromUtf8(e->key), QString::fromUtf8(e->value)});
    const int st = av_find_best_stream(in.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (st >= 0) {
        e = nullptr;
        while ((e = av_dict_get(in.fmt->streams[st]->metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
            Tags.append({QString::fromUtf8(e->key), QString::fromUtf8(e->value)});
    }
    return true;
}

bool cJorAudioTags::WriteTags(const QString& FileName)
{
    InputGuard in;
    if (!openInput(FileName, in, LastError))
        return false;
    // A name of our own beside the file, so the rename below stays on its disk
    // and no file of the same name is overwritten.
    QString temp;
    {
        QTemporaryFile made(FileName + QStringLiteral(".XXXXXX.tmp"));
        made.setAutoRemove(false);
        if (!made.open()) {
            LastError = QStringLiteral("cannot rewrite '%1': %2").arg(FileName, made.errorString());
            return false;
        }
        temp = made.fileName();
    }
    AVFormatContext* out = nullptr;
    // The container is guessed from the real name; the bytes go to the temporary file.
    const int r =
        avformat_alloc_output_context2(&out, nullptr, nullptr, QFile::encodeName(FileName).constData());
    if (r < 0 || !out) {
        LastError = jor::avErrorText(r);
        QFile::remove(temp);
        return false;
    }
    bool ok = true;
    for (unsigned i = 0; i < in.fmt->nb_streams && ok; ++i) {
        AVStream* s = avformat_new_stream(out, nullptr);
        ok = s && avcodec_parameters_copy(s->codecpar, in.fmt->streams[i]->codecpar) >= 0;
        if (ok) {
            s->codecpar->codec_tag = 0;
            s->time_base = in.fmt->streams[i]->time_base;
        }
    }
    for (const auto& [key, value] : Tags)
        av_dict_set(&out->metadata, key.toUtf8().constData(), value.toUtf8().constData(), 0);
    ok = ok && avio_open(&out->pb, QFile::encodeName(temp).constData(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(out, nullptr) >= 0;
    AVPacket* pkt = av_packet_alloc();
    while (ok && av_read_frame(in.fmt, pkt) >= 0) {
        AVStream* is = in.fmt->streams[pkt->stream_index];
        av_packet_rescale_ts(pkt, is->time_base, out->streams[pkt->stream_index]->time_base);
        pkt->pos = -1;
        ok = av_interleaved_write_frame(out, pkt) >= 0;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    ok = ok && av_write_trailer(out) >= 0;
    // Closing writes what is still buffered: a full disk may show only here.
    if (out->pb)
        ok = avio_closep(&out->pb) >= 0 && ok;
    avformat_free_context(out);
    if (!ok) {
        LastError = QStringLiteral("cannot rewrite '%1' with its tags").arg(FileName);
        QFile::remove(temp);
        return false;
    }
    // The new file keeps the old one's permissions (a temporary file is private).
    QFile::setPermissions(temp, QFile::permissions(FileName));
    // Rename over the old file only once the new one is complete.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(FileName).constData()) != 0) {
        LastError = QStringLiteral("cannot replace '%1'").arg(FileName);
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool cJorAudioTags::IsValidFile(const QString& FileName)
{
    InputGuard in;
    if (!QFileInfo(FileName).isFile() || !openInput(FileName, in, LastError))
        return false;
    return av_find_best_stream(in.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
}

bool cJorAudioTags::IsReadableFile(const QString& FileName)
{
    cJorAudioFile f;
    f.WMAMode = true;
    if (!f.OpenFile(FileName, 0, jomRead)) {
        LastError = f.LastError();
        return false;
    }
    return f.Channels() > 0 && f.SampleRate() > 0;
}
