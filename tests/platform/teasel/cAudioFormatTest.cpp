// The audio format object: its text form, the WAV reader and WMA profile matching.
#include "platform/teasel/cAudioFormat.h"

#include "platform/gadwall/cGeneralFunctions.h"
#include "tests/support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Strings that could break a text form made of key=value pairs parted by blanks: blanks, equals
// signs, quotes, percent signs that look like escapes, line breaks, characters outside ASCII and a
// value that looks like another key.
const QString kHostile[] = {
    QString(),
    QStringLiteral(" "),
    QStringLiteral("/home/a b/kiv.prx"),
    QStringLiteral("a=b"),
    QStringLiteral("\"quoted\""),
    QStringLiteral("x,y"),
    QStringLiteral("100% %41"),
    QStringLiteral("line\r\nbreak\ttab"),
    QStringLiteral("caf") + QChar(0xE9) + QChar(0x20AC),
    QStringLiteral(" FormatType=16"),
};

// Rate, channels and bits differ from the creation values, so a field lost on the way through the
// text shows up in the comparison.
cAudioFormat sample()
{
    cAudioFormat f;
    f.FormatType = 16;
    f.SampleRate = 48000;
    f.Channels = 1;
    f.BitsPerSample = 24;
    f.BitRate = 128000;
    f.WaveFormatTag = 17;
    f.WMAProfileNumber = 8;
    return f;
}

TEST(AudioFormat, TextFormReadsBackIntoAnEqualFormat)
{
    for (const QString& file : kHostile) {
        SCOPED_TRACE(file.toStdString());
        cAudioFormat f = sample();
        f.WMAProfileFile = file;
        cAudioFormat copy;
        copy.setFormatText(f.FormatText());
        EXPECT_EQ(copy, f);
        // Holds for the entry with a line break too, so that break has to be escaped.
        EXPECT_FALSE(f.FormatText().contains(QLatin1Char('\n')));
    }
}

TEST(AudioFormat, SettingTheTextStartsFromTheCreationValues)
{
    cAudioFormat f = sample();
    // An unknown key is skipped and a value that is not a number leaves the creation value. Fields
    // the text does not mention go back to their creation values and do not keep those of
    // sample().
    f.setFormatText(QStringLiteral("Unknown=5 SampleRate=22050 Channels=lots"));
    cAudioFormat expected;
    expected.SampleRate = 22050;
    EXPECT_EQ(f, expected);
}

TEST(AudioFormat, ProfilePathPutInUnescapedWithBlanksIsRead)
{
    // The login reply's format gets the local profile path without escaping.
    const QString text = cGeneralFunctions::ReplaceParameter(
        sample().FormatText(), QStringLiteral("WMAPrxFile"), QStringLiteral("/data/Talven v3/kiv.prx"),
        QStringLiteral("="), false);
    cAudioFormat f;
    f.setFormatText(text);
    EXPECT_EQ(f.WMAProfileFile, QStringLiteral("/data/Talven v3/kiv.prx"));
    // The blank inside the path must not upset the reading of the other fields.
    EXPECT_EQ(f.WMAProfileNumber, 8);
}

// Builds the bytes of a WAV file with an empty data chunk. The extensible form moves the real tag
// into the sub-format field.
QByteArray waveHeader(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, bool extensible)
{
    QByteArray fmt;
    // RIFF numbers are little-endian, so the low byte goes first whatever the machine's own order.
    auto put16 = [](QByteArray& b, uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&](QByteArray& b, uint32_t v) {
        put16(b, uint16_t(v & 0xFFFF));
        put16(b, uint16_t(v >> 16));
    };
    put16(fmt, extensible ? 0xFFFE : tag);
    put16(fmt, channels);
    put32(fmt, rate);
    // Bytes a second: 44100 * 2 * 16 / 8 = 176400.
    put32(fmt, rate * channels * bits / 8);
    put16(fmt, uint16_t(channels * bits / 8));
    put16(fmt, bits);
    if (extensible) {
        // The size of what follows: 2 bytes of valid bits, 4 of channel mask and 16 of sub-format.
        put16(fmt, 22);
        put16(fmt, bits);
        put32(fmt, 3);
        put16(fmt, tag);
        // Fills the sub-format up to 16 bytes. The filler is not a real identifier, so the reader
        // has to take the tag from the first two bytes alone.
        fmt.append(QByteArray(14, '\x01'));
    }
    QByteArray file("RIFF....WAVE");
    // A chunk ahead of "fmt " makes the reader skip by chunk length instead of expecting the
    // format at a fixed offset.
    file.append("LIST");
    put32(file, 4);
    file.append("INFO");
    file.append("fmt ");
    put32(file, uint32_t(fmt.size()));
    file.append(fmt);
    file.append("data");
    put32(file, 0);
    return file;
}

TEST(AudioFormat, ReadsTheFormatOfWaveFiles)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int16_t channels;
        int32_t rate;
        int16_t bits;
        int32_t tag;
    };
    const Case cases[] = {
        {"pcm stereo", waveHeader(1, 2, 44100, 16, false), 2, 44100, 16, 1},
        {"pcm mono 8 bit", waveHeader(1, 1, 22050, 8, false), 1, 22050, 8, 1},
        {"extensible pcm", waveHeader(1, 2, 48000, 24, true), 2, 48000, 24, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = kztest::newTempDir() + QStringLiteral("/a.wav");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        cAudioFormat f;
        ASSERT_TRUE(f.ReadFromFile(path));
        EXPECT_EQ(f.FormatType, 2);
        EXPECT_EQ(f.Channels, c.channels);
        EXPECT_EQ(f.SampleRate, c.rate);
        EXPECT_EQ(f.BitsPerSample, c.bits);
        EXPECT_EQ(f.WaveFormatTag, c.tag);
        // In bits a second, unlike the byte rate in the header: 44100 * 2 * 16 = 1411200.
        EXPECT_EQ(f.BitRate, c.rate * c.channels * c.bits);
    }
}

TEST(AudioFormat, FilesItCannotReadLeaveItUnchanged)
{
    const QString dir = kztest::newTempDir();
    QFile junk(dir + QStringLiteral("/junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The format chunk claims 0x7fffffff bytes and the file ends right there. The length 20 is
    // passed because the literal contains zero bytes.
    junk.write("RIFF\x10\0\0\0WAVEfmt \xff\xff\xff\x7f", 20);
    junk.close();
    for (const QString& path : {dir + QStringLiteral("/missing.wav"), junk.fileName()}) {
        cAudioFormat f = sample();
        EXPECT_FALSE(f.ReadFromFile(path));
        EXPECT_EQ(f, sample());
    }
}

TEST(AudioFormat, OtherFormatsGoToTheInstalledProbe)
{
    const QString path = kztest::newTempDir() + QStringLiteral("/a.mp3");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("ID3");
    out.close();
    // The probe is static and so shared by all formats; it fills in the object it is given.
    cAudioFormat::setFileProbe([](const QString&, cAudioFormat& f) {
        f.FormatType = 4;
        f.BitRate = 192000;
        return true;
    });
    cAudioFormat f;
    EXPECT_TRUE(f.ReadFromFile(path));
    EXPECT_EQ(f.FormatType, 4);
    EXPECT_EQ(f.BitRate, 192000);
    // Removed again so that later tests do not meet it; without a probe the same file can no
    // longer be read.
    cAudioFormat::setFileProbe({});
    EXPECT_FALSE(cAudioFormat().ReadFromFile(path));
}

TEST(AudioFormat, MatchesTheNearestWmaProfile)
{
    struct Case {
        int32_t bitRate, sampleRate, channels, expected;
    };
    const Case cases[] = {
        {128000, 44100, 2, 2}, {48000, 44100, 2, 2},  {1411200, 44100, 2, 2},
        {64000, 44100, 1, 1},  {128000, 48000, 2, 2}, {16000, 22050, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        cAudioFormat f;
        f.FormatType = 16;
        // Starts at a value no case expects, so a call that leaves it unset fails.
        int32_t result = -1;
        EXPECT_TRUE(f.MatchWMAProfile(c.bitRate, c.sampleRate, c.channels, result));
        EXPECT_EQ(result, c.expected);
        // The match is also kept in the object, not just returned through result.
        EXPECT_EQ(f.WMAProfile(), c.expected);
    }
}

TEST(AudioFormat, DescriptionNamesKindRateAndLayout)
{
    cAudioFormat pcm;
    pcm.FormatType = 2;
    // The PCM text gives rate and bits; the WMA text gives the bit rate in thousands, 128000 as
    // 128 kbps.
    EXPECT_EQ(pcm.Description(0), QStringLiteral("PCM, 44100 Hz, 16 bit, Stereo"));
    EXPECT_EQ(sample().Description(0), QStringLiteral("WMA, 128 kbps, 48000 Hz, Mono"));
}

} // namespace
