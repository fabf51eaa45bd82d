// Length and recording-file functions on top of the kit.
#include "audio/MultimediaJorAdditions.h"

#include "audio/MultimediaAPI.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/jor/cJorAudioFile.h"
#include "platform/jor/cJorAudioFormat.h"
#include "platform/marram/Marram.h"
#include "platform/teasel/cAudioFormat.h"
#include "general/kzGeneral.h"

#include <QFile>

#include <cerrno>

namespace MultimediaJorAdditions {

using namespace kzGeneral;

// Measures audio files, creates empty recording files and teaches cAudioFormat to read files
// through the kit. Each function works on a cJorAudioFile of its own, so no open file is shared
// between calls. OpenRecordingFile clears the old file away, sets up the kit object by format
// type, then creates and closes the new file, leaving only its headers for a writer to pick up.
// The probe is installed during static initialisation and stays in place for the whole program.
double GetAudioFileLength(const QString& Filename)
{
    int64_t size = -1;
    // Starting at -1 makes a size that was never filled in count as missing, like an empty file.
    cFileFunctions::GetFileSize(Filename, size);
    if (size <= 0)
        return -1;
    // These extensions bypass cJorAudioFile; GetAudioLength reports success with 0 and its length
    // is returned unscaled.
    if (MultimediaAPI::IsMediaFoundationExtension(Filename)) {
        float length = 0;
        return GetAudioLength(Filename, length) == 0 ? double(length) : -1.0;
    }
    cJorAudioFile file;
    if (cFileFunctions::GetFileExtension(Filename).toUpper() == QLatin1String("WMA"))
        file.WMAMode = true;
    if (!file.OpenFile(Filename, 0, jomRead))
        return -1;
    // Milliseconds become seconds with the fraction kept: 2500 gives 2.5.
    const double result = double(file.LengthMs()) / 1000.0;
    file.CloseFile();
    return result;
}

// The old recording is deleted before the new format is tried, so a later failure leaves neither
// file. SilentMode suppresses the message box here and is handed on to ReportError.
bool OpenRecordingFile(const QString& Filename, const cAudioFormat* AudioFormat, bool& SilentMode)
{
    WriteDebugLog(QStringLiteral("Start OpenRecordingFile"), dlNormal, diIndent);
    if (!AudioFormat) {
        if (!SilentMode)
            ShowMessage(QStringLiteral("There was a problem creating the file '") + Filename +
                            QStringLiteral("' becuase no Audio Format has been specified"),
                        MessageIcon::Warning);
        WriteDebugLog(QStringLiteral("Exit as no AudioFormat set"), dlNormal, diOutdent);
        return false;
    }
    // A missing file is no error; only one that exists and cannot be removed stops the recording.
    if (cFileFunctions::FileExists(Filename) && !QFile::remove(Filename)) {
        ReportError(QStringLiteral("deleting the old file to record over"), EACCES, SilentMode);
        WriteDebugLog(QStringLiteral("Exit as couldn't delete old File ") + Filename, dlNormal, diOutdent);
        return false;
    }
    cJorAudioFile file;
    file.WMAMode = true;
    int32_t fileType = 0;
    const cAudioFormat& f = *AudioFormat;
    switch (f.FormatType) {
    // The wave format travels through a temporary file: CreateAudioFile writes it and the kit
    // object reads it back. If that file cannot be made, fileType stays 0 and the function leaves
    // through the check below. The temporary file is removed either way.
    case affWAV: {
        const QString temp = GetTempFile(QString(), QStringLiteral("WAV"));
        if (!temp.isEmpty() &&
            MultimediaAPI::CreateAudioFile(temp, f.SampleRate, f.Channels, int16_t(f.WaveFormatTag))) {
            fileType = jftWav;
            file.SetFormatFromFile(temp);
        }
        if (!temp.isEmpty())
            QFile::remove(temp);
        break;
    }
    case affMP3: {
        cJorAudioFormat mp3;
        mp3.SampleRate = f.SampleRate;
        mp3.BitRate = f.BitRate;
        mp3.Channels = f.Channels;
        file.SetMP3Format(mp3);
        fileType = jftMp3;
        break;
    }
    case affOGG:
        file.SetOggFormat(f.SampleRate, f.Channels, f.BitRate, 0, 0, true);
        fileType = jftOgg;
        break;
    case affWMA:
        file.SetWMAProfile(f.WMAProfileNumber);
        fileType = jftWma;
        break;
    case affMP2:
        file.SetMP2Format(f.SampleRate, f.BitRate, f.Channels);
        fileType = jftMp2;
        break;
    default:
        break;
    }
    WriteDebugLog(QStringLiteral("Opening Audio File - Format Number %1").arg(fileType), dlDefault, diNone);
    if (fileType <= 0) {
        // No kit file type for this format: nothing was made, which is a failure.
        WriteDebugLog(QStringLiteral("Exit as the format has no file type"), dlNormal, diOutdent);
        return false;
    }
    if (!file.CreateFile(Filename, fileType)) {
        ReportError(QStringLiteral("creating the new audio file ") + Filename, EIO, SilentMode);
        WriteDebugLog(QStringLiteral("Exit with File Create error ") + file.LastError(), dlNormal, diOutdent);
        return false;
    }
    WriteDebugLog(QStringLiteral("Close the audio file"), dlNormal, diNone);
    // Closing can still fail after a successful create, so the incomplete file is removed before
    // the error is reported.
    if (!file.CloseFile()) {
        QFile::remove(Filename);
        ReportError(QStringLiteral("creating the new audio file ") + Filename, EIO, SilentMode);
        WriteDebugLog(QStringLiteral("Exit with File Create error ") + file.LastError(), dlNormal, diOutdent);
        return false;
    }
    WriteDebugLog(QStringLiteral("Finish CreateAudioFile"), dlNormal, diOutdent);
    return true;
}

// Calling this again just sets the same probe anew, so the static initialiser below and every
// cAudioCompress constructor may both do it.
void InstallAudioFormatProbe()
{
    cAudioFormat::setFileProbe([](const QString& fileName, cAudioFormat& format) {
        cJorAudioFile file;
        file.WMAMode = true;
        if (!file.OpenFile(fileName, 0, jomRead))
            return false;
        const QString ext = cFileFunctions::GetFileExtension(fileName).toLower();
        int32_t type = 0;
        // The type comes from the file's extension, not its contents; 0 means that none of the
        // five matched.
        for (int32_t t : {affWAV, affMP3, affOGG, affWMA, affMP2})
            if (MultimediaAPI::AudioFileExtension(t) == ext)
                type = t;
        // Reset only after the file has opened, so a failed probe leaves the caller's format as it
        // was.
        format = cAudioFormat();
        // Sources that are none of the five (m4a, flac, ...) count as WAV once decoded.
        format.FormatType = type ? type : affWAV;
        format.SampleRate = file.SampleRate();
        format.Channels = file.Channels();
        format.BitsPerSample = 16;
        format.WaveFormatTag = 1;
        const int64_t ms = file.LengthMs();
        // Average bits per second, from bytes * 8 over ms / 1000: 480000 bytes lasting 30000 ms
        // give 128000. Tags and headers count towards the size. The test on ms also prevents a
        // division by zero.
        if (ms > 0 && type != affWAV && type != 0)
            format.BitRate = int32_t(QFile(fileName).size() * 8000 / ms);
        return true;
    });
}

namespace {
// cAudioFormat reads every audio file as soon as this library is linked.
const bool kProbeInstalled = [] {
    // The bool exists only to have an initialiser that runs this call, normally before main
    // creates the QApplication.
    InstallAudioFormatProbe();
    return true;
}();
} // namespace

} // namespace MultimediaJorAdditions
