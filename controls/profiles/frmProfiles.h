// The "Choose Profile:" dialog: one picture button per profile, five to a
// row, answering the chosen profile's name.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class QPushButton;
class QWidget;
class uHoverButton;

class frmProfiles : public QDialog {
    Q_OBJECT
public:
    explicit frmProfiles(QWidget* parent = nullptr);
    ~frmProfiles() override;

    // Where the location probe looks for the profiles' data.
    QString DataLocation;

    // The chosen name; "" when cancelled or closed; DefaultProfile itself
    // when there is only one profile (the dialog is then not shown).
    QString GetProfileName(const QString& DefaultProfile);

    // Builds the buttons and sizes the dialog from the profile list.
    void LoadButtons();

    int16_t SelectedPosition() const { return mSelected; }
    int16_t ProfileCount() const { return mCount; }
    QString Answer() const { return mAnswer; }
    // Button 1 .. ProfileCount().
    uHoverButton* hovProfile(int index) const;

    QWidget* picProfiles = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    // Escape is the Cancel button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void hovProfile_Click(int index);
    void moveTo(int position);
    // True when the key was an arrow key that the dialog consumes.
    bool handleArrowKey(int key, bool* consumed);
    void sizeWindow();

    QList<uHoverButton*> mButtons;
    QStringList mTags;
    const QKeyEvent* mArrowHandled = nullptr;
    QString mAnswer;
    int16_t mSelected = 0;
    int16_t mCount = 0;
};
