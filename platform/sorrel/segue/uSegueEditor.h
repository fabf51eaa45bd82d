// The segue editor: the join between two log items (and the voice link between
// them) drawn as waveforms on one time line, where the presenter sets where the
// next item starts and how the outgoing one fades, plays the transition and
// asks for a voice link to be recorded.
#pragma once

#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/peak/cPeakFile.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IPlaySysAudio;
class IPlaySysLog;
class QPushButton;
class QTimer;
class QLabel;

// One item to start during a transition: its cart, where in its audio to
// begin and when, in seconds from the start of the plan.
struct tySegueCue {
    int Slot = 0;
    QString HDReference;
    double FromSeconds = 0; // position in the item's audio
    double AtSeconds = 0;   // start time within the transition
    double FadeAt = 0;      // 0: no fade; else plan time the fade starts
    double FadeLength = 0;
};

class uSegueEditor : public QWidget {
    Q_OBJECT
public:
    // Editor states the callers test.
    static constexpr int kStateIdle = 1;
    static constexpr int kStateCreatingLink = 32;
    static constexpr int kStateLinkCancelled = 36;
    static constexpr int kStatePlaying = 66;
    // A kept recording on its way into the log: uploaded, added, made the link.
    static constexpr int kStateFinishingLink = 34;

    static constexpr double kLeadSeconds = 3; // played before the segue point

    explicit uSegueEditor(QWidget* parent = nullptr);
    ~uSegueEditor() override;

    // Where the items come from and go to.
    void setPlaySysLog(std::shared_ptr<IPlaySysLog> Log);
    std::shared_ptr<IPlaySysLog> PlaySysLog() const { return mLog; }
    // The carts of the takes: their lengths, and the taking back of one the log refused.
    void setPlaySysAudio(std::shared_ptr<IPlaySysAudio> Audio);
    // Peak file of a cart's cached audio; "" when there is none yet.
    void setPeakFileSource(std::function<QString(const QString& HDReference)> Source);
    // Plays a transition; returns False when it could not start. Position: seconds
    // into the plan being played (below 0 when none), for the playhead.
    void setPlayback(std::function<bool(const std::vector<tySegueCue>&)> Play, std::function<void()> Stop,
                     std::function<double()> Position = nullptr);
    // Where the playhead stands on the time line (seconds from the outgoing item's
    // start) as last drawn; below 0 while nothing plays.
    double PlayheadSeconds() const { return mPlayhead; }
    void setCurrentUser(const QString& User) { mUser = User; }
    QString CurrentUser() const { return mUser; }

    // Loads the join after Reference: slot 1 is Reference, a voice link that
    // follows is slot -1, the next item slot 2. A voice link named by Reference
    // is the middle of the join around it. Open also opens the editor.
    bool ShowSegue(double& Reference, bool Open, bool AllowEdit);
    // Reloads the items from the log (after the log changed elsewhere).
    void LoadLogItem();
    void Clear();
    void OpenEditor();
    void CloseEditor(bool Release);
    bool SaveSegue();
    void ChangeState(int State);
    void TogglePlay();
    void SpacePressed() { TogglePlay(); }
    void SpaceKeyAction() { TogglePlay(); }
    // Asks the owner to record a voice link into HDReference; True when it
    // started, else Why (when given) holds what the owner said of it.
    bool RecordVoiceLink(const QString& HDReference, QString* Why = nullptr);
    // The Record button: into the link's cart, or into a free cart the station
    // reserves, which the link takes (or which becomes the link, with no link
    // yet) once the recording is kept. A new link the log would refuse is
    // refused before anything is recorded.
    bool RecordLink();
    // The owner's answer once a recording asked for ended: Kept with the cart it
    // was stored under (the station may have moved it to another number). A new
    // link goes into the log between the two items; the link's place takes the
    // cart and its length. What the log refuses of a take is taken back.
    bool LinkRecorded(const QString& AskedCart, const QString& StoredCart, bool Kept);
    QString RecordingCart() const { return mRecordingCart; }
    // The recording asked for was kept and is being uploaded (into IntoCart once
    // the station moved it to another number): the editor says so and waits for
    // LinkRecorded.
    bool LinkUploading(const QString& AskedCart, const QString& IntoCart = QString());
    bool FinishingLink() const { return mState == kStateFinishingLink; }
    // What the editor is doing with a recorded link ("" when nothing).
    QString Phase() const { return mPhase; }
    // A Close while the link is on its way: True when it waits for that work
    // (LinkFinished then says it is due); False when nothing is in the way.
    bool CloseWhenDone();
    // The players finished the transition by themselves.
    void PlaybackEnded();
    // Reads the join again from the log (after a link was put in it); the
    // presenter's segue and fade values stay.
    void ReloadJoin();
    // Buttons in a column down the left (the pop-out window's layout).
    void setVerticalButtons(bool Value);

    bool HasItems() const;
    bool EditorOpen() const { return mOpen; }
    bool EditorActive() const { return mOpen && HasItems(); }
    int EditorState() const { return mState; }
    bool Busy() const { return mBusy || mState == kStateFinishingLink; }
    bool SegueEdited() const { return mEdited; }
    void setSegueEdited(bool Value);
    bool AllowEdit() const { return mAllowEdit; }
    QString LastError() const { return mLastError; }

    QString ItemHDReference(int Index) const;
    double ItemLockReference(int Index) const;
    double ItemReference(int Index) const;
    std::shared_ptr<cLogItem> Item(int Index) const;
    // The slot's waveform was read from its peak file.
    bool HasWaveform(int Index) const;

    // The values being edited, in seconds from the outgoing item's start.
    double SeguePoint() const { return mSegue; }
    double OutgoingLength() const;
    double EarlyFadeStart() const { return mFadeStart; }
    double EarlyFadeLength() const { return mFadeLength; }
    // Clamped to 0 .. the outgoing item's length; a fade never runs past it.
    void setSeguePoint(double Seconds);
    void setEarlyFade(double Start, double Length);
    // Where the incoming item starts, in seconds from the voice link's start.
    void setLinkSeguePoint(double Seconds);
    double LinkSeguePoint() const { return mLinkSegue; }

    // The time line: seconds (from the outgoing item's start) and widget columns.
    double ViewStart() const { return mViewStart; }
    double ViewSeconds() const { return mViewSeconds; }
    void setView(double Start, double Seconds);
    int ColumnAt(double Seconds) const;
    double SecondsAt(int Column) const;
    // Where slot Index starts on the time line.
    double SlotStart(int Index) const;
    QRect WaveRect(int Index) const;
    // The transition as the players should start it.
    std::vector<tySegueCue> TransitionPlan() const;

signals:
    void EditorShown();
    void EditorHidden();
    void FocusReleased(int Reason);
    void PopoutRequested();
    void ItemsLoaded();
    void AudioRequired();
    void ItemsReleased();
    void ItemsClosed();
    void SegueItemSaved(int ItemIndex, std::shared_ptr<cLogItem> LogItem, int Unused);
    void LogItemChanged(double Reference, bool TimingChanged);
    void DisplayRefreshRequired();
    void UserActivity();
    // Why: what kept the recording from starting, in the recorder's words.
    void RecordRequested(const QString& HDReference, int AudioFormat, int TriggerLevel, int StartOption,
                         int RecordMode, bool& Result, QString& Why);
    void SaveFailed(const QString& Message);
    // The recorded link's work: each step as it starts, "" at the end.
    void PhaseChanged(const QString& Phase);
    // The link's work ended; CloseDue when a Close waited for it.
    void LinkFinished(bool CloseDue);
    // The Record button pressed again while its recording runs.
    void StopRecordingRequested();
    // A drag over and a drop on the segue picture: Text is the drag's text (null
    // when it has none), Shift the Shift/Ctrl/Alt mask; the owner sets Effect
    // (0 none, 1 copy, 2 move). State 1: the drag left.
    void OLEDragOver(const QString* Text, int& Effect, int Shift, int X, int Y, int State);
    void OLEDragDrop(const QString* Text, int& Effect, int Shift, int X, int Y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    struct tySlot {
        std::shared_ptr<cLogItem> Item;
        tyPeakData Peaks;
        bool HasPeaks = false;
    };
    enum class enDrag { None, Segue, FadeStart, FadeLength, Link };

    tySlot* slot(int Index);
    const tySlot* slot(int Index) const;
    void loadPeaks(tySlot& s);
    double itemLength(const tySlot& s) const;
    void takeValuesFromItems();
    void edited();
    void layoutButtons();
    void drawSlot(QPainter& p, int Index) const;
    void releaseItems(bool Closing);
    void supersedeLoad();
    void updateStatus();
    // Play may start a transition (the button and TogglePlay share it).
    bool canPlay() const;
    void fail(const QString& Message);
    void setPhase(const QString& Phase);
    void finishLink();
    // The rule that would refuse a new link after the outgoing item; "" none.
    QString newLinkRefusal() const;
    // The free cart reserved for the take goes, unless the take is in it (Unless).
    void releaseReservation(const QString& Unless);
    // Removes a take's entry (above 0) and cart ("" none); what it says of them.
    QString takeBack(double Entry, const QString& Cart);
    int barHeight() const;
    // The buttons of the horizontal bar by row, each with its width.
    std::vector<std::vector<std::pair<QPushButton*, int>>> barButtonRows() const;
    int waveLeft() const;
    int waveWidth() const;
    bool sameItems() const;
    // Drags are answered by the editor's owner through OLEDragOver and OLEDragDrop.
    void answerDrag(QEvent* e);

    // The join being read from the station (0: none), and a count of the loads
    // begun, so that a load that waited on the station knows when a later one took over.
    double mLoadingReference = 0;
    bool mOpenWhenLoaded = false;
    uint64_t mLoadSerial = 0;
    std::shared_ptr<IPlaySysLog> mLog;
    std::shared_ptr<IPlaySysAudio> mAudio;
    std::function<QString(const QString&)> mPeakSource;
    std::function<bool(const std::vector<tySegueCue>&)> mPlay;
    std::function<void()> mStop;
    std::function<double()> mPosition;
    // The playhead follows the playback at the screen's pace.
    QTimer* mPlayheadTimer = nullptr;
    double mPlayhead = -1;
    void movePlayhead();
    QString mUser;
    tySlot mOut, mIn, mLink;
    double mReference = 0; // the outgoing item
    double mChosen = 0;    // the entry the join was asked for (the outgoing item or the link)
    bool mOpen = false;
    bool mAllowEdit = false;
    bool mEdited = false;
    bool mBusy = false;
    int mState = kStateIdle;
    double mSegue = 0, mFadeStart = 0, mFadeLength = 0, mLinkSegue = 0;
    double mViewStart = 0, mViewSeconds = 20;
    enDrag mDrag = enDrag::None;
    int mDragX = 0;
    double mDragFrom = 0;
    QString mLastError;
    QString mRecordingCart;
    QString mReservedCart; // the free cart the station reserved for the take
    QString mPhase;
    bool mCloseWhenDone = false;
    bool mCloseMyselfWhenDone = false;
    bool mVertical = false;
    QPushButton *mOpenButton = nullptr, *mPlayButton = nullptr, *mRecordButton = nullptr,
                *mSaveButton = nullptr, *mPopoutButton = nullptr;
    QLabel* mStatus = nullptr;
    QWidget* mButtonColumn = nullptr; // behind the vertical buttons
};
