// Where the log window puts its pieces, in twips of each piece's container:
// the window's own resize and the cascade through its containers down to the
// log list. Pure, so the window and the tests share one computation.
#pragma once

#include <QRect>

#include <cstdint>

namespace LogGeometry {

struct tyInputs {
    int32_t ScaleWidth = 0; // the window's inner size, twips
    int32_t ScaleHeight = 0;
    bool CartBrowserVisible = false;
    bool SegEditorHasItems = false;
    bool ShowSegEditor = true;
    bool ShowInfoPicture = true; // the LogInfoPanel preference asks for the notes picture
    bool CancelOpVisible = false;
    // Design sizes the layout keeps.
    int32_t ClockStripHeight = 675;
    int32_t NavigationWidth = 555;
    int32_t HourButtonHeight = 555;
    int32_t BrowserWidth = 4245;
    int32_t RunningInfoHeight = 435;
    int32_t AnimationWidth = 2955;
    int32_t AnimationHeight = 1095;
    int32_t CancelOpWidth = 645;
    // The dashboard's height above the list; 0 while it is not in use.
    int32_t DashboardHeight = 0;
    int32_t NotesEditHeight = 240;
    int32_t OpenDatabaseWidth = 1335;
    int32_t OpenDatabaseHeight = 1275;
};

struct tyLayout {
    bool LaidOut = false; // false when the window is too small
    // Window level.
    QRect pnlClockStrip, picRemoteButtons, pnlNoDatabaseOuter, pnlLogItemInformation, pnlBrowserOuter,
        pnlLogOuter, fraLogNavigation, pnlDashOuter;
    // Inside fraLogNavigation.
    QRect hovPrevHour, hovUp0, hovHome, hovDown0, hovNextHour, hovTrash;
    // Inside pnlLogOuter, then pnlLogInner.
    QRect pnlLogInner, pnlRemoteRunningInfo, pnlRunningInfo, picLogHourType, picLog, hovUp1, hovDown1,
        pnlAnimation;
    // Inside pnlLogItemInformation, then picInformation.
    QRect picInformation, ctlSegEdit, picLogNotesEdit, rtfLogNotes, pnlStatus, cmdCancelOp;
    // Inside the no-database panels; the browser's inner panel.
    QRect pnlNoDatabaseInner, cmdOpenDatabase, pnlBrowserInner;
};

constexpr int32_t kMinimumSize = 4000;
// The height the log list keeps for its strips and a few lines when the segue
// editor's items would take the room.
constexpr int32_t kListMinimum = 3000;
// The least height of the information strip: the segue editor's least height
// (a button bar and two rows) inside its frame, which leaves the status line
// several lines.
constexpr int32_t kInformationMinimum = 1125;

tyLayout Compute(const tyInputs& In);

// Twips to pixels at 15 twips a pixel, edges rounded half to even.
QRect ToPixels(const QRect& Twips);

} // namespace LogGeometry
