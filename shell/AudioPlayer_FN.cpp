#include "shell/AudioPlayer_FN.h"

#include "audio/MultimediaJorAdditions.h"
#include "general/kzGeneral.h"
#include "net/cNetClientCmdChannel.h"
#include "net/cRemoteConnection.h"
#include "platform/gadwall/cDateTimeFunctions.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/gadwall/cGeneralFunctions.h"
#include "platform/os/Cp1252.h"
#include "platform/os/OleDate.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cHDItems.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cLogItems.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/sorrel/peak/cPeakFile.h"
#include "platform/sorrel/players/cLissomSettings.h"
#include "platform/teasel/cAudioFormat.h"
#include "shell/RemoteVoiceFN.h"
#include "station/cOnAirControl.h"
#include "station/cPlayoutHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QSysInfo>
#include <QTimer>

#include <filesystem>
#include <utility>
#include <vector>

namespace AudioPlayer_FN {

std::shared_ptr<cPlayers> gPlayers;
bool gPlayerLogTagsChanged = false;

namespace {

using kzGeneral::WriteDebugLog;
std::vector<int16_t> gSavedPlayerVolumes;
// The cart as it was before the recording, put back when a kept recording
// cannot be uploaded, and the title the recording was given at its start.
std::shared_ptr<cHDItem> gRecordingOldItem;
QString gRecordingTitle;
// Takes left by an earlier run are offered once a run; none while an upload
// runs (the take being uploaded has its note too), but after it.
QSet<QString> gOfferedTakes;
bool gUploading = false;
bool gOfferWaiting = false;

void trace(const QString& text, int level = 5, int indent = 0)
{
    WriteDebugLog(text, level, indent);
}

void warn(const QString& text)
{
    kzGeneral::ShowMessage(text, kzGeneral::MessageIcon::Warning);
}

int ask(const QString& text, bool withCancel)
{
    if (hooks().Ask)
        return hooks().Ask(text, withCancel);
    const auto buttons =
        QMessageBox::Yes | QMessageBox::No | (withCancel ? QMessageBox::Cancel : QMessageBox::NoButton);
    const auto answer =
        QMessageBox::question(nullptr, QCoreApplication::applicationName(), text, buttons, QMessageBox::No);
    return answer == QMessageBox::Yes ? 6 : answer == QMessageBox::Cancel ? 2 : 7;
}

bool userCanRecordToCart(const QString& HDReference)
{
    // No user manager in this client: every valid cart may be recorded.
    return gPlaySysAudio && gPlaySysAudio->IsHDReferenceValid(HDReference);
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

cNetClientCmdChannel* commandChannel()
{
    if (hooks().CommandChannel)
        return hooks().CommandChannel();
    const auto& connection = RemoteVoiceFN::gRemoteConnection;
    return connection ? connection->CommandChannel() : nullptr;
}

bool upload(QString& ref, const std::shared_ptr<cHDItem>& item, const QString& take)
{
    if (hooks().Upload)
        return hooks().Upload(ref, item, take);
    cNetClientCmdChannel* channel = commandChannel();
    return channel && channel->SaveAudio(ref, item, 3, true, true, take);
}

void deleteServerCart(const QString& ref)
{
    if (hooks().DeleteServerCart) {
        hooks().DeleteServerCart(ref);
        return;
    }
    const auto& connection = RemoteVoiceFN::gRemoteConnection;
    if (cNetClientCmdChannel* channel = connection ? connection->CommandChannel() : nullptr)
        channel->DeleteHDItem(ref);
}

double audioLastModified(const QString& ref)
{
    if (hooks().AudioLastModified)
        return hooks().AudioLastModified(ref);
    const auto& connection = RemoteVoiceFN::gRemoteConnection;
    cNetClientCmdChannel* channel = connection ? connection->CommandChannel() : nullptr;
    return channel ? channel->GetAudioLastModified(ref) : 0;
}

void statusMessage(const QString& text)
{
    if (hooks().StatusMessage)
        hooks().StatusMessage(text);
    trace(text);
}

// A cue is made ready on the player's own thread. When that fails the
// presenter is told, as of a cue refused at once, and Undo takes back what the
// load did to the player.
void sayWhenCueFails(cPlayer* Player, const std::function<void()>& Undo)
{
    const auto players = gPlayers;
    if (!players || !Player || !Player->IsCueing())
        return;
    const std::shared_ptr<cHDItem> cued = Player->HDItem();
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(
        players.get(), &cPlayers::PlayerEvent, Player,
        [=](int16_t Index, int32_t Code, const QString& HDReference, float&, float&, const QString& Error,
            const QString&) {
            if (Index != Player->Index() || (Code != pevCued && Code != pevStopped && Code != pevError))
                return;
            QObject::disconnect(*watch);
            if (Code != pevError || Player->HDItem() != cued)
                return;
            statusMessage(QStringLiteral("Cart %1 could not be cued: %2").arg(HDReference, Error));
            if (Undo)
                Undo();
        });
}

bool replaceFile(const QString& from, const QString& to)
{
    if (!QFileInfo::exists(from))
        return false;
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                            failed);
    return !failed;
}

QString currentDatabase()
{
    const auto info = gPlaySysLog ? gPlaySysLog->DatabaseInfo() : nullptr;
    return info ? info->DatabaseID() : QString();
}

// Beside a take: what it was recorded for, so a take that a crash or a failed
// upload left behind can be offered again at the next start.
QString noteFor(const QString& take)
{
    return take.chopped(4) + QStringLiteral(".cart");
}

void writeNote(const QString& take, const QString& ref, const std::shared_ptr<cHDItem>& item,
               const kzos::tySplitDate& started)
{
    QString text = cGeneralFunctions::AddParameter(QString(), QStringLiteral("database"), currentDatabase());
    text = cGeneralFunctions::AddParameter(text, QStringLiteral("hdref"), ref);
    text = cGeneralFunctions::AddParameter(text, QStringLiteral("started"),
                                           QString::number(kzos::joinSplitDate(started), 'g', 17));
    text = cGeneralFunctions::AddParameter(text, QStringLiteral("HDItem.Serialisation"), item->Serialise());
    QSaveFile file(noteFor(take));
    if (!file.open(QIODevice::WriteOnly) || file.write(kzos::toCp1252(text)) < 0 || !file.commit())
        trace(QStringLiteral("Could not write the note of the recording ") + take);
}

// Uploads a kept take. The take keeps its own name until the server has it;
// only then does it become the cart's cached audio.
bool uploadTake(const QString& ref, const std::shared_ptr<cHDItem>& item, const QString& take,
                const std::shared_ptr<cHDItem>& old, cPeakFile* PeakScanner)
{
    // One request saves the cart and uploads its audio: a separate save first
    // would take the cart, and a server that keeps taken carts would then move
    // the upload to yet another number.
    QString target = ref;
    gUploading = true;
    // A take the station moves to another number is said as soon as the upload starts there.
    bool toldMove = false;
    QMetaObject::Connection moving;
    if (cNetClientCmdChannel* channel = commandChannel())
        moving = QObject::connect(channel, &cNetClientCmdChannel::HDUploadStarted, [&](const QString& to) {
            if (to.isEmpty() || to == ref || !hooks().RecordingMoved)
                return;
            toldMove = true;
            hooks().RecordingMoved(ref, to);
        });
    const bool uploaded = upload(target, item, take);
    QObject::disconnect(moving);
    gUploading = false;
    if (gOfferWaiting) {
        gOfferWaiting = false;
        QTimer::singleShot(0, [] { OfferUnsentRecordings(); });
    }
    if (!uploaded) {
        // The server keeps the old cart and the cache its audio; the take waits on disk.
        if (target != ref)
            deleteServerCart(target); // a cart the failed upload reserved under another number
        else if (old) {
            auto restore = old;
            gPlaySysAudio->SaveHDItem(ref, restore, 0x83, false, false, true);
        }
        item->HDReference = ref;
        // Peaks made for the upload are made again for the next try.
        QFile::remove(cPeakFile::PeakFileName(take));
        statusMessage(QStringLiteral("Failed to Upload Voice Link"));
        if (hooks().RecordingUploaded)
            hooks().RecordingUploaded(ref, false);
        return true;
    }
    const QString cached = gPlaySysAudio->GetHDAudioFileName(target, item->AudioFormatType);
    if (!replaceFile(take, cached)) {
        trace(QStringLiteral("The uploaded recording stays as ") + take);
    } else {
        item->AudioFileName = cached;
        QFile::remove(noteFor(take));
        // The peaks made for the upload follow the audio.
        const QString peaks = cPeakFile::PeakFileName(take);
        if (QFileInfo::exists(peaks))
            replaceFile(peaks, cPeakFile::PeakFileName(cached));
        if (PeakScanner) {
            int32_t framesPerPeak = 0, count = 0, lengthMs = 0;
            PeakScanner->ScanAudioFile(cached, framesPerPeak, count, lengthMs);
        }
    }
    if (target != ref && !toldMove && hooks().RecordingMoved)
        hooks().RecordingMoved(ref, target);
    if (hooks().RecordingUploaded)
        hooks().RecordingUploaded(ref, true);
    return true;
}

bool keepRecording(cRecorder* recorder, const QString& ref, cPeakFile* PeakScanner)
{
    if (!gPlaySysAudio)
        return false;
    if (hooks().RecordingSaving)
        hooks().RecordingSaving(ref);
    // The station's cart keeps its old title until the take is uploaded: a cart
    // not on the station, one with no title yet (reserved for this take) or one
    // unchanged since the take began reads as titled as the take began.
    const auto cart = gPlaySysAudio->GetHDItem(ref, 3, false);
    const auto& old = gRecordingOldItem;
    auto item = recorder->HDItem();
    const bool unchanged = !cart || cart->Title.trimmed().isEmpty() || (old && cart->Title == old->Title);
    const QString title = unchanged ? gRecordingTitle.trimmed() : cart->Title.trimmed();
    if (title == QLatin1String("Recording") && item->Title.trimmed() == QLatin1String("Recording"))
        item->Title = NewRecordingTitle(kzos::splitDateToDateTime(recorder->StartTime()));
    if (item->BackColour == 255) {
        item->BackColour = static_cast<int32_t>(0x8000000F);
        item->ForeColour = static_cast<int32_t>(0x80000012);
    }
    const QString take = recorder->RecordingFileName();
    writeNote(take, ref, item, recorder->StartTime());
    const auto before = std::exchange(gRecordingOldItem, nullptr);
    return uploadTake(ref, item, take, before, PeakScanner);
}

} // namespace

QString NewRecordingTitle(const QDateTime& Start)
{
    return QStringLiteral("New Audio Recorded ") + kzGeneral::GeneralDate(Start);
}

Hooks& hooks()
{
    static Hooks h;
    return h;
}

bool InitialiseAudio(int16_t PlayerCount)
{
    trace(QStringLiteral("Start InitialiseAudio"), 5, 1);
    trace(QStringLiteral("Creating LissomSettings Object"));
    {
        cLissomSettings lissom;
        trace(QStringLiteral("Setting LissomSettings DebugMode to ") +
              QString::number(cGeneralFunctions::DebugMode()));
        lissom.DebugMode = cGeneralFunctions::DebugMode();
    }
    trace(QStringLiteral("Creating Main 'Players' Object"));
    gPlayers = std::make_shared<cPlayers>();
    trace(QStringLiteral("Setting AutoInitListPlayers to True"));
    if (PlayerCount > 0)
        gPlayers->setPlayerCount(PlayerCount);
    trace(QStringLiteral("Setting in Audio Settings Object"));
    gPlayers->setAudioSettings(RemoteVoiceFN::gAudioSettings);
    trace(QStringLiteral("Total number players ") + QString::number(gPlayers->Count()));
    gSavedPlayerVolumes.assign(static_cast<size_t>(std::max<int16_t>(1, gPlayers->Count())) + 1, 0);
    for (int16_t n = 1; n <= gPlayers->Count(); ++n) {
        trace(QStringLiteral("Initialise player ") + QString::number(n));
        gSavedPlayerVolumes[static_cast<size_t>(n)] = gPlayers->Item(n)->CurrentVolume();
    }
    gPlayers->Initialise();
    const int16_t volume = RemoteVoiceFN::gAudioSettings ? RemoteVoiceFN::gAudioSettings->PlayerVolume : 100;
    for (int16_t n = 1; n <= gPlayers->Count(); ++n) {
        trace(QStringLiteral("Set player volume %1 to %2").arg(n).arg(volume));
        gPlayers->Item(n)->setVolume(volume);
    }
    trace(QStringLiteral("Finish InitialiseAudio"), 5, 2);
    return true;
}

bool TerminateAudio()
{
    trace(QStringLiteral("Start AudioPlayer_FN:TerminateAudio"), 10, 1);
    if (gPlayers) {
        for (int16_t n = 1; n <= gPlayers->Count(); ++n) {
            cPlayer* p = gPlayers->Item(n);
            if (!p)
                continue;
            if (p->State() != psStopped)
                p->Stop(0);
            if (static_cast<size_t>(n) < gSavedPlayerVolumes.size())
                p->setVolume(gSavedPlayerVolumes[static_cast<size_t>(n)]);
        }
        if (gPlayers->Recorder() && gPlayers->Recorder()->State() != psStopped)
            gPlayers->Recorder()->Stop(cRecorder::kAbandon);
        gPlayers->Terminate();
        QCoreApplication::processEvents();
        gPlayers.reset();
    }
    trace(QStringLiteral("Finish AudioPlayer_FN:TerminateAudio"), 10, 2);
    return true;
}

int16_t PlayerCount()
{
    return gPlayers ? gPlayers->Count() : int16_t(0);
}

bool StartRecording(const QString& HDReference, const cAudioFormat* AudioFormat, int16_t TriggerLevel,
                    int32_t StartOption, int32_t RecordMode, const QString& Title, QString* Why)
{
    if (!AudioFormat || !gPlaySysAudio)
        return false;
    if (!gPlaySysAudio->IsHDReferenceValid(HDReference) || !userCanRecordToCart(HDReference))
        return false;
    if (AudioFormat->SampleRate < 1 || AudioFormat->SampleRate > 48000 || AudioFormat->Channels < 1 ||
        AudioFormat->Channels > 2)
        return false;
    if (!gPlayers || !gPlayers->Recorder() || gPlayers->Recorder()->State() != psStopped)
        return false;
    // Nothing is deleted: the cart keeps its audio until a kept recording is uploaded.
    // A number the station holds no cart under is recorded as a new cart.
    const auto old = gPlaySysAudio->GetHDItem(HDReference, 3, false);
    auto cart = old ? std::make_shared<cHDItem>(*old) : std::make_shared<cHDItem>();
    cart->HDReference = HDReference;
    cart->AudioFormatType = AudioFormat->FormatType < 1 ? 2 : AudioFormat->FormatType;
    cart->AudioFileName = gPlaySysAudio->GetHDAudioFileName(HDReference, cart->AudioFormatType);
    cart->AudioLength(1) = 0;
    cart->StartPoint(1) = 0;
    cart->EndPoint(1) = 0;
    cart->BackColour = 255;
    cart->ForeColour = 0xFFFFFF;
    cart->Title = Title.isEmpty() ? QStringLiteral("Recording") : Title;
    cart->Description(1) = QStringLiteral("On ") + computerName();
    cAudioFormat format = *AudioFormat;
    format.FormatType = cart->AudioFormatType;
    cRecorder* recorder = gPlayers->Recorder();
    if (!recorder->StartRecording(cart, format, TriggerLevel, StartOption, QString())) {
        trace(QStringLiteral("Exit as the recorder did not start: ") + recorder->LastError());
        // What the device said, so the presenter can mend it.
        statusMessage(QStringLiteral("The recording into cart %1 could not start: %2")
                          .arg(HDReference, recorder->LastError()));
        if (Why)
            *Why = recorder->LastError();
        return false;
    }
    recorder->RecordMode = RecordMode;
    gRecordingOldItem = old;
    gRecordingTitle = cart->Title;
    // From its first moment the take says what it is for: killed while it
    // records, it is offered at the next start.
    writeNote(recorder->RecordingFileName(), HDReference, cart, recorder->StartTime());
    return true;
}

bool QuickRecord(QString& HDReference, const QString& Title, int32_t StartOption, bool)
{
    if (!gPlayers || !gPlaySysAudio)
        return false;
    if (gPlayers->Recorder()->State() != psStopped) {
        warn(QStringLiteral("You cannot start a new recording until you finish the current one!"));
        return false;
    }
    if (gPlaySysAudio->IsHDReferenceValid(HDReference)) {
        if (!userCanRecordToCart(HDReference)) {
            warn(QStringLiteral("You do not have the correct permissions to record into Cart ") +
                 HDReference + QStringLiteral("!"));
            return false;
        }
    } else {
        // No user manager, so no personal cart range.
        HDReference.clear();
        warn(QStringLiteral("You must set a Personal Cart range setup before you can use Quick Record!"));
        return false;
    }
    // A number the station holds no cart under is a free cart: it records as a new one.
    const auto cart = gPlaySysAudio->GetHDItem(HDReference, 3, false);
    if (cart && cart->AudioLength(1) >= 0 && cart->ItemLength >= 0) {
        const QString text = QStringLiteral("Cart ") + HDReference + QStringLiteral(" is already in use ('") +
                             cart->Title.trimmed() + QStringLiteral("')\n\nDo you want to overwrite it?");
        if (ask(text, false) != 6)
            return false;
    }
    const auto& settings = RemoteVoiceFN::gAudioSettings;
    if (!settings)
        return false;
    return StartRecording(HDReference, &settings->DefaultAudioFormat, 0, StartOption, 2, Title);
}

bool HandleRecorderEvent(int32_t EventReference, const QString&, float sValue1, float, const QString&,
                         const QString&, cPeakFile* PeakScanner)
{
    cRecorder* recorder = gPlayers ? gPlayers->Recorder() : nullptr;
    if (!recorder)
        return true;
    switch (EventReference) {
    case revStopped: {
        const auto item = recorder->HDItem();
        const QString ref = item ? item->HDReference : QString();
        if (ref.isEmpty())
            return true;
        if (sValue1 == 0) {
            // Abandoned: the recorder dropped its file and the cart was never touched.
            gRecordingOldItem.reset();
            return true;
        }
        return keepRecording(recorder, ref, PeakScanner);
    }
    case revStopRequest:
        return recorder->Stop(cRecorder::kAbandon);
    default:
        return true;
    }
}

void OfferUnsentRecordings()
{
    if (!gPlaySysAudio || !gPlaySysLog || !gPlayers)
        return;
    if (gUploading) {
        gOfferWaiting = true;
        return;
    }
    if (gPlayers->Recorder()->State() != psStopped)
        return;
    const QString any = gPlaySysAudio->GetHDAudioFileName(QStringLiteral("1"), 2);
    if (any.isEmpty())
        return;
    const QDir folder = QFileInfo(any).absoluteDir();
    const QString database = currentDatabase();
    for (const QString& name :
         folder.entryList({QStringLiteral("*.recording*.cart")}, QDir::Files, QDir::Name)) {
        const QString note = folder.filePath(name);
        const QString take = note.chopped(5) + QStringLiteral(".wav");
        if (gOfferedTakes.contains(take))
            continue;
        QFile file(note);
        if (!QFileInfo::exists(take) || !file.open(QIODevice::ReadOnly))
            continue;
        const QString text = kzos::fromCp1252(file.readAll());
        file.close();
        // A take of another station database waits until that one is open.
        if (kzGeneral::GetParameterValueEx(text, QStringLiteral("database"))
                .compare(database, Qt::CaseInsensitive) != 0)
            continue;
        gOfferedTakes.insert(take);
        const QString ref = kzGeneral::GetParameterValueEx(text, QStringLiteral("hdref"));
        if (!gPlaySysAudio->IsHDReferenceValid(ref)) {
            trace(QStringLiteral("A recording names no cart of this station: ") + take);
            continue;
        }
        // A take that cannot be read is left on disk as it is, never uploaded;
        // one killed while it recorded has its header made to count its audio.
        cRecorder::RepairRecording(take);
        const double length = MultimediaJorAdditions::GetAudioFileLength(take);
        if (!(length > 0)) {
            trace(QStringLiteral("A recording left by an earlier run cannot be read: ") + take);
            continue;
        }
        auto item = std::make_shared<cHDItem>();
        item->Deserialise(kzGeneral::GetParameterValueEx(text, QStringLiteral("HDItem.Serialisation")));
        item->HDReference = ref;
        item->AudioFileName = gPlaySysAudio->GetHDAudioFileName(ref, item->AudioFormatType);
        item->AudioLength(1) = static_cast<float>(length);
        const double startedAt = kzos::Val(kzGeneral::GetParameterValueEx(text, QStringLiteral("started")));
        const QDateTime started = kzos::oleToDateTime(startedAt);
        // A take cut off while it recorded kept the note of its start: it is
        // finished as a stopped one is.
        if (item->Title.trimmed() == QLatin1String("Recording"))
            item->Title = NewRecordingTitle(started);
        if (item->BackColour == 255) {
            item->BackColour = static_cast<int32_t>(0x8000000F);
            item->ForeColour = static_cast<int32_t>(0x80000012);
        }
        QString question =
            QStringLiteral("A voice link recorded into cart %1 on %2 was never uploaded to the station.\n\n")
                .arg(ref, QLocale().toString(started, QLocale::ShortFormat));
        // The station dates a cart by its file's time, as the cache check reads it:
        // a cart changed after the take was made is said, as uploading replaces it.
        const double changed = audioLastModified(ref);
        const double made = kzos::dateTimeToOle(QFileInfo(take).lastModified());
        if (changed > 0 && (changed - made) * kzos::kSecondsPerDay > 2)
            question += QStringLiteral("The cart was changed on the station on %1, after this voice link "
                                       "was recorded: uploading it replaces that audio.\n\n")
                            .arg(QLocale().toString(kzos::oleToDateTime(changed), QLocale::ShortFormat));
        question += QStringLiteral("Do you want to upload it now?");
        if (ask(question, false) != 6) {
            trace(QStringLiteral("The recording waits for a later upload: ") + take);
            continue;
        }
        trace(QStringLiteral("Uploading the recording left by an earlier run: ") + take);
        uploadTake(ref, item, take, gPlaySysAudio->GetHDItem(ref, 3, false), nullptr);
    }
}

void StampPlayRecord(const std::shared_ptr<cPlayInfo>& PlayRecord)
{
    if (!PlayRecord)
        return;
    PlayRecord->ComputerName = computerName();
    if (gPlaySysGeneral)
        PlayRecord->ComputerID = gPlaySysGeneral->ComputerID();
    if ((PlayRecord->Flags & 0x2000) && PlayRecord->HDItem)
        PlayRecord->PartID = PlayRecord->HDItem->PartID(1);
    PlayRecord->UserName = QStringLiteral("<Unknown>");
    // No hardware input line is ever active here.
    PlayRecord->HardwareLines = QByteArray(13, '\0');
    const auto log = gPlaySysLog;
    const auto control = log ? log->OnAirControl() : nullptr;
    if (!control || !control->HasControl())
        return;
    if (const auto info = log->DatabaseInfo())
        PlayRecord->DatabaseName = cFileFunctions::GetFileTitle(info->Name);
    const int32_t flags = control->ControlFlags;
    if (flags & 2) {
        if (flags != 14 || control->SlaveCount > 0)
            PlayRecord->Flags |= 0x19;
        else
            PlayRecord->Flags |= 0x9;
        return;
    }
    const int32_t mode = gPlayoutHost ? gPlayoutHost->OnAirControlMode() : 0;
    PlayRecord->Flags |= mode == 4 ? 0x9 : mode == 2 ? 0x5 : mode == 3 ? 0x3 : 0;
}

void SetPlayerLogReference(int16_t PlayerIndex, double LogReference, const QString& ItemKey)
{
    if (!gPlayers || PlayerIndex <= 0 || PlayerIndex > gPlayers->Count())
        return;
    cPlayer* p = gPlayers->Item(PlayerIndex);
    if (p->LogReference != LogReference || p->ItemKey != ItemKey) {
        p->LogReference = LogReference;
        p->ItemKey = ItemKey;
    }
}

namespace {

enum class Cached { Ready, Failed, Busy };

// Brings a cart's audio into the cache and names its file on the cart. Busy:
// another cart's audio is coming down, and the connection takes one at a time.
Cached cacheCart(cHDItem& Cart)
{
    const QString ref = Cart.HDReference;
    bool cached = true;
    if (hooks().UpdateHDCache) {
        cached = hooks().UpdateHDCache(ref, -1);
    } else if (const auto connection = RemoteVoiceFN::gRemoteConnection) {
        cached = connection->UpdateHDCache(ref, -1);
        if (!cached && connection->Downloading())
            return Cached::Busy;
    }
    if (!cached) {
        statusMessage(
            QStringLiteral("The audio of cart %1 could not be downloaded from the server").arg(ref));
        return Cached::Failed;
    }
    if (Cart.AudioFileName.isEmpty() && gPlaySysAudio)
        Cart.AudioFileName = gPlaySysAudio->GetHDAudioFileName(ref, -1);
    return Cached::Ready;
}

// Runs Again from the event loop once the download under way is over: the
// download's wait sits below the caller, so it cannot end while the caller waits.
void afterTheDownload(std::function<void()> Again)
{
    if (const auto connection = RemoteVoiceFN::gRemoteConnection)
        QObject::connect(connection.get(), &cRemoteConnection::DownloadEnded, qApp, std::move(Again),
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

} // namespace

bool LoadHDItem(const QString& HDReference, int16_t Player, double LogReference)
{
    // Both are held across the waits for the server below.
    const std::shared_ptr<cPlayers> players = gPlayers;
    const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio;
    const QString ref = HDReference.trimmed();
    if (!players || !audio || ref.isEmpty())
        return false;
    const std::shared_ptr<cHDItem> cart = audio->GetHDItem(ref, 3, false);
    if (!cart) {
        // Only the station's answer says the cart is not there.
        const QString reason = RequestFailureReason(audio->LastRequestOutcome(), QString());
        statusMessage(reason.isEmpty()
                          ? QStringLiteral("Cart %1 could not be found on the server").arg(ref)
                          : QStringLiteral("Cart %1 could not be read from the server: %2").arg(ref, reason));
        return false;
    }
    return LoadHDItem(cart, Player, LogReference);
}

bool LoadHDItem(const std::shared_ptr<cHDItem>& cart, int16_t Player, double LogReference)
{
    // Both are held across the wait for the audio below.
    const std::shared_ptr<cPlayers> players = gPlayers;
    const std::shared_ptr<IPlaySysAudio> audio = gPlaySysAudio;
    if (!players || !audio || !cart)
        return false;
    const QString ref = cart->HDReference.trimmed();
    // The player asked for keeps what it was doing; a free one is looked for
    // once the audio is here, since the wait lets other loads run.
    QPointer<cPlayer> p = Player > 0 ? players->Item(Player) : nullptr;
    if (Player > 0 && !p)
        return false;
    const bool wasPlaying = p && p->State() == psPlaying;
    const bool wasPreview = p && p->PreviewMode;
    const bool ownAudio = cart->AudioLength(1) != 0;
    if (ownAudio) {
        switch (cacheCart(*cart)) {
        case Cached::Failed:
            return false;
        case Cached::Busy:
            afterTheDownload([cart, Player, LogReference] { LoadHDItem(cart, Player, LogReference); });
            return true;
        case Cached::Ready:
            break;
        }
    }
    if (Player <= 0) {
        Player = FindFreePlayer();
        p = players->Item(Player);
        if (!p) {
            statusMessage(QStringLiteral("No player is free to load cart %1").arg(ref));
            return false;
        }
    }
    if (!p)
        return false;
    if (ownAudio) {
        // A playing player whose new cart cannot be read goes on with the one it was playing.
        const bool playing = p->State() == psPlaying;
        const std::shared_ptr<cHDItem> before = playing ? p->HDItem() : nullptr;
        const double beforeAt = playing ? p->Position() : 0;
        const double beforeTag = p->LogReference;
        if (!p->Cue(cart)) {
            statusMessage(QStringLiteral("Cart %1 could not be cued: %2").arg(ref, p->LastError()));
            return false;
        }
        if (RemoteVoiceFN::gAudioSettings)
            p->setVolume(RemoteVoiceFN::gAudioSettings->PlayerVolume);
        if (LogReference != 0) {
            SetPlayerLogReference(Player, LogReference, p->ItemKey);
            gPlayerLogTagsChanged = true;
        }
        sayWhenCueFails(p, [p, before, beforeAt, beforeTag] {
            const bool resumed = before && p->CueAt(before, beforeAt) && p->Play();
            // Otherwise a cart whose audio cannot be read leaves the player empty and untied.
            const double tag = resumed ? beforeTag : 0;
            if (p->LogReference != tag) {
                p->LogReference = tag;
                gPlayerLogTagsChanged = true;
            }
            if (!resumed)
                p->Clear();
        });
        if (wasPreview)
            p->PreviewMode = true;
        if (wasPlaying && p->Play())
            SetPlayerLogReference(Player, LogReference, p->ItemKey);
        return true;
    }
    // No audio of its own: the carts it lists, when the station offers them.
    const std::shared_ptr<cHDItems> list = audio->GetHDItemsListFromHDItem(cart, true);
    if (!p || !list || list->TotalLength() == 0) {
        statusMessage(QStringLiteral("Cart %1 holds no audio to play").arg(ref));
        return false;
    }
    p->Stop(0);
    if (!p->LoadList(list)) {
        statusMessage(QStringLiteral("The carts listed in cart %1 could not be loaded").arg(ref));
        return false;
    }
    // The list stays loaded when its current entry cannot be read.
    if (p->Cue(nullptr))
        sayWhenCueFails(p, {});
    if (wasPreview)
        p->PreviewMode = true;
    if (wasPlaying)
        p->Play();
    return true;
}

void LoadHDItemLater(const QString& HDReference, int16_t Player)
{
    QMetaObject::invokeMethod(
        qApp, [HDReference, Player] { LoadHDItem(HDReference, Player); }, Qt::QueuedConnection);
}

int16_t FindFreePlayer()
{
    if (!gPlayers)
        return 0;
    const int16_t stopped = gPlayers->FindPlayerByState(psStopped, -1, -1, 0);
    return stopped ? stopped : gPlayers->FindPlayerByState(psCued, -1, -1, 0);
}

namespace {
// An exit line for the caller to write, or written here when it has no use for it.
auto exitLineTo(QString* ExitLine)
{
    return [ExitLine](const QString& text) {
        if (ExitLine)
            *ExitLine = text;
        else
            trace(text, 5, 2);
        return false;
    };
}
} // namespace

bool PreviewAction(tyLogPreviewKind Kind, const std::shared_ptr<cLogItem>& Item, QString* ExitLine)
{
    const auto exitLine = exitLineTo(ExitLine);
    const bool preview =
        Kind == tyLogPreviewKind::Item || Kind == tyLogPreviewKind::Hook || Kind == tyLogPreviewKind::Extro;
    const bool hook = Kind == tyLogPreviewKind::PlayHook || Kind == tyLogPreviewKind::CueHook;
    // A kind this function has no branch for is said, never dropped.
    if (!preview && !hook)
        return exitLine(
            QStringLiteral("Unknown preview kind %1: nothing done").arg(static_cast<int32_t>(Kind)));
    if (!gPlaySysLog)
        return exitLine(QStringLiteral("Exit as No Station Database"));
    if (!Item)
        return exitLine(QStringLiteral("Exit as cannot find LogItem"));
    const auto cart = Item->HDItem;
    if (!cart)
        return exitLine(QStringLiteral("Exit as no LogItem.HDItem"));
    if (!gPlayers)
        return exitLine(QStringLiteral("Exit as no players"));
    switch (cacheCart(*cart)) {
    case Cached::Failed:
        return exitLine(QStringLiteral("Exit as the audio is not in the cache"));
    case Cached::Busy:
        afterTheDownload([Kind, Item] { PreviewAction(Kind, Item); });
        return true;
    case Cached::Ready:
        break;
    }
    const auto& settings = RemoteVoiceFN::gAudioSettings;
    const int16_t players = settings ? settings->NumberPlayers : gPlayers->Count();
    const int16_t holder = gPlayers->FindPlayerByCart(cart->HDReference, 0, 0);

    if (preview) {
        if (holder && gPlayers->Item(holder)->PreviewMode)
            return exitLine(QStringLiteral("Failed to Preview item"));
        int16_t player = settings ? settings->PreviewPlayer : 0;
        if (players < player)
            player = gPlayers->FindPlayerByState(psStopped, -1, -1, 0);
        if (player && gPlayers->Item(player) && gPlayers->Item(player)->State() != psStopped) {
            if (!gPlayers->Item(player)->PreviewMode) {
                warn(QStringLiteral("The Preview Player (%1) is currently in use!").arg(player));
                return exitLine(QStringLiteral("Exit as Preview Player in use"));
            }
            gPlayers->Item(player)->Stop(0);
        }
        if (!player)
            player = FindFreePlayer();
        cPlayer* p = gPlayers->Item(player);
        if (!p)
            return true;
        p->PreviewMode = true;
        bool cued = false;
        if (Kind == tyLogPreviewKind::Item)
            cued = p->Cue(cart, true);
        else if (Kind == tyLogPreviewKind::Hook)
            cued = p->CueHook(cart, true);
        else
            cued = p->CueAt(cart, std::max(0.0, double(cart->MarkerPosition(1)) - 2.5), true);
        if (!cued) {
            p->PreviewMode = false;
            statusMessage(
                QStringLiteral("Cart %1 could not be cued: %2").arg(cart->HDReference, p->LastError()));
            return exitLine(QStringLiteral("Failed to Preview item"));
        }
        sayWhenCueFails(p, [p] {
            p->PreviewMode = false;
            p->Clear();
        });
        // No playout host, so its AudioPlayOnPreview counts as False: cued, not started.
        return true;
    }
    {
        int16_t player = 0;
        if (holder) {
            cPlayer* h = gPlayers->Item(holder);
            if (h->LogReference == 0 && h->IsLoaded() && !h->PreviewMode)
                player = holder;
        }
        if (!player) {
            player = settings ? settings->HookPlayer : 0;
            if (players < player)
                player = gPlayers->FindPlayerByState(psStopped, -1, -1, 0);
            if (player && gPlayers->Item(player) && gPlayers->Item(player)->State() != psStopped) {
                warn(QStringLiteral("The Hook Player (%1) is currently in use!").arg(player));
                return exitLine(QStringLiteral("Exit as Hook Player in use"));
            }
        }
        if (!player)
            player = FindFreePlayer();
        cPlayer* p = gPlayers->Item(player);
        const bool ok =
            p && (Kind == tyLogPreviewKind::CueHook ? p->CueHook(cart, true) : p->PlayHook(cart, true));
        if (ok)
            return true;
        if (p)
            statusMessage(
                QStringLiteral("Cart %1 could not be cued: %2").arg(cart->HDReference, p->LastError()));
        return exitLine(QStringLiteral("Failed to Cue/Play item"));
    }
}

bool CueNextHooks(double EditReference, QString* ExitLine)
{
    const auto exitLine = exitLineTo(ExitLine);
    if (!gPlaySysLog)
        return exitLine(QStringLiteral("Exit as No Station Database"));
    if (!gPlaySysAudio)
        return exitLine(QStringLiteral("Exit as No Playout System Audio Object"));
    const auto& settings = RemoteVoiceFN::gAudioSettings;
    int16_t player = settings ? settings->HookPlayer : 0;
    if (!gPlayers || !gPlayers->Item(player) || gPlayers->Item(player)->State() != psStopped)
        player = 0;
    if (!player)
        player = FindFreePlayer();
    if (!player)
        return exitLine(QStringLiteral("Exit as no available Hook Player"));
    const auto& station = RemoteVoiceFN::gStationSettings;
    const auto items =
        gPlaySysLog->GetLogItemsWithHooks(EditReference, false, station && station->HookStopAtNextAutoHook,
                                          station ? station->HookNumberHours : 0);
    auto carts = std::make_shared<cHDItems>();
    for (int32_t i = 1; items && i <= items->Count(); ++i)
        if (items->Item(i) && items->Item(i)->HDItem)
            carts->Add(items->Item(i)->HDItem);
    if (carts->Count() == 0) {
        warn(QStringLiteral("There are no further items in this hour that have Hooks set"));
        return exitLine(QStringLiteral("Exit as no Hook items in log"));
    }
    const auto list =
        gPlaySysAudio->CreateAutoHookList(carts, station ? station->HookNumberItems : 0,
                                          station ? station->HookPreRollCart.trimmed() : QString(),
                                          station ? station->HookSeparatorCart.trimmed() : QString(),
                                          station ? station->HookPostRollCart.trimmed() : QString(),
                                          station ? station->HookSelectionMode : 0, 0);
    if (!list)
        return exitLine(QStringLiteral("Exit as no Hook items collection found"));
    cPlayer* p = gPlayers->Item(player);
    if (p->State() != psStopped)
        p->Stop(0);
    p->Clear();
    if (p->LoadList(list) && p->Cue(nullptr, true) && p->HDItem())
        p->HDItem()->HDReference = QStringLiteral("HookList");
    return true;
}

} // namespace AudioPlayer_FN
