// The log window's segue editor: a uSegueEditor held through ILogSegueEditor,
// with its events tied to the station (item locks, the audio cache) and to the
// recorder and the log display.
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
    std::function<bool(const QString& HDReference)> StartRecording;
    std::function<void(double Reference, bool TimingChanged)> LogItemChanged;
    std::function<void()> RefreshDisplay;
    std::function<void()> UserActivity;
};

class cLogSegueLink : public QObject, public ILogSegueEditor {
    Q_OBJECT
public:
    cLogSegueLink(QWidget* Parent, tySegueLinkHooks Hooks);

    uSegueEditor* Editor() const { return mEditor; }

    // Before the editing moves to the pop-out window: unsaved changes are saved or
    // dropped as Ask answers (a QMessageBox button); False leaves everything as it was.
    static constexpr const char* kHandOverQuestion =
        "The changes must be saved before the Segue can be opened in the Pop-Out editor.\n\n"
        "Do you want these changes to be saved?";
    bool PrepareHandOver(const std::function<int(const QString& Question)>& Ask);

    QWidget* EditorWidget() override;
    bool HasItems() const override;
    double ItemReference(int Index) const override;
    void Clear() override;
    void SetPlaySysLog(std::shared_ptr<IPlaySysLog> Value) override;
    void LoadLogItem(double Reference, bool KeepItems, bool CanEdit,
                     const std::shared_ptr<cLogItems>& Items) override;

private:
    void itemsLoaded();
    void audioRequired();
    void itemsReleased();

    QPointer<uSegueEditor> mEditor;
    tySegueLinkHooks mHooks;
};

// The hooks of a station connection: locks on its command channel, audio through its cache.
tySegueLinkHooks SegueLinkHooks(cRemoteConnection* Connection);
