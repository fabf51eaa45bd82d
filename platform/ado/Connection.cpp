#include "platform/ado/Connection.h"

#include "platform/ado/Recordset.h"

#include <sqlite3.h>

namespace ADODB {

namespace {

void dateDiffFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto numeric = [](sqlite3_value* v) {
        const int type = sqlite3_value_numeric_type(v);
        return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    };
    if (!numeric(argv[0]) || !numeric(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, dateDiffMinutes(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
}

} // namespace

std::shared_ptr<Connection> Connection::Open(const QString& file, const QString& provider, QString* error)
{
    std::shared_ptr<Connection> c(new Connection);
    c->provider_ = provider;
    c->dialect_ = dialectOfProvider(provider);
    const QByteArray path = file.toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &c->db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(c->db_ ? sqlite3_errmsg(c->db_) : sqlite3_errstr(rc));
        return nullptr;
    }
    sqlite3_busy_timeout(c->db_, 2000);
    // A quoted name that matches no column must be an error, never a text.
    sqlite3_db_config(c->db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(c->db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_create_function(c->db_, "kz_datediff_minutes", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            dateDiffFunction, nullptr, nullptr);
    return c;
}

Connection::~Connection()
{
    if (db_)
        sqlite3_close_v2(db_);
}

void Connection::setLastError(const QString& error)
{
    lastError_ = error;
}

std::shared_ptr<Recordset> Connection::Execute(const QString& commandText)
{
    auto rs = std::make_shared<Recordset>();
    rs->Open(commandText, shared_from_this(), adOpenForwardOnly, adLockReadOnly, -1);
    return rs;
}

namespace {

bool bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble()) == SQLITE_OK;
    default: {
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    }
}

} // namespace

int Connection::runOwnStatement(const QString& sql, const QVector<QVariant>& binds)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        setLastError(QString::fromUtf8(sqlite3_errmsg(db_)));
        return -1;
    }
    for (int i = 0; i < binds.size(); ++i) {
        if (!bindValue(stmt, i + 1, binds[i])) {
            setLastError(QString::fromUtf8(sqlite3_errmsg(db_)));
            sqlite3_finalize(stmt);
            return -1;
        }
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        setLastError(QString::fromUtf8(sqlite3_errmsg(db_)));
        return -1;
    }
    return sqlite3_changes(db_);
}

// Shared with the record set: prepares, binds and reads every row.
bool readRows(sqlite3* db, const QString& sql, const QVector<QVariant>& binds, QStringList& names,
              QVector<bool>& isDate, QVector<bool>& isText, QVector<QVector<QVariant>>& rows, QString& error)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    for (int i = 0; i < binds.size(); ++i) {
        if (!bindValue(stmt, i + 1, binds[i])) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            return false;
        }
    }
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        names << QString::fromUtf8(sqlite3_column_name(stmt, c));
        const char* decl = sqlite3_column_decltype(stmt, c);
        const QString type = decl ? QString::fromUtf8(decl).toUpper() : QString();
        isDate << (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME")));
        isText << (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")) ||
                   type.contains(QLatin1String("CLOB")));
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row[c] = QVariant(qint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row[c] = QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                row[c] =
                    QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                               sqlite3_column_bytes(stmt, c)));
                break;
            case SQLITE_BLOB:
                row[c] = QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                             sqlite3_column_bytes(stmt, c)));
                break;
            default:
                break; // Null
            }
        }
        rows.push_back(row);
    }
    if (rc != SQLITE_DONE)
        error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

} // namespace ADODB
