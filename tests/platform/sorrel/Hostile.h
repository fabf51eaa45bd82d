// Field values that a careless text form would break on.
#pragma once

#include <QList>
#include <QString>

// Lists texts, from a null string to attribute look-alikes, whose separators, quotes, percent
// signs, line breaks or non-ASCII characters would be misread if a writer failed to escape them.
inline QList<QString> hostileTexts()
{
    return {
        QString(),
        QStringLiteral(" "),
        QStringLiteral("two words"),
        QStringLiteral("a=b"),
        QStringLiteral("\"quoted\" and '"),
        QStringLiteral("one,two,,three,"),
        QStringLiteral("100% %41 %zz"),
        QStringLiteral("line\r\nbreak\ttab\n"),
        QStringLiteral("caf") + QChar(0xE9) + QChar(0x20AC) + QChar(0xFF),
        QStringLiteral(" ItemType=9 ref=5 Name=x"),
        QStringLiteral("ref=1"),
    };
}
