// The dialog in which the user writes a social-media post item's text and
// chooses where it goes (Twitter, Facebook or both). It counts the characters
// with the first file tag expanded, lists the tags the playout system fills
// in, and inserts a tag for a file of the social-post folder.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class uHoverButton;

class frmSocialMediaMessage : public QDialog {
    Q_OBJECT
public:
    explicit frmSocialMediaMessage(QWidget* owner = nullptr);

    // True when accepted; then the destinations keyword ("Twitter",
    // "Facebook", "TwitFace") and the trimmed text. Cancelled: both unchanged.
    bool ShowSocial(QString& SocialReference, QString& SocialMessage);

    QTabWidget* tbsItem = nullptr;
    QPlainTextEdit* txtSocialMessage = nullptr;
    QLabel* lblSocialCharCountDesc = nullptr;
    QLabel* lblSocialCharCount = nullptr;
    QLabel* lblSocialNote = nullptr;
    QPushButton* cmdTwitterInfo = nullptr;
    QPushButton* cmdSocialInsertFile = nullptr;
    QTabWidget* tbsDestinations = nullptr;
    uHoverButton* chkTwitter = nullptr;
    uHoverButton* chkFacebook = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    static constexpr int kMaxLength = 250;

    // The social-post folder ("" when none is set).
    static QString SocialFolder();
    // The text as counted: the first tag naming a file of the folder replaced
    // by that file's content.
    static QString CountedText(const QString& Text, const QString& Folder);
    // A tag name that stays inside the folder: no separator, no "..".
    static bool IsSafeTagName(const QString& Name);

    bool Cancelled() const { return mCancelled; }

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdTwitterInfo_Click();
    void cmdSocialInsertFile_Click();
    void txtSocialMessage_Change();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mCancelled = true;
    bool mChanging = false;
};
