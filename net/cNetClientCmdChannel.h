// The client side of the station's command protocol: one TCP connection to the
// command port, one request line per request, a table of requests in flight,
// and the reply dispatcher that stores what each waiting request reads.
#pragma once

#include "net/cNetDataChannel.h"
#include "net/cSocketControl.h"
#include "net/enLoginStatus.h"
#include "platform/os/OleDate.h"
#include "platform/sorrel/RequestOutcome.h"

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class cAudioCompress;
class cAudioFormat;
class cCopyAudioFileJor;
class cPeakFile;
class cStationSettings;
class cDatabaseInfo;
class cDatabaseList;
class cHDItem;
class cKivClientSettings;
class cLogItem;
class cLogItems;
class cUser;

// One request in flight.
struct tyPendingRequest {
    QString MsgID; // "" marks a free slot
    bool Answered = false;
    std::chrono::steady_clock::time_point LastActivity{};
    bool Result = false;
    double ReplyDate = 0;
    std::shared_ptr<void> ReplyObject; // a cHDItem or a cLogItems
    int32_t ReplyLong1 = 0;
    int32_t ReplyLong2 = 0;
    kzos::tySplitDate ReplyTime;
    double ReplyReference = 0;
    QString ReplyText;
    float ReplySingle = 0;
    QString Keyword;          // the request's keyword: only its own replies answer it
    QString ReplyKeyword;     // the keyword of the line that answered, in upper case
    bool Awaited = false;     // a caller waits for the answer
    uint64_t Sent = 0;        // the request's place in the order of sending
    bool EndedUnread = false; // a reply it does not know ended its wait, unanswered
    int32_t MaxItems = 0;     // most log items the answer is taken with; 0: kMaxSectionItems
};

class cNetClientCmdChannel : public QObject {
    Q_OBJECT
public:
    // Program-wide state the channel sets and reads. The program points these at
    // its globals (the logged-in user, the last cart number, the open station log,
    // the audio cache names, the log window's cancel flag); unset ones do nothing.
    struct tyGlobals {
        std::function<void(std::shared_ptr<cUser>)> SetCurrentUser;
        std::function<void(const QString&)> SetLastHDReference;
        std::function<bool()> IsStationLogOpen;
        std::function<QString(const QString& HDReference)> GetHDAudioFileName;
        std::function<bool()> CancelOperation;
        // The station's settings (normalising of uploads); none: no normalising.
        std::function<std::shared_ptr<cStationSettings>()> StationSettings;
    };

    // The cart that GetHDReference asks for.
    enum enHDRefAction : int32_t {
        hraFirst = 0,
        hraFirstEmpty = 1,
        hraFirstUsed = 2,
        hraLast = 3,
        hraNext = 4,
        hraPrevious = 5,
    };

    explicit cNetClientCmdChannel(QObject* parent = nullptr);
    ~cNetClientCmdChannel() override;

    bool AllowClearServerCache = false;
    bool AllowBlankPasswordLogins = false;

    bool IsConnected() const;
    // The server accepted the connection (its connect reply), not refused it.
    bool ServerAcceptedConnection() const { return ServerAccepted; }
    // How the last request that waited, or that could not be sent, ended.
    enRequestOutcome LastRequestOutcome() const { return mLastOutcome; }
    // Keeps LastRequestOutcome through the requests made while it lives (a
    // cache refresh after an edit), so the edit's outcome is the one read.
    class KeepOutcome {
    public:
        explicit KeepOutcome(cNetClientCmdChannel* Channel);
        ~KeepOutcome();
        KeepOutcome(const KeepOutcome&) = delete;
        KeepOutcome& operator=(const KeepOutcome&) = delete;

    private:
        QPointer<cNetClientCmdChannel> mChannel;
        enRequestOutcome mOutcome = enRequestOutcome::Answered;
    };
    // Counts the connections made: a caller whose wait ran the event loop
    // learns from it whether the connection it worked on is still the one.
    uint64_t ConnectionSerial() const { return mConnectionSerial; }
    std::shared_ptr<cKivClientSettings> Settings() const { return mSettings; }
    void setSettings(std::shared_ptr<cKivClientSettings> settings);
    bool Connect(const QString& strIPAddress, int32_t iPort);
    void Disconnect();
    int32_t Login(const QString& strUserName, const QString& strPassword);
    QString DatabaseSettingsSerial() const { return mDatabaseSettingsSerial; }
    bool GetAvailableDatabases();
    bool SelectDatabase(const QString& strID);
    kzos::tySplitDate GetCurrentHour();
    QString RemoteIP() const;
    int32_t RemotePort() const;
    int16_t Status() const;
    QString ConnectStatus() const;
    int32_t LocalPort() const;

    // Log requests.
    std::shared_ptr<cLogItems> GetLogSection(double dStartRef, double dEndRef, int32_t lNumEntries,
                                             bool DisplayOnly);
    bool IsLogEmpty();
    std::shared_ptr<cLogItem> GetLogItem(double Reference, bool DisplayOnly);
    std::shared_ptr<cLogItem> GetFirstLogItem(double Reference);
    std::shared_ptr<cLogItem> GetLastLogItem(double Reference);
    std::shared_ptr<cLogItem> GetHourStartLogItem(double Reference);
    std::shared_ptr<cLogItem> GetNextLogItem(double Reference);
    std::shared_ptr<cLogItem> GetPreviousLogItem(double Reference);

    // Log edit requests.
    bool SendLogItem(const std::shared_ptr<cLogItem>& clsLogItem);
    bool DeleteRestoreItem(double Reference, bool DeletePermanently, bool DeleteVoiceLinkAudio);
    double MoveLogItem(double SourceReference, double DestInsertBeforeReference);
    bool ConvertToVoiceLinkItem(double Reference);
    bool DeleteRestoreHour(double Reference, bool bDelete, bool bPermanent);
    bool ChangeHourMode(double Reference, int32_t PlayoutMode, bool AutoFade);
    bool LockItem(double Reference);
    bool UnLockItem(double Reference);
    bool AddHDItemToLog(double Reference, const QString& HDReference, bool Sweeper, bool ReplaceEntry);
    bool AddHDOrLibItemToLog(double Reference, const QString& HDReference, bool ReplaceEntry);

    QString GetLogItemNotes(double Reference, int32_t NotesType);
    double GetLogFirstReference(double Reference);
    double GetLogFirstReferenceBySQL(const QString& SQLWhere, const QString& SQLOrder);
    double GetLogFirstReferenceByEstSD(const kzos::tySplitDate& sdEstDate);
    double GetLogLastReference(double Reference);
    bool GetHourInfo(double Reference, float& EstLength, int32_t& HourMode, bool& AutoFade,
                     QString& ShowName);
    // No value when unanswered; callers read that as 0.
    std::optional<double> GetLogItemReferenceByOffset(double Reference, int32_t Offset,
                                                      bool& ReturnEndReached);

    // Cart requests.
    QString FindNextEmptyHDByItemType(int32_t ItemType, int32_t ItemLocation, bool ReserveHDItem);
    QString GetHDReference(const QString& HDRef, int32_t eType);
    // The cart's facts and, with bDownloadAudio, its audio fetched into the cache.
    std::shared_ptr<cHDItem> GetAudio(const QString& HDRef, int32_t InfoLevel, bool bDownloadAudio,
                                      int32_t eAudioPart);
    // Saves the cart and, with bUploadFile, uploads its cached recording, or the
    // file AudioFile when one is named (a recording that becomes the cart's
    // cached audio only once the server has it). HDRef comes back as the cart
    // number the save went to.
    bool SaveAudio(QString& HDRef, const std::shared_ptr<cHDItem>& clsHDItem, int32_t InfoLevel,
                   bool WriteCartChunk, bool bUploadFile, const QString& AudioFile = QString());
    // A save with its upload is under way, from its request to the station's
    // confirmation of the file.
    bool Uploading() const { return mUploading; }
    // Ends the upload under way as failed: the recording stays as it is.
    void CancelUpload();
    double GetAudioLastModified(const QString& HDRef);
    bool DeleteHDItem(const QString& Reference);
    bool IsHDRefValid(const QString& HDRef, const QString& StartRef, const QString& EndRef);
    QString GetHDItemNotes(const QString& HDRef, int32_t NotesType);
    static QString ZipString(const QString& str) { return str; }
    static QString UnZipString(const QString& str) { return str; }

    bool TransferEnded = false;
    bool TransferReceived = false;
    QString TransferFileName;

    cAudioCompress* Compressor() const { return clsCompressor.get(); }

    tyGlobals Globals;
    cNetDataChannel* DataChannel() const { return clsDataChannel.get(); }
    const cAudioFormat& VoiceLinkFormat() const { return *clsVoiceLinkFormat; }

    // How long a request may stay without activity before its wait ends, and how
    // long an unreleased slot is kept; tests shorten them.
    void setRequestIdleLimit(std::chrono::milliseconds limit) { mIdleLimit = limit; }
    void setSlotExpiry(std::chrono::milliseconds limit) { mSlotExpiry = limit; }
    void setConnectTimeout(std::chrono::milliseconds limit) { mConnectTimeout = limit; }
    // The login waits no longer than this, however many keep-alives come.
    void setLoginTimeout(std::chrono::milliseconds limit) { mLoginTimeout = limit; }
    // A reply line longer than this (or than its kind's own limit) closes the connection.
    void setMaxLineLength(qsizetype bytes) { mMaxLine = bytes; }
    // Most items taken from a log section whose request named no count.
    static constexpr int32_t kMaxSectionItems = 20000;
    // The reason given when the connection closes under a request still waiting.
    static QString LostConnectionText();
    // Slots in the request table, slot 0 included.
    int32_t RequestTableSize() const { return static_cast<int32_t>(mRequests.size()); }

    int32_t DownloadLength = 0;
    double DownloadModified = 0;
    QString DownloadHDRef;
    QString UploadHDRef;
    // The file an upload sends; empty: the cart's cached audio.
    QString UploadFileName;

signals:
    void Connected();
    void ConnectionFail(const QString& strReason);
    void ConnectionClose();
    void ChooseDatabase(const std::shared_ptr<cDatabaseList>& clsDBList, QString& strChosenID);
    void DatabaseOpened(const std::shared_ptr<cDatabaseInfo>& clsDBInfo);
    void DatabaseOpenFail(const std::shared_ptr<cDatabaseInfo>& clsDBInfo, const QString& strReason);
    void DatabaseClosed();
    void NetworkActive(bool bActive);
    void LogSection(const std::shared_ptr<cLogItems>& clsLogSection, bool DisplayOnly);
    void HDItemUnavailable(const QString& strHDRef, const QString& strReason);
    void HDDownloadPrepare(const QString& strHDRef);
    void HDDownloadPrepareProgress(const QString& strHDRef, int16_t iPercent);
    void HDDownloadStarted(const QString& strHDRef);
    void HDDownloadProgress(const QString& strHDRef, int16_t iPercent, bool& bCancel);
    void HDDownloadComplete(const QString& strHDRef, bool bCancelled);
    void HDUploadStarted(const QString& strHDRef);
    void HDUploadSaveProgress(const QString& strHDRef, int16_t iPercent);
    void HDUploadProgress(const QString& strHDRef, int16_t iPercent, bool& bCancel);
    void HDUploadComplete(const QString& strHDRef);
    void CompressStarted();
    void CompressProgress(int32_t iPrg, bool& bCancel);
    void CompressFinished();
    void DeCompressStarted();
    void DeCompressProgress(int32_t iPrg, bool& bCancel);
    void DeCompressFinished();
    void PeakScanStarted();
    void PeakScanProgress(int32_t iPrg, bool& bCancel);
    void PeakScanFinished();
    void AudioPrepareStarted();
    void AudioPrepareProgress(int32_t iPrg);
    void AudioPrepareFinished();
    void RequestStarted();
    void RequestComplete();
    void LogItemSaved(const std::shared_ptr<cLogItem>& LogItem);

private:
    QString SendCommand(const QString& Keyword, const QString& Params);
    void RegisterRequest(const QString& MsgID);
    void ReleaseRequest(const QString& MsgID);
    int32_t FindRequest(const QString& MsgID) const;
    bool IsRequestAnswered(const QString& MsgID) const;
    bool IsRequestDone(const QString& MsgID) const;
    void MarkRequestAnswered(const QString& MsgID);
    void CloseConnection(bool bError);
    void DispatchReply(const QString& Keyword, QString& MsgID, const QString& Params);
    std::shared_ptr<cDatabaseInfo> ParseDatabaseInfo(const QString& Text) const;

    void onDataArrival();
    // The line reader proper: frames the bytes into lines and dispatches them.
    void ReadLines(const QByteArray& data);
    // The longest line of the kind that starts the buffer at offset from.
    qsizetype LineLimit(qsizetype from) const;
    // A reply is awaited: a waiting request or the database selection.
    bool AwaitsAnswer() const;
    void ConnectTransferHandlers();
    QString CachedAudioFile(const QString& HDRef) const;
    QString TransferBase(const QString& HDRef) const;
    bool WaitForTransfer();
    bool UploadAudio(const QString& HDRef, const QString& AudioFile, const QFileInfo& Times);
    bool mUploading = false;
    bool mUploadCancelled = false;
    QString mUploadRequest; // the save of the upload under way
    // Waits for the request as every request does, and notes how the wait
    // ended as LastRequestOutcome; false when the channel was released during
    // the wait (nothing of it may be touched then).
    // A limit ends the wait even while keep-alives arrive.
    bool WaitForRequest(const QString& MsgID, std::chrono::milliseconds limit = std::chrono::hours(24));
    // How the wait for the request ended, from its slot.
    enRequestOutcome OutcomeOf(const QString& MsgID, uint64_t Serial) const;
    // Sends, waits and hands the answered slot to read (nothing when
    // unanswered); the outcome, ConnectionClosed also when the channel was
    // released during the wait (nothing of it may be touched then).
    enRequestOutcome Request(const QString& Keyword, const QString& Params,
                             const std::function<void(const tyPendingRequest&)>& read, int32_t MaxItems = 0,
                             std::chrono::milliseconds limit = std::chrono::hours(24));
    std::shared_ptr<cLogItem> OneLogItem(const QString& Params);
    double LogReferenceRequest(const QString& Params);
    bool ResultRequest(const QString& Keyword, const QString& Params);
    bool isIdle(const tyPendingRequest& slot, std::chrono::milliseconds limit) const;
    // The server has accepted the connection; when not, the request about to
    // be made is refused here and its outcome is NotSent.
    bool accepted();
    // Takes the reply straight off the socket, without a pass of the event
    // loop, while the loop has run lately and the reply comes quickly; false
    // when the channel was released meanwhile.
    bool ReadReplyDirectly(const QString& MsgID);
    void pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

    std::unique_ptr<cSocketControl> clsSocket;
    std::unique_ptr<cNetDataChannel> clsDataChannel;
    std::unique_ptr<cAudioFormat> clsVoiceLinkFormat;
    std::unique_ptr<cAudioCompress> clsCompressor;
    std::unique_ptr<cPeakFile> mclsPeakFile;
    std::unique_ptr<cCopyAudioFileJor> clsAudioCopy;
    std::shared_ptr<cKivClientSettings> mSettings;
    QList<tyPendingRequest> mRequests;
    QString mDatabaseSettingsSerial;
    QByteArray ReceiveBuffer;
    bool ReaderBusy = false;
    uint64_t mConnectionSerial = 0;
    bool ConnectionClosed = false;
    bool SocketConnected = false;
    bool ServerAccepted = false;
    int32_t LoginStatus = 0;
    uint64_t mNextMessageID = 1;
    // Bytes of ReceiveBuffer already searched for a line end.
    qsizetype mScanned = 0;
    QString mConnectMsgID;
    // The selection sent from the database list: released at once, answered later.
    QString mSelectionMsgID;
    // The server closed the connection while nothing waited: the next request
    // that finds it closed reports the loss.
    bool mClosedByServer = false;
    // When the event loop last took up its work, and how many requests are
    // left to the loop alone after direct reads that found nothing in time.
    enRequestOutcome mLastOutcome = enRequestOutcome::Answered;
    std::chrono::steady_clock::time_point mLastLoopPass{};
    int32_t mDirectSkip = 0;
    int32_t mDirectBackoff = 0;

    friend struct cNetClientCmdChannelProbe;

    std::chrono::milliseconds mIdleLimit{10000};
    std::chrono::milliseconds mSlotExpiry{20000};
    std::chrono::milliseconds mConnectTimeout{10000};
    std::chrono::milliseconds mLoginTimeout{10000};
    qsizetype mMaxLine = 64 * 1024 * 1024;
};
