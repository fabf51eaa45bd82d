// Val, half-to-even rounding and DoubleToString.
#include "platform/os/VbNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kzos {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

double radixValue(const QString& text, qsizetype i, int radix)
{
    uint64_t n = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isBlank(c))
            continue;
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (radix == 16 && c.toLower() >= u'a' && c.toLower() <= u'f')
            digit = c.toLower().unicode() - u'a' + 10;
        if (digit < 0 || digit >= radix)
            break;
        if (n > (std::numeric_limits<uint64_t>::max() >> 4))
            overflow = true;
        n = n * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    }
    if (overflow)
        return std::numeric_limits<double>::infinity();
    // VB reads the literal as Integer when it fits 16 bits, else as Long.
    if (n <= 0xFFFFu)
        return static_cast<int16_t>(static_cast<uint16_t>(n));
    if (n <= 0xFFFFFFFFu)
        return static_cast<int32_t>(static_cast<uint32_t>(n));
    return static_cast<double>(n);
}

} // namespace

double Val(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i + 1 < text.size() && text[i] == u'&') {
        qsizetype j = i + 1;
        while (j < text.size() && isBlank(text[j]))
            ++j;
        if (j < text.size()) {
            const QChar p = text[j].toUpper();
            if (p == u'H')
                return radixValue(text, j + 1, 16);
            if (p == u'O')
                return radixValue(text, j + 1, 8);
        }
        return 0.0;
    }

    std::string number;
    bool negative = false;
    enum class Stage { Sign, Integer, Fraction, ExponentSign, Exponent } stage = Stage::Sign;
    size_t validLength = 0; // longest prefix that is a complete number
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isBlank(c))
            continue;
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        if (stage == Stage::Sign) {
            stage = Stage::Integer;
            if (u == u'-' || u == u'+') {
                negative = u == u'-';
                continue;
            }
        }
        if (digit) {
            number += static_cast<char>(u);
            if (stage == Stage::ExponentSign)
                stage = Stage::Exponent;
            validLength = number.size();
            continue;
        }
        if (u == u'.' && stage == Stage::Integer) {
            number += '.';
            stage = Stage::Fraction;
            continue;
        }
        if ((u == u'e' || u == u'E' || u == u'd' || u == u'D') &&
            (stage == Stage::Integer || stage == Stage::Fraction) && validLength > 0) {
            number += 'e';
            stage = Stage::ExponentSign;
            if (i + 1 < text.size() && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
                number += static_cast<char>(text[i + 1].unicode());
                ++i;
            }
            continue;
        }
        break;
    }
    number.resize(validLength);
    if (number.empty())
        return 0.0;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // Too large gives infinity; too small (1e-999) gives zero.
        const auto e = number.find('e');
        const bool tiny = e != std::string::npos && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

double roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5)
        return floor + 1.0;
    if (diff < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

namespace {

template <typename T> std::optional<T> roundTo(double value)
{
    const double r = roundHalfEven(value);
    // Both bounds are powers of two, so exact as doubles.
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double high = -low;
    if (!(r >= low && r < high))
        return std::nullopt;
    return static_cast<T>(r);
}

} // namespace

std::optional<int16_t> roundToInt16(double value)
{
    return roundTo<int16_t>(value);
}
std::optional<int32_t> roundToInt32(double value)
{
    return roundTo<int32_t>(value);
}
std::optional<int64_t> roundToInt64(double value)
{
    return roundTo<int64_t>(value);
}

QString DoubleToString(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace kzos
