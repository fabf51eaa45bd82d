// The audio format object and its text form.
#include "platform/teasel/cAudioFormat.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cGeneralFunctions.h"

#include <QFile>

#include <array>
#include <cstdlib>
#include <limits>

namespace {

// The profiles of the shipped WMA profile file, in its order: a profile number
// picks the profile at that position of the file the coder is given.
constexpr std::array<tyWMAProfile, 2> kWMAProfiles{{
    {1, 48000, 44100, 1},
    {2, 96000, 44100, 2},
}};

cAudioFormat::FileProbe& fileProbe()
{
    static cAudioFormat::FileProbe probe;
    return probe;
}

void put(QString& text, const QString& name, const QString& value)
{
    text = cGeneralFunctions::AddParameter(text, name, value, QStringLiteral("="), true, QStringLiteral(" "));
}

using Entries = QList<kzGeneral::tyAttributeView>;

QString get(const Entries& text, const QString& name)
{
    for (const kzGeneral::tyAttributeView& e : text)
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0)
            return cGeneralFunctions::UnescapeText(e.Value);
    return QString();
}

template <class T> void getNumber(const Entries& text, const char* name, T& field)
{
    bool ok = false;
    const qlonglong v = get(text, QLatin1String(name)).toLongLong(&ok);
    if (ok && v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max())
        field = static_cast<T>(v);
}

uint16_t le16(const char* p)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}

uint32_t le32(const char* p)
{
    return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16;
}

// Reads the fmt chunk of a RIFF WAVE file.
bool readWave(const QString& fileName, cAudioFormat& out)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    char head[12];
    if (f.read(head, 12) != 12 || memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    char chunk[8];
    while (f.read(chunk, 8) == 8) {
        const uint32_t size = le32(chunk + 4);
        if (memcmp(chunk, "fmt ", 4) != 0) {
            if (!f.seek(f.pos() + size + (size & 1)))
                return false;
            continue;
        }
        if (size < 16 || size > 4096)
            return false;
        const QByteArray fmt = f.read(size);
        if (fmt.size() != static_cast<qsizetype>(size))
            return false;
        const char* p = fmt.constData();
        uint16_t tag = le16(p);
        // WAVE_FORMAT_EXTENSIBLE carries the real tag in its sub-format GUID.
        if (tag == 0xFFFE && size >= 40)
            tag = le16(p + 24);
        cAudioFormat read;
        read.FormatType = 2;
        read.WaveFormatTag = tag;
        read.Channels = static_cast<int16_t>(le16(p + 2));
        read.SampleRate = static_cast<int32_t>(le32(p + 4));
        read.BitRate = static_cast<int32_t>(std::min<uint64_t>(uint64_t{le32(p + 8)} * 8, INT32_MAX));
        read.BitsPerSample = static_cast<int16_t>(le16(p + 14));
        out = read;
        return true;
    }
    return false;
}

} // namespace

QString cAudioFormat::FormatText() const
{
    QString text;
    put(text, QStringLiteral("FormatType"), QString::number(FormatType));
    put(text, QStringLiteral("SampleRate"), QString::number(SampleRate));
    put(text, QStringLiteral("Channels"), QString::number(Channels));
    put(text, QStringLiteral("BitsPerSample"), QString::number(BitsPerSample));
    put(text, QStringLiteral("BitRate"), QString::number(BitRate));
    put(text, QStringLiteral("WaveFormatTag"), QString::number(WaveFormatTag));
    put(text, QStringLiteral("WMAProfileNumber"), QString::number(WMAProfileNumber));
    put(text, QStringLiteral("WMAPrxFile"), WMAProfileFile);
    return text;
}

void cAudioFormat::setFormatText(const QString& text)
{
    const Entries entries = kzGeneral::SplitAttributes(text);
    cAudioFormat f;
    getNumber(entries, "FormatType", f.FormatType);
    getNumber(entries, "SampleRate", f.SampleRate);
    getNumber(entries, "Channels", f.Channels);
    getNumber(entries, "BitsPerSample", f.BitsPerSample);
    getNumber(entries, "BitRate", f.BitRate);
    getNumber(entries, "WaveFormatTag", f.WaveFormatTag);
    getNumber(entries, "WMAProfileNumber", f.WMAProfileNumber);
    f.WMAProfileFile = get(entries, QStringLiteral("WMAPrxFile"));
    *this = f;
}

QString cAudioFormat::Description(int32_t) const
{
    QString kind;
    bool compressed = true;
    switch (FormatType) {
    case 2:
        compressed = false;
        if (WaveFormatTag == 1)
            kind = QStringLiteral("PCM");
        else if (WaveFormatTag == 17)
            kind = QStringLiteral("IMA ADPCM");
        else
            kind = QStringLiteral("WAV (format %1)").arg(WaveFormatTag);
        break;
    case 4:
        kind = QStringLiteral("MP3");
        break;
    case 8:
        kind = QStringLiteral("OGG");
        break;
    case 16:
        kind = QStringLiteral("WMA");
        break;
    case 32:
        kind = QStringLiteral("MP2");
        break;
    default:
        return QStringLiteral("Unknown format");
    }
    QStringList parts{kind};
    if (compressed)
        parts << QStringLiteral("%1 kbps").arg(BitRate / 1000);
    parts << QStringLiteral("%1 Hz").arg(SampleRate);
    if (!compressed)
        parts << QStringLiteral("%1 bit").arg(BitsPerSample);
    parts << (Channels == 1   ? QStringLiteral("Mono")
              : Channels == 2 ? QStringLiteral("Stereo")
                              : QStringLiteral("%1 channels").arg(Channels));
    return parts.join(QStringLiteral(", "));
}

bool cAudioFormat::ReadFromFile(const QString& FileName)
{
    if (readWave(FileName, *this))
        return true;
    if (!fileProbe())
        return false;
    cAudioFormat probed;
    if (!fileProbe()(FileName, probed))
        return false;
    *this = probed;
    return true;
}

bool cAudioFormat::MatchWMAProfile(int32_t BitRate, int32_t SampleRate, int32_t Channels, int32_t& Result)
{
    // Sample rate matters most, then the channel layout, then the bit rate.
    const tyWMAProfile* best = nullptr;
    int64_t bestScore = 0;
    for (const tyWMAProfile& p : kWMAProfiles) {
        const int64_t score = std::llabs(int64_t{p.SampleRate} - SampleRate) * 1'000'000'000LL +
                              std::llabs(int64_t{p.Channels} - Channels) * 100'000'000LL +
                              std::llabs(int64_t{p.BitRate} - BitRate);
        if (!best || score < bestScore) {
            best = &p;
            bestScore = score;
        }
    }
    Result = best ? best->Number : 0;
    if (best)
        WMAProfileNumber = best->Number;
    return best != nullptr;
}

std::span<const tyWMAProfile> cAudioFormat::WMAProfiles()
{
    return kWMAProfiles;
}

void cAudioFormat::setFileProbe(FileProbe probe)
{
    fileProbe() = std::move(probe);
}
