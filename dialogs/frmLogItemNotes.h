// The notes of one log entry (studio, web and DAB) shown and, where the
// presenter may, edited and saved.
#pragma once

#include <QDialog>
#include <QFont>
#include <QVariant>

#include <functional>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class cLogItem;
class uHoverButton;
class uPanel;

class frmLogItemNotes : public QDialog {
    Q_OBJECT
public:
    explicit frmLogItemNotes(QWidget* parent = nullptr);
    ~frmLogItemNotes() override;

    // Fills the window and shows it modally; an empty result when the entry or
    // the font is missing, otherwise whether a save completed.
    static QVariant DisplayLogItemNotes(const std::shared_ptr<cLogItem>& LogItem, const QFont* LogDisplayFont,
                                        bool AllowEdits, bool EditExisting, QWidget* LogWindow = nullptr);

    // What the studio box shows for a note: the note, a pointer to the
    // information icon for a web page or a file, or a text file's content.
    static QString StudioNotesDisplayText(const QString& Notes);

    // For the modal showing and for tests that drive the window.
    void Fill(const std::shared_ptr<cLogItem>& LogItem, const QFont& LogDisplayFont, bool AllowEdits,
              bool EditExisting);
    bool SaveNotes();
    bool NotesChanged() const { return changed_; }
    bool Saved() const { return saved_; }
    QPlainTextEdit* txtStudioNotes = nullptr;
    QPlainTextEdit* txtWebNotes = nullptr;
    QLineEdit* txtDABNotes = nullptr;
    uHoverButton* hovSave = nullptr;
    // Tests answer the save question without a message box.
    std::function<int()> askSave;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetNotesChanged(bool changed);
    bool ConfirmSave();
    void layOut();

    std::shared_ptr<cLogItem> item_;
    bool editExisting_ = false;
    bool changed_ = false;
    bool saved_ = false;
    bool filling_ = false;
    // What each box showed when filled: only boxes the presenter changed are written.
    QString shownStudio_, shownWeb_, shownDab_;
    uPanel* pnlStudioNotes_ = nullptr;
    uPanel* pnlWebNotes_ = nullptr;
    QLabel* lblStudio_ = nullptr;
    QLabel* lblWeb_ = nullptr;
    QLabel* lblDab_ = nullptr;
};
