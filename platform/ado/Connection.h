// The station database connection: an SQLite file that answers queries in
// the dialect its provider text names. Failures never throw: they end the
// operation with false or an empty record set and leave their text in
// LastError for the caller to trace.
#pragma once

#include "platform/ado/SqlDialect.h"

#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;

namespace ADODB {

class Recordset;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // provider: the text callers read to tell the dialect ("Microsoft.Jet.OLEDB.4.0"
    // speaks Jet, anything else the server dialect).
    static std::shared_ptr<Connection> Open(const QString& file, const QString& provider,
                                            QString* error = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& Provider() const { return provider_; }
    SqlDialect Dialect() const { return dialect_; }

    // A forward-only record set over the rows of one query (options -1).
    std::shared_ptr<Recordset> Execute(const QString& commandText);

    const QString& LastError() const { return lastError_; }

    // For the record sets and commands of this connection.
    sqlite3* handle() const { return db_; }
    void setLastError(const QString& error);
    // Runs a statement of our own (not a caller's text) with bound values;
    // returns the number of rows changed, or -1.
    int runOwnStatement(const QString& sql, const QVector<QVariant>& binds);

private:
    Connection() = default;
    sqlite3* db_ = nullptr;
    QString provider_;
    SqlDialect dialect_ = SqlDialect::SqlServer;
    QString lastError_;
};

} // namespace ADODB
