// Compression, decompression and silence padding.
#include "audio/cAudioCompress.h"

#include "audio/MultimediaJorAdditions.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/jor/cJorAudioFile.h"
#include "platform/jor/cJorAudioProcessor.h"
#include "platform/jor/cJorAudioTags.h"
#include "platform/jor/cJorFormatConverter.h"
#include "platform/jor/cJorWMACoder.h"
#include "platform/marram/Marram.h"
#include "platform/os/VbNumbers.h"
#include "platform/teasel/cAudioFormat.h"
#include "general/kzGeneral.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

using namespace kzGeneral;

namespace {
// Streams audio in blocks between a reader and one or more writers, to compress it, decompress it
// or pad it with silence. CompressFile feeds one reading pass to up to three coders;
// DeCompressFile runs decoder, optional converter, optional gain and writer in that order, with
// PadWithSilenceClip before or after. Both report through signals whose bool reference lets a slot
// cancel, and both delete their output when they return false after starting. PadStart and PadEnd
// work on finished files and add plain zeros. NoAudioClip, WMAPrxFile and the normalising fields
// must be set before a call; the default format source is shared by all instances.
constexpr int32_t kBlockValues = 44100;
// Counts single values, not frames, so the users divide by the channel count: stereo zeros go out
// 4000 frames at a time.
constexpr int32_t kZeroBlockValues = 8000;
// Seconds of audio kept beyond each cut point, so the intro and extro files reach past the marks
// they are made for.
constexpr double kPartMargin = 20.0;

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int64_t roundEven(double v)
{
    return int64_t(kzos::roundHalfEven(v));
}

// A function-local static is built on first use, so the source can be set even from another file's
// static initialiser.
cAudioCompress::DefaultFormatSource& formatSource()
{
    static cAudioCompress::DefaultFormatSource source;
    return source;
}

// Falls back to the built-in format both when no source is installed and when the source returns
// null.
std::shared_ptr<cAudioFormat> defaultFormat()
{
    if (formatSource())
        if (auto f = formatSource()())
            return f;
    auto f = std::make_shared<cAudioFormat>();
    f->FormatType = 2;
    f->SampleRate = 44100;
    f->Channels = 2;
    f->BitsPerSample = 16;
    f->WaveFormatTag = 1;
    return f;
}

// True means the path is now free, whether or not a file was there.
bool removeIfThere(const QString& path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}

// The part text brings its own dot, because the extension comes without one.
QString partName(const QString& destination, const char* part)
{
    const QString ext = cFileFunctions::GetFileExtension(destination);
    return cFileFunctions::RemoveExtension(destination) + QLatin1String(part) + ext;
}

// Frames a read may fall short of an estimated length (codec frames, container
// rounding); a PCM WAV must deliver all it declares, to within the frame or two
// that converting its rate rounds away.
int64_t allowedShortfall(bool exact, int32_t blockFrames, int32_t rate)
{
    // With blocks of 1152 frames at 44100 Hz, an estimated length may be missed by 2304 + 4410 =
    // 6714 frames, about 0.15 s.
    return exact ? 2 : 2 * int64_t(blockFrames) + rate / 10;
}
} // namespace

cAudioCompress::cAudioCompress(QObject* parent)
    : QObject(parent), mConverter(std::make_unique<cJorFormatConverter>()),
      mProcessor(std::make_unique<cJorAudioProcessor>())
{
    MultimediaJorAdditions::InstallAudioFormatProbe();
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
cAudioCompress::~cAudioCompress() = default;

// Affects every instance from its next DeCompressFile on; an empty function brings the built-in
// format back.
void cAudioCompress::setDefaultAudioFormatSource(DefaultFormatSource source)
{
    formatSource() = std::move(source);
}

QString cAudioCompress::IntroFileName(const QString& Destination)
{
    return partName(Destination, "_intro.");
}

QString cAudioCompress::ExtroFileName(const QString& Destination)
{
    return partName(Destination, "_extro.");
}

// The early returns come before CompressStarted, so a listener never sees a start without a
// finish. By then an old destination may already be gone. dIntro and dExtro are positions in
// seconds and matter only with bWriteParts.
bool cAudioCompress::CompressFile(const QString& strSrcFilename, const QString& strDstFilename,
                                  int32_t iProfileNum, bool bWriteParts, double dIntro, double dExtro)
{
    if (!cFileFunctions::FileExists(strSrcFilename))
        return false;
    if (!removeIfThere(strDstFilename))
        return false;
    const QString introName = IntroFileName(strDstFilename);
    const QString extroName = ExtroFileName(strDstFilename);
    if (bWriteParts && (!removeIfThere(introName) || !removeIfThere(extroName)))
        return false;
    const QString folder = cFileFunctions::GetFolderName(strDstFilename, false);
    if (!cFileFunctions::FolderExists(folder))
        cFileFunctions::CreateFolder(folder, false);

    emit CompressStarted();
    // Gives null after logging the reason. All three coders use the same profile, which is what
    // lets one block go to each of them unchanged.
    auto makeCoder = [&](const QString& name) {
        auto coder = std::make_unique<cJorWMACoder>();
        coder->ProfileFile = WMAPrxFile;
        coder->ProfileNumber = iProfileNum;
        if (!coder->CreateFile(name)) {
            WriteDebugLog(QStringLiteral("cAudioCompress: cannot create ") + name + QStringLiteral(": ") +
                              coder->LastError(),
                          dlNormal);
            coder.reset();
        }
        return coder;
    };
    bool ok = true;
    bool cancelled = false;
    std::unique_ptr<cJorWMACoder> intro, extro;
    auto reader = std::make_unique<cJorAudioFile>();
    reader->WMAMode = true;
    std::unique_ptr<cJorWMACoder> coder = makeCoder(strDstFilename);
    ok = coder != nullptr;
    // The coder must exist first: its profile decides the rate and channels that the reader is
    // told to deliver.
    if (ok && !(reader->OpenFile(strSrcFilename, 0, jomRead) &&
                reader->SetRateAndChannels(coder->SampleRate(), coder->Channels()))) {
        WriteDebugLog(QStringLiteral("cAudioCompress: cannot read ") + strSrcFilename + QStringLiteral(": ") +
                          reader->LastError(),
                      dlNormal);
        ok = false;
    }
    if (ok && bWriteParts) {
        intro = makeCoder(introName);
        extro = makeCoder(extroName);
        ok = intro && extro;
    }
    if (ok) {
        // Read after SetRateAndChannels, so the counts below refer to the converted audio.
        const int32_t channels = reader->Channels();
        const int64_t length = reader->LengthFrames();
        int64_t frames = 0;
        JorSamples block;
        while (true) {
            // False is a read error, while success with an empty block is the normal end.
            if (!reader->ReadSamples(kBlockValues, block)) {
                WriteDebugLog(QStringLiteral("cAudioCompress: reading failed: ") + reader->LastError(),
                              dlNormal);
                ok = false;
                break;
            }
            if (block.empty())
                break;
            bool written = coder->WriteSamples(block);
            if (bWriteParts) {
                // Start time of this block, as frames has not been advanced yet. With dIntro 30
                // and dExtro 180, the intro takes blocks starting before 50 s and the extro those
                // starting after 160 s. Blocks are never split, and one may go to both parts.
                const double t = double(frames) / reader->SampleRate();
                if (t < dIntro + kPartMargin)
                    written = intro->WriteSamples(block) && written;
                if (t > dExtro - kPartMargin)
                    written = extro->WriteSamples(block) && written;
            }
            if (!written) {
                ok = false;
                break;
            }
            frames += int64_t(block.size()) / channels;
            // Lets the window repaint and a cancel click arrive. Other slots can run here too, so
            // this object must not be deleted while compressing.
            QCoreApplication::processEvents();
            // An estimated length may be zero or too short, hence the 0 and the clamp to 100.
            const int32_t percent =
                length > 0 ? int32_t(roundEven(double(frames) / double(length) * 100.0)) : 0;
            // The slot writes into this local, so it must be connected directly, not queued.
            emit CompressProgress(std::clamp(percent, 0, 100), cancelled);
            if (cancelled)
                break;
        }
        // A source that stops early counts as a failure, except after a cancel. With an exact
        // length of 441000 frames, ending at 440998 passes and at 440997 fails.
        if (ok && !cancelled &&
            length - frames >
                allowedShortfall(reader->LengthIsExact(), reader->BlockFrames(), reader->SampleRate())) {
            WriteDebugLog(
                QStringLiteral("cAudioCompress: the source ended at frame %1 of %2").arg(frames).arg(length),
                dlNormal);
            ok = false;
        }
    }
    if (reader->IsOpen())
        reader->CloseFile();
    // Closing can fail as well, so it comes before the result is settled. It also has to precede
    // the removal below, as Windows does not delete a file that is open.
    for (auto* c : {coder.get(), intro.get(), extro.get()})
        if (c && c->IsOpen() && !c->CloseFile())
            ok = false;
    const bool result = ok && !cancelled;
    if (!result) {
        QFile::remove(strDstFilename);
        if (bWriteParts) {
            QFile::remove(introName);
            QFile::remove(extroName);
        }
    }
    // Sent after success, failure and cancel alike; the return value tells them apart.
    emit CompressFinished();
    return result;
}

// dRequiredLength is the length in seconds the finished file should reach with its silence; 0 asks
// for no more than the decoded audio. As in CompressFile, the early returns send no signals.
bool cAudioCompress::DeCompressFile(const QString& strSrcFilename, const QString& strDstFilename,
                                    int32_t eFileAudioPart, double dRequiredLength)
{
    if (!cFileFunctions::FileExists(strSrcFilename))
        return false;
    if (!removeIfThere(strDstFilename))
        return false;
    // A whole cart needs no padding, and a missing or unreadable clip turns padding off without
    // failing the call.
    bool fill = cFileFunctions::FileExists(NoAudioClip) && eFileAudioPart != apWhole;
    {
        cJorAudioTags tags;
        if (!tags.IsValidFile(strSrcFilename))
            return false;
        if (fill && !tags.IsReadableFile(NoAudioClip))
            fill = false;
    }
    emit DeCompressStarted();

    bool ok = true;
    bool cancelled = false;
    auto decoder = std::make_unique<cJorWMACoder>();
    decoder->ProfileFile = WMAPrxFile;
    auto writer = std::make_unique<cJorAudioFile>();
    double decoded = 0;
    bool converting = false;
    if (!decoder->OpenFile(strSrcFilename)) {
        WriteDebugLog(QStringLiteral("cAudioCompress: cannot decode ") + strSrcFilename +
                          QStringLiteral(": ") + decoder->LastError(),
                      dlNormal);
        ok = false;
    }
    if (ok) {
        // The blocks are brought to 44100 Hz stereo unless they arrive that way.
        converting = decoder->SampleRate() != 44100 || decoder->Channels() != 2;
        const std::shared_ptr<cAudioFormat> format = defaultFormat();
        bool silent = false;
        // Makes an empty file in the default format, only so that the writer can copy its format;
        // it is then deleted and created again by the writer. If no file came out of this, the
        // removal finds nothing and ok turns false.
        MultimediaJorAdditions::OpenRecordingFile(strDstFilename, format.get(), silent);
        writer->WMAMode = true;
        ok = writer->SetFormatFromFile(strDstFilename) && QFile::remove(strDstFilename);
        // The writer is told the format the blocks arrive in, after conversion.
        ok = ok && writer->SetRateAndChannels(converting ? 44100 : decoder->SampleRate(),
                                              converting ? int16_t(2) : decoder->Channels());
        ok = ok && writer->CreateFile(strDstFilename, jftFromFormat);
        if (!ok)
            WriteDebugLog(QStringLiteral("cAudioCompress: cannot create ") + strDstFilename +
                              QStringLiteral(": ") + writer->LastError(),
                          dlNormal);
        decoded = double(decoder->LengthMs()) / 1000.0;
        // Raising the length to at least the decoded one keeps the silence from going negative.
        // For 180 s required and 45 s decoded, 135 s are to be filled.
        if (dRequiredLength == 0 || decoded > dRequiredLength)
            dRequiredLength = decoded;
    }
    if (ok) {
        mProcessor->setChannels(writer->Channels());
        mProcessor->setSampleRate(writer->SampleRate());
        float scale = 100;
        // Normalising takes two passes, because the gain depends on the loudest sample of the
        // whole file.
        if (Normalise) {
            decoder->SeekFrame(0, jsoStart);
            const int64_t length = decoder->LengthFrames();
            int64_t position = 0;
            float peak = 0;
            JorSamples block;
            while (position < length) {
                // The last request is cut to what remains, and a request or block too small to
                // advance ends the scan instead of looping forever.
                int64_t n = decoder->BlockFrames();
                if (position + n > length)
                    n = length - position;
                if (n < 1 || !decoder->ReadSamples(int32_t(n), block) || block.size() < 2)
                    break;
                position += int64_t(block.size()) / decoder->ValuesPerFrame();
                int32_t unused1 = 0, unused2 = 0;
                peak = std::max(peak, AudioScanBufferForMaxLevel(block.data(), int32_t(block.size() * 2),
                                                                 decoder->Channels(), unused1, unused2, 24));
            }
            // A NormalisePercent of 90 over a peak of 45 gives 200; a silent file keeps 100 and
            // avoids the division by zero.
            scale = peak > 0 ? NormalisePercent / peak * 100.0f : 100.0f;
            // Without this rewind the main loop would start at the end and write nothing.
            decoder->SeekFrame(0, jsoStart);
        }
        // Without silence to add, the decoding is all the work there is.
        const double share = fill && dRequiredLength > 0 ? decoded / dRequiredLength * 100.0 : 100.0;
        // The progress value at which decoding starts. With 45 s of 180 s decoded, share is 25: an
        // extro pads from 0 to 75 and decodes from 75 to 100, an intro decodes from 0 to 25 and
        // pads the rest.
        double base = 0;
        // An extro sits at the end of the cart, so its silence has to be written before any audio.
        // A failed padding ends the job the same way as a cancel.
        if (fill && eFileAudioPart == apExtro) {
            if (!PadWithSilenceClip(writer.get(), dRequiredLength - decoded, 0,
                                    int32_t(roundEven(100 - share))))
                cancelled = true;
            else
                base = 100 - share;
        }
        if (!cancelled && converting) {
            mConverter->SetInputFormat(decoder->SampleRate(), decoder->Channels());
            mConverter->SetOutputFormat(44100, 2, 16);
            mConverter->Prepare(1);
        }
        const int64_t length = decoder->LengthFrames();
        int64_t frames = 0;
        JorSamples block;
        while (!cancelled) {
            if (!decoder->ReadSamples(kBlockValues, block)) {
                WriteDebugLog(QStringLiteral("cAudioCompress: decoding failed: ") + decoder->LastError(),
                              dlNormal);
                ok = false;
                break;
            }
            if (block.empty())
                break;
            // Counted before conversion, in the decoder's own frames, to stay comparable with
            // length.
            frames += int64_t(block.size()) / decoder->Channels();
            if (converting) {
                const QByteArray bytes = mConverter->Convert(block);
                const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
                // Two bytes make one value. The copy is needed because bytes goes out of scope
                // before the block is written.
                block.assign(s, s + bytes.size() / 2);
            }
            if (Normalise)
                cJorAudioProcessor::ApplyGain(block, scale);
            if (!writer->WriteSamples(block)) {
                WriteDebugLog(QStringLiteral("cAudioCompress: writing failed: ") + writer->LastError(),
                              dlNormal);
                ok = false;
                break;
            }
            // Halfway through an extro with share 25 and base 75 this gives 87.5, shown as 88.
            const double percent = length > 0 ? double(frames) / double(length) * share + base : base;
            emit DeCompressProgress(int32_t(roundEven(std::clamp(percent, 0.0, 100.0))), cancelled);
        }
        // The converter's filter holds the last few frames back until it is flushed.
        if (ok && !cancelled && converting) {
            const QByteArray bytes = mConverter->Flush();
            const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
            block.assign(s, s + bytes.size() / 2);
            // The flushed tail needs the same gain as the rest, or the last frames would differ in
            // level.
            if (Normalise)
                cJorAudioProcessor::ApplyGain(block, scale);
            if (!block.empty() && !writer->WriteSamples(block)) {
                WriteDebugLog(QStringLiteral("cAudioCompress: writing failed: ") + writer->LastError(),
                              dlNormal);
                ok = false;
            }
        }
        if (ok && !cancelled &&
            length - frames >
                allowedShortfall(decoder->LengthIsExact(), decoder->BlockFrames(), decoder->SampleRate())) {
            WriteDebugLog(
                QStringLiteral("cAudioCompress: the source ended at frame %1 of %2").arg(frames).arg(length),
                dlNormal);
            ok = false;
        }
        // An intro sits at the start, so its silence follows the audio, and only after the
        // converter's tail is out. Progress runs on from where decoding stopped to 100.
        if (ok && !cancelled && fill && eFileAudioPart == apIntro)
            PadWithSilenceClip(writer.get(), dRequiredLength - decoded, int32_t(roundEven(base + share)),
                               int32_t(roundEven(100 - (base + share))));
    }
    if (decoder->IsOpen())
        decoder->CloseFile();
    // A failed close makes the whole decompression fail, so it has to come before the result is
    // formed.
    if (writer->IsOpen() && !writer->CloseFile())
        ok = false;
    const bool result = ok && !cancelled;
    if (!result)
        QFile::remove(strDstFilename);
    emit DeCompressFinished();
    return result;
}

// Writes Seconds of the clip into the open Target, starting over as often as needed. ProgressStart
// and ProgressSpan place this part within the caller's 0 to 100. False means failure or cancel.
bool cAudioCompress::PadWithSilenceClip(cJorAudioFile* Target, double Seconds, int32_t ProgressStart,
                                        int32_t ProgressSpan)
{
    if (!Target || !Target->IsOpen())
        return false;
    cJorAudioFile clip;
    // The clip is delivered in the target's rate and channels, so its blocks can be written
    // without further conversion.
    if (!clip.OpenFile(NoAudioClip, 0, jomRead) ||
        !clip.SetRateAndChannels(Target->SampleRate(), Target->Channels()))
        return false;
    // The silence is cut to the frame, so the audio after it keeps its place on the timeline.
    const int64_t wanted = std::max<int64_t>(0, roundEven(Seconds * clip.SampleRate()));
    int64_t written = 0;
    bool cancelled = false;
    bool ok = true;
    JorSamples block;
    // With zero or negative Seconds nothing is wanted and the loop is skipped, which also keeps
    // the division by Seconds below from seeing zero.
    while (written < wanted && !cancelled) {
        // The last read asks only for the rest: 1.5 s at 44100 Hz is 66150 frames, read as 44100
        // and 22050.
        const auto ask = int32_t(std::min<int64_t>(kBlockValues, wanted - written));
        if (!clip.ReadSamples(ask, block))
            break;
        // The clip has run out and is played again from its start. A second empty read means it
        // holds no audio, and stopping then prevents an endless loop.
        if (block.empty()) {
            clip.SeekFrame(0, jsoStart);
            if (!clip.ReadSamples(ask, block) || block.empty())
                break;
        }
        written += int64_t(block.size()) / clip.Channels();
        if (!Target->WriteSamples(block)) {
            ok = false;
            break;
        }
        const double percent = ProgressStart + double(written) / clip.SampleRate() / Seconds * ProgressSpan;
        emit DeCompressProgress(cGeneralFunctions::ClampLong(int32_t(roundEven(percent)), 0, 100), cancelled);
    }
    if (clip.IsOpen())
        clip.CloseFile();
    return ok && !cancelled;
}

// Puts zeros in front until the file lasts dRequiredLength seconds. It returns nothing: on failure
// the original simply stays.
void cAudioCompress::PadStart(const QString& strFileName, double dRequiredLength)
{
    // The temporary file goes into the same folder, so the final rename stays within one file
    // system.
    const QString folder = cFileFunctions::GetFolderName(strFileName, false);
    // The temporary file is made for us alone; it is written in place, never
    // removed and made again, so no one else can take its name meanwhile.
    const QString temp = GetTempFile(folder, QStringLiteral("TMP"));
    if (temp.isEmpty())
        return;
    cJorAudioFile reader, writer;
    if (!reader.OpenFile(strFileName, 0, jomRead)) {
        QFile::remove(temp);
        return;
    }
    // The padded file keeps the audio's own rate and layout.
    writer.SetPCMFormat(reader.SampleRate(), reader.Channels(), 16);
    if (!writer.CreateFile(temp, jftWav)) {
        reader.CloseFile();
        QFile::remove(temp);
        return;
    }
    const int32_t channels = reader.Channels();
    const double silence = dRequiredLength - double(reader.LengthMs()) / 1000.0;
    // For 10 s required and 8.5 s present at 44100 Hz, 66150 zero frames are due. Audio that is
    // already long enough gives 0 and is only copied.
    int64_t zeros = std::max<int64_t>(0, roundEven(silence * writer.SampleRate()));
    bool ok = true;
    while (ok && zeros > 0) {
        const int64_t n = std::min<int64_t>(zeros, kZeroBlockValues / channels);
        ok = writer.WriteSamples(JorSamples(size_t(n * channels), 0));
        zeros -= n;
    }
    JorSamples block;
    while (ok) {
        ok = reader.ReadSamples(kZeroBlockValues / channels, block);
        if (!ok || block.empty())
            break;
        ok = writer.WriteSamples(block);
    }
    // The original must be closed before it is replaced, since Windows refuses to rename over an
    // open file.
    reader.CloseFile();
    // CloseFile stands first so that it runs even when ok is already false.
    ok = writer.CloseFile() && ok;
    // The new file takes the old one's name in one step: either the old file
    // stays whole or the padded one is there, and nothing beside it is touched.
    std::error_code error;
    if (ok)
        std::filesystem::rename(QFile::encodeName(temp).toStdString(),
                                QFile::encodeName(strFileName).toStdString(), error);
    if (!ok || error)
        QFile::remove(temp);
}

// Appends zeros to the file itself, since nothing already written has to move; no temporary copy
// is made.
void cAudioCompress::PadEnd(const QString& strFileName, double dRequiredLength)
{
    cJorAudioFile file;
    if (!file.OpenFile(strFileName, 0, jomAppend) || !file.SeekFrame(0, jsoEnd)) {
        if (file.IsOpen())
            file.CloseFile();
        return;
    }
    const int32_t channels = file.Channels();
    // The target is rounded to a frame before the existing frames are subtracted: 441000 - 374850
    // leaves 66150. A file that is long enough gets nothing.
    int64_t zeros =
        std::max<int64_t>(0, roundEven(dRequiredLength * file.SampleRate()) - file.LengthFrames());
    while (zeros > 0) {
        // Dividing by the channels first keeps each block to whole frames, so left and right never
        // swap.
        const int64_t n = std::min<int64_t>(zeros, kZeroBlockValues / channels);
        if (!file.WriteSamples(JorSamples(size_t(n * channels), 0)))
            break;
        zeros -= n;
    }
    file.CloseFile();
}
