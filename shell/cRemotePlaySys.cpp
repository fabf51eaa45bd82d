#include "shell/cRemotePlaySys.h"

#include "audio/MultimediaAPI.h"
#include "net/cKivClientSettings.h"
#include "shell/RemoteVoiceFN.h"
#include "shell/cAudioSettings.h"
#include "shell/cRemoteStationDatabase.h"

cRemotePlaySys::cRemotePlaySys()
{
    RemoteVoiceFN::gLastHDReference = QStringLiteral("9999");
}

bool cRemotePlaySys::Initialise(QObject*, int32_t)
{
    return true;
}

std::shared_ptr<cRemoteStationDatabase> cRemotePlaySys::GetNewLog()
{
    return std::make_shared<cRemoteStationDatabase>(clsCmdChannel);
}

QString cRemotePlaySys::GetHDAudioFileName(const QString& HDRef, int32_t OverrideFileFormat) const
{
    if (!Settings)
        return QString();
    const int32_t format = OverrideFileFormat > 0 ? OverrideFileFormat
                           : mAudioSettings       ? mAudioSettings->DefaultAudioFormat.FormatType
                                                  : 2;
    return Settings->GetHDRefBaseFilename(HDRef) + QLatin1Char('.') +
           MultimediaAPI::AudioFileExtension(format);
}
