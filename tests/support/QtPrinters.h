// Makes GoogleTest print Qt strings as text instead of raw bytes. Every test
// source gets it through the compiler's -include.
#pragma once

#ifdef __cplusplus
#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}
#endif
