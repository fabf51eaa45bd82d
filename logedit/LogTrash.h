// The trash at the foot of the log window's navigation column: a log entry
// dropped on it is deleted for good and kept (as its text), and a click saves
// the kept entry back into the log. Voice links are never kept.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QMimeData;
class cLogItem;
class frmLogDisplay;

class cLogTrash : public QObject {
    Q_OBJECT
public:
    // Takes over the window's trash button: its pictures, drops and clicks.
    explicit cLogTrash(frmLogDisplay& Window);

    void SetTrashEmpty();
    // Nothing or a voice link empties the trash.
    void SetTrashItem(const std::shared_ptr<cLogItem>& LogItem);
    bool IsEmpty() const { return mKept.isEmpty(); }
    const QString& KeptText() const { return mKept; }

    // Whether a drag text may be dropped here (a log entry or a cart line of
    // the open station database).
    static bool AcceptsText(const QString& Text);
    // The drop: deletes the dragged entry for good and keeps it. True when deleted.
    bool DropText(const QString& Text);
    // The click: saves the kept entry back at its reference. Never into an
    // hour that may not be edited. True when the station took it.
    bool Restore();

private:
    void showState();
    frmLogDisplay& mWindow;
    QString mKept;
};
