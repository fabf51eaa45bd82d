// The log window as far as the main window drives it: status panel, the
// remote-activity indicator and request counts, the cancel-operation button,
// the no-database panel with its Open Database button, and the action entry.
// Until the log view is built it shows the open database and the last action
// instead of the log itself; jumping to now still primes the station log's
// display cache with the present hour, as the list would ask for its lines.
#pragma once

#include <QList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class cUser;
class uAudioBrowser;
class uStatus;

class frmLogDisplay : public QWidget {
    Q_OBJECT
public:
    explicit frmLogDisplay(QWidget* parent = nullptr);

    void LoadSettings(bool UpdateLog);
    void ShowSearching(bool SearchVisible, bool InstantDisplay);
    void SetRequestCounts(int32_t Current, int32_t Total);
    bool CancelOpBtnVisible() const;
    void setCancelOpBtnVisible(bool value);
    bool CancelOperation = false;
    void setServerAddress(const QString& value);
    QString ServerAddress() const { return mServerAddress; }
    bool ScrollByPage = false;
    bool PopoutSegEditorActive() const { return false; }
    // Runs one action of the window (0 user login, 3 database opened, ...);
    // with WaitForTimer it runs about 100 ms later from the window's timer.
    bool ProcessAction(int32_t Action, int32_t Information, double Reference, bool WaitForTimer);

    QPushButton* cmdOpenDatabase = nullptr;
    uAudioBrowser* ctlBrowser = nullptr;
    uStatus* pnlStatus = nullptr;
    QLabel* lblActivity = nullptr;
    QLabel* picSearching = nullptr;
    QPushButton* cmdCancelOp = nullptr;
    QWidget* picNoDatabase = nullptr;
    QLabel* lblDatabase = nullptr;
    QLabel* lblStandby = nullptr;

    // What the window's buttons call on the main window.
    std::function<void()> OpenStationDatabase;
    // Is the command channel connected (actions run only then).
    std::function<bool()> IsConnected;

    // Actions run so far, oldest first (what the window did, for its host).
    QList<int32_t> ActionsRun;
    std::shared_ptr<cUser> User() const { return mUser; }

signals:
    void ActionRun(int32_t Action);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void runAction(int32_t Action);
    void JumpToNow();
    void layoutPanels();

    QTimer* tmrSearching = nullptr;
    QTimer* tmrDelay = nullptr;
    QList<int32_t> mDelayed;
    QString mServerAddress;
    std::shared_ptr<cUser> mUser;
};
