// The remote playout system: station logs bound to the command channel, and
// cart numbers, cart requests and cache file names.
#include "station/cRemotePlaySys.h"

#include "audio/MultimediaAPI.h"
#include "net/cKivClientSettings.h"
#include "net/cNetClientCmdChannel.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cHDItems.h"
#include "station/CacheFiles.h"
#include "station/PlaySysGlobals.h"
#include "station/cRemoteStationDatabase.h"

#include <cmath>

namespace {

double valueOf(const QString& Text)
{
    return kzos::Val(Text);
}

double wholeValueOf(const QString& Text)
{
    return kzos::roundHalfEven(valueOf(Text));
}

QString wholeText(double Value)
{
    return QString::number(static_cast<qint64>(Value));
}

} // namespace

cRemotePlaySys::cRemotePlaySys() : DefaultAudioFormatType([] { return int32_t{affWAV}; })
{
    gLastHDReference = QStringLiteral("9999");
}

cRemotePlaySys::~cRemotePlaySys() = default;

QString cRemotePlaySys::HumanName()
{
    return QStringLiteral("Talven v4");
}

QString cRemotePlaySys::ShortName()
{
    return QStringLiteral("Talvenv4");
}

std::shared_ptr<IPlaySysAudio> cRemotePlaySys::Audio()
{
    const auto self = weak_from_this().lock();
    return self ? std::shared_ptr<IPlaySysAudio>(self, static_cast<IPlaySysAudio*>(this)) : nullptr;
}

std::shared_ptr<IPlaySysLog> cRemotePlaySys::GetNewLog()
{
    auto log = std::make_shared<cRemoteStationDatabase>();
    log->setCmdChannel(mCmdChannel.data());
    log->setDatabaseInfo(std::make_shared<cDatabaseInfo>());
    return log;
}

// ---- Locations ----

QString cRemotePlaySys::GetBasePath()
{
    return Settings ? Settings->ServerCacheFolder() : QString();
}

QString cRemotePlaySys::LocationCaption()
{
    return QStringLiteral("Audio Cache Folder");
}

QString cRemotePlaySys::GetHDAudioFileName(const QString& HDRef, int32_t OverrideFileFormat)
{
    if (!Settings)
        return QString();
    const QString base = Settings->GetHDRefBaseFilename(HDRef);
    if (base.isEmpty())
        return QString();
    const int32_t format =
        OverrideFileFormat > 0 ? OverrideFileFormat : (DefaultAudioFormatType ? DefaultAudioFormatType() : 0);
    return base + QLatin1Char('.') + MultimediaAPI::AudioFileExtension(format);
}

// ---- Cart numbers ----

bool cRemotePlaySys::IsHDReferenceValid(const QString& HDRef)
{
    const double value = valueOf(HDRef);
    return 1 <= value && value <= valueOf(gLastHDReference);
}

bool cRemotePlaySys::IsHDReferenceInRange(const QString& HDRef, const QString& RangeStart,
                                          const QString& RangeEnd)
{
    if (!IsHDReferenceValid(HDRef) || !IsHDReferenceValid(RangeStart))
        return false;
    const double value = valueOf(HDRef);
    return valueOf(RangeStart) <= value && value <= valueOf(RangeEnd);
}

float cRemotePlaySys::GetHDPercentagePositionInRange(const QString& HDRef, const QString& RangeStart,
                                                     const QString& RangeEnd)
{
    if (HDRef.isEmpty() || RangeStart.isEmpty() || RangeEnd.isEmpty())
        return 0;
    const double width = valueOf(RangeEnd) - valueOf(RangeStart) + 1;
    // A range of no width has no position in it.
    if (width == 0)
        return 0;
    return static_cast<float>((valueOf(HDRef) + 1 - valueOf(RangeStart)) / width * 100);
}

int32_t cRemotePlaySys::GetNumberHDItemsInRange(const QString& RangeStart, const QString& RangeEnd)
{
    if (RangeStart.isEmpty() || RangeEnd.isEmpty())
        return 0;
    return kzos::roundToInt32(std::fabs(valueOf(RangeEnd) - valueOf(RangeStart) + 1)).value_or(0);
}

QString cRemotePlaySys::GetFirstHDReference(const QString& StartHDRef)
{
    return wholeText(std::max(1.0, wholeValueOf(StartHDRef)));
}

QString cRemotePlaySys::GetLastHDReference(const QString& EndHDRef)
{
    if (EndHDRef.isEmpty())
        return gLastHDReference;
    return wholeText(std::min(wholeValueOf(EndHDRef), wholeValueOf(gLastHDReference)));
}

QString cRemotePlaySys::GetFirstEmptyHDReference(const QString& StartHDRef, const QString&)
{
    return requestHDReference(StartHDRef, cNetClientCmdChannel::hraFirstEmpty);
}

QString cRemotePlaySys::GetFirstUsedHDReference(const QString& StartHDRef, const QString&)
{
    return requestHDReference(StartHDRef, cNetClientCmdChannel::hraFirstUsed);
}

QString cRemotePlaySys::GetPreviousHDReference(const QString& StartHDRef)
{
    return requestHDReference(StartHDRef, cNetClientCmdChannel::hraPrevious);
}

QString cRemotePlaySys::GetNextHDReference(const QString& StartHDRef)
{
    return requestHDReference(StartHDRef, cNetClientCmdChannel::hraNext);
}

// ---- Carts ----

std::shared_ptr<cHDItem> cRemotePlaySys::GetHDItem(const QString& HDRef, int32_t eInfoLevel, bool)
{
    return requestHDItem(HDRef, eInfoLevel);
}

std::shared_ptr<cHDItems> cRemotePlaySys::GetHDItems(const QString& StartHDRef, int16_t MaxNumberItems,
                                                     int32_t eInfoLevel, bool SilentMode)
{
    auto items = std::make_shared<cHDItems>();
    const double start = valueOf(StartHDRef);
    for (int16_t i = 1; i <= MaxNumberItems; ++i) {
        auto cart = GetHDItem(QString::number(i + start - 1, 'g', 15), eInfoLevel, SilentMode);
        if (!cart)
            break;
        items->Add(std::move(cart));
    }
    return items->Count() < 1 ? nullptr : items;
}

bool cRemotePlaySys::IsHDItemInUse(const QString& HDRef, bool& HasAudio)
{
    const auto cart = GetHDItem(HDRef, 2, false);
    if (!cart)
        return false;
    if (HasAudio)
        return cart->AudioLength(1) > 0;
    HasAudio = cart->AudioLength(1) > 0;
    return cart->ItemLength >= 0;
}

int32_t cRemotePlaySys::SaveHDItem(const QString& HDRef, std::shared_ptr<cHDItem>& HDItem, int32_t eInfoLevel,
                                   bool, bool WriteDataToFile, bool)
{
    QString reference = HDRef;
    return requestSaveHDItem(reference, HDItem, eInfoLevel, WriteDataToFile) ? 0 : -1;
}

bool cRemotePlaySys::DeleteHDItem(const QString& HDRef, int32_t)
{
    if (Settings) {
        CacheFiles::RemoveMatching(Settings->GetHDRefBaseFilename(HDRef));
        CacheFiles::RemoveMatching(Settings->GetHDRefPeakBaseFilename(HDRef));
    }
    return requestDeleteHDItem(HDRef);
}

QString cRemotePlaySys::GetHDItemNotes(const QString& HDRef, int32_t NotesType)
{
    return requestHDItemNotes(HDRef, NotesType);
}

// ---- Cart requests ----

QString cRemotePlaySys::requestHDReference(const QString& HDRef, int32_t eType)
{
    return mCmdChannel ? mCmdChannel->GetHDReference(HDRef, eType) : QString();
}

std::shared_ptr<cHDItem> cRemotePlaySys::requestHDItem(const QString& HDRef, int32_t eInfoLevel)
{
    // The cart's facts only; its audio comes into the cache on its own road.
    return mCmdChannel ? mCmdChannel->GetAudio(HDRef, eInfoLevel, false, 0) : nullptr;
}

bool cRemotePlaySys::requestSaveHDItem(QString& HDRef, const std::shared_ptr<cHDItem>& HDItem,
                                       int32_t eInfoLevel, bool WriteCartChunk)
{
    // The description only; the recording code uploads the audio itself.
    return mCmdChannel && mCmdChannel->SaveAudio(HDRef, HDItem, eInfoLevel, WriteCartChunk, false);
}

bool cRemotePlaySys::requestDeleteHDItem(const QString& HDRef)
{
    return mCmdChannel && mCmdChannel->DeleteHDItem(HDRef);
}

QString cRemotePlaySys::requestHDItemNotes(const QString& HDRef, int32_t NotesType)
{
    return mCmdChannel ? mCmdChannel->GetHDItemNotes(HDRef, NotesType) : QString();
}
