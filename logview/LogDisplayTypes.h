// The display records of the log list: the layout template of one piece of a
// line, one drawable piece, and one visible line.
#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

struct tyLogColumn {
    int32_t HAlign = 0; // 0 starts at the anchor, 1 ends at it
    int32_t VAlign = 0; // 0 top, 1 bottom, 2 centred
    int32_t Left = 0;   // -1 = not given
    int32_t Right = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Width = 0; // -1 = the content's width
    int32_t Height = 0;
    bool Narrow = false;
};

struct tyLogDisplayElement {
    QString Text;
    QImage ListImage; // drawn transparently when Text is empty
    QImage Picture;   // painted at the element's size
    std::array<QString, 2> ImageKey;
    uint32_t ForeColor = 0; // &HBBGGRR
    uint32_t BackColor = 0;
    bool Strikethrough = false;
    int32_t HAlign = 0;
    int32_t VAlign = 0;
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Narrow = false;
    int32_t DrawnLeft = 0;
    int32_t DrawnTop = 0;
    int32_t DrawnRight = 0;
    int32_t DrawnBottom = 0;

    // Takes the layout of a template; content and drawn rectangle stay.
    void setLayout(const tyLogColumn& c)
    {
        HAlign = c.HAlign;
        VAlign = c.VAlign;
        Left = c.Left;
        Right = c.Right;
        Top = c.Top;
        Bottom = c.Bottom;
        Width = c.Width;
        Height = c.Height;
        Narrow = c.Narrow;
    }
};

struct tyLogDisplayLine {
    double Reference = 0; // 0 = empty line
    int32_t ItemType = 0;
    int32_t ItemFlags = 0;
    int32_t PlayingLocation = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// The window holds this many line records; more lines never show.
inline constexpr int kMaxLogLines = 50;
