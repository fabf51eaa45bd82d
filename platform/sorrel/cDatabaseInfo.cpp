// One station database and its text form.
#include "platform/sorrel/cDatabaseInfo.h"

#include "platform/sorrel/ModelText.h"

using namespace kzsorrel;

bool cDatabaseInfo::LoadFromText(const QString& Text)
{
    cDatabaseInfo info;
    getField(Text, QStringLiteral("Name"), info.Name);
    getField(Text, QStringLiteral("Description"), info.Description);
    getField(Text, QStringLiteral("IsSQLServer"), info.IsSQLServer);
    *this = info;
    return !Name.isEmpty();
}

QString cDatabaseInfo::SaveToText() const
{
    QString text;
    putField(text, QStringLiteral("Name"), Name);
    putField(text, QStringLiteral("Description"), Description);
    putField(text, QStringLiteral("IsSQLServer"), IsSQLServer);
    return text.mid(1);
}
