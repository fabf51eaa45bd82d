// Format codes, extensions and template wave files.
#include "audio/MultimediaAPI.h"

#include "platform/gadwall/cFileFunctions.h"
#include "platform/jor/WaveFormatSuggest.h"
#include "general/kzGeneral.h"

#include <QFile>

#include <array>

namespace MultimediaAPI {

namespace {
// Turns format codes into file extensions, tests a file name against a fixed list of extensions,
// and builds wave files that carry a format but no samples. The functions share no state and can
// be called in any order. CreateAudioFile checks its arguments, asks the kit for a format block,
// assembles the RIFF bytes in memory with put32 and writes them in one go. OpenRecordingFile uses
// such a file as a template for the wave format.
constexpr std::array kMediaFoundationExtensions{"3g2", "3gp", "3gp2", "3gpp", "aac", "adts",
                                                "m4a", "m4v", "mp4",  "sami", "smi"};

// RIFF numbers are little-endian, so the low byte goes first on any host: 46 is appended as 2E 00
// 00 00.
void put32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
} // namespace

QString AudioFileExtension(int32_t FormatType)
{
    // The codes are distinct bits, but only single ones match: 2 | 4 = 6 falls through to the
    // empty string.
    switch (FormatType) {
    case affWAV:
        return QStringLiteral("wav");
    case affMP3:
        return QStringLiteral("mp3");
    case affOGG:
        return QStringLiteral("ogg");
    case affWMA:
        return QStringLiteral("wma");
    case affMP2:
        return QStringLiteral("mp2");
    default:
        return QString();
    }
}

bool IsMediaFoundationExtension(const QString& FileName)
{
    const QString ext = cFileFunctions::GetFileExtension(FileName).toLower();
    if (ext.isEmpty())
        return false;
    for (const char* e : kMediaFoundationExtensions)
        if (ext == QLatin1String(e))
            return true;
    return false;
}

// Whatever stood at FileName is truncated once the format is known. A failed write leaves its
// remains for the caller to delete, as OpenRecordingFile does with its temporary file.
bool CreateAudioFile(const QString& FileName, int32_t SampleRate, int16_t Channels, int16_t FormatTag)
{
    using namespace kzGeneral;
    WriteDebugLog(QStringLiteral("Start CreateAudioFile"), dlNormal, diIndent);
    if (FileName.isEmpty()) {
        WriteDebugLog(QStringLiteral("Exit CreateAudioFile (Filename = \"\")"), dlNormal, diOutdent);
        return false;
    }
    if (SampleRate == 0) {
        WriteDebugLog(QStringLiteral("Exit CreateAudioFile (SampleRate = 0)"), dlNormal, diOutdent);
        return false;
    }
    if (Channels == 0) {
        WriteDebugLog(QStringLiteral("Exit CreateAudioFile (Channels = 0)"), dlNormal, diOutdent);
        return false;
    }
    // The PCM format first, as the codec manager would suggest it; rates and
    // channel counts out of range (negative, or too large for the byte rate) fail here.
    QByteArray pcm;
    int32_t rc = jor::suggestWaveFormat(1, SampleRate, Channels, pcm);
    if (rc != 0) {
        WriteDebugLog(QStringLiteral("Exit CreateAudioFile (acmFormatSuggestFailed. rc = %1").arg(rc),
                      dlNormal, diOutdent);
        return false;
    }
    int32_t size = 0;
    rc = jor::waveFormatTagSize(FormatTag, size);
    if (rc != 0) {
        WriteDebugLog(QStringLiteral("Exit CreateAudioFile (acmFormatTagDetails failed. rc = %1").arg(rc),
                      dlNormal, diOutdent);
        return false;
    }
    QByteArray format;
    bool ok = jor::suggestWaveFormat(FormatTag, SampleRate, Channels, format) == 0 && format.size() == size;
    if (ok) {
        QByteArray riff;
        const int pad = size & 1;
        riff.append("RIFF");
        // Counts everything after this field: "WAVE", the format chunk with its header and pad
        // byte, and the empty data header. A format of 18 bytes gives 4 + 26 + 8 = 38.
        put32(riff, uint32_t(4 + (8 + size + pad) + 8));
        riff.append("WAVEfmt ");
        put32(riff, uint32_t(size));
        riff.append(format);
        if (pad)
            riff.append('\0');
        riff.append("data");
        put32(riff, 0);
        QFile f(FileName);
        ok = f.open(QIODevice::ReadWrite | QIODevice::Truncate) && f.write(riff) == riff.size();
        if (f.isOpen())
            f.close();
        // Closing flushes Qt's write buffer, so a full disk may only show up here.
        ok = ok && f.error() == QFileDevice::NoError;
    }
    WriteDebugLog(QStringLiteral("Finish CreateAudioFile"), dlNormal, diOutdent);
    return ok;
}

} // namespace MultimediaAPI
