// The audio-file kit against real files: every format written and read back,
// conversion, seeking, appending, profiles, processing and tags.
#include "tests/audio/AudioTestSupport.h"
#include "tests/platform/jor/AudioFixtures.h"

#include "platform/jor/JorWmaProfile.h"
#include "platform/jor/WaveFormatSuggest.h"
#include "platform/jor/cJorAudioFormat.h"
#include "platform/jor/cJorAudioProcessor.h"
#include "platform/jor/cJorAudioTags.h"
#include "platform/jor/cJorFormatConverter.h"
#include "platform/jor/cJorWMACoder.h"
#include "platform/teasel/cAudioFormat.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kzaudiotest;

namespace {

struct FormatCase {
    const char* name;
    const char* ext;
    int fileType;
    int rate;
    int channels;
    int bitRate;
    int64_t toleranceFrames; // codec delay and padding (and MP3's length estimate) allowed
};

void setFormat(cJorAudioFile& f, const FormatCase& c, const QString& dir)
{
    switch (c.fileType) {
    case jftMp3: {
        cJorAudioFormat fmt;
        fmt.SampleRate = c.rate;
        fmt.Channels = int16_t(c.channels);
        fmt.BitRate = c.bitRate;
        f.SetMP3Format(fmt);
        break;
    }
    case jftOgg:
    case jftOggVorbis:
        f.SetOggFormat(c.rate, int16_t(c.channels), c.bitRate, 0, 0, true);
        break;
    case jftMp2:
        f.SetMP2Format(c.rate, c.bitRate, int16_t(c.channels));
        break;
    case jftWma:
        f.SetWMAProfile(c.channels == 1 ? 1 : 2);
        break;
    default:
        if (QString(c.name) == QLatin1String("ima")) {
            QByteArray fmt;
            ASSERT_EQ(jor::suggestWaveFormat(17, c.rate, c.channels, fmt), 0);
            QFile t(dir + "/template.wav");
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            const auto n = uint32_t(fmt.size());
            QByteArray h = "RIFF" + QByteArray(4, '\0') + "WAVEfmt " +
                           QByteArray(reinterpret_cast<const char*>(&n), 4) + fmt + "data" +
                           QByteArray(4, '\0');
            t.write(h);
            t.close();
            ASSERT_TRUE(f.SetFormatFromFile(dir + "/template.wav")) << f.LastError().toStdString();
        } else {
            f.SetPCMFormat(c.rate, int16_t(c.channels), 16);
        }
    }
}

class FormatRoundTrip : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatRoundTrip, WrittenToneReadsBackWithItsFormatLengthAndLevel)
{
    const FormatCase& c = GetParam();
    const QString dir = kztest::newTempDir();
    const QString path = dir + "/tone." + c.ext;
    cJorAudioFile w;
    w.WMAMode = true;
    setFormat(w, c, dir);
    ASSERT_TRUE(w.CreateFile(path, c.fileType)) << w.LastError().toStdString();
    const JorSamples src = tone(c.rate, c.channels, 2.0, 441.0, 50.0);
    ASSERT_TRUE(w.WriteSamples(src)) << w.LastError().toStdString();
    ASSERT_TRUE(w.CloseFile()) << w.LastError().toStdString();
    EXPECT_EQ(w.LengthFrames(), int64_t(2 * c.rate));

    const Decoded d = readAll(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rate, c.rate);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_NEAR(double(d.frames()), 2.0 * c.rate, double(c.toleranceFrames));
    EXPECT_NEAR(double(d.lengthFrames), 2.0 * c.rate, double(c.toleranceFrames));
    EXPECT_NEAR(middleRmsDb(d.samples, d.channels), sineRmsDb(50.0), 1.0);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FormatRoundTrip,
                         testing::Values(FormatCase{"pcm", "wav", jftWav, 44100, 2, 0, 0},
                                         FormatCase{"pcm", "wav", jftWav, 8000, 1, 0, 0},
                                         FormatCase{"ima", "wav", jftWav, 44100, 2, 0, 2048},
                                         FormatCase{"mp3", "mp3", jftMp3, 44100, 2, 128000, 2304},
                                         FormatCase{"mp3", "mp3", jftMp3, 22050, 1, 64000, 2304},
                                         FormatCase{"ogg", "ogg", jftOggVorbis, 48000, 2, 128000, 64},
                                         FormatCase{"mp2", "mp2", jftMp2, 48000, 2, 192000, 1152},
                                         FormatCase{"wma", "wma", jftWma, 44100, 1, 0, 2048},
                                         FormatCase{"wma", "wma", jftWma, 44100, 2, 0, 2048}),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.param.rate) +
                                    "_" + std::to_string(info.param.channels);
                         });

TEST(JorAudioFile, ReaderConvertsToTheRateAndChannelsAsked)
{
    const QString path = kztest::newTempDir() + "/mono48.wav";
    ASSERT_TRUE(writeWav(path, 48000, 1, tone(48000, 1, 1.0, 441.0, 50.0)));
    cJorAudioFile f;
    ASSERT_TRUE(f.OpenFile(path, 0, jomRead));
    ASSERT_TRUE(f.SetRateAndChannels(44100, 2));
    EXPECT_EQ(f.LengthFrames(), 44100);
    JorSamples all, b;
    while (f.ReadSamples(10000, b) && !b.empty())
        all.insert(all.end(), b.begin(), b.end());
    EXPECT_NEAR(double(all.size()) / 2, 44100.0, 64.0);
    EXPECT_NEAR(middleRmsDb(all, 2), sineRmsDb(50.0), 0.2);
}

TEST(JorAudioFile, SeekLandsOnTheFrame)
{
    struct Case {
        const char* ext;
        int fileType;
        int64_t tolerance;
    };
    for (const Case c : {Case{"wav", jftWav, 0}, Case{"wma", jftWma, 0}, Case{"ogg", jftOggVorbis, 0}}) {
        SCOPED_TRACE(c.ext);
        const QString path = kztest::newTempDir() + "/click." + c.ext;
        JorSamples s = silence(44100, 2, 3.0);
        putClick(s, 44100, 2, 1.5);
        cJorAudioFile w;
        if (c.fileType == jftWma)
            w.SetWMAProfile(2);
        else
            w.SetPCMFormat(44100, 2, 16);
        ASSERT_TRUE(w.CreateFile(path, c.fileType)) << w.LastError().toStdString();
        ASSERT_TRUE(w.WriteSamples(s));
        ASSERT_TRUE(w.CloseFile());
        // Where the click lies when read from the start, and after a seek to 1 s.
        const Decoded whole = readAll(path);
        const int64_t clickAt = firstAbove(whole.samples, 2, 8000);
        ASSERT_GT(clickAt, 0);
        cJorAudioFile r;
        r.WMAMode = true;
        ASSERT_TRUE(r.OpenFile(path, 0, jomRead));
        ASSERT_TRUE(r.SeekFrame(44100, jsoStart));
        JorSamples b;
        ASSERT_TRUE(r.ReadSamples(88200, b));
        EXPECT_NEAR(double(firstAbove(b, 2, 8000)), double(clickAt - 44100), double(c.tolerance) + 1);
    }
}

TEST(JorAudioFile, AppendingToAWavFileExtendsIt)
{
    const QString path = kztest::newTempDir() + "/a.wav";
    ASSERT_TRUE(writeWav(path, 22050, 1, tone(22050, 1, 1.0, 441.0, 50.0)));
    cJorAudioFile f;
    ASSERT_TRUE(f.OpenFile(path, 0, jomAppend));
    ASSERT_TRUE(f.SeekFrame(0, jsoEnd));
    EXPECT_EQ(f.LengthMs(), 1000);
    ASSERT_TRUE(f.WriteSamples(silence(22050, 1, 0.5)));
    EXPECT_EQ(f.LengthMs(), 1500);
    ASSERT_TRUE(f.CloseFile());
    const Decoded d = readAll(path);
    EXPECT_EQ(d.lengthFrames, 33075);
    EXPECT_EQ(d.frames(), 33075);
    EXPECT_EQ(QFile(path).size(), 44 + 33075 * 2);
}

TEST(JorAudioFile, TruncatedWavKeepsItsDeclaredLengthAndReadsShort)
{
    const QString path = kztest::newTempDir() + "/cut.wav";
    ASSERT_TRUE(writeWav(path, 44100, 2, tone(44100, 2, 2.0, 441.0, 50.0)));
    QFile(path).resize(44 + 44100 * 4);
    const Decoded d = readAll(path);
    EXPECT_EQ(d.lengthFrames, 88200);
    EXPECT_EQ(d.frames(), 44100);
}

// A stream whose channel count changes part-way (MP3 frames may) reads at the
// layout it opened with, never past the end of a frame.
TEST(JorAudioFile, ChannelCountChangingMidStreamReadsSafely)
{
    const QString dir = kztest::newTempDir();
    QByteArray joined;
    for (const int channels : {2, 1}) {
        const QString part = dir + QStringLiteral("/part%1.mp3").arg(channels);
        cJorAudioFile w;
        cJorAudioFormat fmt;
        fmt.SampleRate = 44100;
        fmt.Channels = int16_t(channels);
        fmt.BitRate = 128000;
        w.SetMP3Format(fmt);
        ASSERT_TRUE(w.CreateFile(part, jftMp3));
        ASSERT_TRUE(w.WriteSamples(tone(44100, channels, 1.0, 441, 50)));
        ASSERT_TRUE(w.CloseFile());
        QFile f(part);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        joined += f.readAll();
    }
    QFile out(dir + "/joined.mp3");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(joined);
    out.close();
    const Decoded d = readAll(dir + "/joined.mp3");
    EXPECT_EQ(d.channels, 2);
    EXPECT_NEAR(double(d.frames()), 2.0 * 44100, 4000.0);
    EXPECT_NEAR(middleRmsDb(d.samples, 2), sineRmsDb(50.0), 1.0);
}

TEST(JorAudioFile, WmaFilesOpenOnlyInWmaMode)
{
    const QString path = kztest::newTempDir() + "/x.wma";
    cJorWMACoder c;
    ASSERT_TRUE(c.CreateFile(path)) << c.LastError().toStdString();
    ASSERT_TRUE(c.WriteSamples(tone(44100, 1, 0.5, 441, 50)));
    ASSERT_TRUE(c.CloseFile());
    cJorAudioFile f;
    EXPECT_FALSE(f.OpenFile(path, 0, jomRead));
    f.WMAMode = true;
    EXPECT_TRUE(f.OpenFile(path, 0, jomRead)) << f.LastError().toStdString();
}

TEST(JorAudioFile, FilesThatAreNotAudioDoNotOpen)
{
    const QString dir = kztest::newTempDir();
    QFile t(dir + "/text.wav");
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("this is not audio at all, only text");
    t.close();
    cJorAudioFile f;
    EXPECT_FALSE(f.OpenFile(dir + "/text.wav", 0, jomRead));
    EXPECT_FALSE(f.OpenFile(dir + "/missing.wav", 0, jomRead));
    EXPECT_FALSE(f.LastError().isEmpty());
}

// A header may claim any rate and layout; readers that take a second of frames
// at a time must not be asked for gigabytes by one.
TEST(JorAudioFile, ImplausibleWaveHeadersDoNotOpen)
{
    const QString dir = kztest::newTempDir();
    struct Case {
        uint32_t rate;
        uint16_t channels;
    };
    for (const Case c : {Case{2000000000u, 2}, Case{44100, 60000}, Case{0, 2}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
        const QByteArray data(4096, '\x11');
        QFile t(dir + "/odd.wav");
        ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
        t.write("RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(c.channels) +
                u32(c.rate) + u32(c.rate * 2u * c.channels) + u16(uint16_t(2 * c.channels)) + u16(16) +
                "data" + u32(uint32_t(data.size())) + data);
        t.close();
        cJorAudioFile f;
        EXPECT_FALSE(f.OpenFile(dir + "/odd.wav", 0, jomRead));
    }
}

TEST(JorWMACoder, ProfilesThatWmav2CannotEncodeAreRefused)
{
    const QString dir = kztest::newTempDir();
    struct Case {
        int tag;
        const char* words;
    };
    for (const Case c : {Case{354, "WMA Pro"}, Case{355, "WMA Lossless"}, Case{10, "WMA Voice"}}) {
        SCOPED_TRACE(c.words);
        QFile prx(dir + "/p.prx");
        ASSERT_TRUE(prx.open(QIODevice::WriteOnly | QIODevice::Truncate));
        prx.write(
            QStringLiteral("<profile name=\"x\"><streamconfig><wmmediatype><waveformatex wFormatTag=\"%1\" "
                           "nChannels=\"2\" nSamplesPerSec=\"44100\" nAvgBytesPerSec=\"16000\"/>"
                           "</wmmediatype></streamconfig></profile>")
                .arg(c.tag)
                .toUtf8());
        prx.close();
        cJorWMACoder coder;
        coder.ProfileFile = dir + "/p.prx";
        coder.ProfileNumber = 1;
        EXPECT_FALSE(coder.CreateFile(dir + "/out.wma"));
        EXPECT_TRUE(coder.LastError().contains(c.words)) << coder.LastError().toStdString();
        EXPECT_FALSE(QFile::exists(dir + "/out.wma"));
    }
    cJorWMACoder coder;
    coder.ProfileNumber = 3; // the shipped file has two
    EXPECT_FALSE(coder.CreateFile(dir + "/out.wma"));
}

// Profile numbers a format object picks must name the same profile in the
// shipped profile file that the coder encodes with.
TEST(JorWMACoder, ShippedProfilesAreTheOnesFormatsMatchFrom)
{
    QList<jor::WmaProfile> profiles;
    QString error;
    ASSERT_TRUE(jor::readWmaProfiles(cJorWMACoder::DefaultProfileFile(), profiles, error))
        << error.toStdString();
    const auto table = cAudioFormat::WMAProfiles();
    ASSERT_EQ(qsizetype(table.size()), profiles.size());
    for (const tyWMAProfile& p : table) {
        SCOPED_TRACE(p.Number);
        jor::WmaProfile loaded;
        ASSERT_TRUE(jor::loadWmaProfile(cJorWMACoder::DefaultProfileFile(), p.Number, loaded, error))
            << error.toStdString();
        EXPECT_EQ(loaded.sampleRate, p.SampleRate);
        EXPECT_EQ(loaded.channels, p.Channels);
        EXPECT_EQ(loaded.bitRate, p.BitRate);
    }
}

TEST(JorWMACoder, EncodesAtTheProfileFormatWhateverTheInput)
{
    const QString path = kztest::newTempDir() + "/in48.wma";
    cJorWMACoder c;
    c.ProfileNumber = 2;
    ASSERT_TRUE(c.SetInputFormat(48000, 1));
    ASSERT_TRUE(c.CreateFile(path));
    ASSERT_TRUE(c.WriteSamples(tone(48000, 1, 2.0, 441, 50)));
    ASSERT_TRUE(c.CloseFile());
    cJorWMACoder d;
    ASSERT_TRUE(d.OpenFile(path));
    EXPECT_EQ(d.SampleRate(), 44100);
    EXPECT_EQ(d.Channels(), 2);
    EXPECT_NEAR(double(d.LengthMs()), 2000.0, 50.0);
}

TEST(JorAudioProcessor, GainAndMixingSaturate)
{
    JorSamples b{10000, -10000, 1000, 32767, -32768};
    cJorAudioProcessor::ApplyGain(b, 500.0f);
    EXPECT_EQ(b, (JorSamples{32767, -32768, 5000, 32767, -32768}));
    const JorSamples m = cJorAudioProcessor::MixBuffers({30000, -30000, 100}, 75.0f, {30000, -30000}, 75.0f);
    EXPECT_EQ(m, (JorSamples{32767, -32768, 75}));
}

TEST(JorAudioProcessor, TrimsQuietEndsByWholeFrames)
{
    cJorAudioProcessor p;
    p.setChannels(2);
    JorSamples b{0, 0, 1, 0, 0, 200, 5, 5, 300, 0, 0, 1};
    JorSamples lead = b;
    p.TrimLeadingQuiet(lead, 100, 0);
    EXPECT_EQ(lead, (JorSamples{0, 200, 5, 5, 300, 0, 0, 1}));
    JorSamples trail = b;
    p.TrimTrailingQuiet(trail, 100, 0);
    EXPECT_EQ(trail, (JorSamples{0, 0, 1, 0, 0, 200, 5, 5, 300, 0}));
    JorSamples quiet{1, 2, 3, 4};
    p.TrimTrailingQuiet(quiet, 100, 0);
    EXPECT_TRUE(quiet.empty());
}

TEST(JorAudioProcessor, LevelConversions)
{
    EXPECT_NEAR(cJorAudioProcessor::DecibelsToPercent(-6.0206f), 50.0, 0.001);
    EXPECT_NEAR(cJorAudioProcessor::DecibelsToPercent(0.0f), 100.0, 1e-9);
    int32_t level = 0;
    cJorAudioProcessor::PercentToLevel(50.0f, level);
    EXPECT_EQ(level, 16384);
    cJorAudioProcessor::PercentToLevel(100.0f, level);
    EXPECT_EQ(level, 32767);
}

TEST(JorAudioProcessor, BandFilterPassesItsCentreAndCutsFarFrequencies)
{
    cJorAudioProcessor p;
    p.setChannels(1);
    p.setSampleRate(44100);
    const double centre = std::sqrt(150.0 * 390.0);
    for (const double hz : {centre, 30.0, 3000.0}) {
        SCOPED_TRACE(hz);
        JorSamples b = tone(44100, 1, 1.0, hz, 50.0);
        p.setChannels(1);
        p.BandFilter(b, 150.0, 390.0);
        const double db = middleRmsDb(b, 1) - sineRmsDb(50.0);
        if (hz == centre)
            EXPECT_NEAR(db, 0.0, 0.1);
        else
            EXPECT_LT(db, -10.0);
    }
}

TEST(JorFormatConverter, ConvertsAStreamBlockByBlock)
{
    cJorFormatConverter c;
    c.SetInputFormat(48000, 1);
    c.SetOutputFormat(44100, 2, 16);
    int32_t result = -1;
    ASSERT_TRUE(c.Prepare(1, result));
    EXPECT_EQ(result, 0);
    const JorSamples in = tone(48000, 1, 2.0, 441, 50);
    JorSamples out;
    for (size_t at = 0; at < in.size(); at += 48000) {
        const QByteArray bytes = c.Convert(JorSamples(in.begin() + at, in.begin() + at + 48000));
        const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
        out.insert(out.end(), s, s + bytes.size() / 2);
    }
    EXPECT_NEAR(double(out.size()) / 2, 88200.0, 64.0);
    EXPECT_NEAR(middleRmsDb(out, 2), sineRmsDb(50.0), 0.2);
}

TEST(JorAudioTags, TagsCopyFromOneFileToAnother)
{
    const QString dir = kztest::newTempDir();
    for (const char* ext : {"mp3", "ogg"}) {
        SCOPED_TRACE(ext);
        cJorAudioFile w;
        w.SetOggFormat(44100, 2, 128000, 0, 0, true);
        const QString a = dir + "/a." + ext, b = dir + "/b." + ext;
        for (const QString& p : {a, b}) {
            ASSERT_TRUE(w.CreateFile(p, QString(ext) == "mp3" ? jftMp3 : jftOggVorbis));
            w.WriteSamples(tone(44100, 2, 0.5, 441, 50));
            ASSERT_TRUE(w.CloseFile());
        }
        cJorAudioTags t;
        t.Tags = {{"title", "Morning link"}, {"artist", "Presenter"}};
        ASSERT_TRUE(t.WriteTags(a)) << t.LastError.toStdString();
        cJorAudioTags copy;
        ASSERT_TRUE(copy.ReadTags(a));
        ASSERT_TRUE(copy.WriteTags(b));
        cJorAudioTags check;
        ASSERT_TRUE(check.ReadTags(b));
        bool title = false;
        for (const auto& [k, v] : check.Tags)
            title = title || (k.compare("title", Qt::CaseInsensitive) == 0 && v == "Morning link");
        EXPECT_TRUE(title);
        EXPECT_TRUE(check.IsValidFile(b));
        EXPECT_TRUE(check.IsReadableFile(b));
        EXPECT_NEAR(double(readAll(b).frames()), 22050.0, 1200.0);
    }
}

// Rewriting a file with its tags replaces it only with a complete copy, and
// touches nothing else beside it.
TEST(JorAudioTags, AFailedRewriteLeavesTheFileAndItsNeighbours)
{
    const QString dir = kztest::newTempDir();
    const QString a = dir + "/a.ogg";
    cJorAudioFile w;
    w.SetOggFormat(44100, 2, 128000, 0, 0, true);
    ASSERT_TRUE(w.CreateFile(a, jftOggVorbis));
    w.WriteSamples(tone(44100, 2, 2.0, 441, 50));
    ASSERT_TRUE(w.CloseFile());
    QFile neighbour(a + ".tags.tmp");
    ASSERT_TRUE(neighbour.open(QIODevice::WriteOnly));
    neighbour.write("kept");
    neighbour.close();
    const QByteArray before = [&] {
        QFile f(a);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    cJorAudioTags t;
    t.Tags = {{"title", "Morning link"}};
    {
        kzaudiotest::DiskFull full(rlim_t(before.size() / 2));
        EXPECT_FALSE(t.WriteTags(a));
    }
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    ASSERT_TRUE(neighbour.open(QIODevice::ReadOnly));
    EXPECT_EQ(neighbour.readAll(), QByteArray("kept"));
    EXPECT_EQ(kzaudiotest::filesIn(dir), (QStringList{"a.ogg", "a.ogg.tags.tmp"}));
    const auto permissions = QFile::permissions(a);
    EXPECT_TRUE(t.WriteTags(a)) << t.LastError.toStdString();
    EXPECT_EQ(kzaudiotest::filesIn(dir), (QStringList{"a.ogg", "a.ogg.tags.tmp"}));
    EXPECT_EQ(QFile::permissions(a), permissions);
}

TEST(WaveFormatSuggest, FillsTheTagsOwnFields)
{
    QByteArray f;
    ASSERT_EQ(jor::suggestWaveFormat(17, 44100, 2, f), 0);
    ASSERT_EQ(f.size(), 20);
    auto u16 = [&](int at) { return int(uint8_t(f[at]) | (uint8_t(f[at + 1]) << 8)); };
    EXPECT_EQ(u16(0), 17);
    EXPECT_EQ(u16(2), 2);
    EXPECT_EQ(u16(12), 2048); // block align
    EXPECT_EQ(u16(14), 4);
    EXPECT_EQ(u16(16), 2);    // extra bytes
    EXPECT_EQ(u16(18), 2041); // samples per block
    EXPECT_EQ(jor::suggestWaveFormat(9999, 44100, 2, f), jor::kWaveSuggestNotPossible);
}

} // namespace
