// Audio file lengths and new, empty recording files of a given format, over the
// audio-file kit; and the format probe that lets cAudioFormat read any audio file.
#pragma once

#include <QString>

class cAudioFormat;

namespace MultimediaJorAdditions {

// Seconds; -1 when the file is missing, empty or unreadable.
double GetAudioFileLength(const QString& Filename);
// Deletes Filename and creates an empty audio file of AudioFormat there. False
// without a format, when the old file stays or the new one cannot be made, and
// for a format type the kit has no file type for.
bool OpenRecordingFile(const QString& Filename, const cAudioFormat* AudioFormat, bool& SilentMode);

// Installs the kit as cAudioFormat's reader for files other than WAV.
void InstallAudioFormatProbe();

} // namespace MultimediaJorAdditions
