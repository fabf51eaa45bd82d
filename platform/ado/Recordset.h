// A record set: the rows of one query, read whole when it opens, so it can be
// walked forward, back to the first row or to the last. One opened for update
// (dynamic cursor, optimistic lock) writes its changed fields back with Update,
// which refuses when another writer changed the row since it was read.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

namespace ADODB {

class Connection;
class Command;

enum CursorTypeEnum { adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum { adLockUnspecified = -1, adLockReadOnly = 1, adLockOptimistic = 3 };

// A field's value: invalid QVariant is Null. Whole numbers come as qint64,
// real numbers as double, texts as QString; a column declared as a date or
// time holds OLE day numbers and says so.
struct Field {
    QString Name;
    QVariant Value;
    bool IsDate = false;
    bool IsText = false; // a column of a text type
    bool isNull() const { return !Value.isValid() || Value.isNull(); }
};

class Recordset {
public:
    Recordset() = default;

    bool Open(const QString& source, const std::shared_ptr<Connection>& connection, int cursorType = -1,
              int lockType = -1, int options = -1);
    bool Open(const Command& command, int cursorType = -1, int lockType = -1, int options = -1);
    void Close();

    bool IsOpen() const { return open_; }
    bool Eof() const { return !open_ || row_ >= rows_.size(); }
    bool Bof() const { return !open_ || row_ < 0 || rows_.isEmpty(); }
    void MoveFirst() { row_ = 0; }
    void MoveLast() { row_ = rows_.isEmpty() ? 0 : int(rows_.size()) - 1; }
    void MoveNext()
    {
        if (row_ < rows_.size())
            ++row_;
    }
    int RecordCount() const { return open_ ? int(rows_.size()) : -1; }

    QStringList FieldNames() const { return names_; }
    // The current row's field, by name without regard to case; a missing
    // column or no current row gives a Null field with an empty name.
    Field Fields(const QString& name) const;
    Field Fields(int index) const;

    // Changes a field of the current row (only on a record set opened for update).
    bool SetField(const QString& name, const QVariant& value);
    // Writes the changed fields of the current row; false (and the reason in
    // LastError) when nothing could be written, including a row changed by another.
    bool Update();
    const QString& LastError() const { return lastError_; }

private:
    bool load(const QString& sql, const QVector<QVariant>& binds,
              const std::shared_ptr<Connection>& connection, bool forUpdate, const QString& table);
    bool fail(const QString& why);

    std::shared_ptr<Connection> connection_;
    QStringList names_;
    QVector<bool> isDate_;
    QVector<bool> isText_;
    QVector<QVector<QVariant>> rows_;
    QVector<qint64> rowIds_;
    QVector<QVector<QVariant>> edited_; // per row, the new values (invalid = unchanged), when updatable
    QVector<QVector<bool>> touched_;
    QString table_;
    bool updatable_ = false;
    bool open_ = false;
    int row_ = 0;
    QString lastError_;
};

} // namespace ADODB
