// The About box: logo, product name, version with the executable's build
// date, copyright, the support links, and a sound when the logo is clicked.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class uHoverButton;
class cAboutSound;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr);
    ~frmAbout() override;

    QLabel* picLogo = nullptr;
    QLabel* lblProductNameDesc = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblWarning = nullptr;
    QLabel* lblSupportWeb = nullptr;
    QLabel* lblSupportEmail = nullptr;
    uHoverButton* cmdSysInfo = nullptr;
    uHoverButton* cmdOK = nullptr;

    // about.bmp in the program folder when it existed at creation.
    QString LogoFilename;

    // There is no system information tool to start here: the message says so.
    void StartSysInfo();
    // One registry value as text: strings as stored, numbers as "&h" and two
    // hex digits a byte from the highest byte down.
    static bool GetKeyValue(uint32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                            QString& KeyVal);

    // The ".abt" sound beside the program ("" when missing or empty).
    QString SoundFile() const;
    void picLogo_Click();
    void lblSupportWeb_Click();
    void lblSupportEmail_Click();
    // Whether the logo's sound is playing.
    bool SoundPlaying() const;

    // How links are opened; tests replace it.
    static std::function<bool(const QUrl&)> OpenLink;
    // The program folder and name the files are looked up by; tests point them elsewhere.
    static QString ProgramFolder;
    static QString ProgramName;

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopSound();
    std::unique_ptr<cAboutSound> mSound;
};
