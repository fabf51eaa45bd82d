// What is known of one audio item: the cart, the matching library entry, its
// notes and, when the station log offers its database, its scheduling
// history and separation warnings. It saves nothing.
#pragma once

#include "platform/os/OleDate.h"
#include "platform/sorrel/cMusicLibrary.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class FlexGrid;
class QLabel;
class QPlainTextEdit;
class QTimer;
class cHDItem;
class uHoverButton;
class uPanel;

class frmItemDetails : public QDialog {
    Q_OBJECT
public:
    explicit frmItemDetails(QWidget* parent = nullptr);
    ~frmItemDetails() override;

    void DisplayInformation(const QString& Reference, int32_t ItemType, double ItemDate);
    // The library panel and its notes, from an entry of the station's music library.
    void ShowLibraryItem(const cLibraryItem& Item);

    bool HistoryEnabled() const { return historyEnabled_; }
    QString labelText(const QString& name) const;
    bool isShown(const QString& name) const;
    QPlainTextEdit* visibleNotes() const;
    int notesButtonTop(const QString& name) const; // twips

    // Where the program's web search and players are reached from this window.
    std::function<void(const QString&)> onArtistLink;
    std::function<void(const QString&)> onTrackLink;
    // The speaker icon: the number of the cart to cue in a player.
    std::function<void(const QString& HDReference)> onCue;

    FlexGrid* grdHistory = nullptr;
    FlexGrid* grdNewItemWarnings = nullptr;
    // Says when the scheduling rules could not be read, so the warnings are not taken for clear.
    QLabel* lblRulesProblem = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* value(const QString& name) const;
    void setValue(const QString& name, const QString& text);
    void layOutHistoryHeader();
    void fillCart(const cHDItem& cart);
    void placeNotesButtons();
    void showNotes(int index);
    void FillSchedulingHistory(const QString& HDReference, const cLibraryItem* LibraryItem, double ItemDate);
    void ClearWarningsRow(const QString& Text);
    void ShowPicture(int Index);
    void tmrClock_Timer();
    void updateLinkIcons();

    bool historyEnabled_ = false;
    QStringList pictureFiles_{QString()};
    int pictureIndex_ = 0;
    kzos::tySplitDate pictureShownAt_;
    QString currentPictureFile_;
    QWidget* picHDInformation_ = nullptr;
    QWidget* picDBInfo_ = nullptr;
    QWidget* picNotes_ = nullptr;
    QWidget* picHistory_ = nullptr;
    uPanel* pnlPictures_ = nullptr;
    QLabel* imgHDPicture_ = nullptr;
    QLabel* imgType_ = nullptr;
    QPlainTextEdit* notes_[3] = {nullptr, nullptr, nullptr}; // studio, DAB, web
    uHoverButton* notesButtons_[3] = {nullptr, nullptr, nullptr};
    QTimer* tmrClock_ = nullptr;
    QMap<QString, QWidget*> named_;
};
