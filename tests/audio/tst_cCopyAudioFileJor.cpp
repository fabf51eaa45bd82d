// The audio file copier: error codes, positions, normalising, auto-top, segues,
// extros, damaged sources and full disks, on real files.
#include "audio/cCopyAudioFileJor.h"

#include "tests/audio/AudioTestSupport.h"
#include "tests/platform/jor/AudioFixtures.h"

#include "platform/jor/cJorAudioTags.h"
#include "platform/jor/cJorWMACoder.h"
#include "platform/marram/MarramTesting.h"

#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kzaudiotest;

namespace {

// Records the copier's events in order; a handler may cancel at a chosen event.
struct Events {
    // Each entry is the bare event name or, for progress, the name, a colon and the percentage, so
    // one list keeps the order across all kinds.
    QStringList seen;
    QString cancelAt; // e.g. "AddAudioProgress:0"
    explicit Events(cCopyAudioFileJor& c)
    {
        // The event is logged before the cancel test, so the one that cancels appears in seen as
        // well. The two end events carry no flag and pass nullptr, which means naming them in
        // cancelAt has no effect.
        auto note = [this](const QString& what, bool* cancel) {
            seen << what;
            if (cancel && what == cancelAt)
                *cancel = true;
        };
        QObject::connect(&c, &cCopyAudioFileJor::ScanAudioStart,
                         [=](bool& k) { note("ScanAudioStart", &k); });
        QObject::connect(&c, &cCopyAudioFileJor::ScanAudioProgress, [=](int16_t p, bool& k) {
            note(QStringLiteral("ScanAudioProgress:%1").arg(p), &k);
        });
        QObject::connect(&c, &cCopyAudioFileJor::ScanAudioEnd, [=] { note("ScanAudioEnd", nullptr); });
        QObject::connect(&c, &cCopyAudioFileJor::AddAudioStart, [=](bool& k) { note("AddAudioStart", &k); });
        QObject::connect(&c, &cCopyAudioFileJor::AddAudioProgress,
                         [=](int16_t p, bool& k) { note(QStringLiteral("AddAudioProgress:%1").arg(p), &k); });
        QObject::connect(&c, &cCopyAudioFileJor::AddAudioEnd, [=] { note("AddAudioEnd", nullptr); });
    }
    // The colon is part of the match, so start and end events are left out. For
    // "ScanAudioProgress:33" the kind has 17 characters, and the text from position 18 on gives
    // 33.
    QList<int> progress(const QString& kind) const
    {
        QList<int> out;
        for (const QString& s : seen)
            if (s.startsWith(kind + ":"))
                out << s.mid(kind.size() + 1).toInt();
        return out;
    }
};

class CopierTest : public testing::Test {
protected:
    QString dir = kztest::newTempDir();
    cCopyAudioFileJor copier;

    QString wav(const QString& name, int rate, int channels, const JorSamples& s)
    {
        const QString path = dir + "/" + name;
        EXPECT_TRUE(writeWav(path, rate, channels, s));
        return path;
    }
    // CopyAudioFile takes the format and both times by reference and writes back what it used.
    // They are kept in members so that a test can look at them after the call. A time of -1 leaves
    // that end of the range open.
    int32_t copy(const QString& src, const QString& dst, std::shared_ptr<cAudioFormat> fmt, float start = -1,
                 float end = -1)
    {
        lastFormat = std::move(fmt);
        startTime = start;
        endTime = end;
        int32_t attributes = 128;
        bool silent = true;
        return copier.CopyAudioFile(src, dst, lastFormat, startTime, endTime, false, attributes, silent);
    }
    std::shared_ptr<cAudioFormat> lastFormat;
    float startTime = -1, endTime = -1;
    // An AAC file (a Media Foundation source) of a tone; empty without ffmpeg.
    QString aacSource(int rate, int channels, double seconds)
    {
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg.isEmpty())
            return QString();
        const QString source = wav("s.wav", rate, channels, tone(rate, channels, seconds, 441, 50));
        const QString m4a = dir + "/s.m4a";
        // QProcess::execute gives a negative value if the program can't be started or crashes, so
        // comparing with 0 covers those cases as well as an error from ffmpeg itself.
        EXPECT_EQ(QProcess::execute(ffmpeg, {"-v", "quiet", "-y", "-i", source, "-c:a", "aac", m4a}), 0);
        return m4a;
    }
};

TEST_F(CopierTest, EveryErrorCodeHasItsText)
{
    // The texts are compared word for word. -14 lies between named codes but has no text of its
    // own, so it gets the same general wording as codes outside the range, such as -17 and 7.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "No problem"},
        {-1, "The source file was invalid"},
        {-2, "The destination file was invalid"},
        {-3, "The sample rate was invalid"},
        {-4, "The number of channels was invalid"},
        {-5, "The source file could not be opened"},
        {-6, "The Start Position in the source file was invalid"},
        {-7, "The End Position in the source file was invalid"},
        {-8, "The Start Position was after the End Position"},
        {-9, "LissomCompress could not load"},
        {-10, "The destination file could not be created"},
        {-11, "No Destination Audio Format was supplied"},
        {-12, "The Destination Audio Format Type was invalid"},
        {-13, "The amount of audio to retain was invalid"},
        {-14, "Unknown problem, the code was -14"},
        {-15, "The existing destination file could not be deleted"},
        {-16, "There was no audio to between the Start and End positions"},
        {-17, "Unknown problem, the code was -17"},
        {7, "Unknown problem, the code was 7"}};
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(cCopyAudioFileJor::ErrorDescription(code), QString(text));
    }
}

TEST_F(CopierTest, PropertiesAreClamped)
{
    // Values outside the range are moved to its nearest end and not refused. The lower end for the
    // normalising target is a tiny positive number, so asking for 0 doesn't give a target of 0.
    copier.setNormalisePercentage(900);
    EXPECT_FLOAT_EQ(copier.NormalisePercentage(), 500);
    copier.setNormalisePercentage(0);
    EXPECT_FLOAT_EQ(copier.NormalisePercentage(), 0.00001f);
    copier.setMixVolume(150);
    EXPECT_FLOAT_EQ(copier.MixVolume(), 100);
    copier.setAutoTopThreshold(150);
    EXPECT_FLOAT_EQ(copier.AutoTopThreshold(), 100);
    // Takes a new copier because the one above has already been changed; this checks the default.
    EXPECT_FLOAT_EQ(cCopyAudioFileJor().MixVolume(), 75);
}

TEST_F(CopierTest, DestinationChecksComeInOrderAndLeaveNoFile)
{
    const QString src = wav("s.wav", 44100, 2, tone(44100, 2, 0.5, 441, 50));
    struct Case {
        const char* name;
        std::shared_ptr<cAudioFormat> fmt;
        int32_t expected;
    };
    // Type 0 is refused as a format with -12, while type 64 gets past that check and fails with
    // -10 at the creation of the file. 16000 and 24000 Hz are turned down although other formats
    // may know them.
    const Case cases[] = {{"", format(2, 44100, 2), -2},       {"d.wav", nullptr, -11},
                          {"d.wav", format(0, 44100, 2), -12}, {"d.wav", format(2, 16000, 2), -3},
                          {"d.wav", format(2, 24000, 2), -3},  {"d.wav", format(2, 44100, 3), -4},
                          {"d.x", format(64, 44100, 2), -10}};
    // The code is both returned and kept for LastErrorCode, and a refused destination must not
    // leave its name behind as if it were open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const QString dst = QString(c.name).isEmpty() ? QString() : dir + "/" + c.name;
        EXPECT_EQ(copier.CreateDestinationFile(dst, c.fmt, 128, true), c.expected);
        EXPECT_EQ(copier.LastErrorCode(), c.expected);
        EXPECT_TRUE(copier.DestFileName().isEmpty());
    }
    EXPECT_EQ(filesIn(dir), QStringList{"s.wav"});
    // 33075 Hz is allowed.
    EXPECT_EQ(copier.CreateDestinationFile(dir + "/ok.wav", format(2, 33075, 1), 128, true), 0);
    copier.AbandonDestAudioFile();
    EXPECT_EQ(filesIn(dir), QStringList{"s.wav"});
    copier.AbandonDestAudioFile(); // nothing open: nothing happens
}

TEST_F(CopierTest, AnOldDestinationThatCannotBeDeletedIsReported)
{
    ASSERT_TRUE(QDir(dir).mkdir("locked"));
    const QString old = dir + "/locked/d.wav";
    ASSERT_TRUE(writeWav(old, 8000, 1, silence(8000, 1, 0.1)));
    // On Unix, deleting a file needs write permission on its folder, not on the file. Taking that
    // away makes the deletion fail while the file stays readable.
    QFile::setPermissions(dir + "/locked", QFile::ReadOwner | QFile::ExeOwner);
    // Gives the folder its write permission back in the destructor, so this happens on each way
    // out of the test, including the return hidden in GTEST_SKIP and a failed ASSERT. Otherwise
    // the folder couldn't be cleared.
    struct Restore {
        QString path;
        ~Restore() { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    } restore{dir + "/locked"};
    if (QFileInfo(dir + "/locked").isWritable())
        GTEST_SKIP() << "folder permissions do not bind this user (root)";
    EXPECT_EQ(copier.CreateDestinationFile(old, format(2, 44100, 2), 128, true), -15);
    EXPECT_EQ(copier.GetLastErrorDescription(), "The existing destination file could not be deleted");
    EXPECT_TRUE(QFile::exists(old));
}

TEST_F(CopierTest, TagsAreCopiedWhenAsked)
{
    const QString src = dir + "/s.mp3";
    cJorAudioFile w;
    ASSERT_TRUE(w.CreateFile(src, jftMp3));
    w.WriteSamples(tone(44100, 2, 1.0, 441, 50));
    ASSERT_TRUE(w.CloseFile());
    cJorAudioTags tags;
    tags.Tags = {{"title", "Breakfast link"}};
    ASSERT_TRUE(tags.WriteTags(src));
    for (const bool copyTags : {true, false}) {
        SCOPED_TRACE(copyTags);
        auto fmt = format(4, 44100, 2, 1, 128000);
        float s = -1, e = -1;
        int32_t attributes = 128;
        bool silent = true;
        const QString dst = dir + (copyTags ? "/tagged.mp3" : "/plain.mp3");
        ASSERT_EQ(copier.CopyAudioFile(src, dst, fmt, s, e, copyTags, attributes, silent), 0);
        cJorAudioTags read;
        ASSERT_TRUE(read.ReadTags(dst));
        bool found = false;
        // Looks for the value under whatever key it is stored, so the test doesn't depend on how
        // the copy names its tags.
        for (const auto& [k, v] : read.Tags)
            found = found || v == "Breakfast link";
        EXPECT_EQ(found, copyTags);
    }
}

TEST_F(CopierTest, MissingSourceTouchesNoDestination)
{
    // Stands for a file from an earlier copy. The source is checked before the destination is
    // touched, so the 7 bytes must survive, and no event may announce a copy that doesn't begin.
    QFile old(dir + "/d.wav");
    old.open(QIODevice::WriteOnly);
    old.write("keep me");
    old.close();
    Events ev(copier);
    EXPECT_EQ(copy(dir + "/missing.wav", dir + "/d.wav", format(2, 44100, 2)), -1);
    EXPECT_EQ(copier.LastErrorCode(), -1);
    EXPECT_TRUE(ev.seen.isEmpty());
    EXPECT_EQ(QFile(dir + "/d.wav").size(), 7);
}

TEST_F(CopierTest, WithoutAFormatTheCallerGetsACloneOfTheSourcesFormat)
{
    const QString src = wav("s.wav", 22050, 1, tone(22050, 1, 1.0, 441, 50));
    // The null pointer is passed by reference, so on success lastFormat points to a format that
    // the copier has filled in from the source.
    EXPECT_EQ(copy(src, dir + "/d.wav", nullptr), 0);
    ASSERT_TRUE(lastFormat);
    EXPECT_EQ(lastFormat->FormatType, 2);
    EXPECT_EQ(lastFormat->SampleRate, 22050);
    EXPECT_EQ(lastFormat->Channels, 1);
    // Rate and channels 0 are taken from the source.
    EXPECT_EQ(copy(src, dir + "/e.wav", format(2, 0, 0)), 0);
    EXPECT_EQ(lastFormat->SampleRate, 22050);
    EXPECT_EQ(lastFormat->Channels, 1);
    const Decoded d = readAll(dir + "/e.wav");
    EXPECT_EQ(d.rate, 22050);
    EXPECT_EQ(d.frames(), 22050);
    // Rate and channels are the same on both sides, so no conversion is needed and the samples
    // must match exactly.
    EXPECT_EQ(d.samples, tone(22050, 1, 1.0, 441, 50));
}

// A WMA source copied without a format gets the shipped profile nearest to it,
// one the coder can load.
TEST_F(CopierTest, AWmaSourceWithoutAFormatIsCopiedWithTheNearestShippedProfile)
{
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const QString src = dir + "/s.wma";
        cJorWMACoder coder;
        // The loop value serves as profile number and channel count alike: profile 1 goes with
        // mono and profile 2 with stereo. The checks below expect the copier to choose the same
        // number for the copy.
        coder.ProfileNumber = channels;
        ASSERT_TRUE(coder.SetInputFormat(44100, int16_t(channels)));
        ASSERT_TRUE(coder.CreateFile(src));
        ASSERT_TRUE(coder.WriteSamples(tone(44100, channels, 2.0, 441, 50)));
        ASSERT_TRUE(coder.CloseFile());
        EXPECT_EQ(copy(src, dir + "/d.wma", nullptr), 0) << copier.GetLastErrorDescription().toStdString();
        ASSERT_TRUE(lastFormat);
        EXPECT_EQ(lastFormat->FormatType, 16);
        EXPECT_EQ(lastFormat->WMAProfileNumber, channels);
        EXPECT_EQ(readAll(dir + "/d.wma").channels, channels);
    }
}

TEST_F(CopierTest, StartAndEndPositions)
{
    const QString src = wav("ten.wav", 8000, 1, tone(8000, 1, 10.0, 441, 50));
    struct Case {
        float start, end;
        int32_t result;
        float startBack, endBack;
        int64_t frames;
    };
    // Open ends are written back as the times used, here 0 and 10. An end of 10.0004 is slightly
    // past the source and is taken as 10. From 2 to 4 s gives 2 * 8000 = 16000 frames. Refused
    // pairs come back unchanged: 5..5 holds no audio, 6..5 runs backwards and 11 starts beyond the
    // end.
    const Case cases[] = {{-1, -1, 0, 0, 10, 80000}, {2, 4, 0, 2, 4, 16000}, {-1, 10.0004f, 0, 0, 10, 80000},
                          {5, 5, -16, 5, 5, 0},      {6, 5, -8, 6, 5, 0},    {11, -1, -6, 11, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        const QString dst = dir + "/out.wav";
        EXPECT_EQ(copy(src, dst, format(2, 8000, 1), c.start, c.end), c.result);
        EXPECT_FLOAT_EQ(startTime, c.startBack);
        EXPECT_FLOAT_EQ(endTime, c.endBack);
        if (c.result == 0) {
            EXPECT_EQ(readAll(dst).frames(), c.frames);
            EXPECT_NEAR(copier.DestinationDuration(), double(c.frames) / 8000, 1e-3);
        } else {
            EXPECT_FALSE(QFile::exists(dst));
            EXPECT_EQ(copier.GetLastErrorDescription(), cCopyAudioFileJor::ErrorDescription(c.result));
        }
        // Clears the way for the next case, whose check that no file exists would otherwise find
        // the output of this one.
        QFile::remove(dst);
    }
}

TEST_F(CopierTest, ProgressRisesToOneHundredBeforeTheEnd)
{
    const QString src = wav("s.wav", 8000, 1, tone(8000, 1, 5.0, 441, 50));
    Events ev(copier);
    ASSERT_EQ(copy(src, dir + "/d.wav", format(2, 8000, 1)), 0);
    EXPECT_EQ(ev.seen.first(), "AddAudioStart");
    EXPECT_EQ(ev.seen.last(), "AddAudioEnd");
    const QList<int> p = ev.progress("AddAudioProgress");
    ASSERT_GE(p.size(), 3);
    EXPECT_EQ(p.first(), 0);
    EXPECT_EQ(p.last(), 100);
    // The loop stops before the last entry on purpose. The percentages must rise strictly up to
    // there, but the closing 100 may repeat a 100 that the copying has already reported.
    for (int i = 1; i + 1 < p.size(); ++i)
        EXPECT_GT(p[i], p[i - 1]);
}

TEST_F(CopierTest, CancellingRemovesTheDestination)
{
    const QString src = wav("s.wav", 8000, 1, tone(8000, 1, 3.0, 441, 50));
    // Covers a cancel before the copy, during it, after its last percentage and in the scan that
    // comes before it. For a 3 s source 33 is the share of the first second. The event has to
    // occur exactly as written, or nothing is cancelled and the case fails.
    for (const char* at : {"AddAudioStart", "AddAudioProgress:33", "AddAudioProgress:100", "ScanAudioStart",
                           "ScanAudioProgress:0"}) {
        SCOPED_TRACE(at);
        cCopyAudioFileJor c;
        // The scan takes place when normalising is on, so it is switched on for the two scan
        // cases. A new copier for each pass also keeps earlier recorders out of it.
        c.setNormalise(QString(at).startsWith("Scan"));
        c.setNormalisePercentage(90);
        Events ev(c);
        ev.cancelAt = at;
        auto fmt = format(2, 8000, 1);
        float s = -1, e = -1;
        int32_t attributes = 128;
        bool silent = true;
        EXPECT_EQ(c.CopyAudioFile(src, dir + "/d.wav", fmt, s, e, false, attributes, silent), -14);
        EXPECT_EQ(c.GetLastErrorDescription(), "Unknown problem, the code was -14");
        EXPECT_FALSE(QFile::exists(dir + "/d.wav"));
        // Cancelling in the final progress event comes after the copy ended.
        EXPECT_EQ(ev.seen.contains("AddAudioEnd"), QString(at) == "AddAudioProgress:100");
    }
}

TEST_F(CopierTest, ConvertsRateAndChannelsIncludingSixChannelSources)
{
    struct Case {
        int rate, channels;
    };
    for (const Case c : {Case{48000, 1}, Case{22050, 2}, Case{44100, 6}}) {
        SCOPED_TRACE(c.channels);
        const QString src = wav("in.wav", c.rate, c.channels, tone(c.rate, c.channels, 2.0, 441, 50));
        ASSERT_EQ(copy(src, dir + "/out.wav", format(2, 44100, 2)), 0)
            << copier.GetLastErrorDescription().toStdString();
        const Decoded d = readAll(dir + "/out.wav");
        EXPECT_EQ(d.rate, 44100);
        EXPECT_EQ(d.channels, 2);
        EXPECT_NEAR(double(d.frames()), 88200.0, 100.0);
        // Mixing six channels down to two may weaken the tone, so this limit is a loose 10 dB that
        // mainly rules out silence. Mono and stereo sources must keep their level within 0.5 dB.
        EXPECT_GT(middleRmsDb(d.samples, 2), sineRmsDb(50.0) - 10.0);
        if (c.channels <= 2) {
            EXPECT_NEAR(middleRmsDb(d.samples, 2), sineRmsDb(50.0), 0.5);
        }
    }
}

// The converter holds back a few frames of filter delay; they belong to the copy.
TEST_F(CopierTest, ConvertedCopiesKeepTheirLastFrames)
{
    struct Case {
        int rate, channels;
        int64_t frames;
    };
    // 96000 frames at 48000 Hz give 88200, 22050 at 22050 Hz give 44100, and 12345 at 32000 Hz
    // give 17012.95. The tolerance of 2 frames allows for rounding but not for a lost filter tail.
    for (const Case c : {Case{48000, 2, 96000}, Case{22050, 1, 22050}, Case{32000, 2, 12345}}) {
        SCOPED_TRACE(c.rate);
        JorSamples s = tone(c.rate, c.channels, double(c.frames) / c.rate, 441, 50);
        const QString src = wav("in.wav", c.rate, c.channels, s);
        ASSERT_EQ(copy(src, dir + "/out.wav", format(2, 44100, 2)), 0);
        const double expected = double(c.frames) * 44100.0 / c.rate;
        EXPECT_NEAR(double(readAll(dir + "/out.wav").frames()), expected, 2.0);
    }
}

TEST_F(CopierTest, CopiesIntoEveryDestinationFormat)
{
    const QString src = wav("in.wav", 44100, 2, tone(44100, 2, 2.0, 441, 50));
    struct Case {
        int32_t type, tag;
        const char* ext;
    };
    for (const Case c : {Case{2, 1, "wav"}, Case{2, 17, "wav"}, Case{4, 1, "mp3"}, Case{8, 1, "ogg"},
                         Case{16, 1, "wma"}, Case{32, 1, "mp2"}}) {
        SCOPED_TRACE(c.ext);
        auto fmt = format(c.type, 44100, 2, c.tag, c.type == 2 ? 0 : 128000);
        fmt->WMAProfileNumber = 2;
        // The tag is part of the name because two cases are WAV files and would otherwise share
        // one. With in.wav the six copies make the seven files counted at the end.
        const QString dst = dir + "/out" + QString::number(c.tag) + "." + c.ext;
        ASSERT_EQ(copy(src, dst, fmt), 0) << copier.GetLastErrorDescription().toStdString();
        const Decoded d = readAll(dst);
        EXPECT_EQ(d.channels, 2);
        // Compressed formats work in whole frames and may add some at either end, hence the wide
        // tolerance.
        EXPECT_NEAR(double(d.frames()), 88200.0, 2400.0);
        EXPECT_NEAR(middleRmsDb(d.samples, 2), sineRmsDb(50.0), 1.0);
    }
    EXPECT_EQ(filesIn(dir).size(), 7);
}

TEST_F(CopierTest, DamagedSourcesAndFullDisksFailWithoutADestination)
{
    const QString cut = wav("cut.wav", 44100, 2, tone(44100, 2, 4.0, 441, 50));
    QFile(cut).resize(44 + 44100 * 4); // declares 4 s, holds 1 s
    QFile junk(dir + "/junk.wav");
    junk.open(QIODevice::WriteOnly);
    junk.write(QByteArray(5000, 'j'));
    junk.close();
    EXPECT_LT(copy(cut, dir + "/a.wav", format(2, 44100, 2)), 0);
    EXPECT_FALSE(QFile::exists(dir + "/a.wav"));
    EXPECT_LT(copy(junk.fileName(), dir + "/b.wav", format(2, 44100, 2)), 0);
    EXPECT_FALSE(QFile::exists(dir + "/b.wav"));

    const QString good = wav("good.wav", 44100, 2, tone(44100, 2, 4.0, 441, 50));
    for (const char* ext : {"wav", "wma", "mp3"}) {
        SCOPED_TRACE(ext);
        auto fmt = format(QString(ext) == "wav" ? 2 : QString(ext) == "wma" ? 16 : 4, 44100, 2, 1, 128000);
        const QString dst = dir + "/full." + ext;
        int32_t result = 0;
        {
            // The WAV copy needs 4 * 44100 * 4 = 705600 bytes and one at 128000 bits per second
            // about 64000, so each limit is reached well before the end. The limit is lifted
            // before the result is examined.
            DiskFull full(QString(ext) == "wav" ? 200000 : 20000);
            result = copy(good, dst, fmt);
        }
        EXPECT_LT(result, 0);
        EXPECT_FALSE(QFile::exists(dst));
    }
    // The copier doesn't create folders for its destination; it reports an error.
    EXPECT_LT(copy(good, dir + "/no/such/folder/d.wav", format(2, 44100, 2)), 0);
}

TEST_F(CopierTest, NormalisingByPeak)
{
    struct Case {
        const char* name;
        double peakPercent;
        float target;
        float factor;
        int16_t firstSample;
    };
    // The factor is a percentage: 90 / 50 gives 180. Silence has no peak to divide by and gets
    // 100, which leaves the samples as they are.
    const Case cases[] = {{"half scale to 90", 50, 90, 180, 0}, {"silence", 0, 90, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JorSamples s = c.peakPercent > 0 ? tone(8000, 1, 2.0, 100, c.peakPercent) : silence(8000, 1, 2.0);
        const QString src = wav("s.wav", 8000, 1, s);
        copier.setNormalise(true);
        copier.setNormalisePercentage(c.target);
        ASSERT_EQ(copy(src, dir + "/d.wav", format(2, 8000, 1)), 0);
        EXPECT_NEAR(copier.CurrentItemMaxPercentage(), c.peakPercent, 0.01);
        EXPECT_NEAR(copier.CurrentItemScaleFactor(), c.factor, 0.05);
        const Decoded d = readAll(dir + "/d.wav");
        int peak = 0;
        for (int16_t v : d.samples)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_NEAR(peak, c.peakPercent > 0 ? c.target / 100.0 * 32767 : 0, 40);
    }
}

TEST_F(CopierTest, GainOfFiveHundredPercentSaturates)
{
    JorSamples s = tone(8000, 1, 1.0, 100, 100);
    const QString src = wav("s.wav", 8000, 1, s);
    copier.setNormalise(true);
    copier.setNormalisePercentage(500);
    ASSERT_EQ(copy(src, dir + "/d.wav", format(2, 8000, 1)), 0);
    EXPECT_NEAR(copier.CurrentItemScaleFactor(), 500, 0.1);
    const Decoded d = readAll(dir + "/d.wav");
    ASSERT_EQ(d.samples.size(), s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A sample of 20000 becomes 100000 and must be held at 32767. Cut down to 16 bits without
        // the clamp it would turn into -31072, a loud crack in place of a flat top.
        const double want = std::clamp(double(s[i]) * 5.0, -32768.0, 32767.0);
        ASSERT_NEAR(d.samples[i], want, 1.0) << i; // no wrap-around
    }
}

TEST_F(CopierTest, NormalisingByLoudness)
{
    const double centre = std::sqrt(150.0 * 390.0); // the loudness band's centre passes unchanged
    const double level40 = 40.0 * std::sqrt(2.0);   // a sine whose RMS is 40 % of full scale
    struct Case {
        const char* name;
        JorSamples samples;
        float target;
        float factor;
        double tolerance;
    };
    JorSamples capped = tone(44100, 1, 2.0, centre, level40);
    // One raised sample lifts the peak from about 57 % to 80 % but hardly moves the RMS of its
    // window, so peak and loudness call for different gains.
    capped[30000] = int16_t(std::lrint(0.8 * 32767)); // peak 80 %
    JorSamples plain = capped;
    // Ten windows of 50 ms, the last twice as loud: the 95th percentile (index 9.5 → 10) is the loudest.
    JorSamples ten = tone(44100, 1, 0.5, centre, 20.0 * std::sqrt(2.0));
    // A window of 50 ms at 44100 Hz has 2205 samples, so the tenth starts at 9 * 2205 = 19845.
    // Doubling it takes its RMS from 20 % to 40 %.
    for (size_t i = 9 * 2205; i < ten.size(); ++i)
        ten[i] = int16_t(ten[i] * 2);
    const JorSamples tiny = tone(44100, 1, 0.04, 441, 50); // no complete window
    // The first case wants 70 / 40 = 175 %, but a peak of 80 % allows no more than 100 / 80 = 125
    // %. The second and third need 20 / 40 = 50 %. In the last one 40 ms holds no full window, so
    // the peak decides: 25 / 50 = 50 %.
    const Case cases[] = {{"capped by the peak", capped, 70, 125, 0.01},
                          {"95th percentile window", plain, 20, 50, 1.5},
                          {"ten windows", ten, 20, 50, 5},
                          {"shorter than a window", tiny, 25, 50, 0.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString src = wav("s.wav", 44100, 1, c.samples);
        cCopyAudioFileJor k;
        k.setNormalise(true);
        k.setNormalisationMode(1);
        k.setNormalisePercentage(c.target);
        auto fmt = format(2, 44100, 1);
        float s = -1, e = -1;
        int32_t attributes = 128;
        bool silent = true;
        ASSERT_EQ(k.CopyAudioFile(src, dir + "/d.wav", fmt, s, e, false, attributes, silent), 0);
        EXPECT_NEAR(k.CurrentItemScaleFactor(), c.factor, c.tolerance);
    }
}

TEST_F(CopierTest, AutoTopDropsTheQuietStart)
{
    JorSamples s = silence(8000, 1, 3.0);
    // 8000 is about 24 % of full scale, above the first threshold of 10 % and below the second of
    // 50 %. Starting at sample 12000 of 24000 leaves 12000 frames to copy.
    for (size_t i = 12000; i < s.size(); ++i)
        s[i] = 8000; // sound from 1.5 s
    const QString src = wav("s.wav", 8000, 1, s);
    copier.setAutoTop(true);
    copier.setAutoTopThreshold(10);
    ASSERT_EQ(copy(src, dir + "/d.wav", format(2, 8000, 1)), 0);
    EXPECT_EQ(readAll(dir + "/d.wav").frames(), 12000);
    copier.setAutoTopThreshold(50); // above every sample: nothing written, still a success
    ASSERT_EQ(copy(src, dir + "/e.wav", format(2, 8000, 1)), 0);
    EXPECT_EQ(readAll(dir + "/e.wav").frames(), 0);
}

TEST_F(CopierTest, SegueMixesTheHeldBackTailIntoTheNextSource)
{
    const QString a = wav("a.wav", 44100, 2, JorSamples(size_t(44100 * 2 * 5), 10000));
    const QString b = wav("b.wav", 44100, 2, JorSamples(size_t(44100 * 2 * 5), 20000));
    ASSERT_EQ(copier.CreateDestinationFile(dir + "/seg.wav", format(2, 44100, 2), 128, true), 0);
    Events ev(copier);
    float s = -1, e = -1;
    ASSERT_EQ(copier.AddFile(a, s, e, 2), 0);
    EXPECT_NEAR(copier.DestinationDuration(), 3.0, 1e-4); // all but the last 2 s
    ev.seen.clear();
    // AddFile takes both times by reference and may have replaced them with those of the first
    // source, so they are opened again.
    s = e = -1;
    ASSERT_EQ(copier.AddFile(b, s, e, 2), 0);
    EXPECT_NEAR(copier.DestinationDuration(), 6.0, 1e-4); // 2 s mixed, 1 s plain, 2 s held back
    // Writes the 2 s still held back by the last AddFile, which DestinationDuration hasn't counted
    // yet.
    copier.FinishDestAudioFile();
    const Decoded d = readAll(dir + "/seg.wav");
    // Two sources of 5 s overlap by 2 s, which makes 8 s: 3 s of the first, 2 s mixed and 3 s of
    // the second. A mixed sample is 0.75 * 10000 + 0.75 * 20000 = 22500. The factor 2 in the
    // indexes steps over interleaved stereo.
    ASSERT_EQ(d.frames(), 44100 * 8);
    EXPECT_EQ(d.samples[2 * (3 * 44100 - 1)], 10000);
    EXPECT_EQ(d.samples[2 * (3 * 44100)], 22500); // 75 % of each side
    EXPECT_EQ(d.samples[2 * (5 * 44100 - 1)], 22500);
    EXPECT_EQ(d.samples[2 * (5 * 44100)], 20000);
    EXPECT_EQ(d.samples.back(), 20000);

    // The next destination starts with no tail.
    ASSERT_EQ(copier.CreateDestinationFile(dir + "/next.wav", format(2, 44100, 2), 128, true), 0);
    s = e = -1;
    ASSERT_EQ(copier.AddFile(b, s, e, 0), 0);
    copier.FinishDestAudioFile();
    EXPECT_EQ(readAll(dir + "/next.wav").frames(), 5 * 44100);
}

TEST_F(CopierTest, RetainingMoreThanTheCopyHoldsItAllBack)
{
    const QString a = wav("a.wav", 8000, 1, tone(8000, 1, 1.0, 441, 50));
    ASSERT_EQ(copier.CreateDestinationFile(dir + "/d.wav", format(2, 8000, 1), 128, true), 0);
    float s = -1, e = -1;
    // Asks for 5 s to be held back from a 1 s source. The whole second is kept, so the duration
    // stays at 0 until FinishDestAudioFile writes all 8000 frames.
    ASSERT_EQ(copier.AddFile(a, s, e, 5), 0);
    EXPECT_FLOAT_EQ(copier.DestinationDuration(), 0);
    copier.FinishDestAudioFile();
    EXPECT_EQ(readAll(dir + "/d.wav").frames(), 8000);
}

TEST_F(CopierTest, AbandonedOrDestroyedDestinationIsDeleted)
{
    {
        // The inner block destroys the copier while its destination is still open. A file that
        // wasn't finished must go with it.
        cCopyAudioFileJor c;
        ASSERT_EQ(c.CreateDestinationFile(dir + "/d.wav", format(2, 8000, 1), 128, true), 0);
        EXPECT_TRUE(QFile::exists(dir + "/d.wav"));
    }
    EXPECT_FALSE(QFile::exists(dir + "/d.wav"));
}

TEST_F(CopierTest, ExtroIsWhereTheLastSoundEnds)
{
    JorSamples s = silence(44100, 1, 25.0);
    // A square wave has every sample at 12000 or -12000, about 37 % of full scale and above the
    // threshold of 10. The last sound is therefore the very last sample before 18.5 s, which
    // allows a tolerance of one frame.
    for (size_t i = 0; i < size_t(18.5 * 44100); ++i)
        s[i] = (i % 100 < 50) ? 12000 : -12000;
    const QString src = wav("x.wav", 44100, 1, s);
    Events ev(copier);
    float at = 0;
    bool cancelled = false;
    EXPECT_EQ(copier.AutoFindExtro(src, 10, at, cancelled), 0);
    EXPECT_NEAR(at, 18.5, 1.0 / 44100);
    EXPECT_EQ(ev.seen.first(), "ScanAudioStart");
    EXPECT_EQ(ev.seen.last(), "ScanAudioEnd");

    const QString quiet = wav("q.wav", 8000, 1, silence(8000, 1, 25.0));
    ev.seen.clear();
    EXPECT_EQ(copier.AutoFindExtro(quiet, 10, at, cancelled), 0);
    // Finding no sound isn't an error: the call returns 0 and the position -1 tells that there is
    // none. The scan had to go through the whole file, so it ends at 100.
    EXPECT_EQ(at, -1);
    EXPECT_EQ(ev.progress("ScanAudioProgress").last(), 100);
    EXPECT_EQ(ev.seen.last(), "ScanAudioEnd");

    ev.seen.clear();
    EXPECT_EQ(copier.AutoFindExtro(dir + "/missing.wav", 10, at, cancelled), -1);
    EXPECT_TRUE(ev.seen.isEmpty());
    ev.cancelAt = "ScanAudioProgress:0";
    EXPECT_EQ(copier.AutoFindExtro(quiet, 10, at, cancelled), -14);
}

TEST_F(CopierTest, MediaFoundationSourcesAreConvertedFirst)
{
    const QString m4a = aacSource(48000, 2, 2.0);
    if (m4a.isEmpty())
        GTEST_SKIP() << "ffmpeg is needed to make an AAC source";
    Events ev(copier);
    ASSERT_EQ(copy(m4a, dir + "/d.wav", format(2, 44100, 2)), 0);
    // Normalising is off, so these scan events come from the conversion that has to run before the
    // copy can begin.
    EXPECT_EQ(ev.seen.first(), "ScanAudioStart");
    EXPECT_TRUE(ev.seen.contains("ScanAudioEnd"));
    const Decoded d = readAll(dir + "/d.wav");
    EXPECT_EQ(d.rate, 44100);
    EXPECT_NEAR(double(d.frames()), 88200.0, 3000.0);
    // A WAV source can lend its own format to the copy, but a source that has to be converted
    // first can't, so a null format is refused.
    EXPECT_EQ(copy(m4a, dir + "/e.wav", nullptr), -1); // needs a destination format
}

TEST_F(CopierTest, PreConversionShowsEachPercentageOnceAndGivesUpWhenItStalls)
{
    const QString m4a = aacSource(8000, 1, 12.0);
    if (m4a.isEmpty())
        GTEST_SKIP() << "ffmpeg is needed to make an AAC source";
    // The temporary WAV files land in a folder of this test's own.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QString tmp = kztest::newTempDir(QStringLiteral("tmp"));
    // Qt takes its temporary folder from TMPDIR on Unix. A folder used by this test alone lets the
    // last check list it and find leftovers of the copier and nothing else.
    qputenv("TMPDIR", tmp.toLocal8Bit());
    struct Restore {
        QByteArray value;
        // Both settings apply to the whole process. Undoing them in a destructor covers a failed
        // ASSERT as well, so a held conversion or a changed folder doesn't spread to the tests
        // that follow.
        ~Restore()
        {
            marramtest::HoldConversions(false);
            qputenv("TMPDIR", value);
        }
    } restore{oldTmp};

    Events ev(copier);
    ASSERT_EQ(copy(m4a, dir + "/d.wav", format(2, 8000, 1)), 0);
    const QList<int> shown = ev.progress("ScanAudioProgress");
    ASSERT_FALSE(shown.isEmpty());
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1], shown[i]) << "each percentage is raised once, as it changes";

    // A conversion that stops moving fails after the limit and leaves nothing behind.
    ev.seen.clear();
    // Shortens the wait to 200 ms so that the test ends quickly. With conversions held, the
    // percentage stays at 0 until the limit runs out.
    copier.setConversionStallLimitMs(200);
    marramtest::HoldConversions(true);
    EXPECT_EQ(copy(m4a, dir + "/e.wav", format(2, 8000, 1)), -1);
    // The exact list shows that the scan is closed with its end event even after a stall, and that
    // no AddAudio event follows, so the copy itself was not started.
    EXPECT_EQ(ev.seen, (QStringList{"ScanAudioStart", "ScanAudioProgress:0", "ScanAudioEnd"}));
    EXPECT_FALSE(QFile::exists(dir + "/e.wav"));
    EXPECT_EQ(QDir(tmp).entryList(QDir::Files), QStringList()) << "the temporary WAV file is removed";
}

} // namespace
