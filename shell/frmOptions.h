// The options dialog: whether the voice-link recorder's level trigger comes
// from the station database or from the presenter, and that level.
#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class cKivClientSettings;
class uHoverButton;

class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget* owner = nullptr);

    // The settings shown and changed; set before the dialog is shown.
    std::shared_ptr<cKivClientSettings> Settings;

    QTabWidget* tbsSettings = nullptr;
    QCheckBox* chkOverrideLevelTrigger = nullptr;
    QGroupBox* fraMic = nullptr;
    QLabel* picMicSettings = nullptr;
    QCheckBox* chkVCLevelTrigger = nullptr;
    QLineEdit* txtVCTriggerLevel = nullptr;
    QLabel* lblLevelTriggerPercDesc = nullptr;
    uHoverButton* cmdOK = nullptr;
    uHoverButton* cmdCancel = nullptr;

    // Fills the controls from Settings; showEvent runs it once.
    void Form_Load();

public slots:
    void chkOverrideLevelTrigger_Click();
    void chkVCLevelTrigger_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitCaptions();
    bool mLoaded = false;
};
