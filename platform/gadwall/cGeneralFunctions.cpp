// The general utility object.
#include "platform/gadwall/cGeneralFunctions.h"

#include "platform/os/TextScan.h"

#include "platform/os/Cp1252.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

struct State {
    std::mutex mutex;
    int32_t debugMode = 0;
    QString debugPath;
    QPointer<QObject> application;
    bool commandLineSet = false;
    QString commandLine;
    std::unique_ptr<QLockFile> instanceLock;
    bool instanceChecked = false;
    bool previousInstance = false;
};

State& state()
{
    static State s;
    return s;
}

std::atomic<int64_t> gNextMessageId{1};

bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u < 32 || u == '%' || u == ' ' || u == '=' || u == '"' || u == ',';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

QString formatValue(const QString& value, const QString& separator, bool escape, const QString& terminator)
{
    if (escape)
        return cGeneralFunctions::EscapeText(value);
    const bool quote = value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')) ||
                       (!separator.isEmpty() && value.contains(separator)) ||
                       (!terminator.isEmpty() && value.contains(terminator));
    if (!quote)
        return value;
    QString inner = value;
    inner.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

template <class T> bool parseNumber(const QString& text, T& result)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return false;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (*begin == '+')
        ++begin;
    T value{};
    const auto r = std::from_chars(begin, end, value);
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    result = value;
    return true;
}

} // namespace

int32_t cGeneralFunctions::DebugMode()
{
    std::lock_guard lock(state().mutex);
    return state().debugMode;
}

void cGeneralFunctions::SetDebugMode(int32_t level)
{
    std::lock_guard lock(state().mutex);
    state().debugMode = level;
}

QString cGeneralFunctions::DebugPath()
{
    std::lock_guard lock(state().mutex);
    return state().debugPath;
}

void cGeneralFunctions::SetDebugPath(const QString& path)
{
    std::lock_guard lock(state().mutex);
    state().debugPath = path;
}

void cGeneralFunctions::SetApplication(QObject* application)
{
    std::lock_guard lock(state().mutex);
    state().application = application;
}

QObject* cGeneralFunctions::Application()
{
    std::lock_guard lock(state().mutex);
    return state().application ? state().application.data() : QCoreApplication::instance();
}

QString cGeneralFunctions::CommandLine()
{
    {
        std::lock_guard lock(state().mutex);
        if (state().commandLineSet)
            return state().commandLine;
    }
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    for (QString& arg : args) {
        if (arg.contains(QLatin1Char(' ')))
            arg = QLatin1Char('"') + arg + QLatin1Char('"');
    }
    return args.join(QLatin1Char(' '));
}

void cGeneralFunctions::SetCommandLine(const QString& commandLine)
{
    std::lock_guard lock(state().mutex);
    state().commandLine = commandLine;
    state().commandLineSet = true;
}

bool cGeneralFunctions::IsPreviousInstanceRunning(bool& Result)
{
    std::lock_guard lock(state().mutex);
    if (!state().instanceChecked) {
        state().instanceChecked = true;
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath();
        QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (name.isEmpty())
            name = QStringLiteral("kestrane");
        auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            state().instanceLock = std::move(lock);
            state().previousInstance = false;
        } else {
            state().previousInstance = lock->error() == QLockFile::LockFailedError;
        }
    }
    Result = state().previousInstance;
    return Result;
}

QString cGeneralFunctions::NewMessageID(int32_t)
{
    return QString::number(gNextMessageId.fetch_add(1));
}

QString cGeneralFunctions::AddParameter(const QString& Text, const QString& Name, const QString& Value,
                                        const QString& Separator, bool Escape, const QString& Terminator)
{
    return Text + Terminator + Name + Separator + formatValue(Value, Separator, Escape, Terminator);
}

QString cGeneralFunctions::AddAttribute(const QString& Text, const QString& Name, const QString& Value,
                                        const QString& Separator, bool Escape, const QString& Terminator)
{
    return AddParameter(Text, Name, Value, Separator, Escape, Terminator);
}

QString cGeneralFunctions::ReplaceParameter(const QString& Text, const QString& Name, const QString& Value,
                                            const QString& Separator, bool Escape, const QString& Terminator)
{
    // Find the entry the way the readers do: terminator, name, separator.
    const QString key = Terminator + Name + Separator;
    qsizetype at = -1;
    qsizetype valueStart = -1;
    if (Text.startsWith(Name + Separator, Qt::CaseInsensitive)) {
        at = 0;
        valueStart = Name.size() + Separator.size();
    } else {
        at = Text.indexOf(key, 0, Qt::CaseInsensitive);
        if (at >= 0)
            valueStart = at + key.size();
    }
    if (at < 0)
        return AddParameter(Text, Name, Value, Separator, Escape, Terminator);
    qsizetype valueEnd = Text.size();
    if (valueStart < Text.size() && Text.at(valueStart) == QLatin1Char('"')) {
        const qsizetype close = Text.indexOf(QLatin1Char('"'), valueStart + 1);
        valueEnd = close < 0 ? Text.size() : close + 1;
    } else if (!Terminator.isEmpty()) {
        const qsizetype next = Text.indexOf(Terminator, valueStart);
        if (next >= 0)
            valueEnd = next;
    }
    QString result = Text;
    result.replace(valueStart, valueEnd - valueStart, formatValue(Value, Separator, Escape, Terminator));
    return result;
}

QString cGeneralFunctions::EscapeText(const QString& Text)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(Text.size());
    for (const QChar c : Text) {
        if (needsEscape(c)) {
            const char16_t u = c.unicode();
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[(u >> 4) & 0xF]);
            out += QLatin1Char(kHex[u & 0xF]);
        } else {
            out += c;
        }
    }
    return out;
}

QString cGeneralFunctions::UnescapeText(const QString& Text)
{
    // A text without escapes is shared, not copied.
    if (!Text.contains(QLatin1Char('%')))
        return Text;
    return UnescapeText(QStringView(Text));
}

QString cGeneralFunctions::UnescapeText(QStringView Text)
{
    const char16_t* from = Text.utf16();
    const char16_t* const end = from + Text.size();
    const char16_t* next = kzos::findChar(from, end, u'%');
    if (next == end)
        return Text.toString();
    // Written in place: the text never grows, and long lists are read often.
    QString out(Text.size(), Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    while (true) {
        to = std::copy(from, next, to);
        from = next;
        if (from == end)
            break;
        if (end - from > 2) {
            const int hi = hexValue(QChar(from[1]));
            const int lo = hexValue(QChar(from[2]));
            if ((hi | lo) >= 0) {
                const int byte = hi * 16 + lo;
                // The wire is Windows-1252: bytes above 127 stand for its characters.
                *to++ = byte < 128 ? char16_t(byte)
                                   : kzos::fromCp1252Char(static_cast<unsigned char>(byte)).unicode();
                from += 3;
                next = kzos::findChar(from, end, u'%');
                continue;
            }
        }
        *to++ = *from++;
        next = kzos::findChar(from, end, u'%');
    }
    out.truncate(to - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

QString cGeneralFunctions::CleanValue(const QString& Text)
{
    qsizetype begin = 0;
    qsizetype end = Text.size();
    auto isTrim = [](QChar c) { return c.unicode() <= 32; };
    while (begin < end && isTrim(Text.at(begin)))
        ++begin;
    while (end > begin && isTrim(Text.at(end - 1)))
        --end;
    QString value = Text.mid(begin, end - begin);
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString cGeneralFunctions::GetNextToken(const QString& Text, int32_t Start, const QString& Delimiter,
                                        int32_t& NextStart, bool IgnoreCase, bool)
{
    if (Start < 1)
        Start = 1;
    if (Start > Text.size()) {
        NextStart = 0;
        return QString();
    }
    const qsizetype from = Start - 1;
    const qsizetype at =
        Delimiter.isEmpty()
            ? -1
            : Text.indexOf(Delimiter, from, IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (at < 0) {
        NextStart = 0;
        return Text.mid(from);
    }
    NextStart = static_cast<int32_t>(at + 1);
    return Text.mid(from, at - from);
}

QString cGeneralFunctions::DoubleToString(double Value)
{
    return kzos::DoubleToString(Value);
}

bool cGeneralFunctions::StringToDouble(const QString& Text, double& Result)
{
    return parseNumber(Text, Result);
}

bool cGeneralFunctions::StringToSingle(const QString& Text, float& Result)
{
    return parseNumber(Text, Result);
}

QString cGeneralFunctions::PadLeft(const QString& Text, int32_t Width, const QString& Character)
{
    if (Text.size() >= Width)
        return Text;
    const QChar fill = Character.isEmpty() ? QLatin1Char(' ') : Character.at(0);
    return QString(Width - Text.size(), fill) + Text;
}

int32_t cGeneralFunctions::MaxLong(int32_t A, int32_t B)
{
    return A > B ? A : B;
}

double cGeneralFunctions::MaxDouble(double A, double B)
{
    return A > B ? A : B;
}

int32_t cGeneralFunctions::ClampLong(int32_t Value, int32_t Minimum, int32_t Maximum)
{
    if (Value > Maximum)
        Value = Maximum;
    if (Value < Minimum)
        Value = Minimum;
    return Value;
}

double cGeneralFunctions::ClampDouble(double Value, double Minimum, double Maximum)
{
    if (Value > Maximum)
        Value = Maximum;
    if (Value < Minimum)
        Value = Minimum;
    return Value;
}

void cGeneralFunctions::LargeIntegerToDouble(int32_t Low, int32_t High, double& Result)
{
    Result = static_cast<double>(High) * 4294967296.0 + static_cast<double>(static_cast<uint32_t>(Low));
}

void cGeneralFunctions::SplitRGB(int32_t Colour, int16_t& Red, int16_t& Green, int16_t& Blue)
{
    const int32_t rgb = TranslateColour(Colour);
    Red = static_cast<int16_t>(rgb & 0xFF);
    Green = static_cast<int16_t>((rgb >> 8) & 0xFF);
    Blue = static_cast<int16_t>((rgb >> 16) & 0xFF);
}

int32_t cGeneralFunctions::RedComponent(int32_t Colour)
{
    return TranslateColour(Colour) & 0xFF;
}

int32_t cGeneralFunctions::GreenComponent(int32_t Colour)
{
    return (TranslateColour(Colour) >> 8) & 0xFF;
}

int32_t cGeneralFunctions::BlueComponent(int32_t Colour)
{
    return (TranslateColour(Colour) >> 16) & 0xFF;
}

QString cGeneralFunctions::NormaliseText(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            if (i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += c;
        } else if (c == QLatin1Char('\t')) {
            out += QLatin1Char(' ');
        } else if (c.unicode() >= 32) {
            out += c;
        }
    }
    return out;
}

bool cGeneralFunctions::FilterKeyAscii(int32_t KeyAscii, int32_t Kind, int32_t& NewKeyAscii)
{
    const bool isDigit = KeyAscii >= '0' && KeyAscii <= '9';
    const bool isControl = KeyAscii == 8; // backspace keeps editing possible
    bool keep = false;
    switch (Kind) {
    case 1:
        keep = isDigit || isControl;
        break;
    case 2:
        keep = isDigit || isControl || KeyAscii == '.' || KeyAscii == '-';
        break;
    case 3:
        keep = isDigit || isControl || (KeyAscii >= 'A' && KeyAscii <= 'Z') ||
               (KeyAscii >= 'a' && KeyAscii <= 'z');
        break;
    default:
        keep = true;
        break;
    }
    NewKeyAscii = keep ? KeyAscii : 0;
    return keep;
}

bool cGeneralFunctions::IsValidCharacter(const QString& Character, int32_t Kind)
{
    if (Character.isEmpty())
        return false;
    const QChar c = Character.at(0);
    switch (Kind) {
    case 1:
        return c.isDigit();
    case 4:
        return c.isLetterOrNumber();
    default:
        return c.isPrint();
    }
}

QString cGeneralFunctions::AlphaNumericOnly(const QString& Text, int32_t Mode)
{
    QString out;
    out.reserve(Text.size());
    for (const QChar c : Text) {
        if (c.isLetterOrNumber() || (Mode == 1 && c == QLatin1Char(' ')))
            out += c;
    }
    return out;
}

QString cGeneralFunctions::UrlEncode(const QString& Text, bool SpaceAsPlus, int32_t)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    for (const unsigned char b : Text.toUtf8()) {
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '_' || b == '.' || b == '~') {
            out += QLatin1Char(static_cast<char>(b));
        } else if (b == ' ' && SpaceAsPlus) {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
        }
    }
    return out;
}

bool cGeneralFunctions::WriteTextFile(const QString& Path, bool Append, const QString& Text)
{
    QFile file(Path);
    const QIODevice::OpenMode mode =
        Append ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate);
    if (!file.open(mode))
        return false;
    const QByteArray bytes = kzos::toCp1252(Text);
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

int32_t cGeneralFunctions::TranslateColour(int32_t OleColour)
{
    const auto value = static_cast<uint32_t>(OleColour);
    if (kzos::isSystemColor(value))
        return static_cast<int32_t>(kzos::qColorToVb(kzos::vbColorToQColor(value)) & 0xFFFFFFu);
    return static_cast<int32_t>(value & 0xFFFFFFu);
}
