// Numbers as VB read and rounded them, and the shortest round-trip text of a
// double. Always the C locale.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kzos {

// VB's Val: the number at the start of the text. Blanks, tabs and line feeds
// are skipped wherever they stand ("1 2" reads 12). Then an optional sign,
// digits, one decimal point, an exponent (E or D, optional sign); "&H" and
// "&O" give hexadecimal and octal whole numbers (up to &HFFFF a 16-bit value,
// up to &HFFFFFFFF a 32-bit one, so "&HFFFF" is -1). Reading stops at the first
// character that cannot continue the number; no number gives 0.
double Val(const QString& text);

// Half-to-even rounding to a whole number (VB's CInt, CLng and Round): 0.5
// gives 0, 1.5 and 2.5 give 2, -1.5 gives -2.
double roundHalfEven(double value);
// The rounded value, or std::nullopt when it does not fit (or is not a number).
std::optional<int16_t> roundToInt16(double value); // CInt
std::optional<int32_t> roundToInt32(double value); // CLng
std::optional<int64_t> roundToInt64(double value);

// The shortest text that reads back as the same double ("0.1", "1e+20", "-2").
QString DoubleToString(double value);

} // namespace kzos
