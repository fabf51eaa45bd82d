// A picture as the controls take it: a bitmap or an icon, or nothing.
#pragma once

#include <QImage>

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

    bool operator==(const StdPicture& other) const
    {
        return Type == other.Type && (isEmpty() || Image == other.Image);
    }
};
