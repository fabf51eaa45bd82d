// The procedures the log window, its editing code and the drop handlers share:
// the one edit-permission check and the item editing entry.
#pragma once

#include "platform/os/OleDate.h"

#include <functional>
#include <memory>

class QFont;
class QUrl;
class QVariant;
class cLogItem;
class cUser;
class frmLogItemProperties;

namespace LogFunctions {

// The logged-in user (the shell's global); unset or empty: nobody logged in.
extern std::function<std::shared_ptr<cUser>()> CurrentUser;
// A warning box with an exclamation icon and OK; unset, kzGeneral's sink.
extern std::function<void(const QString& Text)> Warn;
// Opens the item details window for a cart; unset: that window is not available.
extern std::function<bool(const QString& HDReference, double EstimatedStart)> OpenItemDetails;
// A warning box through Warn (or kzGeneral's sink).
void Warning(const QString& Text);

// What the special-item flows open, set by the shell (tests drive them here).
// The properties dialogs' colour; unset: the system's button face.
extern std::function<int32_t()> DialogColour;
// The social post dialog: True on OK with the new destinations and text.
extern std::function<bool(QString& SocialReference, QString& SocialMessage)> ShowSocial;
// Opens a web page or a notes file; unset: the program's web window (QuickWebLinks), else the desktop's.
extern std::function<void(const QString& Caption, const QUrl& Url)> OpenLink;
// Replaces the modal wait of the properties dialog; unset: the dialog's own.
extern std::function<void(frmLogItemProperties& Dialog)> RunPropertiesDialog;
// The notes window; unset: frmLogItemNotes shown modally. True when saved.
extern std::function<QVariant(const std::shared_ptr<cLogItem>& LogItem, const QFont& Font, bool AllowEdits,
                              bool EditExisting)>
    ShowNotesWindow;

// What a script's notes name: nothing to open (the notes window shows them),
// a web page, a file of the notes folder, or something refused.
struct tyNotesTarget {
    enum Kind { Text, Web, File, Refused } What = Text;
    QString Target; // the address or the file's path
};
tyNotesTarget ScriptNotesTarget(const QString& Notes, const QString& NotesFolder);

// The station's clock: the computer's clock moved by the offset to the
// server's that was learnt when the database opened.
void SetStationClockOffset(double Seconds);
double StationClockOffset();
kzos::tySplitDate StationNow();
// The start of the hour now running on the station's clock.
kzos::tySplitDate CurrentHourStart();

// May the user change the log at Reference? SilentMode only keeps the
// message boxes away; it never grants the hour on air.
bool CanEditLogHour(double Reference, bool InsertBefore, bool SilentMode);
// A double-click on a line: details for audio, the editor for a script.
bool EditLogItemAtReference(double Reference);
bool ShowLogItemDetails(const std::shared_ptr<cLogItem>& LogItem);
bool SuggestLink(double Reference, int32_t& SuggestionIndex, bool Replace);
bool SuggestSong(double Reference, int32_t& SuggestionIndex, bool Replace);

// Special items: with bEditExisting False a new item goes in before the one at
// Reference; True edits that item. True only when the station stored it.
bool EditTimeItem(double Reference, int32_t ItemType, bool bEditExisting);
bool EditAdvertBreakItem(double Reference, bool bEditExisting);
bool EditSplitAdvertItem(double Reference, bool bEditExisting);
bool EditScriptItem(double Reference, bool bEditExisting);
bool EditHardwareItem(double Reference, bool bEditExisting);
bool EditCommandItem(double Reference, bool bEditExisting);
bool EditSocialItem(double Reference, bool bEditExisting);
bool EditAutoHookItem(double Reference, bool bEditExisting);
bool EditSplitGroupItem(double Reference, bool bEditExisting);

} // namespace LogFunctions
