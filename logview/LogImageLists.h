// The log window's image lists: pictures found by key, loaded from the
// program's share folder (logview/<list>/<key>.png).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

class cLogImageList {
public:
    cLogImageList() = default;
    cLogImageList(const QString& Name, QSize Size) : mName(Name), mSize(Size) {}

    // Reads every key from the share folder; false when one is missing.
    bool Load(const QStringList& Keys);
    QImage Image(const QString& Key) const { return mImages.value(Key); }
    bool Has(const QString& Key) const { return mImages.contains(Key); }
    QSize ImageSize() const { return mSize; }
    int ImageWidth() const { return mSize.width(); }
    int ImageHeight() const { return mSize.height(); }
    QString Name() const { return mName; }
    QStringList Missing() const { return mMissing; }

private:
    QString mName;
    QSize mSize;
    QMap<QString, QImage> mImages;
    QStringList mMissing;
};

namespace LogImageLists {

// Every key of each list, as the window's drawing uses them.
QStringList Keys32();
QStringList Keys16();
QStringList Keys44();
QStringList KeysSegueArrow();
QStringList KeysTabButtons(); // each base key with "hi" and "dis" forms

// The drawn art of a list's key at the list's size (what the share files hold).
QImage DrawIcon(const QString& List, const QString& Key);
QSize ListSize(const QString& List);
// The remote-activity animation: a magnifier passing over log lines, as a looping GIF.
QByteArray SearchAnimation();

} // namespace LogImageLists
