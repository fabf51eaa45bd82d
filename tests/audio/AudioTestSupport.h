// Helpers shared by the audio layer's tests: formats, a file-size limit that
// stands in for a full disk, and listing what a folder holds.
#pragma once

#include "platform/teasel/cAudioFormat.h"

#include <QDir>
#include <QStringList>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace kzaudiotest {

inline std::shared_ptr<cAudioFormat> format(int32_t type, int32_t rate, int16_t channels, int32_t tag = 1,
                                            int32_t bitRate = 0)
{
    auto f = std::make_shared<cAudioFormat>();
    f->FormatType = type;
    f->SampleRate = rate;
    f->Channels = channels;
    f->WaveFormatTag = tag;
    f->BitRate = bitRate;
    return f;
}

// Writes past Bytes fail as on a full disk while this lives.
class DiskFull {
public:
    explicit DiskFull(rlim_t bytes)
    {
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
        rlimit r = mOld;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~DiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

inline QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace kzaudiotest
