// The general utility object: attribute-list builders and escaping, number
// texts, small maths and colour helpers, key filters, the trace level and the
// command line. One process-wide object, so every member is static; each
// deliverable that links this library keeps its own copy of the state.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class cGeneralFunctions {
public:
    // Trace level: 0 writes nothing, -1 everything, else lines up to that level.
    static int32_t DebugMode();
    static void SetDebugMode(int32_t level);
    // Trace folder; empty until set.
    static QString DebugPath();
    static void SetDebugPath(const QString& path);

    static void SetApplication(QObject* application);
    static QObject* Application();
    // The program's arguments after its own name, joined by blanks (quoted
    // when they hold a blank), unless set.
    static QString CommandLine();
    static void SetCommandLine(const QString& commandLine);
    // True in Result (and as the return value) when another process of the
    // same program already runs for this user. The first caller keeps the
    // lock for the life of the process.
    static bool IsPreviousInstanceRunning(bool& Result);

    // A decimal id, unique in the process, starting at 1.
    static QString NewMessageID(int32_t reserved = 0);

    // Text, Terminator, Name, Separator, Value. With Escape the value is
    // percent-encoded (see EscapeText) and never needs quotes; without it a
    // value holding a blank, the separator, a double quote or a line break is
    // put between double quotes, and its own double quotes become single
    // quotes so the closing quote stays the first one the reader meets.
    static QString AddParameter(const QString& Text, const QString& Name, const QString& Value,
                                const QString& Separator = QStringLiteral("="), bool Escape = true,
                                const QString& Terminator = QStringLiteral(" "));
    static QString AddAttribute(const QString& Text, const QString& Name, const QString& Value,
                                const QString& Separator = QStringLiteral("="), bool Escape = true,
                                const QString& Terminator = QStringLiteral(" "));
    // The value of the first entry named Name replaced (the entry appended
    // when there is none).
    static QString ReplaceParameter(const QString& Text, const QString& Name, const QString& Value,
                                    const QString& Separator = QStringLiteral("="), bool Escape = true,
                                    const QString& Terminator = QStringLiteral(" "));
    // "%", blank, "=", '"', "," and every character below 32 become %XX
    // (upper-case hex); nothing else changes.
    static QString EscapeText(const QString& Text);
    // Undoes EscapeText; a "%" not followed by two hex digits stays as it is.
    static QString UnescapeText(const QString& Text);
    static QString UnescapeText(QStringView Text);
    // Blanks and control characters trimmed from both ends, one pair of
    // enclosing double quotes removed.
    static QString CleanValue(const QString& Text);

    // The text from Start (1-based) up to, not including, the first Delimiter
    // at or after Start; NextStart gets that Delimiter's position. When there
    // is none: the rest of the text and NextStart 0; a Start beyond the text
    // gives "". With IgnoreCase the delimiter is matched without regard to
    // case; the second flag is accepted for the callers and changes nothing.
    static QString GetNextToken(const QString& Text, int32_t Start, const QString& Delimiter,
                                int32_t& NextStart, bool IgnoreCase = true, bool Reserved = true);

    // The shortest C-locale text that reads back as the same 64-bit value.
    static QString DoubleToString(double Value);
    // C locale; leading and trailing blanks allowed, nothing else. Result is
    // left unchanged when the text is not a number.
    static bool StringToDouble(const QString& Text, double& Result);
    static bool StringToSingle(const QString& Text, float& Result);

    // Text left-padded with Character to Width; a longer text stays whole.
    static QString PadLeft(const QString& Text, int32_t Width,
                           const QString& Character = QStringLiteral(" "));
    static int32_t MaxLong(int32_t A, int32_t B);
    static double MaxDouble(double A, double B);
    // When Minimum exceeds Maximum the result is Minimum.
    static int32_t ClampLong(int32_t Value, int32_t Minimum, int32_t Maximum);
    static double ClampDouble(double Value, double Minimum, double Maximum);
    // High * 2^32 + Low, Low taken as unsigned.
    static void LargeIntegerToDouble(int32_t Low, int32_t High, double& Result);

    // Channels of an &HBBGGRR colour; system colour references are resolved first.
    static void SplitRGB(int32_t Colour, int16_t& Red, int16_t& Green, int16_t& Blue);
    static int32_t RedComponent(int32_t Colour);
    static int32_t GreenComponent(int32_t Colour);
    static int32_t BlueComponent(int32_t Colour);
    // An OLE colour as the &HBBGGRR value to draw with.
    static int32_t TranslateColour(int32_t OleColour);

    // Line ends unified to LF, tabs to blanks, other control characters dropped.
    static QString NormaliseText(const QString& Text);
    // Kind 1: digits and backspace pass; kind 2: also "." and "-"; kind 3:
    // letters and digits and backspace. NewKeyAscii is the key to keep, 0 to
    // drop it; the result is NewKeyAscii != 0.
    static bool FilterKeyAscii(int32_t KeyAscii, int32_t Kind, int32_t& NewKeyAscii);
    // Kind 4: a letter or a digit; kind 1: a digit; other kinds: any printable character.
    static bool IsValidCharacter(const QString& Character, int32_t Kind);
    // Mode 1 keeps blanks as well; every other mode keeps letters and digits only.
    static QString AlphaNumericOnly(const QString& Text, int32_t Mode = 2);
    // UTF-8 percent-encoding of everything but A-Z a-z 0-9 - _ . ~; with
    // SpaceAsPlus a blank becomes "+".
    static QString UrlEncode(const QString& Text, bool SpaceAsPlus = true, int32_t reserved = 0);
    // The file holds exactly Text in Windows-1252 (appended to with Append).
    static bool WriteTextFile(const QString& Path, bool Append, const QString& Text);
};
