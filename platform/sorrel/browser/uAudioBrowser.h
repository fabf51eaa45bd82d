// The cart browser control: lists the station's carts from the cart store,
// searches them by number, title and artist, pages through them and hands a
// cart out by drag, double-click or the keyboard.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class IPlaySysAudio;
class cHDItem;
class cHDItems;
class cUser;

class uAudioBrowser : public QWidget {
    Q_OBJECT
public:
    explicit uAudioBrowser(QWidget* parent = nullptr);
    ~uAudioBrowser() override;

    std::shared_ptr<IPlaySysAudio> PlaySysAudio() const { return mPlaySysAudio; }
    // A new cart store starts the listing again (after Initialise; a hidden
    // browser lists when it is shown).
    void setPlaySysAudio(std::shared_ptr<IPlaySysAudio> value);
    std::shared_ptr<cUser> CurrentUser() const { return mCurrentUser; }
    void setCurrentUser(std::shared_ptr<cUser> value);

    // Empty: all audio. Setting it starts a new search.
    QString SearchText() const { return mSearchText; }
    void setSearchText(const QString& value);
    bool SearchRunning() const;
    void StopSearch();
    void PageUp();
    void PageDown();
    // The selected cart; setting it shows and selects that cart.
    QString HDReference() const;
    void setHDReference(const QString& value);
    int DisplayMode() const { return mDisplayMode; }
    void setDisplayMode(int value);
    bool Busy() const { return SearchRunning(); }
    void StopActivity() { StopSearch(); }
    void WindowActivated() {}
    void LoadSettings(const QString&, const QString&) {}
    void SaveSettings(const QString&, const QString&) {}
    void Initialise();
    // The panel holding the browser was shown: it lists its carts once.
    void BrowserShown()
    {
        if (!mInitialised)
            Initialise();
    }
    void Shutdown();
    bool MiniBrowserMode = false;
    bool ShowEmptyCarts = false;
    // The station database the carts come from, written into the drag texts.
    QString StationDatabase;

    QTreeWidget* List() const { return mList; }
    // Drags the selected cart as a cart from no log entry; returns when the drag ends.
    void DragSelected();
    // The list's right-click menu: loads the cart under the pointer into a player.
    QMenu* mnuCart = nullptr;

signals:
    void ItemsSelected(std::shared_ptr<cHDItems> HDItems);
    void PreviewRequested(const QString& HDReference);
    void ItemChosen(const QString& HDReference);
    void LoadPlayerRequested(const QString& HDReference);
    void EditRequested(const QString& HDReference);
    void SpeakRequested(const QString& HDReference);
    void DisplayModeChanged(int Mode);
    void SearchStarted();
    void SearchFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class cBrowserList;
    void startSearch();
    void searchStep();
    void finishSearch();
    bool matches(const cHDItem& Cart) const;
    QTreeWidgetItem* addRow(const cHDItem& Cart);
    QTreeWidgetItem* rowOf(const QString& HDReference) const;
    void selectionChanged();
    void showCartMenu(const QPoint& At);

    QTreeWidget* mList = nullptr;
    QTimer* mStep = nullptr;
    std::shared_ptr<IPlaySysAudio> mPlaySysAudio;
    std::shared_ptr<cUser> mCurrentUser;
    QString mSearchText;
    QString mNextReference; // the next cart to look at; empty when the walk is done
    QString mWanted;        // a cart asked for while the walk had not reached it
    bool mInitialised = false;
    bool mInStep = false;
    bool mFirstStep = false;
    bool mSearchPending = false;
    int mDisplayMode = 3;
    int mGeneration = 0;
};
