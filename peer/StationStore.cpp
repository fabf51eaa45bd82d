// SQLite behind the station peer's store; prepared statements only.
#include "peer/StationStore.h"

#include "platform/sorrel/cLogItem.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <initializer_list>
#include <mutex>

namespace peer {
namespace {

// Keeps the station's settings, users, databases, hours, log items, carts, locks and reservations
// in one SQLite file and hands them out as plain row structs. A query goes through a short-lived
// Statement, which borrows a compiled statement from a cache shared by all stores, binds its
// values, steps, and resets it on destruction. open comes first, since the queries work on the
// connection it sets. A connection's cached statements must be finalized before that connection is
// closed. Tables other than users and databases compare the db name case-sensitively, so callers
// should pass the name as it is stored.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS users(login TEXT PRIMARY KEY COLLATE NOCASE, digest TEXT, guid TEXT, vcard TEXT,
    onair INTEGER, remote INTEGER);
CREATE TABLE IF NOT EXISTS databases(name TEXT PRIMARY KEY COLLATE NOCASE, info TEXT, settings TEXT, position INTEGER);
CREATE TABLE IF NOT EXISTS hours(db TEXT, ref REAL, estlength REAL, mode INTEGER, autofade INTEGER, showname TEXT,
    deleted INTEGER DEFAULT 0, PRIMARY KEY(db, ref));
CREATE TABLE IF NOT EXISTS items(db TEXT, ref REAL, hour REAL, type INTEGER, item TEXT, notes TEXT,
    deleted INTEGER DEFAULT 0, PRIMARY KEY(db, ref));
CREATE TABLE IF NOT EXISTS carts(db TEXT, hdref INTEGER, hditem TEXT, modified REAL, notes TEXT, PRIMARY KEY(db, hdref));
CREATE TABLE IF NOT EXISTS locks(db TEXT, ref REAL, owner TEXT, PRIMARY KEY(db, ref));
CREATE TABLE IF NOT EXISTS reservations(db TEXT, hdref INTEGER, login TEXT, PRIMARY KEY(db, hdref));
)SQL";

// Prepared statements are kept per connection and reused: preparing costs more
// than running the small queries the peer makes.
// A store is used from one thread at a time, but stores of different threads share the cache.
std::mutex& statementLock()
{
    static std::mutex lock;
    return lock;
}

// The key is the connection plus the full SQL text, so values belong in bindings: a value written
// into the text would add a new entry for each value. Callers hold statementLock while they touch
// the map.
QHash<std::pair<sqlite3*, QByteArray>, sqlite3_stmt*>& statementCache()
{
    static QHash<std::pair<sqlite3*, QByteArray>, sqlite3_stmt*> cache;
    return cache;
}

// Must run before sqlite3_close: SQLite refuses to close a connection with unfinalized statements,
// and a later connection could get the same address and match stale entries.
void dropStatements(sqlite3* db)
{
    const std::lock_guard guard(statementLock());
    auto& cache = statementCache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (it.key().first == db) {
            sqlite3_finalize(it.value());
            // erase already returns the next entry, so the iterator advances by hand just in the
            // other branch.
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

// One prepared statement; values bound by position from 1.
class Statement {
public:
    // Looks up or compiles the statement. Two live objects with the same connection and SQL would
    // share one cursor and one set of bindings, so the same query must not be nested inside its
    // own loop. When preparing fails, mStmt stays null, nothing is cached, and bind, step and run
    // then do nothing or return false.
    Statement(sqlite3* db, const char* sql)
    {
        const std::pair<sqlite3*, QByteArray> key{db, QByteArray(sql)};
        // The lock covers the lookup and the preparing; binding and stepping happen outside it,
        // which relies on each connection staying with one thread at a time.
        const std::lock_guard guard(statementLock());
        auto& cache = statementCache();
        mStmt = cache.value(key);
        if (!mStmt && sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr) == SQLITE_OK)
            cache.insert(key, mStmt);
    }
    // The statement goes back to the cache instead of being finalized. Without the reset the next
    // user would carry on from the old row, and since a reset keeps bindings, they are cleared
    // separately.
    ~Statement()
    {
        if (mStmt) {
            sqlite3_reset(mStmt);
            sqlite3_clear_bindings(mStmt);
        }
    }
    // Values go to ?1, ?2 and so on in list order, whatever order the numbers have in the SQL.
    // Returning the object lets a write be chained as a temporary that lives until run has
    // finished.
    Statement& bind(std::initializer_list<QVariant> values)
    {
        int i = 1;
        for (const QVariant& v : values) {
            if (!mStmt)
                break;
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                sqlite3_bind_double(mStmt, i, v.toDouble());
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Bool:
                sqlite3_bind_int64(mStmt, i, v.toLongLong());
                break;
            // Types not listed above are bound as text. A null string becomes empty text here, not
            // SQL NULL.
            default: {
                const QByteArray utf8 = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone before the
                // statement is stepped.
                sqlite3_bind_text(mStmt, i, utf8.constData(), static_cast<int>(utf8.size()),
                                  SQLITE_TRANSIENT);
            }
            }
            ++i;
        }
        return *this;
    }
    // False means no further row, but also an error or a statement that failed to prepare; callers
    // can't tell these apart.
    bool step() { return mStmt && sqlite3_step(mStmt) == SQLITE_ROW; }
    // For writes: a single step carries out the whole INSERT, UPDATE or DELETE, which normally
    // ends in SQLITE_DONE.
    bool run()
    {
        if (!mStmt)
            return false;
        const int rc = sqlite3_step(mStmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    QString text(int col) const
    {
        // The text is fetched before its byte count, because fetching may convert the value to
        // UTF-8 and change its length. A NULL column gives a null string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(mStmt, col)) : QString();
    }
    double real(int col) const { return sqlite3_column_double(mStmt, col); }
    int64_t integer(int col) const { return sqlite3_column_int64(mStmt, col); }

private:
    sqlite3_stmt* mStmt = nullptr;
};

// readItem picks these columns by index, so a change of order or a new column here has to be made
// there too.
constexpr const char* kItemColumns = "ref, hour, type, item, notes, deleted";

ItemRow readItem(const Statement& s)
{
    ItemRow row;
    row.Reference = s.real(0);
    row.Hour = s.real(1);
    row.Type = static_cast<int32_t>(s.integer(2));
    row.Text = s.text(3);
    row.Notes = s.text(4);
    row.Deleted = s.integer(5) != 0;
    return row;
}

// Runs a query for its first row at most. The row is copied out before the Statement's destructor
// resets the cursor.
std::optional<ItemRow> oneItem(sqlite3* db, const QByteArray& sql, std::initializer_list<QVariant> values)
{
    Statement s(db, sql.constData());
    s.bind(values);
    if (!s.step())
        return std::nullopt;
    return readItem(s);
}

// ?1 is taken by the database name, so the tail numbers its own values from ?2, and the caller's
// value list starts with db.
QByteArray itemQuery(const char* tail)
{
    // Soft-deleted entries stay in the log, as on a station: they carry their status.
    return QByteArray("SELECT ") + kItemColumns + " FROM items WHERE db = ?1 " + tail;
}

} // namespace

StationStore::~StationStore()
{
    if (mDb) {
        dropStatements(mDb);
        sqlite3_close(mDb);
    }
}

bool StationStore::open(const QString& path, QString* error)
{
    // Opening again replaces the earlier connection, with its cached statements dropped first.
    if (mDb) {
        dropStatements(mDb);
        sqlite3_close(mDb);
    }
    mDb = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &mDb) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(mDb));
        // A failed sqlite3_open usually still leaves a handle, which has to be closed. The error
        // text belongs to that handle, so it is read before this.
        sqlite3_close(mDb);
        mDb = nullptr;
        return false;
    }
    // The peer is the file's only user: holding the lock saves a lock, a stat and
    // a read of the header on every statement.
    sqlite3_exec(mDb, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    char* message = nullptr;
    // IF NOT EXISTS keeps the data of an existing file, but also means that a column added to
    // kSchema does not reach tables that are already there.
    if (sqlite3_exec(mDb, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(message ? message : "schema");
        // SQLite allocated the message, so SQLite frees it. The connection stays open after this
        // failure until the next open or the destructor closes it.
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool StationStore::exec(const char* sql) const
{
    return sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLite does not nest BEGIN: a second one before commit fails and returns false.
bool StationStore::begin()
{
    return exec("BEGIN");
}

bool StationStore::commit()
{
    return exec("COMMIT");
}

// The fallback stands in for a missing row; a setting stored as empty text is returned empty.
QString StationStore::setting(const QString& name, const QString& fallback) const
{
    Statement s(mDb, "SELECT value FROM settings WHERE name = ?1");
    s.bind({name});
    return s.step() ? s.text(0) : fallback;
}

void StationStore::setSetting(const QString& name, const QString& value)
{
    Statement(mDb, "INSERT OR REPLACE INTO settings(name, value) VALUES(?1, ?2)").bind({name, value}).run();
}

// The login column ignores ASCII case, so "ADMIN" finds a user stored as "admin", and the row
// carries the stored spelling.
std::optional<UserRow> StationStore::user(const QString& login) const
{
    Statement s(mDb, "SELECT login, digest, guid, vcard, onair, remote FROM users WHERE login = ?1");
    s.bind({login});
    if (!s.step())
        return std::nullopt;
    return UserRow{s.text(0), s.text(1), s.text(2), s.text(3), s.integer(4) != 0, s.integer(5) != 0};
}

// Replaces the whole row of a login that exists, so the caller must fill in every field, not just
// the changed ones.
void StationStore::putUser(const UserRow& u)
{
    Statement(
        mDb,
        "INSERT OR REPLACE INTO users(login, digest, guid, vcard, onair, remote) VALUES(?1,?2,?3,?4,?5,?6)")
        .bind({u.Login, u.Digest, u.GUID, u.VCard, u.OnAirHour, u.RemoteAccess})
        .run();
}

// Entries with equal positions fall back to name order, which ignores ASCII case like the column
// itself.
QList<DatabaseRow> StationStore::databases() const
{
    QList<DatabaseRow> rows;
    Statement s(mDb, "SELECT name, info, settings FROM databases ORDER BY position, name");
    while (s.step())
        rows.append({s.text(0), s.text(1), s.text(2)});
    return rows;
}

std::optional<DatabaseRow> StationStore::database(const QString& name) const
{
    Statement s(mDb, "SELECT name, info, settings FROM databases WHERE name = ?1");
    s.bind({name});
    if (!s.step())
        return std::nullopt;
    return DatabaseRow{s.text(0), s.text(1), s.text(2)};
}

// The position is not part of DatabaseRow, so it has to be passed again on each update or the
// database moves in the list.
void StationStore::putDatabase(const DatabaseRow& row, int32_t position)
{
    Statement(mDb, "INSERT OR REPLACE INTO databases(name, info, settings, position) VALUES(?1,?2,?3,?4)")
        .bind({row.Name, row.Info, row.Settings, position})
        .run();
}

void StationStore::putHour(const QString& db, const HourRow& h)
{
    Statement(mDb, "INSERT OR REPLACE INTO hours(db, ref, estlength, mode, autofade, showname, deleted) "
                   "VALUES(?1,?2,?3,?4,?5,?6,?7)")
        .bind({db, h.Reference, static_cast<double>(h.EstLength), h.Mode, h.AutoFade, h.ShowName, h.Deleted})
        .run();
}

std::optional<HourRow> StationStore::hourOf(const QString& db, double reference) const
{
    Statement s(mDb, "SELECT ref, estlength, mode, autofade, showname, deleted FROM hours "
                     "WHERE db = ?1 AND ref <= ?2 ORDER BY ref DESC LIMIT 1");
    s.bind({db, reference});
    if (!s.step())
        return std::nullopt;
    HourRow h;
    h.Reference = s.real(0);
    h.EstLength = static_cast<float>(s.real(1));
    h.Mode = static_cast<int32_t>(s.integer(2));
    h.AutoFade = s.integer(3) != 0;
    h.ShowName = s.text(4);
    h.Deleted = s.integer(5) != 0;
    // An hour lasts one hour; a reference past it belongs to no hour.
    if (reference >= h.Reference + 1.0 / 24.0 + 1e-9)
        return std::nullopt;
    return h;
}

// Matches the start exactly as a double, so pass the stored Reference and not a recomputed time.
// False means no such hour.
bool StationStore::setHourMode(const QString& db, double hour, int32_t mode, bool autoFade)
{
    Statement s(mDb, "UPDATE hours SET mode = ?3, autofade = ?4 WHERE db = ?1 AND ref = ?2");
    s.bind({db, hour, mode, autoFade}).run();
    return sqlite3_changes(mDb) > 0;
}

// Removes an hour for good, or marks it and its items as deleted or restored. hard counts just
// together with deleteIt; a restore takes the second path either way. The result speaks for the
// hours row alone, so items without one are changed and the method still returns false.
bool StationStore::deleteRestoreHour(const QString& db, double hour, bool deleteIt, bool hard)
{
    if (hard && deleteIt) {
        Statement(mDb, "DELETE FROM items WHERE db = ?1 AND hour = ?2").bind({db, hour}).run();
        // The hours statement runs last because sqlite3_changes reports the latest write; the
        // other way round it would count the items.
        Statement s(mDb, "DELETE FROM hours WHERE db = ?1 AND ref = ?2");
        s.bind({db, hour}).run();
        return sqlite3_changes(mDb) > 0;
    }
    Statement(mDb, "UPDATE items SET deleted = ?3 WHERE db = ?1 AND hour = ?2")
        .bind({db, hour, deleteIt})
        .run();
    Statement s(mDb, "UPDATE hours SET deleted = ?3 WHERE db = ?1 AND ref = ?2");
    s.bind({db, hour, deleteIt}).run();
    return sqlite3_changes(mDb) > 0;
}

// The key is database plus reference, so an item already at that reference is overwritten,
// including its notes and deleted flag.
void StationStore::putItem(const QString& db, const ItemRow& i)
{
    Statement(mDb, "INSERT OR REPLACE INTO items(db, ref, hour, type, item, notes, deleted) "
                   "VALUES(?1,?2,?3,?4,?5,?6,?7)")
        .bind({db, i.Reference, i.Hour, i.Type, i.Text, i.Notes, i.Deleted})
        .run();
}

std::optional<ItemRow> StationStore::item(const QString& db, double reference) const
{
    return oneItem(mDb, QByteArray("SELECT ") + kItemColumns + " FROM items WHERE db = ?1 AND ref = ?2",
                   {db, reference});
}

// Both bounds are inclusive. A to of 0 leaves the end open, and a limit of 0 or less is passed as
// -1, which SQLite takes as no limit.
QList<ItemRow> StationStore::items(const QString& db, double from, double to, int32_t limit) const
{
    Statement s(mDb, itemQuery("AND ref >= ?2 AND (?3 = 0 OR ref <= ?3) ORDER BY ref LIMIT ?4").constData());
    s.bind({db, from, to, limit > 0 ? limit : -1});
    QList<ItemRow> rows;
    while (s.step())
        rows.append(readItem(s));
    return rows;
}

std::optional<ItemRow> StationStore::firstFrom(const QString& db, double reference) const
{
    return oneItem(mDb, itemQuery("AND ref >= ?2 ORDER BY ref LIMIT 1"), {db, reference});
}

std::optional<ItemRow> StationStore::lastItem(const QString& db) const
{
    return oneItem(mDb, itemQuery("ORDER BY ref DESC LIMIT 1"), {db});
}

// Strictly after the reference, so passing each result back in walks the log without returning the
// same item twice.
std::optional<ItemRow> StationStore::nextAfter(const QString& db, double reference) const
{
    return oneItem(mDb, itemQuery("AND ref > ?2 ORDER BY ref LIMIT 1"), {db, reference});
}

std::optional<ItemRow> StationStore::previousBefore(const QString& db, double reference) const
{
    return oneItem(mDb, itemQuery("AND ref < ?2 ORDER BY ref DESC LIMIT 1"), {db, reference});
}

// Finds the hour an item stands under by going back to the closest hour-start entry; a reference
// that is itself an hour start finds that entry. Unlike hourOf it reads the items table and sets
// no limit on the distance.
std::optional<ItemRow> StationStore::hourStartOf(const QString& db, double reference) const
{
    return oneItem(mDb, itemQuery("AND type = ?3 AND ref <= ?2 ORDER BY ref DESC LIMIT 1"),
                   {db, reference, static_cast<int>(itHourStart)});
}

std::optional<ItemRow> StationStore::firstOfType(const QString& db, int32_t type, bool descending) const
{
    return oneItem(mDb,
                   itemQuery(descending ? "AND type = ?2 ORDER BY ref DESC LIMIT 1"
                                        : "AND type = ?2 ORDER BY ref LIMIT 1"),
                   {db, type});
}

// Soft-deleted items count as well.
int32_t StationStore::itemCount(const QString& db) const
{
    Statement s(mDb, "SELECT COUNT(*) FROM items WHERE db = ?1");
    s.bind({db});
    return s.step() ? static_cast<int32_t>(s.integer(0)) : 0;
}

// Takes the row out for good; setItemDeleted keeps it in the log with its flag changed.
bool StationStore::removeItem(const QString& db, double reference)
{
    Statement s(mDb, "DELETE FROM items WHERE db = ?1 AND ref = ?2");
    s.bind({db, reference}).run();
    return sqlite3_changes(mDb) > 0;
}

bool StationStore::setItemDeleted(const QString& db, double reference, bool deleted)
{
    Statement s(mDb, "UPDATE items SET deleted = ?3 WHERE db = ?1 AND ref = ?2");
    s.bind({db, reference, deleted}).run();
    return sqlite3_changes(mDb) > 0;
}

// Rewrites the reference, hour and text in place, so the type, notes and deleted flag travel with
// the item. The hour is stored as given, not worked out from the new reference.
bool StationStore::moveItem(const QString& db, double from, double to, double hour, const QString& text)
{
    Statement s(mDb, "UPDATE items SET ref = ?3, hour = ?4, item = ?5 WHERE db = ?1 AND ref = ?2");
    s.bind({db, from, to, hour, text}).run();
    return sqlite3_changes(mDb) > 0;
}

std::optional<CartRow> StationStore::cart(const QString& db, int32_t hdRef) const
{
    Statement s(mDb, "SELECT hdref, hditem, modified, notes FROM carts WHERE db = ?1 AND hdref = ?2");
    s.bind({db, hdRef});
    if (!s.step())
        return std::nullopt;
    return CartRow{static_cast<int32_t>(s.integer(0)), s.text(1), s.real(2), s.text(3)};
}

void StationStore::putCart(const QString& db, const CartRow& c)
{
    Statement(mDb, "INSERT OR REPLACE INTO carts(db, hdref, hditem, modified, notes) VALUES(?1,?2,?3,?4,?5)")
        .bind({db, c.HDRef, c.HDItem, c.Modified, c.Notes})
        .run();
}

// Looks the cart up first to decide the result. A missing cart returns false and leaves a
// reservation on that number untouched; an existing one loses its reservation along with the row.
bool StationStore::removeCart(const QString& db, int32_t hdRef)
{
    if (!cart(db, hdRef))
        return false;
    Statement(mDb, "DELETE FROM carts WHERE db = ?1 AND hdref = ?2").bind({db, hdRef}).run();
    releaseCart(db, hdRef);
    return true;
}

QList<int32_t> StationStore::cartNumbers(const QString& db) const
{
    Statement s(mDb, "SELECT hdref FROM carts WHERE db = ?1 ORDER BY hdref");
    s.bind({db});
    QList<int32_t> numbers;
    while (s.step())
        numbers.append(static_cast<int32_t>(s.integer(0)));
    return numbers;
}

// One reservation per number and database: a later login replaces the earlier one. The carts table
// is not consulted.
void StationStore::reserveCart(const QString& db, int32_t hdRef, const QString& login)
{
    Statement(mDb, "INSERT OR REPLACE INTO reservations(db, hdref, login) VALUES(?1,?2,?3)")
        .bind({db, hdRef, login})
        .run();
}

QString StationStore::cartReservedFor(const QString& db, int32_t hdRef) const
{
    Statement s(mDb, "SELECT login FROM reservations WHERE db = ?1 AND hdref = ?2");
    s.bind({db, hdRef});
    return s.step() ? s.text(0) : QString();
}

void StationStore::releaseCart(const QString& db, int32_t hdRef)
{
    Statement(mDb, "DELETE FROM reservations WHERE db = ?1 AND hdref = ?2").bind({db, hdRef}).run();
}

// Locking replaces whatever owner is there, while unlocking needs a matching owner. If A locks a
// reference and B then locks it, B holds it and A's unlock removes nothing.
void StationStore::setLock(const QString& db, double reference, const QString& owner, bool locked)
{
    if (locked)
        Statement(mDb, "INSERT OR REPLACE INTO locks(db, ref, owner) VALUES(?1,?2,?3)")
            .bind({db, reference, owner})
            .run();
    else
        Statement(mDb, "DELETE FROM locks WHERE db = ?1 AND ref = ?2 AND owner = ?3")
            .bind({db, reference, owner})
            .run();
}

// A null string means that nobody holds the lock.
QString StationStore::lockOwner(const QString& db, double reference) const
{
    Statement s(mDb, "SELECT owner FROM locks WHERE db = ?1 AND ref = ?2");
    s.bind({db, reference});
    return s.step() ? s.text(0) : QString();
}

// Clears the owner's locks in all databases at once.
void StationStore::dropLocks(const QString& owner)
{
    Statement(mDb, "DELETE FROM locks WHERE owner = ?1").bind({owner}).run();
}

} // namespace peer
