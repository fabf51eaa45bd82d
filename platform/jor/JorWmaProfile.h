// Reads the audio stream formats of a Windows Media profile file (.prx, XML).
#pragma once

#include <QList>
#include <QString>

namespace jor {

struct WmaProfile {
    int formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitRate = 0; // bits per second, from nAvgBytesPerSec
    QString name;
};

// Every profile of the file, in file order; false when the file cannot be read.
bool readWmaProfiles(const QString& file, QList<WmaProfile>& profiles, QString& error);
// Profile Number (from 1; 0 means the first) of the file, checked to be one the
// WMA encoder can write.
bool loadWmaProfile(const QString& file, int number, WmaProfile& profile, QString& error);

} // namespace jor
