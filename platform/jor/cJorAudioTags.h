// Tags (title, artist, ...) of audio files, and checks that the kit can use a file.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class cJorAudioTags {
public:
    bool ReadTags(const QString& FileName);
    // Rewrites the file with the tags read last (streams copied, not re-encoded).
    bool WriteTags(const QString& FileName);
    // The file is an audio file the kit recognises.
    bool IsValidFile(const QString& FileName);
    // The kit can decode its audio.
    bool IsReadableFile(const QString& FileName);

    QList<QPair<QString, QString>> Tags;
    QString LastError;
};
