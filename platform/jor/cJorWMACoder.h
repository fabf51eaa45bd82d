// WMA coder: encodes to WMA (wmav2 in ASF) with a profile of a .prx profile file,
// and decodes WMA files.
#pragma once

#include "platform/jor/JorTypes.h"

#include <QString>

#include <cstdint>
#include <memory>

class cJorAudioFile;

class cJorWMACoder {
public:
    cJorWMACoder();
    ~cJorWMACoder();
    cJorWMACoder(const cJorWMACoder&) = delete;
    cJorWMACoder& operator=(const cJorWMACoder&) = delete;

    QString ProfileFile;
    int32_t ProfileNumber = 0;

    // The rate and layout of the blocks given to WriteSamples.
    bool SetInputFormat(int32_t SampleRate, int16_t Channels);
    bool CreateFile(const QString& FileName);
    bool WriteSamples(const JorSamples& Block);

    bool OpenFile(const QString& FileName);
    // An empty block at the end; the second form returns false on a read error.
    JorSamples ReadSamples(int32_t Count);
    bool ReadSamples(int32_t Count, JorSamples& Block);
    bool SeekFrame(int64_t Frame, int32_t Origin);
    int32_t BlockFrames() const;
    int32_t ValuesPerFrame() const { return Channels(); }

    // The format the coder reads or writes.
    int32_t SampleRate() const;
    int16_t Channels() const;
    int64_t LengthFrames() const;
    int64_t LengthMs() const;
    bool LengthIsExact() const;
    bool IsOpen() const;
    bool CloseFile();

    QString LastError() const { return mLastError; }

    // The profile file used when none is set: kiv.prx of the shared resources.
    static QString DefaultProfileFile();
    static void setDefaultProfileFile(const QString& path);

private:
    std::unique_ptr<cJorAudioFile> mFile;
    int32_t mInRate = 0;
    int16_t mInChannels = 0;
    QString mLastError;
};
