// The window shown while the program starts: product name, one line of
// status text and a row of status icons, one per start-up stage.
#pragma once

#include <QList>
#include <QWidget>

#include <cstdint>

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

    QLabel* lblStatus = nullptr;
    QLabel* lblProductName = nullptr;
    QList<QLabel*> imgIcon;
    QList<QLabel*> lblIconDescription;
    // The picture key each icon shows.
    QStringList IconKeys;

private:
    frmSplash();
    static QPixmap iconPicture(const QString& key);

    bool mFloating = false;
    int16_t mNumberIcons = 0;
    int16_t mLastIconChangedIndex = 0;
};
