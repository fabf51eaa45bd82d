// WMA encoding with a profile of the profile file, and WMA decoding.
#include "platform/jor/cJorWMACoder.h"

#include "platform/jor/JorWmaProfile.h"
#include "platform/jor/cJorAudioFile.h"
#include "platform/os/Folders.h"

namespace {
QString& defaultProfileOverride()
{
    static QString path;
    return path;
}
} // namespace

cJorWMACoder::cJorWMACoder() : mFile(std::make_unique<cJorAudioFile>())
{
    mFile->WMAMode = true;
}

cJorWMACoder::~cJorWMACoder() = default;

QString cJorWMACoder::DefaultProfileFile()
{
    if (!defaultProfileOverride().isEmpty())
        return defaultProfileOverride();
    return kzos::findResource(QStringLiteral("kiv.prx"));
}

void cJorWMACoder::setDefaultProfileFile(const QString& path)
{
    defaultProfileOverride() = path;
}

bool cJorWMACoder::SetInputFormat(int32_t SampleRate, int16_t Channels)
{
    if (SampleRate <= 0 || Channels <= 0) {
        mLastError = QStringLiteral("invalid input format %1 Hz, %2 channels").arg(SampleRate).arg(Channels);
        return false;
    }
    mInRate = SampleRate;
    mInChannels = Channels;
    return true;
}

bool cJorWMACoder::CreateFile(const QString& FileName)
{
    mFile->CloseFile();
    jor::WmaProfile profile;
    const QString file = ProfileFile.isEmpty() ? DefaultProfileFile() : ProfileFile;
    if (!jor::loadWmaProfile(file, ProfileNumber, profile, mLastError))
        return false;
    auto fresh = std::make_unique<cJorAudioFile>();
    fresh->WMAMode = true;
    fresh->setWmaFormat(profile.sampleRate, int16_t(profile.channels), profile.bitRate);
    if (mInRate > 0)
        fresh->SetRateAndChannels(mInRate, mInChannels);
    if (!fresh->CreateFile(FileName, jftFromFormat)) {
        mLastError = fresh->LastError();
        return false;
    }
    mFile = std::move(fresh);
    return true;
}

bool cJorWMACoder::WriteSamples(const JorSamples& Block)
{
    if (!mFile->WriteSamples(Block)) {
        mLastError = mFile->LastError();
        return false;
    }
    return true;
}

bool cJorWMACoder::OpenFile(const QString& FileName)
{
    mFile->WMAMode = true;
    if (!mFile->OpenFile(FileName, 0, jomRead)) {
        mLastError = mFile->LastError();
        return false;
    }
    return true;
}

JorSamples cJorWMACoder::ReadSamples(int32_t Count)
{
    JorSamples b;
    if (!mFile->ReadSamples(Count, b))
        mLastError = mFile->LastError();
    return b;
}

bool cJorWMACoder::ReadSamples(int32_t Count, JorSamples& Block)
{
    if (!mFile->ReadSamples(Count, Block)) {
        mLastError = mFile->LastError();
        return false;
    }
    return true;
}

bool cJorWMACoder::SeekFrame(int64_t Frame, int32_t Origin)
{
    if (!mFile->SeekFrame(Frame, Origin)) {
        mLastError = mFile->LastError();
        return false;
    }
    return true;
}

int32_t cJorWMACoder::BlockFrames() const
{
    return mFile->BlockFrames();
}
int32_t cJorWMACoder::SampleRate() const
{
    return mFile->SampleRate();
}
int16_t cJorWMACoder::Channels() const
{
    return mFile->Channels();
}
int64_t cJorWMACoder::LengthFrames() const
{
    return mFile->LengthFrames();
}
int64_t cJorWMACoder::LengthMs() const
{
    return mFile->LengthMs();
}
bool cJorWMACoder::LengthIsExact() const
{
    return mFile->LengthIsExact();
}
bool cJorWMACoder::IsOpen() const
{
    return mFile->IsOpen();
}

bool cJorWMACoder::CloseFile()
{
    if (!mFile->CloseFile()) {
        mLastError = mFile->LastError();
        return false;
    }
    return true;
}
