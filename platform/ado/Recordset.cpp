/*
 * Runs one translated SELECT through a connection and keeps its rows in memory, with a cursor,
 * row_, that reading and editing go by. Both Open overloads translate the text, fill in caller
 * values and hand over to load, which resets the object before it reads. SetField only records new
 * values beside the rows as read; Update turns those of the current row into one UPDATE statement
 * and then folds them into the rows. Editing needs the row ids, so it works only after a dynamic,
 * optimistic open. Failures go through fail, which also tells the connection.
 */
#include "platform/ado/Recordset.h"

#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"

#include <cmath>

namespace ADODB {

bool readRows(sqlite3* db, const QString& sql, const QVector<QVariant>& binds, QStringList& names,
              QVector<bool>& isDate, QVector<bool>& isText, QVector<QVector<QVariant>>& rows, QString& error);

namespace {

const QString kRowIdColumn = QStringLiteral("kz_rowid");

// Puts the caller's values into the null places the translator left for each "?". For "a = 5 AND b
// = ?" binds is {5, null} and callerSlots is {1}, so values {7} give {5, 7}. An empty result can
// be valid, so callers must test error instead.
QVector<QVariant> bindCallerValues(const TranslatedSql& t, const QVector<QVariant>& values, QString& error)
{
    if (values.size() != t.callerSlots.size()) {
        error = QStringLiteral("The query has %1 placeholders but %2 values were given")
                    .arg(t.callerSlots.size())
                    .arg(values.size());
        return {};
    }
    QVector<QVariant> binds = t.binds;
    for (int i = 0; i < t.callerSlots.size(); ++i)
        binds[t.callerSlots[i]] = values[i];
    return binds;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Null equals only Null here, so setting a Null field to Null counts as no change while Null
    // to 0 counts as one.
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

} // namespace

bool Recordset::fail(const QString& why)
{
    lastError_ = why;
    if (connection_)
        connection_->setLastError(why);
    return false;
}

bool Recordset::load(const QString& sql, const QVector<QVariant>& binds,
                     const std::shared_ptr<Connection>& connection, bool forUpdate, const QString& table)
{
    // Closing first empties rowIds_, which the loop below appends to; otherwise a reopened set
    // would pair new rows with old ids.
    Close();
    connection_ = connection;
    QStringList names;
    QVector<bool> isDate;
    QVector<bool> isText;
    QVector<QVector<QVariant>> rows;
    QString error;
    if (!readRows(connection->handle(), sql, binds, names, isDate, isText, rows, error))
        return fail(error);
    if (forUpdate) {
        // The row id comes first; callers never see it.
        names.removeFirst();
        isDate.removeFirst();
        isText.removeFirst();
        for (auto& row : rows) {
            rowIds_.push_back(row.front().toLongLong());
            row.removeFirst();
        }
        edited_ = QVector<QVector<QVariant>>(rows.size(), QVector<QVariant>(names.size()));
        // A separate flag is needed because an edit to Null can itself be an invalid QVariant,
        // which could not be told from no edit.
        touched_ = QVector<QVector<bool>>(rows.size(), QVector<bool>(names.size(), false));
        table_ = table;
    }
    names_ = names;
    isDate_ = isDate;
    isText_ = isText;
    rows_ = rows;
    updatable_ = forUpdate;
    open_ = true;
    row_ = 0;
    return true;
}

bool Recordset::Open(const QString& source, const std::shared_ptr<Connection>& connection, int cursorType,
                     int lockType, int)
{
    if (!connection)
        return fail(QStringLiteral("No connection"));
    // Any other pair of cursor and lock, the defaults included, opens the rows for reading only.
    const bool forUpdate = cursorType == adOpenDynamic && lockType == adLockOptimistic;
    const TranslatedSql t = translateSql(source, connection->Dialect(), forUpdate);
    if (!t.ok) {
        connection_ = connection;
        return fail(t.error);
    }
    QString error;
    // No values come with plain text, so a source holding one "?" fails here with 1 placeholder
    // against 0 values.
    const QVector<QVariant> binds = bindCallerValues(t, {}, error);
    if (!error.isEmpty()) {
        connection_ = connection;
        return fail(error);
    }
    return load(t.sql, binds, connection, forUpdate, t.table);
}

bool Recordset::Open(const Command& command, int cursorType, int lockType, int)
{
    if (!command.ActiveConnection)
        return fail(QStringLiteral("The command has no connection"));
    const bool forUpdate = cursorType == adOpenDynamic && lockType == adLockOptimistic;
    const TranslatedSql t = translateSql(command.CommandText, command.ActiveConnection->Dialect(), forUpdate);
    connection_ = command.ActiveConnection;
    if (!t.ok)
        return fail(t.error);
    QString error;
    const QVector<QVariant> binds = bindCallerValues(t, command.values(), error);
    if (!error.isEmpty())
        return fail(error);
    return load(t.sql, binds, command.ActiveConnection, forUpdate, t.table);
}

void Recordset::Close()
{
    names_.clear();
    isDate_.clear();
    isText_.clear();
    rows_.clear();
    rowIds_.clear();
    edited_.clear();
    touched_.clear();
    table_.clear();
    updatable_ = false;
    open_ = false;
    row_ = 0;
}

Field Recordset::Fields(int index) const
{
    Field f;
    if (Eof() || index < 0 || index >= names_.size())
        return f;
    f.Name = names_[index];
    f.IsDate = isDate_[index];
    f.IsText = isText_[index];
    // An edit is visible at once, before Update has written it. touched_ has entries only when
    // updatable_ is set, so that test must come first.
    f.Value = updatable_ && touched_[row_][index] ? edited_[row_][index] : rows_[row_][index];
    return f;
}

Field Recordset::Fields(const QString& name) const
{
    for (int i = 0; i < names_.size(); ++i) {
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return Fields(i);
    }
    return {};
}

bool Recordset::SetField(const QString& name, const QVariant& value)
{
    if (!updatable_)
        return fail(QStringLiteral("The record set cannot be updated"));
    if (Eof())
        return fail(QStringLiteral("There is no current row"));
    for (int i = 0; i < names_.size(); ++i) {
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) {
            edited_[row_][i] = value;
            touched_[row_][i] = true;
            return true;
        }
    }
    return fail(QStringLiteral("No column named %1").arg(name));
}

bool Recordset::Update()
{
    if (!updatable_)
        return fail(QStringLiteral("The record set cannot be updated"));
    if (Eof())
        return fail(QStringLiteral("There is no current row"));
    QStringList sets;
    QStringList checks;
    QVector<QVariant> binds;
    QVector<QVariant> checkBinds;
    for (int i = 0; i < names_.size(); ++i) {
        if (!touched_[row_][i] || sameValue(edited_[row_][i], rows_[row_][i]))
            continue;
        sets << quoteSqlName(names_[i]) + QStringLiteral(" = ?");
        binds << edited_[row_][i];
        // Optimistic: the row must still hold what was read.
        checks << quoteSqlName(names_[i]) + QStringLiteral(" IS ?");
        // IS also matches Null to Null, where = would yield Null and the update would find no row.
        checkBinds << rows_[row_][i];
    }
    if (sets.isEmpty())
        return true;
    QString sql = QStringLiteral("UPDATE ") + quoteSqlName(table_) + QStringLiteral(" SET ") +
                  sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?");
    // Binds must follow the order of the ? marks: for changed columns a and b that is new a, new
    // b, row id, old a, old b.
    binds << QVariant(rowIds_[row_]);
    for (const QString& check : checks)
        sql += QStringLiteral(" AND ") + check;
    binds += checkBinds;
    const int changed = connection_->runOwnStatement(sql, binds);
    if (changed < 0)
        return fail(connection_->LastError());
    if (changed == 0)
        return fail(QStringLiteral("The row was changed or deleted by another user since it was read"));
    // The written values become the values as read, so a second Update compares against them and
    // not against the older ones.
    for (int i = 0; i < names_.size(); ++i) {
        if (touched_[row_][i]) {
            rows_[row_][i] = edited_[row_][i];
            touched_[row_][i] = false;
            edited_[row_][i] = QVariant();
        }
    }
    return true;
}

} // namespace ADODB
