// Format codes, conversion extensions, template wave files, lengths and
// recording files.
#include "audio/MultimediaAPI.h"
#include "audio/MultimediaJorAdditions.h"

#include "tests/audio/AudioTestSupport.h"
#include "tests/platform/jor/AudioFixtures.h"

#include "audio/cCopyAudioFileJor.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/jor/cJorWMACoder.h"
#include "general/kzGeneral.h"

#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kzaudiotest;

namespace {

TEST(MultimediaAPI, ExtensionOfEachFormatCode)
{
    const std::pair<int32_t, const char*> cases[] = {{2, "wav"},  {4, "mp3"}, {8, "ogg"}, {16, "wma"},
                                                     {32, "mp2"}, {0, ""},    {3, ""},    {64, ""}};
    for (const auto& [code, ext] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(MultimediaAPI::AudioFileExtension(code), QString(ext));
    }
}

TEST(MultimediaAPI, MediaFoundationExtensionsInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"/a/b/Song.M4A", true}, {"x.3gpp", true}, {"x.Mp4", true},        {"x.aac", true},
        {"x.mp3", false},        {"x.wav", false}, {"noextension", false}, {"/a.m4a/file", false}};
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MultimediaAPI::IsMediaFoundationExtension(name), expected);
    }
}

TEST(MultimediaAPI, CreateAudioFileRefusesMissingArgumentsAndUnknownTags)
{
    const QString dir = kztest::newTempDir();
    EXPECT_FALSE(MultimediaAPI::CreateAudioFile(QString(), 44100, 2, 17));
    EXPECT_FALSE(MultimediaAPI::CreateAudioFile(dir + "/a.wav", 0, 2, 17));
    EXPECT_FALSE(MultimediaAPI::CreateAudioFile(dir + "/b.wav", 44100, 0, 17));
    EXPECT_FALSE(MultimediaAPI::CreateAudioFile(dir + "/c.wav", -44100, 2, 17));
    EXPECT_FALSE(MultimediaAPI::CreateAudioFile(dir + "/d.wav", 44100, 2, 0x7777));
    EXPECT_TRUE(filesIn(dir).isEmpty());
}

TEST(MultimediaAPI, CreateAudioFileWritesTheSuggestedImaAdpcmFormat)
{
    const QString path = kztest::newTempDir() + "/ima.wav";
    ASSERT_TRUE(MultimediaAPI::CreateAudioFile(path, 44100, 2, 17));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    auto u16 = [&](int at) { return int(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); };
    auto u32 = [&](int at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
    ASSERT_EQ(b.size(), 48);
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(u32(4), 40u); // 4 + (8 + 20) + 8
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 20u);
    EXPECT_EQ(u16(20), 17);
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u16(32), 2048); // block align the suggestion filled in
    EXPECT_EQ(b.mid(40, 4), "data");
    EXPECT_EQ(u32(44), 0u);
}

TEST(MultimediaJorAdditions, AudioFileLength)
{
    const QString dir = kztest::newTempDir();
    ASSERT_TRUE(writeWav(dir + "/long.wav", 8000, 1, silence(8000, 1, 90.5)));
    QFile(dir + "/empty.wav").open(QIODevice::WriteOnly);
    QFile junk(dir + "/junk.mp3");
    junk.open(QIODevice::WriteOnly);
    junk.write(QByteArray(4000, 'x'));
    junk.close();
    QFile::copy(dir + "/junk.mp3", dir + "/junk.m4a");
    for (const char* name : {"lower.wma", "UPPER.WMA"}) {
        cJorWMACoder c;
        ASSERT_TRUE(c.CreateFile(dir + "/" + name));
        c.WriteSamples(tone(44100, 1, 1.5, 441, 50));
        c.CloseFile();
    }
    const std::pair<const char*, double> cases[] = {
        {"long.wav", 90.5}, {"missing.wav", -1}, {"empty.wav", -1}, {"junk.mp3", -1},
        {"junk.m4a", -1},   {"lower.wma", 1.5},  {"UPPER.WMA", 1.5}};
    for (const auto& [name, seconds] : cases) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(MultimediaJorAdditions::GetAudioFileLength(dir + "/" + name), seconds, 0.05);
    }
}

TEST(MultimediaJorAdditions, RecordingFileOfEachFormat)
{
    struct Case {
        int32_t type;
        int32_t tag;
        const char* ext;
        bool made;
    };
    const QString dir = kztest::newTempDir();
    // Templates go to the temporary folder: a folder of this test's own.
    const QString temp = kztest::newTempDir();
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.toUtf8());
    for (const Case c :
         {Case{2, 1, "wav", true}, Case{2, 17, "wav", true}, Case{4, 1, "mp3", true}, Case{8, 1, "ogg", true},
          Case{16, 1, "wma", true}, Case{32, 1, "mp2", true}, Case{64, 1, "x", false}}) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.tag));
        const QString path =
            dir + "/rec" + QString::number(c.type) + "_" + QString::number(c.tag) + "." + c.ext;
        QFile old(path);
        old.open(QIODevice::WriteOnly);
        old.write("an old recording");
        old.close();
        auto f = format(c.type, 44100, 2, c.tag, c.type == 2 ? 0 : 128000);
        f->WMAProfileNumber = 2;
        bool silent = true;
        EXPECT_EQ(MultimediaJorAdditions::OpenRecordingFile(path, f.get(), silent), c.made);
        if (!c.made) {
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        cAudioFormat read;
        ASSERT_TRUE(read.ReadFromFile(path) || c.type != 2);
        if (c.type == 2) {
            EXPECT_EQ(read.WaveFormatTag, c.tag);
            EXPECT_EQ(read.Channels, 2);
            EXPECT_EQ(read.SampleRate, 44100);
        }
        EXPECT_NE(QFile(path).size(), qint64(16)); // the old content is gone
    }
    EXPECT_EQ(filesIn(temp), QStringList()); // no template left behind
    if (hadTemp)
        qputenv("TMPDIR", oldTemp);
    else
        qunsetenv("TMPDIR");
    bool silent = true;
    EXPECT_FALSE(MultimediaJorAdditions::OpenRecordingFile(dir + "/none.wav", nullptr, silent));
}

// The trace lines the file functions leave, in order, for the failures a
// support engineer reads them for.
TEST(MultimediaTrace, ExitsAreTracedWithTheirReason)
{
    cGeneralFunctions::SetDebugMode(10);
    const QString dir = kztest::newTempDir();
    const QString log = kzGeneral::DebugLogFile();
    QFile::remove(log);
    MultimediaAPI::CreateAudioFile(QString(), 44100, 2, 17);
    MultimediaAPI::CreateAudioFile(dir + "/a.wav", 0, 2, 17);
    MultimediaAPI::CreateAudioFile(dir + "/a.wav", 44100, 0, 17);
    MultimediaAPI::CreateAudioFile(dir + "/a.wav", 44100, 2, 0x7777);
    bool silent = true;
    MultimediaJorAdditions::OpenRecordingFile(dir + "/r.wav", nullptr, silent);
    cCopyAudioFileJor copier;
    std::shared_ptr<cAudioFormat> none;
    float start = -1, end = 2.5f;
    int32_t attributes = 128;
    copier.CopyAudioFile(dir + "/missing.wav", dir + "/d.wav", none, start, end, false, attributes, silent);
    cGeneralFunctions::SetDebugMode(0);

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    const char* expected[] = {"Start CreateAudioFile",
                              "Exit CreateAudioFile (Filename = \"\")",
                              "Start CreateAudioFile",
                              "Exit CreateAudioFile (SampleRate = 0)",
                              "Start CreateAudioFile",
                              "Exit CreateAudioFile (Channels = 0)",
                              "Start CreateAudioFile",
                              "Exit CreateAudioFile (acmFormatTagDetails failed. rc = 512",
                              "Start OpenRecordingFile",
                              "Exit as no AudioFormat set",
                              "Start cCopyAudioFileJor:CopyAudioFile from '",
                              "/missing.wav' to '",
                              ", Start=-1, End=2.5",
                              "Exit cCopyAudioFileJor:CopyAudioFile - Source File Missing"};
    qsizetype at = 0;
    for (const char* line : expected) {
        SCOPED_TRACE(line);
        const qsizetype found = text.indexOf(QLatin1String(line), at);
        ASSERT_GE(found, 0) << text.toStdString();
        at = found + 1;
    }
    EXPECT_FALSE(text.contains("Finish CreateAudioFile"));
}

} // namespace
