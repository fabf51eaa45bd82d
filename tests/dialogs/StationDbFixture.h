// A station database on SQLite with the tables the reports read, and a way
// to add plays to it.
#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

namespace ADODB {
class Connection;
}

namespace kztest {

// OLE date of a local date and time.
double oleAt(int y, int mo, int d, int h, int mi, int s = 0);

class StationDbFixture {
public:
    StationDbFixture();
    const QString& path() const { return path_; }
    // A connection speaking the Jet or the server dialect.
    std::shared_ptr<ADODB::Connection> open(bool isSqlServer) const;
    // Inserts one row; columns by name.
    void insert(const QString& table, const QVariantMap& values);
    // A song play: item type 7, its numbers and its start; ScheduledHour from the start.
    void addSongPlay(int itemNumber, int titleNumber, double start, int schedulerReference = 0);
    // The music library's sample song: number 5, title number 50, "Slow River"
    // by "Marla Keane, The Reeds" (2019, album "Low Water") on cart 42.
    void addSampleSong();

private:
    QString path_;
};

} // namespace kztest
