// The printout of one hour of the station log: a header with the station and
// the hour, a rule, and one line per entry (time, cart, description, artist,
// length).
#pragma once

#include <functional>
#include <memory>

class QPrinter;

namespace LogFunctions {

// Prints the hour holding Reference. True only when the document reached
// the printer; False with a message for no printer, a missing or empty hour,
// or a print that failed.
bool PrintLogHour(double Reference);

// The printer the hour goes to: the system's default printer, nothing when
// there is none. Tests hand a PDF printer instead.
extern std::function<std::unique_ptr<QPrinter>()> MakePrinter;

} // namespace LogFunctions
