// A picture as the controls take it: a bitmap or an icon, or nothing.
#pragma once

#include <QImage>
#include <QVariant>
#include <QVariantMap>

struct StdPicture {
    enum Kind : int32_t { None = 0, Bitmap = 1, Icon = 3 };
    Kind Type = None;
    QImage Image;

    StdPicture() = default;
    StdPicture(Kind type, QImage image) : Type(image.isNull() ? None : type), Image(std::move(image)) {}
    static StdPicture bitmap(const QImage& image) { return {Bitmap, image}; }
    static StdPicture icon(const QImage& image) { return {Icon, image}; }

    bool isEmpty() const { return Type == None || Image.isNull(); }
    // Pictures are measured in pixels here; the controls' HIMETRIC sizes are
    // only a unit change away.
    int Width() const { return isEmpty() ? 0 : Image.width(); }
    int Height() const { return isEmpty() ? 0 : Image.height(); }

    // The saved form in a property bag: empty for no picture.
    QVariant toVariant() const
    {
        if (isEmpty())
            return {};
        return QVariantMap{{QStringLiteral("Type"), int(Type)}, {QStringLiteral("Image"), Image}};
    }
    static StdPicture fromVariant(const QVariant& v)
    {
        const QVariantMap m = v.toMap();
        const int type = m.value(QStringLiteral("Type")).toInt();
        if (type != Bitmap && type != Icon)
            return {};
        return StdPicture(Kind(type), m.value(QStringLiteral("Image")).value<QImage>());
    }

    bool operator==(const StdPicture& other) const
    {
        return Type == other.Type && (isEmpty() || Image == other.Image);
    }
};
