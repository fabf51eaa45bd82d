#include "platform/sorrel/cMusicLibrary.h"

#include "general/kzGeneral.h"
#include "platform/ado/Command.h"
#include "platform/ado/Recordset.h"
#include "platform/sorrel/cLogItem.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const char* tableOf(int32_t itemType)
{
    return itemType == itSong ? "Songs" : itemType == itLink ? "Links" : nullptr;
}

int16_t small(const ADODB::Field& f)
{
    return f.isNull() ? int16_t(0) : int16_t(std::clamp<qint64>(f.Value.toLongLong(), INT16_MIN, INT16_MAX));
}

QString text(const ADODB::Field& f)
{
    return f.isNull() ? QString() : f.Value.toString();
}

// The rows of one table matching one bound value; false when the query failed.
bool read(const std::shared_ptr<ADODB::Connection>& connection, int32_t itemType, const char* column,
          const QVariant& value, int type, cLibraryItemList& list)
{
    ADODB::Command cmd;
    cmd.ActiveConnection = connection;
    cmd.CommandText = QStringLiteral("SELECT * FROM [%1] WHERE [%2]=? ORDER BY [ItemNumber]")
                          .arg(QLatin1String(tableOf(itemType)), QLatin1String(column));
    cmd.Append(ADODB::Command::CreateParameter(QString(), type, ADODB::adParamInput, 0, value));
    ADODB::Recordset rs;
    if (!rs.Open(cmd, -1, -1, -1)) {
        kzGeneral::WriteDebugLog(QStringLiteral("Music library not read: ") + rs.LastError(),
                                 kzGeneral::dlNormal);
        return false;
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        cLibraryItem item;
        item.ItemType = itemType;
        const ADODB::Field number = rs.Fields(QStringLiteral("ItemNumber"));
        item.ItemNumber = number.isNull() ? 0 : int32_t(number.Value.toLongLong());
        item.Title = text(rs.Fields(QStringLiteral("Title")));
        item.Artists = text(rs.Fields(QStringLiteral("Artists")));
        item.HDReference = text(rs.Fields(QStringLiteral("HDReference")));
        item.Category = small(rs.Fields(QStringLiteral("Category")));
        item.TypeCode = small(rs.Fields(QStringLiteral("TypeCode")));
        item.GenderCode = small(rs.Fields(QStringLiteral("GenderCode")));
        item.Notes = text(rs.Fields(QStringLiteral("Notes")));
        item.WebNotes = text(rs.Fields(QStringLiteral("WebNotes")));
        item.Year = small(rs.Fields(QStringLiteral("Year")));
        item.Album = text(rs.Fields(QStringLiteral("Album")));
        list.Items.append(item);
    }
    rs.Close();
    return true;
}

} // namespace

cMusicLibrary::cMusicLibrary(std::shared_ptr<ADODB::Connection> Connection, QObject* parent)
    : QObject(parent), mConnection(std::move(Connection))
{
}

std::shared_ptr<cLibraryItemList> cMusicLibrary::GetItems(int32_t ItemType, const QString& Criteria, int32_t)
{
    if (!mConnection)
        return nullptr;
    auto list = std::make_shared<cLibraryItemList>();
    if (ItemType == itCart) {
        // A cart number as the cart column holds it: a text of digits.
        const QString cart = Criteria.trimmed();
        if (cart.isEmpty())
            return nullptr;
        for (const int32_t kind : {7, 3})
            if (!read(mConnection, kind, "HDReference", cart, ADODB::adVarWChar, *list))
                return nullptr;
        return list;
    }
    // Only the one criterion the item window writes; its number is a bound value.
    static const QRegularExpression byNumber(
        QStringLiteral("^\\s*\\[ItemNumber\\]\\s*=\\s*(-?\\d{1,9})\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = byNumber.match(Criteria);
    if (!tableOf(ItemType) || !m.hasMatch()) {
        kzGeneral::WriteDebugLog(
            QStringLiteral("Music library search not understood: %1 %2").arg(ItemType).arg(Criteria),
            kzGeneral::dlNormal);
        return nullptr;
    }
    if (!read(mConnection, ItemType, "ItemNumber", m.captured(1).toLongLong(), ADODB::adInteger, *list))
        return nullptr;
    return list;
}
