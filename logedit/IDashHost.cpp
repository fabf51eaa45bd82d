#include "logedit/IDashHost.h"

#include <QDate>
#include <QLocale>

QString IDashHost::DateTextFromReference(double Reference)
{
    const QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(Reference));
    return QLocale::c().toString(d, QStringLiteral("ddd d MMMM yyyy"));
}

kzos::tySplitDate IDashHost::Now()
{
    return kzos::splitDate(kzos::oleNow());
}
