// The log window's segue editor: the local uSegueEditor held through
// ILogSegueEditor, and the current editor (the local one, or the pop-out
// window's while it is open) whose events are tied to the station (item locks,
// the audio cache), to the recorder and to the log display.
#pragma once

#include "logview/LogPanels.h"
#include "platform/sorrel/segue/uSegueEditor.h"

#include <QPointer>

#include <functional>

class cRemoteConnection;

struct tySegueLinkHooks {
    std::function<void(double Reference)> LockItem;
    std::function<void(double Reference)> UnLockItem;
    // Brings a part of a cart's audio into the cache; False when it failed.
    std::function<bool(const QString& HDReference, int AudioPart)> UpdateHDCache;
    // True when the recording started; else Why says what the recorder said, if anything.
    std::function<bool(const QString& HDReference, int AudioFormat, int TriggerLevel, int StartOption,
                       int RecordMode, QString& Why)>
        StartRecording;
    std::function<void()> StopRecording;
    std::function<void(double Reference, bool TimingChanged)> LogItemChanged;
    std::function<void()> RefreshDisplay;
    std::function<void()> UserActivity;
    std::function<void(int ItemIndex, const std::shared_ptr<cLogItem>& LogItem)> SegueItemSaved;
    // Events of the local editor alone.
    std::function<void(bool Shown)> EditorShownOrHidden;
    std::function<void()> FocusReleased;
    std::function<void()> PopoutRequested;
    // A drop on the segue picture changed the log: NewRef (above 0) is the new
    // voice link to highlight; the log times and the display follow.
    std::function<void(double NewRef)> Dropped;
};

class cLogSegueLink : public QObject, public ILogSegueEditor {
    Q_OBJECT
public:
    cLogSegueLink(QWidget* Parent, tySegueLinkHooks Hooks);

    // The local editor.
    uSegueEditor* Editor() const { return mEditor; }
    tySegueLinkHooks& Hooks() { return mHooks; }
    // The editor whose events are handled: the pop-out one while it is open.
    uSegueEditor* CurrentEditor() const { return mCurrent ? mCurrent.data() : mEditor.data(); }
    // Nothing (or the local editor) binds the local editor again.
    void setCurrentEditor(uSegueEditor* Editor);

    // Before the editing moves to the pop-out window: unsaved changes are saved or
    // dropped as Ask answers (a QMessageBox button); False leaves everything as it was.
    static constexpr const char* kHandOverQuestion =
        "The changes must be saved before the Segue can be opened in the Pop-Out editor.\n\n"
        "Do you want these changes to be saved?";
    bool PrepareHandOver(const std::function<int(const QString& Question)>& Ask);

    // A recording the current editor asked for has ended (StoredCart: where the station keeps it).
    void RecordingEnded(const QString& AskedCart, const QString& StoredCart, bool Kept);

    QWidget* EditorWidget() override;
    bool HasItems() const override;
    void SpaceKeyAction() override;
    double ItemReference(int Index) const override;
    void Clear() override;
    void SetPlaySysLog(std::shared_ptr<IPlaySysLog> Value) override;
    void LoadLogItem(double Reference, bool KeepItems, bool CanEdit,
                     const std::shared_ptr<cLogItems>& Items) override;

private:
    void bind(uSegueEditor* Editor);
    void itemsLoaded();
    void audioRequired();
    void itemsReleased();
    // Locks the places of the join the editor now holds.
    void lockPlaces(uSegueEditor* Editor);
    // Drops on the current editor's segue picture (LogSegueDrop.cpp).
    int dragOver(const QString* Text, int Shift, int State) const;
    int drop(const QString* Text, int Shift);

    QPointer<uSegueEditor> mEditor;
    QPointer<uSegueEditor> mCurrent;
    QList<QMetaObject::Connection> mBound;
    // The places locked for the current editor's join, the empty place (0) included.
    QList<double> mLocked;
    tySegueLinkHooks mHooks;
};

// The hooks of a station connection: locks on its command channel, audio through its cache.
tySegueLinkHooks SegueLinkHooks(cRemoteConnection* Connection);
