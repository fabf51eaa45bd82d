// The texts that log entries and carts travel in between drag sources and drop
// targets: a kind word and an attribute list. Texts also come from outside the
// program, so they are read by tokens and checked before anything uses them.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace DragTexts {

enum class Kind { LogEntry, HardDiskItem, TLItem };

struct DragText {
    Kind kind = Kind::LogEntry;
    QString Reference; // a cart number in canonical form, "HookList", or a number for TL items
    int32_t Type = 0;
    QString StationDatabase;
    double LogReference = 0; // above 0: an existing log entry
    int32_t SplitCartGroupReference = 0;
    int32_t LibraryReference = 0;
    int32_t ItemType = 0;
};

// The two shapes the log window writes (each begins with a blank). A cart
// that comes from no log entry (a cart browser's) leaves out LogReference,
// and StationDatabase when it names none.
QString CartText(const QString& CartReference, const QString& StationDatabase, double LogReference);
QString LogEntryText(int32_t ItemType, const QString& StationDatabase, double LogReference);

// A cart number as a whole number 1-9999 in canonical form; empty otherwise.
QString CanonicalCart(const QString& Text);

// The text read, or nothing when it is not one of the kinds or does not parse.
std::optional<DragText> Read(const QString& Text);
// The kind its first word names, whether or not the rest parses.
std::optional<Kind> KindOf(const QString& Text);

// The effect a move target reports: 1 copy, 2 move (Shift is the Shift/Ctrl mask).
int DropEffect(const DragText& Text, const QString& OurDatabase, int Shift);

} // namespace DragTexts
