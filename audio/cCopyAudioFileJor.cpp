// The copier, its copy engine and its level scans.
#include "audio/cCopyAudioFileJor.h"

#include "audio/MultimediaAPI.h"
#include "audio/MultimediaJorAdditions.h"
#include "general/kzGeneral.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/jor/cJorAudioFile.h"
#include "platform/jor/cJorAudioFormat.h"
#include "platform/jor/cJorAudioProcessor.h"
#include "platform/jor/cJorAudioTags.h"
#include "platform/jor/cJorFormatConverter.h"
#include "platform/jor/cJorWMACoder.h"
#include "platform/marram/Marram.h"
#include "platform/os/VbNumbers.h"
#include "platform/teasel/cAudioFormat.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>

using namespace kzGeneral;

namespace {
// CreateDestinationWriter compares this as a whole value: attributes equal to it skip the
// read-only step. kReadOnlyAttribute is tested as a bit, so it works combined with other flags.
constexpr int32_t kNormalAttributes = 128;
constexpr int32_t kReadOnlyAttribute = 1;
// Largest positive 16-bit sample, used to turn percentages into sample values: 50 percent is
// 16383.5, which roundEven makes 16384.
constexpr double kFullScale = 32767.0;
constexpr double kLoudnessLowHz = 150.0;
constexpr double kLoudnessHighHz = 390.0;
// PreScan takes the level at this point in the sorted windows, so a few loud bursts don't set the
// gain. With 200 windows it uses the 190th, and the ten above it have no say.
constexpr double kLoudnessPercentile = 0.95;

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Time-to-frame and
// sample-to-frame conversions here share this rule, which keeps their counts consistent.
int64_t roundEven(double v)
{
    return int64_t(kzos::roundHalfEven(v));
}

// Without a precision argument, to_chars writes the fewest digits that read back as the same
// float, so 0.1f logs as 0.1. It adds no terminator, hence the length taken from r.ptr.
QString shortest(float v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// Sources whose length is an estimate may end a little before it; a PCM WAV
// whose data ends before its declared length is damaged.
int64_t allowedShortfall(const cJorAudioFile& in)
{
    // An estimated length gets two blocks plus a tenth of a second of slack: at 44100 Hz with
    // 1152-frame blocks that is 2304 + 4410 = 6714 frames.
    return in.LengthIsExact() ? 0 : 2 * int64_t(in.BlockFrames()) + in.SampleRate() / 10;
}
} // namespace

// Defaulted here rather than inline, because the includes above make the reader and coder types
// complete, which destroying an owning pointer to them needs.
cCopyAudioFileJor::tyAudioFileHandle::tyAudioFileHandle() = default;
cCopyAudioFileJor::tyAudioFileHandle::~tyAudioFileHandle() = default;

cCopyAudioFileJor::cCopyAudioFileJor(QObject* parent)
    : QObject(parent), mProcessor(std::make_unique<cJorAudioProcessor>()),
      mConverter(std::make_unique<cJorFormatConverter>())
{
    MultimediaJorAdditions::InstallAudioFormatProbe();
}

// A writer still open at this point belongs to an unfinished destination, so its file is closed
// and deleted. Callers who want to keep the result must call FinishDestAudioFile first.
cCopyAudioFileJor::~cCopyAudioFileJor()
{
    if (mDestination.hasWriter())
        AbandonDestAudioFile();
    mPendingTail.clear();
}

void cCopyAudioFileJor::setNormalisePercentage(float v)
{
    // The lower bound stays above zero, because PreScan multiplies by this value and a zero would
    // silence the whole item. Values above 100 are allowed as targets.
    mNormalisePercentage = float(cGeneralFunctions::ClampDouble(v, 0.00001, 500));
}

void cCopyAudioFileJor::setAutoTopThreshold(float v)
{
    mAutoTopThreshold = float(cGeneralFunctions::ClampDouble(v, 0.00001, 100));
}

void cCopyAudioFileJor::setMixVolume(float v)
{
    mMixVolume = float(cGeneralFunctions::ClampDouble(v, 0.00001, 100));
}

// During a copy this grows with each block written. Once the destination is closed it holds the
// length the writer itself reports. Audio held back for a segue is not counted until it is
// written.
float cCopyAudioFileJor::DestinationDuration() const
{
    return mDestination.Duration;
}

// Codes with no case of their own, caeCancelled among them, get the default text with their
// number.
QString cCopyAudioFileJor::ErrorDescription(int32_t Code)
{
    switch (Code) {
    case caeNone:
        return QStringLiteral("No problem");
    case caeSourceInvalid:
        return QStringLiteral("The source file was invalid");
    case caeDestinationInvalid:
        return QStringLiteral("The destination file was invalid");
    case caeSampleRateInvalid:
        return QStringLiteral("The sample rate was invalid");
    case caeChannelsInvalid:
        return QStringLiteral("The number of channels was invalid");
    case caeSourceNotOpened:
        return QStringLiteral("The source file could not be opened");
    case caeStartPositionInvalid:
        return QStringLiteral("The Start Position in the source file was invalid");
    case caeEndPositionInvalid:
        return QStringLiteral("The End Position in the source file was invalid");
    case caeStartAfterEnd:
        return QStringLiteral("The Start Position was after the End Position");
    case caeCodecNotLoaded:
        return QStringLiteral("LissomCompress could not load");
    case caeDestinationNotCreated:
        return QStringLiteral("The destination file could not be created");
    case caeNoDestinationFormat:
        return QStringLiteral("No Destination Audio Format was supplied");
    case caeDestinationFormatType:
        return QStringLiteral("The Destination Audio Format Type was invalid");
    case caeRetainAmountInvalid:
        return QStringLiteral("The amount of audio to retain was invalid");
    case caeOldDestinationNotDeleted:
        return QStringLiteral("The existing destination file could not be deleted");
    case caeNoAudio:
        return QStringLiteral("There was no audio to between the Start and End positions");
    default:
        return QStringLiteral("Unknown problem, the code was ") + QString::number(Code);
    }
}

QString cCopyAudioFileJor::GetLastErrorDescription() const
{
    return ErrorDescription(mLastErrorCode);
}

// Only exact matches pass, so 16000 or 24000 is refused. PrepareDestinationFile applies this to
// the destination; the source's rate is not checked against the list.
bool cCopyAudioFileJor::IsValidSampleRate(int32_t Rate)
{
    for (int32_t r : {8000, 11025, 22050, 32000, 33075, 44100, 48000, 96000})
        if (Rate == r)
            return true;
    return false;
}

bool cCopyAudioFileJor::IsValidChannels(int32_t Channels)
{
    return Channels == 1 || Channels == 2;
}

// Starts the piecewise route: create the destination once, call AddFile for each source in playing
// order, then end with FinishDestAudioFile to keep the file or AbandonDestAudioFile to delete it.
int32_t cCopyAudioFileJor::CreateDestinationFile(const QString& DestFileName,
                                                 const std::shared_ptr<cAudioFormat>& clsDestinationFormat,
                                                 int32_t DestFileAttributes, bool SilentMode)
{
    return PrepareDestinationFile(DestFileName, clsDestinationFormat, mDestination, DestFileAttributes,
                                  SilentMode);
}

int32_t cCopyAudioFileJor::PrepareDestinationFile(const QString& FileName,
                                                  const std::shared_ptr<cAudioFormat>& Format,
                                                  tyAudioFileHandle& Handle, int32_t Attributes, bool Silent)
{
    // The first failing test decides the code. All of them run before CreateDestinationWriter
    // touches the disk, so a bad format leaves an existing destination file in place.
    int32_t result = caeNone;
    if (FileName.isEmpty())
        result = caeDestinationInvalid;
    else if (!Format)
        result = caeNoDestinationFormat;
    else if (Format->FormatType <= 0)
        result = caeDestinationFormatType;
    else if (!IsValidSampleRate(Format->SampleRate))
        result = caeSampleRateInvalid;
    else if (!IsValidChannels(Format->Channels))
        result = caeChannelsInvalid;
    if (result == caeNone) {
        // The handle shares the caller's format object instead of copying it. CopyFromSource reads
        // the rate and channels from it later, so it must not change while the destination is
        // open.
        Handle.Format = Format;
        const int32_t r = CreateDestinationWriter(FileName, Handle, Attributes, Silent);
        // CreateDestinationWriter returns -1 when the old file would not go, 1 when the new one
        // could not be made and 0 on success. The name is recorded only on success, and
        // AbandonDestAudioFile relies on it to know what to delete.
        if (r == -1)
            result = caeOldDestinationNotDeleted;
        else if (r != 0)
            result = caeDestinationNotCreated;
        else
            mDestFileName = FileName;
    }
    mLastErrorCode = result;
    return result;
}

int32_t cCopyAudioFileJor::CreateDestinationWriter(const QString& FileName, tyAudioFileHandle& Handle,
                                                   int32_t Attributes, bool Silent)
{
    // A size that stays negative means there is nothing to replace. An existing file of zero bytes
    // still counts and is deleted.
    int64_t size = -1;
    cFileFunctions::GetFileSize(FileName, size);
    if (size >= 0 && !QFile::remove(FileName)) {
        ReportError(QStringLiteral("deleting the destination file ") + FileName, EACCES, Silent);
        return -1;
    }
    const cAudioFormat& f = *Handle.Format;
    QString error;
    if (f.FormatType == affWMA) {
        // The coder is built locally and moved into the handle only once the file is open, so
        // after a failure hasWriter does not see a half-made one. The same holds for the audio
        // file branch.
        auto coder = std::make_unique<cJorWMACoder>();
        if (!f.WMAProfileFile.isEmpty())
            coder->ProfileFile = f.WMAProfileFile;
        coder->ProfileNumber = f.WMAProfileNumber;
        if (!coder->SetInputFormat(f.SampleRate, f.Channels) || !coder->CreateFile(FileName)) {
            WriteDebugLog(QStringLiteral("cCopyAudioFileJor: WMA destination refused: ") + coder->LastError(),
                          dlNormal);
            QFile::remove(FileName);
            return 1;
        }
        Handle.WMACoder = std::move(coder);
    } else {
        auto file = std::make_unique<cJorAudioFile>();
        // This value stays in force for format types that have no case in the switch below.
        int32_t type = jftFromFormat;
        bool ok = true;
        switch (f.FormatType) {
        case affWAV:
            type = jftWav;
            if (f.WaveFormatTag == 17) {
                // For tag 17 the format is lifted from a temporary WAV that MultimediaAPI creates
                // with the same rate and channels. That file has no other use and is removed
                // whether or not the format could be read.
                const QString temp = GetTempFile(QString(), QStringLiteral("WAV"));
                ok = !temp.isEmpty() && MultimediaAPI::CreateAudioFile(temp, f.SampleRate, f.Channels, 17) &&
                     file->SetFormatFromFile(temp);
                if (!temp.isEmpty())
                    QFile::remove(temp);
            } else {
                file->SetPCMFormat(f.SampleRate, f.Channels, f.BitsPerSample);
            }
            break;
        case affMP3: {
            cJorAudioFormat mp3;
            mp3.BitRate = f.BitRate;
            mp3.Channels = f.Channels;
            mp3.SampleRate = f.SampleRate;
            file->SetMP3Format(mp3);
            type = jftMp3;
            break;
        }
        case affOGG:
            file->SetOggFormat(f.SampleRate, f.Channels, f.BitRate, 0, 0, true);
            type = jftOggVorbis;
            break;
        case affMP2:
            file->SetMP2Format(f.SampleRate, f.BitRate, f.Channels);
            type = jftMp2;
            break;
        default:
            break;
        }
        // The chain stops at the first failure, so after a failed format set-up no destination is
        // created. Rate and channels must be accepted before CreateFile is called.
        ok = ok && file->SetRateAndChannels(f.SampleRate, f.Channels) && file->CreateFile(FileName, type);
        if (!ok) {
            WriteDebugLog(QStringLiteral("cCopyAudioFileJor: destination refused: ") + file->LastError(),
                          dlNormal);
            QFile::remove(FileName);
            return 1;
        }
        file->SetRateAndChannels(f.SampleRate, f.Channels);
        Handle.AudioFile = std::move(file);
    }
    // The handle may have served an earlier destination, so its counters restart before
    // CopyFromSource adds to them.
    Handle.Duration = 0;
    Handle.FrameCount = 0;
    // Write permission is removed only after the writer has opened the file, since a file that is
    // already read-only could not be opened for writing.
    if (Attributes != kNormalAttributes && (Attributes & kReadOnlyAttribute))
        QFile::setPermissions(FileName,
                              QFile::permissions(FileName) & ~(QFile::WriteOwner | QFile::WriteGroup |
                                                               QFile::WriteOther | QFile::WriteUser));
    return 0;
}

// A non-zero return means only that the reader failed to open. A missing or empty file, or one
// whose format can't be read, returns 0 with AudioFile unset, so callers must test AudioFile as
// well; CopyFromSource turns that case into caeSourceInvalid.
int32_t cCopyAudioFileJor::OpenSourceFile(const QString& FileName, tyAudioFileHandle& Handle)
{
    int64_t size = -1;
    cFileFunctions::GetFileSize(FileName, size);
    if (size <= 0)
        return 0;
    Handle.Format = std::make_shared<cAudioFormat>();
    if (!Handle.Format->ReadFromFile(FileName)) {
        Handle.Format.reset();
        return 0;
    }
    auto file = std::make_unique<cJorAudioFile>();
    file->WMAMode = true;
    if (!file->OpenFile(FileName, 0, jomRead)) {
        WriteDebugLog(QStringLiteral("cCopyAudioFileJor: ") + file->LastError(), dlNormal);
        return EIO;
    }
    // Duration is in seconds with millisecond steps and serves for range checks, while FrameCount
    // gives the end of the audio to the frame.
    Handle.Duration = float(file->LengthMs()) / 1000.0f;
    Handle.FrameCount = file->LengthFrames();
    Handle.AudioFile = std::move(file);
    return 0;
}

// Serves sources and destinations alike. The length is read after closing, when it is final, and
// before the object is released. Format is kept, and a handle with nothing open returns true.
bool cCopyAudioFileJor::CloseAudioFile(tyAudioFileHandle& Handle)
{
    bool ok = true;
    if (Handle.AudioFile) {
        ok = Handle.AudioFile->CloseFile() && ok;
        Handle.Duration = float(Handle.AudioFile->LengthMs()) / 1000.0f;
        Handle.FrameCount = Handle.AudioFile->LengthFrames();
        Handle.AudioFile.reset();
    }
    if (Handle.WMACoder) {
        // CloseFile stands first in the expression so that it runs even when ok is already false.
        ok = Handle.WMACoder->CloseFile() && ok;
        Handle.Duration = float(Handle.WMACoder->LengthMs()) / 1000.0f;
        Handle.FrameCount = Handle.WMACoder->LengthFrames();
        Handle.WMACoder.reset();
    }
    return ok;
}

bool cCopyAudioFileJor::writeDestination(const JorSamples& Block)
{
    if (mDestination.AudioFile)
        return mDestination.AudioFile->WriteSamples(Block);
    if (mDestination.WMACoder)
        return mDestination.WMACoder->WriteSamples(Block);
    return false;
}

// StartTime and EndTime are also outputs: -1 comes back as 0 for the start and as the source's
// duration for the end. RetainLastSecs holds that much of the end in mPendingTail, to be mixed
// into the start of the next file added. A failure leaves the destination open for the caller to
// finish or abandon.
int32_t cCopyAudioFileJor::AddFile(const QString& SourceFile, float& StartTime, float& EndTime,
                                   float RetainLastSecs)
{
    if (!cFileFunctions::FileExists(SourceFile))
        return mLastErrorCode = caeSourceInvalid;
    if (!mDestination.hasWriter())
        return mLastErrorCode = caeDestinationInvalid;
    tyAudioFileHandle source;
    if (OpenSourceFile(SourceFile, source) != 0)
        return mLastErrorCode = caeSourceNotOpened;
    mSourceFilename = SourceFile;
    bool cancel = false;
    const int32_t result = CopyFromSource(source, StartTime, EndTime, RetainLastSecs, cancel);
    CloseAudioFile(source);
    // After a failure the name stays set and still tells which source was being added.
    if (result == caeNone)
        mSourceFilename.clear();
    mLastErrorCode = result;
    return result;
}

// A tail held back for a segue that never came is written as it stands, without the mix volume.
// This has to happen before closing, or the last retained seconds would be missing from the file.
void cCopyAudioFileJor::FinishDestAudioFile()
{
    if (mPendingTailFrames > 0)
        writeDestination(mPendingTail);
    mPendingTail.clear();
    mPendingTailFrames = 0;
    CloseAudioFile(mDestination);
    mDestFileName.clear();
}

void cCopyAudioFileJor::AbandonDestAudioFile()
{
    // An empty name means no destination is pending, so a second call does nothing.
    if (mDestFileName.isEmpty())
        return;
    // The name is copied because FinishDestAudioFile clears it. Closing comes before deleting,
    // since Windows would refuse to remove a file that is still open.
    const QString name = mDestFileName;
    FinishDestAudioFile();
    int64_t size = -1;
    cFileFunctions::GetFileSize(name, size);
    if (size >= 0)
        QFile::remove(name);
}

// Copies one source range into one new file. The format is an in/out argument: a null pointer is
// filled with a clone of the source's format, and fields at zero or below are completed in the
// caller's own object.
int32_t cCopyAudioFileJor::CopyAudioFile(const QString& SourceFile, const QString& DestFile,
                                         std::shared_ptr<cAudioFormat>& clsDestinationFormat,
                                         float& StartTime, float& EndTime, bool CopyTags,
                                         int32_t& DestFileAttributes, bool& SilentMode)
{
    WriteDebugLog(QStringLiteral("Start cCopyAudioFileJor:CopyAudioFile from '") + SourceFile +
                      QStringLiteral("' to '") + DestFile + QStringLiteral(", Start=") + shortest(StartTime) +
                      QStringLiteral(", End=") + shortest(EndTime),
                  dlDetailed, diIndent);
    // The log entry above opened an indent level, so early returns go through here to close it
    // again and to keep mLastErrorCode in step with the returned code.
    auto exitWith = [&](int32_t code, const QString& why) {
        mLastErrorCode = code;
        WriteDebugLog(QStringLiteral("Exit cCopyAudioFileJor:CopyAudioFile - ") + why, dlDetailed, diOutdent);
        return code;
    };
    if (!cFileFunctions::FileExists(SourceFile))
        return exitWith(caeSourceInvalid, QStringLiteral("Source File Missing"));

    QString readFrom = SourceFile;
    QString tempWav;
    // Such sources are recognised by extension and first turned into a temporary WAV. They need a
    // destination format: with a null one PreConvertToWav returns an empty name and the copy ends
    // with caeSourceInvalid.
    if (MultimediaAPI::IsMediaFoundationExtension(SourceFile)) {
        tempWav = PreConvertToWav(SourceFile, clsDestinationFormat.get(), SilentMode);
        if (tempWav.isEmpty())
            return exitWith(caeSourceInvalid, QStringLiteral("Media Foundation cannot process Source File"));
        readFrom = tempWav;
    }
    auto dropTemp = [&] {
        if (!tempWav.isEmpty())
            QFile::remove(tempWav);
    };

    tyAudioFileHandle source;
    if (OpenSourceFile(readFrom, source) != 0) {
        dropTemp();
        // Set ahead of exitWith because GetLastErrorDescription is evaluated as its argument and
        // would otherwise describe the previous error.
        mLastErrorCode = caeSourceNotOpened;
        return exitWith(caeSourceNotOpened,
                        QStringLiteral("Couldn't open Source File ") + GetLastErrorDescription());
    }
    // The name the caller gave is recorded, even when the samples come from the temporary WAV.
    mSourceFilename = SourceFile;

    auto sourceFormatMissing = [&] {
        CloseAudioFile(source);
        mSourceFilename.clear();
        dropTemp();
        return exitWith(caeSourceInvalid, QStringLiteral("Source File has no format"));
    };
    if (!clsDestinationFormat) {
        if (!source.Format)
            return sourceFormatMissing();
        // A clone is used because the code below may change the format, and source.Format must go
        // on describing the source.
        clsDestinationFormat = source.Format->Clone();
        if (clsDestinationFormat->FormatType == affWMA && clsDestinationFormat->WMAProfileNumber == 0) {
            int32_t unused = 0;
            clsDestinationFormat->MatchWMAProfile(source.Format->BitRate, source.Format->SampleRate,
                                                  source.Format->Channels, unused);
        }
    }
    cAudioFormat& dest = *clsDestinationFormat;
    // Zero or less in these fields means "as the source". A format with 22050 Hz and 0 channels,
    // given a stereo source, becomes 22050 Hz stereo. This must be settled before
    // PrepareDestinationFile, which refuses such values.
    const bool needsSource =
        dest.Channels <= 0 || dest.SampleRate <= 0 || (dest.FormatType == affWAV && dest.WaveFormatTag <= 0);
    if (needsSource) {
        if (!source.Format)
            return sourceFormatMissing();
        if (dest.Channels <= 0)
            dest.Channels = source.Format->Channels;
        if (dest.SampleRate <= 0)
            dest.SampleRate = source.Format->SampleRate;
        if (dest.FormatType == affWAV && dest.WaveFormatTag <= 0)
            dest.WaveFormatTag = source.Format->WaveFormatTag;
    }

    int32_t result =
        PrepareDestinationFile(DestFile, clsDestinationFormat, mDestination, DestFileAttributes, SilentMode);
    if (result != caeNone) {
        CloseAudioFile(source);
        mSourceFilename.clear();
        dropTemp();
        return exitWith(result, QStringLiteral("Failed to create Dest File ") + ErrorDescription(result));
    }

    bool cancel = false;
    result = CopyFromSource(source, StartTime, EndTime, 0, cancel);
    if (result != caeNone) {
        CloseAudioFile(source);
        mSourceFilename.clear();
        AbandonDestAudioFile();
        mDestFileName.clear();
        dropTemp();
        return exitWith(result, QStringLiteral("Failed to Add From File") + ErrorDescription(result));
    }

    CloseAudioFile(source);
    // The destination is closed directly rather than through FinishDestAudioFile, because the
    // result of closing decides whether the copy succeeded.
    const QString destName = mDestFileName;
    // A destination that cannot be completed (a full disk) is a failed copy.
    if (!CloseAudioFile(mDestination)) {
        QFile::remove(destName);
        mSourceFilename.clear();
        mDestFileName.clear();
        dropTemp();
        return exitWith(caeDestinationNotCreated, QStringLiteral("Failed to complete Dest File"));
    }
    // Tags are written once the audio file is complete and closed. Failing to read or write them
    // does not fail the copy.
    if (CopyTags) {
        cJorAudioTags tags;
        if (tags.ReadTags(SourceFile)) // the file given, not a converted stand-in
            tags.WriteTags(destName);
    }
    mSourceFilename.clear();
    mDestFileName.clear();
    // The copy is already complete here, so a temporary file that won't go is reported but the
    // result stays caeNone.
    if (!tempWav.isEmpty() && !QFile::remove(tempWav))
        ReportError(QStringLiteral("removing the Media Foundation Temporary file '") + tempWav +
                        QStringLiteral("'"),
                    EACCES, SilentMode);
    mLastErrorCode = caeNone;
    WriteDebugLog(QStringLiteral("Finish cCopyAudioFileJor:CopyAudioFile"), dlDetailed, diOutdent);
    return caeNone;
}

// Returns the name of a temporary 16-bit WAV that the caller must delete, or an empty string on
// failure or cancel. The worker is asked for the destination's rate and channels, so if it
// delivers them CopyFromSource has nothing left to convert.
QString cCopyAudioFileJor::PreConvertToWav(const QString& SourceFile, const cAudioFormat* DestinationFormat,
                                           bool SilentMode)
{
    if (!DestinationFormat)
        return QString();
    const int32_t handle = CreateConvertor();
    if (handle <= 0) {
        if (!SilentMode)
            ShowMessage(
                QStringLiteral("The file '") + SourceFile +
                    QStringLiteral("' cannot be converted because Talven couldn't open a connection to the "
                                   "Media Foundation Services"),
                MessageIcon::Warning);
        return QString();
    }
    const QString temp = GetTempFile(QString(), QStringLiteral("wav"));
    bool cancel = false;
    // The flag is passed by reference and read straight after the emit, so a listener can cancel
    // only through a direct connection. The same goes for the other cancellable signals here.
    emit ScanAudioStart(cancel);
    if (cancel) {
        CloseConvertor(handle);
        QFile::remove(temp);
        return QString();
    }
    bool ok = !temp.isEmpty() && ConvertFile(handle, SourceFile, temp, 0, DestinationFormat->SampleRate, 16,
                                             DestinationFormat->Channels) == 0;
    if (ok) {
        // Wait on the worker rather than poll it, show each new percentage once,
        // and give up on a conversion that stops moving.
        int32_t state = msConverting;
        // Both start at -1, outside the valid range, so a first reading of 0 percent counts as a
        // change and is shown.
        int16_t shown = -1;
        float percent = -1;
        QElapsedTimer still;
        still.start();
        while (true) {
            GetState(handle, state);
            if (state == msFailed || state == msFinished || state == msFinishedShort)
                break;
            float now = percent;
            if (state == msConverting)
                GetProgress(handle, now);
            // The stall clock restarts on a change in the raw figure, even one too small to alter
            // the whole percentage shown.
            if (now != percent) {
                percent = now;
                still.restart();
                const auto p = int16_t(cGeneralFunctions::ClampLong(int32_t(roundEven(percent)), 0, 100));
                if (p != shown) {
                    shown = p;
                    // Listeners' answers are dropped here; a conversion can be cancelled only at
                    // ScanAudioStart.
                    bool unused = false;
                    emit ScanAudioProgress(p, unused);
                }
            } else if (still.elapsed() >= mConversionStallLimitMs) {
                WriteDebugLog(QStringLiteral("cCopyAudioFileJor:PreConvertToWav - the conversion made no "
                                             "progress for ") +
                                  QString::number(mConversionStallLimitMs) + QStringLiteral(" ms"),
                              dlNormal);
                state = msFailed;
                break;
            }
            // The wait ends no later than the stall limit and lasts at most 250 ms. With 100 ms of
            // the limit left it waits 100 ms; the floor of 1 covers the limit passing between the
            // two clock readings.
            const qint64 left = std::max<qint64>(1, mConversionStallLimitMs - still.elapsed());
            WaitForChange(handle, percent, int32_t(std::min<qint64>(left, 250)), state);
        }
        emit ScanAudioEnd();
        // msFinishedShort counts as success, and so does msFinished; only msFailed, also set by
        // the stall check, rejects the file.
        ok = state != msFailed;
    }
    if (!ok) {
        if (!SilentMode)
            ShowMessage(
                QStringLiteral("The file '") + SourceFile +
                    QStringLiteral("' cannot be imported because it could not be converted to a temporary "
                                   "WAV file '") +
                    temp + QStringLiteral("'"),
                MessageIcon::Warning);
        CloseConvertor(handle);
        QFile::remove(temp);
        return QString();
    }
    CloseConvertor(handle);
    return temp;
}

// Reads about a second at a time, converts each block to the destination's layout if needed and
// passes it to take, which writes it or holds it back. Positions and counts are in source frames
// outside take and in destination frames inside it. The source stays open for the caller to close.
int32_t cCopyAudioFileJor::CopyFromSource(tyAudioFileHandle& Source, float& StartTime, float& EndTime,
                                          float RetainLastSecs, bool& Cancel)
{
    auto finish = [&](int32_t r) { return mLastErrorCode = r; };
    if (!Source.AudioFile)
        return finish(caeSourceInvalid);
    if (!mDestination.hasWriter())
        return finish(caeDestinationInvalid);
    cJorAudioFile& in = *Source.AudioFile;
    const int32_t srcRate = in.SampleRate();
    const int32_t srcCh = in.Channels();
    const int32_t dstRate = mDestination.Format->SampleRate;
    const int32_t dstCh = mDestination.Format->Channels;

    int64_t startFrame = 0, endFrame = 0;
    if (StartTime == -1) {
        StartTime = 0;
    } else {
        if (StartTime < 0 || StartTime > Source.Duration)
            return finish(caeStartPositionInvalid);
        startFrame = roundEven(double(StartTime) * srcRate);
    }
    // End times are compared to the millisecond, so one that lost precision on its way here still
    // means the whole file. With a duration of 12.346, an EndTime of 12.3457 rounds to the same
    // value and the exact FrameCount is used. Times past the end are treated alike.
    auto round3 = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    if (EndTime == -1 || round3(EndTime) >= round3(Source.Duration)) {
        EndTime = Source.Duration;
        endFrame = Source.FrameCount;
    } else {
        endFrame = roundEven(double(EndTime) * srcRate);
    }
    if (startFrame > endFrame)
        return finish(caeStartAfterEnd);
    // An end equal to the start gives zero frames and caeNoAudio, while an end before the start
    // has already been refused.
    const int64_t count = endFrame - startFrame;
    if (count <= 0)
        return finish(caeNoAudio);
    // Offset within the copied range where holding back begins, or -1 for none. For 441000 frames
    // at 44100 Hz, retaining 3 seconds gives 441000 - 132300 = 308700. Asking for more than the
    // range holds clamps to 0, so everything is held back.
    const int64_t retainFrom = RetainLastSecs > 0
                                   ? roundEven(cGeneralFunctions::ClampDouble(
                                         double(count) - double(RetainLastSecs) * srcRate, 0, double(count)))
                                   : -1;
    const bool convert = srcRate != dstRate || srcCh != dstCh;

    // The processor is shared by two stages: PreScan filters in the source's layout, and the
    // auto-top trim works on converted blocks. It is therefore set up here and again after the
    // scan.
    mProcessor->setChannels(int16_t(srcCh));
    mProcessor->setSampleRate(srcRate);
    // Starts at no change, so the previous item's gain can't leak into this one. It also stays at
    // 100 when the scan finds pure silence.
    mCurrentItemScaleFactor = 100;
    if (mNormalise && !PreScan(Source, startFrame, count, Cancel))
        return finish(caeCancelled);

    mProcessor->setChannels(int16_t(dstCh));
    mProcessor->setSampleRate(dstRate);
    mConverter->SetInputFormat(srcRate, int16_t(srcCh));
    mConverter->SetOutputFormat(dstRate, int16_t(dstCh), 16);
    int32_t prepared = 0;
    mConverter->Prepare(1, prepared);

    emit AddAudioStart(Cancel);
    if (Cancel)
        return finish(caeCancelled);

    // PreScan has moved the read position, so the copy must seek back to its start.
    in.SeekFrame(startFrame, jsoStart);
    int64_t pos = 0;
    // With auto-top off the start counts as already found, so take trims nothing.
    bool topFound = !mAutoTop;
    int32_t lastPercent = -1;
    bool retaining = false;
    bool haveRetained = false;
    JorSamples retained;
    int32_t result = caeNone;
    JorSamples block;
    // One block in the destination's layout: auto-top, gain, the segue's mix, then
    // held back or written. False when the destination refused it.
    auto take = [&](JorSamples& block) {
        // Blocks that are quiet throughout are dropped until one keeps some sound; after that no
        // more trimming is done, so later pauses survive. The test runs before the gain, so the
        // threshold refers to the source's own level.
        if (mAutoTop && !topFound) {
            int32_t level = 0;
            cJorAudioProcessor::PercentToLevel(mAutoTopThreshold, level);
            mProcessor->TrimLeadingQuiet(block, level, 0);
            if (block.size() > 1)
                topFound = true;
        }
        if (!topFound)
            return true;
        // The gain comes before the mix because the pending tail already carries the gain of its
        // own file and must not be scaled twice.
        if (mCurrentItemScaleFactor != 100 && mNormalise)
            cJorAudioProcessor::ApplyGain(block, mCurrentItemScaleFactor);
        const int64_t frames = roundEven(double(block.size()) / dstCh);
        // The previous file's held-back end is mixed into this file's start, both at mMixVolume.
        // The tail may span several blocks, so what remains of it waits for the next one.
        if (mPendingTailFrames > 0) {
            if (mPendingTail.size() > 1)
                block = cJorAudioProcessor::MixBuffers(block, mMixVolume, mPendingTail, mMixVolume);
            if (frames >= mPendingTailFrames) {
                mPendingTail.clear();
                mPendingTailFrames = 0;
            } else {
                // Only the part already mixed is removed. A 66150-frame tail mixed into a
                // 44100-frame block leaves 22050 frames for the next.
                mPendingTail.erase(mPendingTail.begin(),
                                   mPendingTail.begin() + std::min(block.size(), mPendingTail.size()));
                mPendingTailFrames = roundEven(double(mPendingTail.size()) / dstCh);
            }
        }
        // Held-back audio is collected instead of written, and does not advance FrameCount or
        // Duration.
        if (retaining) {
            if (!haveRetained)
                retained = cJorAudioProcessor::CopyBuffer(block);
            else
                retained.insert(retained.end(), block.begin(), block.end());
            haveRetained = true;
            return true;
        }
        if (!writeDestination(block)) {
            WriteDebugLog(QStringLiteral("cCopyAudioFileJor: writing the destination failed"), dlNormal);
            result = caeDestinationNotCreated;
            return false;
        }
        mDestination.FrameCount += frames;
        mDestination.Duration += float(frames) / float(dstRate);
        return true;
    };
    while (pos < count) {
        const int32_t percent =
            cGeneralFunctions::ClampLong(int32_t(roundEven(double(pos) / double(count) * 100.0)), 0, 100);
        if (percent != lastPercent) {
            emit AddAudioProgress(int16_t(percent), Cancel);
            if (Cancel) {
                result = caeCancelled;
                break;
            }
            lastPercent = percent;
        }
        // Blocks are cut at retainFrom so that one block is not partly written and partly held
        // back. With retainFrom at 310000 and pos at 308700, only 1300 frames are read; the next
        // pass starts retaining and asks for all the rest.
        int64_t n = srcRate;
        if (retainFrom >= 0) {
            if (pos >= retainFrom) {
                retaining = true;
                n = count - pos;
            } else if (pos + n >= retainFrom) {
                n = retainFrom - pos;
            }
        }
        if (pos + n > count)
            n = count - pos;
        // While a tail is pending, no more is read than the tail is long. At equal rates the mix
        // then ends on a block boundary.
        if (mPendingTailFrames > 0)
            n = std::min(mPendingTailFrames, n);
        if (n < 1)
            break;
        if (!in.ReadSamples(int32_t(n), block)) {
            WriteDebugLog(QStringLiteral("cCopyAudioFileJor: reading the source failed: ") + in.LastError(),
                          dlNormal);
            result = caeSourceInvalid;
            break;
        }
        // An empty block means the source has ended. Whether that came too early is judged after
        // the loop.
        if (block.empty())
            break;
        // Advances by what was actually read, so a short read just continues from there. It must
        // come before the conversion, which changes the block's frame count.
        pos += roundEven(double(block.size()) / srcCh);
        if (convert) {
            // The converter returns bytes of 16-bit samples, hence the division by 2. They are
            // copied into block because the byte array dies with this scope.
            const QByteArray bytes = mConverter->Convert(block);
            const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
            block.assign(s, s + bytes.size() / 2);
        }
        if (!take(block))
            break;
    }
    // The converter's filter holds the last few frames back until it is flushed.
    if (convert && result == caeNone && !Cancel && count - pos <= allowedShortfall(in)) {
        // The flushed frames pass through take like the rest, so they too are trimmed, scaled,
        // mixed or held back. Its return value isn't needed, because a failed write has already
        // set result.
        const QByteArray bytes = mConverter->Flush();
        const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
        block.assign(s, s + bytes.size() / 2);
        if (!block.empty())
            take(block);
    }
    // A source that stops well before its length is damaged (cut short in transfer):
    // the copy fails rather than end short with success.
    if (result == caeNone && !Cancel && count - pos > allowedShortfall(in)) {
        // A source with an exact length fails for a single missing frame; one with an estimated
        // length fails only beyond its allowance.
        WriteDebugLog(
            QStringLiteral("cCopyAudioFileJor: the source ended at frame %1 of %2").arg(pos).arg(count),
            dlNormal);
        result = caeSourceInvalid;
    }
    // If this item was too short to use up the previous tail, the unmixed remainder is appended
    // after the newly retained audio. The pending tail is replaced only on success, and is in the
    // destination's layout with the gain applied.
    if (result == caeNone && !Cancel && haveRetained) {
        if (mPendingTailFrames > 0)
            retained.insert(retained.end(), mPendingTail.begin(), mPendingTail.end());
        mPendingTail = cJorAudioProcessor::CopyBuffer(retained);
        mPendingTailFrames = roundEven(double(mPendingTail.size()) / dstCh);
    }
    // AddAudioEnd is sent only after a successful copy, so listeners must not count on it after an
    // error or a cancel.
    if (result == caeNone && !Cancel) {
        emit AddAudioProgress(100, Cancel);
        emit AddAudioEnd();
    }
    // A cancel overrides any other result, including one given in answer to the final 100 percent
    // signal.
    if (Cancel)
        result = caeCancelled;
    return finish(result);
}

// Reads the range once to set mCurrentItemScaleFactor, a percentage where 100 means no change. It
// returns false only when cancelled. A read error merely ends the scan, since the copy will reach
// the same place and decide on it. The read position is left moved.
bool cCopyAudioFileJor::PreScan(tyAudioFileHandle& Source, int64_t StartFrame, int64_t Count, bool& Cancel)
{
    cJorAudioFile& in = *Source.AudioFile;
    const int32_t rate = in.SampleRate();
    const int32_t channels = in.Channels();
    emit ScanAudioStart(Cancel);
    if (Cancel)
        return false;
    in.SeekFrame(StartFrame, jsoStart);
    mCurrentItemMaxPercentage = 0;
    mCurrentItemPeakValue = 0;
    int64_t pos = 0;
    const bool loudness = mNormalisationMode == 1;
    // Loudness is measured over 50 ms windows, 2205 frames at 44100 Hz. The minimum of 1 keeps the
    // divisions below valid.
    const int64_t window = std::max<int64_t>(1, roundEven(50.0 / 1000.0 * rate));
    std::vector<double> levels;
    if (loudness)
        levels.reserve(size_t(std::max<int64_t>(0, roundEven(double(Count) / double(window)))));
    double sum1 = 0, sum2 = 0;
    int64_t inWindow = 0;
    int32_t lastPercent = -1;
    JorSamples block;
    while (pos < Count) {
        const int32_t percent =
            cGeneralFunctions::ClampLong(int32_t(roundEven(double(pos) / double(Count) * 100.0)), 0, 100);
        if (percent != lastPercent) {
            emit ScanAudioProgress(int16_t(percent), Cancel);
            if (Cancel)
                return false;
            lastPercent = percent;
        }
        int64_t n = rate;
        if (pos + n > Count)
            n = Count - pos;
        if (n < 1)
            break;
        if (!in.ReadSamples(int32_t(n), block) || block.size() < 2)
            break;
        pos += roundEven(double(block.size()) / channels);
        // The block is measured where it lies; no fixed work buffer to outgrow.
        int32_t unused1 = 0, unused2 = 0;
        // The scan takes its length in bytes, hence the factor 2. The peak is measured before
        // BandFilter runs, because the gain limit further down must hold for the full signal and
        // not just the filtered band.
        const float peak = AudioScanBufferForMaxLevel(block.data(), int32_t(block.size() * 2), channels,
                                                      unused1, unused2, 24);
        if (peak > mCurrentItemMaxPercentage) {
            mCurrentItemMaxPercentage = peak;
            mCurrentItemPeakValue = int16_t(roundEven(double(peak) / 100.0 * kFullScale));
        }
        if (!loudness)
            continue;
        mProcessor->BandFilter(block, kLoudnessLowHz, kLoudnessHighHz);
        // The loop condition skips an incomplete frame at the end of a block, so block[k + 1]
        // stays within range for stereo.
        for (size_t k = 0; k + size_t(channels) <= block.size(); k += size_t(channels)) {
            if (channels == 1) {
                if (block[k] > mCurrentItemPeakValue)
                    mCurrentItemPeakValue = block[k];
                sum1 += double(block[k]) * block[k];
            } else {
                if (block[k] > mCurrentItemPeakValue)
                    mCurrentItemPeakValue = block[k];
                if (block[k + 1] > mCurrentItemPeakValue)
                    mCurrentItemPeakValue = block[k + 1];
                sum1 += double(block[k]) * block[k];
                sum2 += double(block[k + 1]) * block[k + 1];
            }
            // The sums and the count carry over from block to block, so windows may span two
            // reads. A last window that doesn't fill up is not counted.
            if (++inWindow == window) {
                const double sum = channels == 2 ? (sum1 + sum2) / 2.0 : sum1;
                // A silent window is given level 1 because the logarithm of 0 has no finite value;
                // it then enters the list at about -90.3 dB.
                const double level = sum > 0 ? std::sqrt(sum / double(inWindow)) : 1.0;
                levels.push_back(20.0 * std::log10(level / kFullScale));
                sum1 = sum2 = 0;
                inWindow = 0;
            }
        }
    }
    if (loudness && !levels.empty()) {
        std::sort(levels.begin(), levels.end());
        const auto n = int64_t(levels.size());
        // A one-based rank, clamped so that even a single window is valid: 1 * 0.95 rounds to 1,
        // which reads element 0.
        const int64_t index = std::clamp<int64_t>(roundEven(double(n) * kLoudnessPercentile), 1, n);
        const double p = cGeneralFunctions::ClampDouble(
            cJorAudioProcessor::DecibelsToPercent(float(levels[size_t(index - 1)])), 0, 100);
        if (p > 0) {
            // The gain is limited so that the peak stays within full scale. With a target of 50
            // and a loudness of 20 the factor is 2.5, but a peak of 60 would reach 150, so it
            // becomes 100 / 60 and the scale about 166.7.
            double f = double(mNormalisePercentage) / p;
            if (float(f * mCurrentItemMaxPercentage) > 100.0f)
                f = 100.0 / mCurrentItemMaxPercentage;
            mCurrentItemScaleFactor = float(f * 100.0);
        }
    } else if (mCurrentItemMaxPercentage > 0) {
        // Peak mode, also used when the range is too short to fill one loudness window. A target
        // of 90 with a peak of 45 gives 200, which doubles the samples. A peak of 0 skips this and
        // avoids dividing by zero.
        mCurrentItemScaleFactor = mNormalisePercentage / mCurrentItemMaxPercentage * 100.0f;
    }
    emit ScanAudioProgress(100, Cancel);
    emit ScanAudioEnd();
    return !Cancel;
}

// Searches backwards from the end in ten-second blocks for the last sound above the threshold, and
// returns in seconds where the trailing quiet begins. If no block rises above it, the position
// stays -1 and the result is still caeNone.
int32_t cCopyAudioFileJor::AutoFindExtro(const QString& Filename, float ExtroThresholdPerc,
                                         float& RetExtroPosition, bool& Cancelled)
{
    RetExtroPosition = -1;
    if (!cFileFunctions::FileExists(Filename))
        return mLastErrorCode = caeSourceInvalid;
    tyAudioFileHandle source;
    if (OpenSourceFile(Filename, source) != 0)
        return mLastErrorCode = caeSourceNotOpened;
    // OpenSourceFile also returns 0 for an empty or unrecognised file, which shows only in the
    // missing reader.
    if (!source.AudioFile)
        return mLastErrorCode = caeSourceInvalid;
    if (source.FrameCount < 0) {
        CloseAudioFile(source);
        return mLastErrorCode = caeStartAfterEnd;
    }
    cJorAudioFile& in = *source.AudioFile;
    const int32_t rate = in.SampleRate();
    const int32_t channels = in.Channels();
    mProcessor->setChannels(int16_t(channels));
    mProcessor->setSampleRate(rate);
    emit ScanAudioStart(Cancelled);
    if (Cancelled) {
        CloseAudioFile(source);
        return mLastErrorCode = caeCancelled;
    }
    const int64_t total = source.FrameCount;
    // pos counts the frames examined so far from the end, while readEnd is the start of the block
    // to read next.
    int64_t pos = 0, readEnd = total;
    int32_t lastPercent = -1;
    JorSamples block;
    while (pos < total) {
        const int32_t percent =
            cGeneralFunctions::ClampLong(int32_t(roundEven(double(pos) / double(total) * 100.0)), 0, 100);
        if (percent != lastPercent) {
            emit ScanAudioProgress(int16_t(percent), Cancelled);
            if (Cancelled) {
                CloseAudioFile(source);
                return mLastErrorCode = caeCancelled;
            }
            lastPercent = percent;
        }
        int64_t n = int64_t(rate) * 10;
        if (pos + n > total)
            n = total - pos;
        if (n <= 0)
            break;
        // Samples are read forwards, so the position first steps back by a whole block. With
        // 1000000 frames at 44100 Hz the first block starts at 559000.
        readEnd -= n;
        in.SeekFrame(readEnd, jsoStart);
        if (!in.ReadSamples(int32_t(n), block) || block.size() < 2)
            break;
        pos += roundEven(double(block.size()) / channels);
        int32_t level = 0;
        cJorAudioProcessor::PercentToLevel(ExtroThresholdPerc, level);
        mProcessor->TrimTrailingQuiet(block, level, 0);
        if (block.size() > 1) {
            const int64_t kept = roundEven(double(block.size()) / channels);
            // total - pos is where this block starts, and kept is how far its sound reaches. With
            // 1000000 frames, 441000 examined and 100000 kept, the result is 659000 / 44100, about
            // 14.94 seconds.
            RetExtroPosition = float(double(total - pos + kept) / rate);
            break;
        }
    }
    emit ScanAudioProgress(100, Cancelled);
    emit ScanAudioEnd();
    CloseAudioFile(source);
    // A cancel given in answer to the final progress signal still counts, although
    // RetExtroPosition may already hold a position by then.
    return mLastErrorCode = Cancelled ? caeCancelled : caeNone;
}
