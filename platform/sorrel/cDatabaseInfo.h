// One station database the server offers, with its text form.
#pragma once

#include <QString>

#include <cstdint>

class cDatabaseInfo {
public:
    QString Name; // the identifier sent as DBID; empty means an unusable entry
    QString Description;
    bool IsSQLServer = false; // the database's SQL dialect

    QString DatabaseID() const { return Name; }
    // The flag handed to the SQL escaping: 1 for the server dialect, else 0.
    int32_t ServerSyntax() const { return IsSQLServer ? 1 : 0; }

    // Reads the text form, starting from a new object; unknown attributes are
    // ignored. False when the text names no database.
    bool LoadFromText(const QString& Text);
    QString SaveToText() const;

    bool operator==(const cDatabaseInfo&) const = default;
};
