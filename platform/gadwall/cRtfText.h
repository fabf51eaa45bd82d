// Rich-text documents read into their text: groups, control words and
// symbols, paragraph and line breaks, hex escapes in Windows-1252, Unicode
// escapes with their fallback skipped, and the destinations that hold no body
// text (font and colour tables, pictures, {\*...}) left out. Read either as
// plain text or as paragraphs of runs that keep the character formatting,
// faces from the font table included.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// A stretch of text in one character format.
struct tyRtfRun {
    QString Text;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    double PointSize = 0; // 0: the reader's default size
    int32_t Colour = -1;  // 0xRRGGBB; -1: the reader's default colour
    QString FontName;     // the face the font table names; "": the reader's default face

    bool sameFormat(const tyRtfRun& Other) const
    {
        return Bold == Other.Bold && Italic == Other.Italic && Underline == Other.Underline &&
               Strike == Other.Strike && PointSize == Other.PointSize && Colour == Other.Colour &&
               FontName == Other.FontName;
    }
};

enum enRtfAlignment : int { raLeft = 0, raCentre = 1, raRight = 2, raJustified = 3 };

struct tyRtfParagraph {
    QList<tyRtfRun> Runs;
    int Alignment = raLeft;
};

class cRtfText {
public:
    // The text, with paragraphs ended by CR LF as a rich-text box gives them.
    // ok is false for a document that does not start with "{\rtf" or whose
    // groups do not close; the text read so far is still returned.
    static QString ToPlainText(const QByteArray& Rtf, bool* ok = nullptr);
    // The same text as paragraphs of formatted runs (bold, italic, underline,
    // strike-through, size, colour, face, alignment); the break that ends the
    // document makes no empty last paragraph. ok as for ToPlainText.
    static QList<tyRtfParagraph> ToParagraphs(const QByteArray& Rtf, bool* ok = nullptr);
    // Notes as a presenter reads them: a rich-text document (its first seven
    // characters "{\rtf1\" in any case) read into its text, any other text
    // as it stands.
    static QString PlainTextOf(const QString& Notes);
    // A notes file's bytes read the same way, other text as Windows-1252.
    static QString PlainTextOf(const QByteArray& Bytes);
};
