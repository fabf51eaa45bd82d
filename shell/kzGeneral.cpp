// The general module: attribute-list readers, the debug trace, error reports
// and the general helpers.
#include "shell/kzGeneral.h"

#include "platform/gadwall/cGeneralFunctions.h"

namespace kzGeneral {

namespace {

// Steps 2 to 4 of both readers, on a text and key already prefixed.
QString readValue(const QString& text, const QString& key, const QString& separator,
                  const QString& terminator, bool quotedFlags)
{
    const qsizetype match = text.indexOf(key + separator, 0, Qt::CaseInsensitive);
    if (match < 0)
        return QString();
    int32_t sepPos = 0; // 1-based
    cGeneralFunctions::GetNextToken(text, static_cast<int32_t>(match + 1), separator, sepPos, true, true);
    if (sepPos <= 0)
        return QString();
    const int32_t valuePos = sepPos + static_cast<int32_t>(separator.size()); // 1-based
    int32_t next = 0;
    if (valuePos <= text.size() && text.at(valuePos - 1) == QLatin1Char('"'))
        return cGeneralFunctions::GetNextToken(text, valuePos + 1, QStringLiteral("\""), next, quotedFlags,
                                               quotedFlags);
    return cGeneralFunctions::GetNextToken(text, valuePos, terminator, next, true, true);
}

void supplyTerminator(QString& text, QString& key, const QString& terminator)
{
    if (!text.startsWith(terminator, Qt::CaseInsensitive))
        text.prepend(terminator);
    if (!key.startsWith(terminator, Qt::CaseInsensitive))
        key.prepend(terminator);
}

} // namespace

QString GetParameterValue(const QString& Text, const QString& Key, const QString& Separator, bool Clean,
                          const QString& Terminator)
{
    QString text = Text;
    QString key = Key;
    if (!key.startsWith(QLatin1Char('<')) && Separator != QLatin1String(">") && !Terminator.isEmpty())
        supplyTerminator(text, key, Terminator);
    QString value = readValue(text, key, Separator, Terminator, true);
    if (Clean)
        value = cGeneralFunctions::CleanValue(value);
    return value;
}

QString GetParameterValueEx(const QString& Text, const QString& Key, const QString& Separator, bool Unescape,
                            const QString& Terminator, bool AddTerminator)
{
    QString text = Text;
    QString key = Key;
    if (AddTerminator && !Terminator.isEmpty())
        supplyTerminator(text, key, Terminator);
    QString value = readValue(text, key, Separator, Terminator, false);
    if (Unescape)
        value = cGeneralFunctions::UnescapeText(value);
    return value;
}

} // namespace kzGeneral
