// WMA compression and decompression on real files: round trips with the shipped
// profiles, intro and extro parts padded to the cart's timeline, normalising,
// cancelling, damaged sources and full disks.
#include "audio/cAudioCompress.h"

#include "tests/audio/AudioTestSupport.h"
#include "tests/platform/jor/AudioFixtures.h"

#include "platform/jor/JorWmaProfile.h"
#include "platform/jor/cJorWMACoder.h"
#include "platform/os/Folders.h"

#include "TestEnv.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

using namespace kzaudiotest;

namespace {

constexpr int kWmaFrame = 2048; // frames of one wmav2 frame at 44.1 and 48 kHz

// Logs the signals of one cAudioCompress in the order they arrive. Compressing and decompressing
// feed the same two lists, and since the progress signals pass their cancel flag by reference, a
// test can also stop the work from here.
struct Recorder {
    QStringList seen;
    QList<int> progress;
    // Zero-based index of the progress call that sets the cancel flag, so 0 stops at the first
    // percentage. With -1 no call matches, because progress already holds an entry when the
    // comparison runs.
    int cancelAtCall = -1;
    explicit Recorder(cAudioCompress& c)
    {
        auto onProgress = [this](const char* what, int32_t p, bool& cancel) {
            seen << QString(what);
            progress << p;
            if (progress.size() - 1 == cancelAtCall)
                cancel = true;
        };
        QObject::connect(&c, &cAudioCompress::CompressStarted, [this] { seen << "CompressStarted"; });
        QObject::connect(&c, &cAudioCompress::CompressProgress,
                         [=](int32_t p, bool& k) { onProgress("CompressProgress", p, k); });
        QObject::connect(&c, &cAudioCompress::CompressFinished, [this] { seen << "CompressFinished"; });
        QObject::connect(&c, &cAudioCompress::DeCompressStarted, [this] { seen << "DeCompressStarted"; });
        QObject::connect(&c, &cAudioCompress::DeCompressProgress,
                         [=](int32_t p, bool& k) { onProgress("DeCompressProgress", p, k); });
        QObject::connect(&c, &cAudioCompress::DeCompressFinished, [this] { seen << "DeCompressFinished"; });
    }
};

class CompressTest : public testing::Test {
protected:
    QString dir = kztest::newTempDir();
    // Read by wma() at each call, while compress keeps the path it was given in SetUp. Reassigning
    // prx in a test changes how sources are encoded, not the profile file compress uses.
    QString prx = kzos::findResource("kiv.prx");
    cAudioCompress compress;

    // A failed ASSERT in SetUp keeps the test body from running, so a resource that isn't found is
    // reported here and not as a puzzling coder or padding failure.
    void SetUp() override
    {
        ASSERT_FALSE(prx.isEmpty());
        compress.WMAPrxFile = prx;
        compress.NoAudioClip = kzos::findResource("noaudio.wav");
        ASSERT_FALSE(compress.NoAudioClip.isEmpty());
    }
    // Uses EXPECT because the ASSERT macros return without a value and don't compile in a function
    // that returns the path. After a failed write the path still comes back.
    QString wav(const QString& name, int rate, int channels, const JorSamples& s)
    {
        const QString path = dir + "/" + name;
        EXPECT_TRUE(writeWav(path, rate, channels, s));
        return path;
    }
    // Encodes directly with the coder, so the decompression tests don't depend on CompressFile.
    // The input format is set before the file is created, and CloseFile is checked too, as
    // finishing the file can fail.
    QString wma(const QString& name, int rate, int channels, const JorSamples& s, int profile = 2)
    {
        const QString path = dir + "/" + name;
        cJorWMACoder c;
        c.ProfileFile = prx;
        c.ProfileNumber = profile;
        EXPECT_TRUE(c.SetInputFormat(rate, int16_t(channels)));
        EXPECT_TRUE(c.CreateFile(path));
        EXPECT_TRUE(c.WriteSamples(s));
        EXPECT_TRUE(c.CloseFile());
        return path;
    }
};

// Bits per second of the audio packets, without the container's header and padding.
double audioBitRate(const QString& file)
{
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(file).constData(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(fmt, nullptr);
    int64_t bytes = 0;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        bytes += pkt->size;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    const double seconds = double(fmt->duration) / AV_TIME_BASE;
    avformat_close_input(&fmt);
    // For example, 72000 packet bytes over 6 s give 72000 * 8 / 6 = 96000 bits per second. An
    // unknown duration, which FFmpeg marks with a large negative value, gives 0.
    return seconds > 0 ? double(bytes) * 8.0 / seconds : 0;
}

// Rate and channels describe the source WAV, not the encoded file. The profile number counts from
// 1, so the test subtracts 1 to index the list of profiles.
struct RoundTrip {
    int rate;
    int channels;
    int profile;
};

class WmaRoundTrip : public CompressTest, public testing::WithParamInterface<RoundTrip> {};

// The encoded file must take the profile's format whatever the source has, and the decoded one
// must be 44100 Hz stereo in each case. A 6 s source therefore comes back as 264600 frames, give
// or take one WMA frame, even from 48000 Hz.
TEST_P(WmaRoundTrip, WavToWmaToWavKeepsLengthLevelAndProfileFormat)
{
    const RoundTrip c = GetParam();
    QList<jor::WmaProfile> profiles;
    QString error;
    ASSERT_TRUE(jor::readWmaProfiles(prx, profiles, error));
    const jor::WmaProfile& p = profiles.at(c.profile - 1);
    const double seconds = 6.0;
    const QString src = wav("src.wav", c.rate, c.channels, tone(c.rate, c.channels, seconds, 441.0, 50.0));
    // Nothing here makes the folder "up", so the compression succeeds only if CompressFile creates
    // it.
    const QString up = dir + "/up/tal00042.wma";
    Recorder rec(compress);
    ASSERT_TRUE(compress.CompressFile(src, up, c.profile, false, 0, 0));
    EXPECT_EQ(rec.seen.first(), "CompressStarted");
    EXPECT_EQ(rec.seen.last(), "CompressFinished");

    cJorWMACoder check;
    ASSERT_TRUE(check.OpenFile(up));
    EXPECT_EQ(check.SampleRate(), p.sampleRate);
    EXPECT_EQ(check.Channels(), p.channels);
    check.CloseFile();
    EXPECT_NEAR(audioBitRate(up), double(p.bitRate), 0.05 * p.bitRate);

    const QString down = dir + "/tal00042.wav";
    ASSERT_TRUE(compress.DeCompressFile(up, down, apWhole, 0));
    const Decoded d = readAll(down);
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_NEAR(double(d.frames()), seconds * 44100, kWmaFrame);
    EXPECT_NEAR(middleRmsDb(d.samples, 2), sineRmsDb(50.0), 1.0);
}

INSTANTIATE_TEST_SUITE_P(ShippedProfiles, WmaRoundTrip,
                         testing::Values(RoundTrip{44100, 1, 1}, RoundTrip{44100, 2, 2},
                                         RoundTrip{48000, 1, 1}, RoundTrip{48000, 2, 2},
                                         RoundTrip{48000, 2, 1}),
                         [](const auto& info) {
                             // Gives names such as 48000Hz_2ch_profile1. GoogleTest needs unique
                             // names, and without the profile number the last two rows would both
                             // be 48000Hz_2ch.
                             return std::to_string(info.param.rate) + "Hz_" +
                                    std::to_string(info.param.channels) + "ch_profile" +
                                    std::to_string(info.param.profile);
                         });

// A missing source is noticed before any signal is raised, so seen stays empty. A refused profile
// is noticed later, and CompressFinished must still arrive so that listeners can tell the work has
// ended.
TEST_F(CompressTest, MissingSourceOrRefusedProfileCompressesNothing)
{
    Recorder rec(compress);
    EXPECT_FALSE(compress.CompressFile(dir + "/missing.wav", dir + "/x.wma", 1, false, 0, 0));
    EXPECT_TRUE(rec.seen.isEmpty());

    const QString src = wav("s.wav", 44100, 2, tone(44100, 2, 1.0, 441, 50));
    QFile pro(dir + "/pro.prx");
    ASSERT_TRUE(pro.open(QIODevice::WriteOnly));
    pro.write("<profile><waveformatex wFormatTag=\"354\" nChannels=\"2\" nSamplesPerSec=\"44100\" "
              "nAvgBytesPerSec=\"16000\"/></profile>");
    pro.close();
    compress.WMAPrxFile = dir + "/pro.prx";
    EXPECT_FALSE(compress.CompressFile(src, dir + "/x.wma", 1, false, 0, 0));
    EXPECT_FALSE(QFile::exists(dir + "/x.wma"));
    EXPECT_EQ(rec.seen.last(), "CompressFinished");
}

// Cancelling at the first percentage must stop the work at once, hence exactly one progress entry.
// Intro and extro files are switched on, so the folder listing also proves that neither of them is
// left.
TEST_F(CompressTest, CancelledCompressionDeletesEveryOutput)
{
    const QString src = wav("s.wav", 44100, 2, tone(44100, 2, 5.0, 441, 50));
    Recorder rec(compress);
    rec.cancelAtCall = 0;
    const QString dst = dir + "/c.wma";
    EXPECT_FALSE(compress.CompressFile(src, dst, 2, true, 1, 3));
    EXPECT_EQ(rec.seen.last(), "CompressFinished");
    EXPECT_EQ(rec.progress.size(), 1);
    EXPECT_EQ(filesIn(dir), QStringList{"s.wav"});
}

TEST_F(CompressTest, IntroAndExtroFilesTakeTheBlocksAroundTheirPoints)
{
    // Blocks of one second: those starting before 5 + 20 s go to the intro file,
    // those starting after 35 - 20 s to the extro file.
    const QString src = wav("s.wav", 44100, 1, tone(44100, 1, 45.0, 441, 50));
    const QString dst = dir + "/tal00007.wma";
    ASSERT_TRUE(compress.CompressFile(src, dst, 1, true, 5, 35));
    EXPECT_EQ(cAudioCompress::IntroFileName(dst), dir + "/tal00007_intro.wma");
    EXPECT_EQ(cAudioCompress::ExtroFileName(dst), dir + "/tal00007_extro.wma");
    // The 45 blocks start at seconds 0 to 44. Starts 0 to 24 make 25 s of intro, and starts 16 to
    // 44 make 29 s of extro, because the block at 15 isn't after 15. Blocks 16 to 24 land in both
    // files.
    const struct {
        QString file;
        double seconds;
    } cases[] = {{dst, 45}, {dir + "/tal00007_intro.wma", 25}, {dir + "/tal00007_extro.wma", 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_NEAR(double(readAll(c.file).frames()), c.seconds * 44100, kWmaFrame);
    }
}

TEST_F(CompressTest, DownloadedPartsArePaddedToTheCartsTimeline)
{
    // A 20 s cart; the server sends a 6 s part with a click 2 s into it.
    struct Case {
        int32_t part;
        double clickInResult;
        double length;
    };
    // The extro gets 20 - 6 = 14 s of silence in front, which moves the click from 2 s to 16 s.
    // The intro gets its silence behind, so its click stays. The whole file keeps its 6 s although
    // 20 s is passed.
    for (const Case c : {Case{apExtro, 16.0, 20.0}, Case{apIntro, 2.0, 20.0}, Case{apWhole, 2.0, 6.0}}) {
        SCOPED_TRACE(c.part);
        JorSamples s = silence(44100, 2, 6.0);
        putClick(s, 44100, 2, 2.0);
        const QString part = wma("part.wma", 44100, 2, s);
        const QString cached = dir + "/tal00099.wav";
        Recorder rec(compress);
        ASSERT_TRUE(compress.DeCompressFile(part, cached, c.part, 20.0));
        const Decoded d = readAll(cached);
        EXPECT_EQ(d.rate, 44100);
        EXPECT_NEAR(double(d.frames()), c.length * 44100, kWmaFrame);
        EXPECT_NEAR(double(firstAbove(d.samples, 2, 8000)), c.clickInResult * 44100, kWmaFrame);
        EXPECT_GE(rec.progress.last(), 95); // the container's length is an estimate
        for (int i = 1; i < rec.progress.size(); ++i)
            EXPECT_GE(rec.progress[i], rec.progress[i - 1]);
        if (c.part == apExtro) {
            // The silence takes the first 70 % of the progress, the decoding the rest.
            EXPECT_LE(rec.progress.first(), 70);
            EXPECT_TRUE(rec.progress.contains(70));
        }
    }
}

// Without the silence clip decoding still succeeds and gives the bare 4 s. A required length of 1
// s, below the 4 s of the part, adds nothing and cuts nothing.
TEST_F(CompressTest, DecodingWithoutTheSilenceClipOrWithAShortRequiredLength)
{
    const QString part = wma("p.wma", 44100, 2, tone(44100, 2, 4.0, 441, 50));
    compress.NoAudioClip = dir + "/none.wav";
    ASSERT_TRUE(compress.DeCompressFile(part, dir + "/a.wav", apExtro, 20.0));
    EXPECT_NEAR(double(readAll(dir + "/a.wav").frames()), 4.0 * 44100, kWmaFrame);
    compress.NoAudioClip = kzos::findResource("noaudio.wav");
    ASSERT_TRUE(compress.DeCompressFile(part, dir + "/b.wav", apIntro, 1.0));
    EXPECT_NEAR(double(readAll(dir + "/b.wav").frames()), 4.0 * 44100, kWmaFrame);
}

TEST_F(CompressTest, MonoFortyEightKilohertzIsConvertedToTheCacheFormat)
{
    QFile mono48(dir + "/m48.prx");
    ASSERT_TRUE(mono48.open(QIODevice::WriteOnly));
    mono48.write("<profile><waveformatex wFormatTag=\"353\" nChannels=\"1\" nSamplesPerSec=\"48000\" "
                 "nAvgBytesPerSec=\"8000\"/></profile>");
    mono48.close();
    prx = mono48.fileName();
    const QString src = wma("m.wma", 48000, 1, tone(48000, 1, 3.0, 441, 50), 1);
    // Confirms that the source really is 48000 Hz mono. Otherwise the checks below could pass
    // without converting anything.
    cJorWMACoder check;
    ASSERT_TRUE(check.OpenFile(src));
    ASSERT_EQ(check.SampleRate(), 48000);
    ASSERT_EQ(check.Channels(), 1);
    check.CloseFile();
    ASSERT_TRUE(compress.DeCompressFile(src, dir + "/m.wav", apWhole, 0));
    const Decoded d = readAll(dir + "/m.wav");
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_NEAR(double(d.frames()), 3.0 * 44100, kWmaFrame);
    EXPECT_NEAR(middleRmsDb(d.samples, 2), sineRmsDb(50.0), 1.0);
    // Every decoded frame is converted, the converter's last ones too.
    cJorWMACoder decoded;
    ASSERT_TRUE(decoded.OpenFile(src));
    JorSamples all, b;
    // A true result with an empty block marks the end of the file, so the loop stops on that as
    // well as on an error.
    while (decoded.ReadSamples(48000, b) && !b.empty())
        all.insert(all.end(), b.begin(), b.end());
    // 144000 mono frames at 48000 Hz become 132300 at 44100 Hz. The limit of 2 frames is far
    // tighter than kWmaFrame, so a converter that isn't emptied at the end shows up here.
    EXPECT_NEAR(double(d.frames()), double(all.size()) * 44100.0 / 48000.0, 2.0);
}

TEST_F(CompressTest, NormalisingScalesThePeakToTheTarget)
{
    struct Case {
        double peak;
        float target;
        double expectedPeak;
    };
    // A peak of 50 % needs a gain of 1.9 to reach 95 %. Silence has a peak of 0, from which no
    // gain can be worked out, and must stay at 0. The sources are WAV files, so no lossy coding
    // blurs the peak.
    for (const Case c : {Case{50, 95, 95}, Case{0, 95, 0}}) {
        SCOPED_TRACE(c.peak);
        const JorSamples s = c.peak > 0 ? tone(44100, 2, 2.0, 441, c.peak) : silence(44100, 2, 2.0);
        const QString src = wav("n.wav", 44100, 2, s);
        compress.Normalise = true;
        compress.NormalisePercent = c.target;
        ASSERT_TRUE(compress.DeCompressFile(src, dir + "/n_out.wav", apWhole, 0));
        const Decoded d = readAll(dir + "/n_out.wav");
        int peak = 0;
        for (int16_t v : d.samples)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_NEAR(peak / 32767.0 * 100.0, c.expectedPeak, 0.1);
    }
}

TEST_F(CompressTest, DamagedDownloadsAndFullDisksLeaveNoCachedFile)
{
    const QString good = wma("good.wma", 44100, 2, tone(44100, 2, 10.0, 441, 50));
    const QString cut = dir + "/cut.wma";
    QFile::copy(good, cut);
    QFile(cut).resize(QFile(good).size() / 2);
    QFile junk(dir + "/junk.wma");
    junk.open(QIODevice::WriteOnly);
    junk.write(QByteArray(8000, 'j'));
    junk.close();

    Recorder rec(compress);
    EXPECT_FALSE(compress.DeCompressFile(cut, dir + "/a.wav", apWhole, 0));
    EXPECT_FALSE(QFile::exists(dir + "/a.wav"));
    EXPECT_FALSE(compress.DeCompressFile(junk.fileName(), dir + "/b.wav", apWhole, 0));
    EXPECT_FALSE(QFile::exists(dir + "/b.wav"));
    EXPECT_FALSE(compress.DeCompressFile(dir + "/missing.wma", dir + "/c.wav", apWhole, 0));
    {
        // Ten seconds of 16-bit stereo at 44100 Hz take 1764000 bytes, far more than the 300000
        // given here. The braces end the limit before the later files are written.
        DiskFull full(300000);
        EXPECT_FALSE(compress.DeCompressFile(good, dir + "/d.wav", apWhole, 0));
    }
    EXPECT_FALSE(QFile::exists(dir + "/d.wav"));

    const QString src = wav("s.wav", 44100, 2, tone(44100, 2, 10.0, 441, 50));
    const QString cutWav = wav("cut.wav", 44100, 2, tone(44100, 2, 10.0, 441, 50));
    // Keeps 44 bytes of header and 3 s of data at 4 bytes a frame, while the header still
    // announces 10 s. The shortfall must count as an error.
    QFile(cutWav).resize(44 + 44100 * 4 * 3);
    EXPECT_FALSE(compress.CompressFile(cutWav, dir + "/e.wma", 2, false, 0, 0));
    EXPECT_FALSE(QFile::exists(dir + "/e.wma"));
    {
        DiskFull full(20000);
        EXPECT_FALSE(compress.CompressFile(src, dir + "/f.wma", 2, false, 0, 0));
    }
    EXPECT_FALSE(QFile::exists(dir + "/f.wma"));
}

TEST_F(CompressTest, PaddingPutsSilenceBeforeOrAfterTheAudio)
{
    JorSamples s = silence(22050, 1, 1.0);
    putClick(s, 22050, 1, 0.5);
    struct Case {
        const char* name;
        bool start;
        double required;
        double length;
        double click;
    };
    // Padding fills up to the required length: 3.0 s for a 1 s file means 2 s of silence in front,
    // so the click moves from 0.5 s to 2.5 s. Padding the end leaves the click in place. A
    // required 0.5 s is already met and changes nothing.
    for (const Case c : {Case{"start", true, 3.0, 3.0, 2.5}, Case{"start, long enough", true, 0.5, 1.0, 0.5},
                         Case{"end", false, 2.5, 2.5, 0.5}, Case{"end, long enough", false, 0.5, 1.0, 0.5}}) {
        SCOPED_TRACE(c.name);
        const QString f = wav("pad.wav", 22050, 1, s);
        if (c.start)
            compress.PadStart(f, c.required);
        else
            compress.PadEnd(f, c.required);
        const Decoded d = readAll(f);
        EXPECT_EQ(d.rate, 22050);
        EXPECT_EQ(d.frames(), int64_t(c.length * 22050));
        EXPECT_EQ(firstAbove(d.samples, 1, 8000), int64_t(c.click * 22050));
        EXPECT_EQ(filesIn(dir), QStringList{"pad.wav"});
    }
    // A file that cannot be read stays as it was, and nothing is left beside it.
    QFile junk(dir + "/pad.wav");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("not audio");
    junk.close();
    compress.PadStart(dir + "/pad.wav", 3.0);
    compress.PadEnd(dir + "/pad.wav", 3.0);
    EXPECT_EQ(QFile(dir + "/pad.wav").size(), 9);
    EXPECT_EQ(filesIn(dir), QStringList{"pad.wav"});
}

TEST_F(CompressTest, PaddingTheStartLeavesFilesBesideItAlone)
{
    const QString f = wav("pad.wav", 22050, 1, silence(22050, 1, 1.0));
    // A neighbour whose name could easily serve as a scratch name during the rewrite. PadStart
    // must neither replace nor remove it, so its content is checked too.
    QFile other(dir + "/pad.wav.old");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("the user's own");
    other.close();
    compress.PadStart(f, 2.0);
    EXPECT_EQ(readAll(f).frames(), 2 * 22050);
    EXPECT_EQ(filesIn(dir), (QStringList{"pad.wav", "pad.wav.old"}));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("the user's own"));
}

} // namespace

namespace {
// A resampled source delivers its length only to within the converter's rounding;
// the encoding must still count as complete at any length.
TEST_F(CompressTest, ResampledSourcesOfAnyLengthCompress)
{
    // Conversion seldom gives whole frames: 997 frames at 32000 Hz would be 1373.99 at 44100 Hz. A
    // single frame is the extreme case, with hardly anything for the converter to work on.
    for (const int frames : {1, 997, 12347, 48001, 96007}) {
        for (const int rate : {22050, 48000, 32000}) {
            SCOPED_TRACE(std::to_string(frames) + " frames at " + std::to_string(rate));
            const QString src = wav("odd.wav", rate, 2, tone(rate, 2, double(frames) / rate, 441.0, 50.0));
            EXPECT_TRUE(compress.CompressFile(src, dir + "/odd.wma", 2, false, 0, 0));
        }
    }
}
} // namespace
