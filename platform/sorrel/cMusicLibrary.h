// The station's music library: its songs and links as the item information
// window shows them, read from the station database's Songs and Links tables
// over the station log's connection.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace ADODB {
class Connection;
}

// One entry of the library.
struct cLibraryItem {
    int32_t ItemNumber = 0;
    int32_t ItemType = 0; // itLink or itSong
    QString Title;
    QString Artists;
    QString HDReference;
    int16_t Category = 0;
    int16_t TypeCode = 0;
    int16_t GenderCode = 0;
    QString Notes;
    QString WebNotes;
    int16_t Year = 0;
    QString Album;
};

class cLibraryItemList {
public:
    QList<cLibraryItem> Items;
    // The first entry found; null when none was.
    const cLibraryItem* FirstItem() const { return Items.isEmpty() ? nullptr : &Items.first(); }
};

class cMusicLibrary : public QObject {
    Q_OBJECT
public:
    explicit cMusicLibrary(std::shared_ptr<ADODB::Connection> Connection, QObject* parent = nullptr);

    // The entries of a search. ItemType itSong or itLink with Criteria
    // "[ItemNumber]=" and a whole number; itCart finds the songs, then the
    // links, whose cart is the cart number in Criteria. InfoLevel is accepted
    // (every entry is read whole). Null when the search cannot run: no
    // connection, a kind or criteria it does not know, a failed query.
    std::shared_ptr<cLibraryItemList> GetItems(int32_t ItemType, const QString& Criteria, int32_t InfoLevel);

private:
    std::shared_ptr<ADODB::Connection> mConnection;
};
