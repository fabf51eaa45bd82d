// One station database and its text form.
#include "platform/sorrel/cDatabaseInfo.h"

#include "platform/sorrel/ModelText.h"

using namespace kzsorrel;

bool cDatabaseInfo::LoadFromText(const QString& Text)
{
    static const tyFieldTable<cDatabaseInfo> table = [] {
        tyFieldTable<cDatabaseInfo> t;
        t.field(QStringLiteral("Name"), &cDatabaseInfo::Name);
        t.field(QStringLiteral("Description"), &cDatabaseInfo::Description);
        t.field(QStringLiteral("IsSQLServer"), &cDatabaseInfo::IsSQLServer);
        return t;
    }();
    cDatabaseInfo info;
    table.read(Text, info);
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
