// Station database queries arrive in one of two server dialects; the database
// here is SQLite. The translator reads the small grammar the reports and the
// raw editor write and nothing else: an unknown construct is an error, never
// passed through, and every literal leaves the text as a bound value.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace ADODB {

enum class SqlDialect { Jet, SqlServer };

// The dialect a provider text names: Jet when it holds "Microsoft.Jet"
// (exact case), the server dialect otherwise.
SqlDialect dialectOfProvider(const QString& provider);

struct TranslatedSql {
    bool ok = false;
    QString error;            // why the text was refused
    QString sql;              // SQLite text, with ?N placeholders
    QVector<QVariant> binds;  // value of each ?N, in order; null where a caller's "?" goes
    QVector<int> callerSlots; // index into binds of each caller "?" in order of appearance
    QString table;            // the single table named after FROM
    bool selectsAll = false;  // SELECT * (the only form a row can be updated through)
};

// Translates one SELECT of the given dialect. Dates become OLE day numbers,
// the form the station database keeps them in. withRowId selects the row id
// too, for a record set that writes its row back (SELECT * only).
TranslatedSql translateSql(const QString& text, SqlDialect dialect, bool withRowId = false);

// A table or column name as SQLite quotes it.
QString quoteSqlName(const QString& name);

// Minutes between two OLE dates as the servers count them: the minute
// boundaries crossed from a to b.
qint64 dateDiffMinutes(double a, double b);

} // namespace ADODB
