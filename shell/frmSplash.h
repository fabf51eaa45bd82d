// The window shown while the program starts: logo, product name, version,
// company and copyright, the operating system, one line of status text and a
// row of status icons, one per start-up stage.
#pragma once

#include <QList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    // The one instance, created on first use.
    static frmSplash& Instance();
    // True while the instance exists.
    static bool IsLoaded();
    // Closes and deletes the instance.
    static void Unload();

    bool Floating() const { return mFloating; }
    void setFloating(bool value);
    void SetCurrentAction(const QString& Action);
    int16_t NumberIcons() const { return mNumberIcons; }
    void setNumberIcons(int16_t value);
    // Icon IconIndex (from 1) shows the picture of IconReference ("local",
    // "localon", ...); an index outside 1..NumberIcons is ignored.
    void SetIconInfo(int16_t IconIndex, const QString& IconReference, const QString& IconDescription);
    int16_t LastIconChangedIndex() const { return mLastIconChangedIndex; }
    void setLastIconChangedIndex(int16_t value) { mLastIconChangedIndex = value; }

    // The first picture file found beside the program that replaces the logo.
    static QString FindLogo(const QString& ProgramFolder, const QString& ProgramName);
    // The product name's fade from white to dark grey, once per run; the
    // passes it took (0 when it had run already).
    int RunFade();
    // How the fade waits between steps; tests count instead of waiting.
    static std::function<void(double Seconds)> Pause;
    // The service-pack line: the text before its first comma.
    static QString ServicePackText(const QString& Text);

    QLabel* picCompany = nullptr;
    QLabel* lblCompany = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblProductName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblPlatform = nullptr;
    QLabel* lblPlatformSP = nullptr;
    QList<QLabel*> imgIcon;
    QList<QLabel*> lblIconDescription;
    // The picture key each icon shows.
    QStringList IconKeys;
    QString LogoFilename;

protected:
    void showEvent(QShowEvent* event) override;

private:
    frmSplash();
    static QPixmap iconPicture(const QString& key);

    bool mFloating = false;
    int16_t mNumberIcons = 0;
    int16_t mLastIconChangedIndex = 0;
};
