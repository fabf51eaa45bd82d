// The "Profile Management" dialog: allows one or several configuration
// profiles, and adds, deletes and describes profiles in the profile store.
#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The questions the dialog asks; tests answer them without windows.
class ProfilePrompts {
public:
    virtual ~ProfilePrompts() = default;
    // The new profile's name. True when the user cancelled, as the input box
    // answers; otherwise typed holds the text exactly as typed.
    virtual bool AskNewName(QWidget* owner, QString& typed);
    virtual void Exclamation(QWidget* owner, const QString& text);
    virtual void Information(QWidget* owner, const QString& text);
    // True for Yes.
    virtual bool YesNo(QWidget* owner, const QString& text, bool noIsDefault);
};

class frmProfileManagement : public QDialog {
    Q_OBJECT
public:
    explicit frmProfileManagement(QWidget* parent = nullptr);
    ~frmProfileManagement() override;

    // Where the location probe looks for the profiles' data.
    QString DataLocation;

    void UpdateDisplay();

    // Replaces the message and input boxes; the dialog does not own it.
    void setPrompts(ProfilePrompts* prompts);

    // The profile the item commands act on, or none.
    QTreeWidgetItem* SelectedItem() const;

    QRadioButton* optSingleProfiles = nullptr;
    QRadioButton* optAllowMultipleProfiles = nullptr;
    QGroupBox* fraMultipleProfiles = nullptr;
    QTreeWidget* lvwProfiles = nullptr;
    QToolButton* cmdAddProfile = nullptr;
    QToolButton* cmdRename = nullptr;
    QToolButton* cmdDeleteProfile = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void cmdAddProfile_Click();
    void cmdDeleteProfile_Click();
    void cmdRename_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void optProfiles_Click();

public:
    // Point in the list's own coordinates (pixels).
    void lvwProfiles_MouseDown(const QPoint& at);
    void lvwProfiles_MouseMove(const QPoint& at);
    // False keeps the old label.
    bool lvwProfiles_AfterLabelEdit(QTreeWidgetItem* item, const QString& newText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* findItem(const QString& key, Qt::CaseSensitivity cs) const;
    void startLabelEdit(QTreeWidgetItem* item);

    ProfilePrompts mDefaultPrompts;
    ProfilePrompts* mPrompts = &mDefaultPrompts;
};
