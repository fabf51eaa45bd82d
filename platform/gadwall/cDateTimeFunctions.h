// The date and time service object: split dates, the date texts of files and
// the wire, file stamps, local and UTC time, and a responsive pause.
#pragma once

#include "platform/os/OleDate.h"

#include <QString>
#include <cstdint>

class cDateTimeFunctions {
public:
    static void NowSplitDate(kzos::tySplitDate& Result);
    static kzos::tySplitDate NowSplitDate();
    static void DateToSplitDate(double Date, kzos::tySplitDate& Result);
    static double SplitDateToDate(const kzos::tySplitDate& Date);

    // Reads "YYYY-MM-DDThh:mm:ss" (a blank for the "T", a date alone, and
    // fractions of a second are accepted). A text that is not a date gives
    // day 0, second 0 and false in *ok.
    static kzos::tySplitDate TextToSplitDate(const QString& Text, bool* ok = nullptr);
    // A reply's date-time text: the form above, or an OLE date as a number.
    static kzos::tySplitDate ProtocolTextToSplitDate(const QString& Text, bool* ok = nullptr);

    // Layouts: 0 "h:mm:ss" (hours unpadded, may pass 24), 1 and 3
    // "hh:mm:ss.cc" (hundredths; the time boxes' edit mask is "##:##:##.##"),
    // 2 "hh:mm:ss". Whole-second layouts round to the nearest second; negative
    // seconds get a "-". Other codes give layout 2.
    static QString FormatSeconds(double Seconds, int32_t Layout);
    // A split date as the operator reads it: layout 1 the system's short
    // date and time; layout 2 (and other codes) the system's short date, a
    // blank and the time of day in seconds layout 2 ("hh:mm:ss").
    static QString FormatSplitDate(const kzos::tySplitDate& Date, int32_t Layout);

    // File stamps (100-ns ticks since 1601 UTC) and local OLE dates.
    static double FileTimeToDate(int64_t FileTime);
    static int64_t DateToFileTime(double Date);
    static double LocalToUTC(double Date);
    static double UTCToLocal(double Date);

    // Waits Seconds while the event loop keeps running.
    static void Pause(double Seconds, bool Reserved = false);
};
