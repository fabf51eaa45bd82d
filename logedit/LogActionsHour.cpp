// Hour actions that work on files and programs: the printout, the timing
// refresh, importing an hour from a file, exporting one to a file and handing
// one to the configured hour-export program.
#include "logedit/LogActions.h"

#include "engine/TAEFunctions.h"
#include "engine/TAESplit.h"
#include "general/kzGeneral.h"
#include "logedit/LogAddHour.h"
#include "logview/LogFunctions.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cDatabaseInfo.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/wendlock/cUser.h"
#include "station/LogHourPrinting.h"
#include "station/PlaySysGlobals.h"
#include "station/cOnAirControl.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

namespace {

// Carries out the hour commands in one switch, with the file dialog, the three-way question and
// the argument list for the export program split off as helpers. Each command first checks that a
// station log exists, then gathers what it needs from the user's preferences, dialogs or the
// hour's start item, and only then calls the log, the timing functions or the outside program.
// Dialogs go through the dispatcher's hooks where those are set and through Qt's own otherwise.
// Missing data and a cancelled file dialog leave through exitWith, which makes the result handed
// back to the dispatcher.
const QString kFolderPref = QStringLiteral("Log.ImportExportFilePath");
// Import and export keep separate filter numbers because their lists differ: 2 is the cart list in
// the import list but XML in the export list. The folder above is shared by both.
const QString kImportFilterPref = QStringLiteral("Log.ImportFilterIndex");
const QString kExportFilterPref = QStringLiteral("Log.ExportFilterIndex");

// "Name|*.a;*.b|Other|*.c" as the file dialog's list of filters.
QStringList qtFilters(const QString& Filter)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    // Labels and patterns come in pairs, so a last label without a pattern is dropped.
    // "Logs|*.a;*.b" becomes "Logs (*.a *.b)". The order is kept, since the filter number is a
    // position in this list.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return filters;
}

QString chooseWithDialog(QWidget* Owner, bool Save, const QString& Title, const QString& Filter,
                         const QString& Folder, int32_t& FilterIndex)
{
    QFileDialog dialog(Owner, Title, Folder);
    const QStringList filters = qtFilters(Filter);
    dialog.setNameFilters(filters);
    // The filter number counts from 1. Zero or a number past the end selects nothing, and the
    // dialog starts on its own default.
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A cancelled dialog returns an empty path and leaves FilterIndex as it came in.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Turns the position back into a number from 1; a filter not found in the list gives -1 + 1 =
    // 0, which means no preset next time.
    FilterIndex = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().first();
}

} // namespace

int32_t cLogActionDispatcher::askYesNoCancel(const QString& Text)
{
    if (AskYesNoCancel)
        return AskYesNoCancel(Text);
    const auto answer = QMessageBox::question(nullptr, QString(), Text,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Closing the box without an answer counts as Cancel, so it gives -1 and not No.
    return answer == QMessageBox::Yes ? 1 : answer == QMessageBox::No ? 0 : -1;
}

// The three arguments are there even when a value is empty; an unknown database name gives a bare
// "/Database=".
QStringList LogActions::HourExportArguments(const QString& ProfileName, const QString& DatabaseName,
                                            const QString& ScheduledHour)
{
    // Each value is one argument of its own: no quoting, nothing a name can break out of.
    return {QStringLiteral("/Profile=") + ProfileName, QStringLiteral("/Database=") + DatabaseName,
            QStringLiteral("/ScheduledHour=") + ScheduledHour};
}

tyActionResult cLogActionDispatcher::hourFileAction(frmLogDisplay& Window, int32_t Action, double EditRef)
{
    // Local shared pointers keep the log and the user alive through the dialogs below, which run
    // their own event loops.
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    const std::shared_ptr<cUser> user = Window.clsCurrentUser;
    const auto choose = [&](bool save, const QString& title, const QString& filter, const QString& folder,
                            int32_t& index) {
        return ChooseFile ? ChooseFile(save, title, filter, folder, index)
                          : chooseWithDialog(&Window, save, title, filter, folder, index);
    };
    switch (Action) {
    case laAddHourFromFile: {
        trace(QStringLiteral("Action:Add Hour From File"), kzGeneral::diNone);
        if (!log)
            return exitWith(QStringLiteral("Exit as No Station Database"));
        QString folder;
        int32_t stored = 0;
        if (user) {
            folder = user->Preferences().GetPreference(kFolderPref);
            // The default "-1" marks a choice that was never saved, as distinct from a stored 0.
            // Text that is not a number reads as 0.
            stored = user->Preferences().GetPreference(kImportFilterPref, QStringLiteral("-1")).toInt();
        }
        // Without a saved choice the import starts on the fifth filter, the log section files
        // (*.ls3). With no user the number is 0, so no filter is preset.
        int32_t index = stored == -1 ? 5 : stored;
        const QString filter = QStringLiteral(
            "Supported File Types|*.cls;*.csv;*.xml;*.ls3;*.log|Cart List Files (*.cls)|*.cls|Comma "
            "Separated "
            "Variable Files (*.csv)|*.csv|Log Files (*.log)|*.log|Log Section Files (*.ls3)|*.ls3|XML Files "
            "(*.xml)|*.xml");
        // The flag must be cleared again on every way out, so no return may come between the two
        // calls.
        if (SetModalPopupActive)
            SetModalPopupActive(true);
        const QString file = choose(false, QStringLiteral("Import Hour from a File"), filter, folder, index);
        if (SetModalPopupActive)
            SetModalPopupActive(false);
        if (file.isEmpty())
            return exitWith(QStringLiteral("Exit as file select cancelled"));
        // Saved as soon as a file is picked, so the folder and filter are remembered even if a
        // later question is cancelled.
        if (user) {
            user->Preferences().SavePreference(kFolderPref, QFileInfo(file).absolutePath());
            user->Preferences().SavePreference(kImportFilterPref, QString::number(index),
                                               QStringLiteral("-1"));
        }
        // Stays -1 unless a single hour is asked for; then it holds the chosen hour's seconds, for
        // example 14 * 3600 = 50400 for 14:00.
        double specific = -1;
        kzos::tySplitDate start = AddHour ? AddHour->PrecedingHourStart() : LogFunctions::CurrentHourStart();
        const int32_t kind = LogFileType ? LogFileType(file) : 0;
        kzos::tySplitDate chosen;
        if (kind == 22 || kind == 23) {
            const int32_t answer = askYesNoCancel(
                kind == 22 ? QStringLiteral("The Log file is an Advert Log File, do you want to "
                                            "load only the advert breaks for a single hour?")
                           : QStringLiteral("The Log file is a Music Log File, do you want to "
                                            "load only the details for a single hour?"));
            if (answer < 0)
                return {false, false};
            // Yes asks with display fields 3 and loads one hour; No asks with fields 7 and leaves
            // specific at -1.
            chosen = selectDate(Window, start, answer > 0 ? 3 : 7);
            if (answer > 0)
                specific = chosen.seconds;
        } else {
            // Other files are offered the hour after the start found above: 23:00 moves on to
            // 00:00 of the next day.
            start = LogActions::AddSeconds(start, 3600);
            chosen = selectDate(Window, start, 3);
        }
        // A day of zero or less is how the picker reports that nothing was chosen.
        if (chosen.day <= 0)
            return exitWith(QStringLiteral("Exit as no date/time selected"));
        // Lets waiting events run, such as repainting where the dialogs were, before the import
        // holds up the thread.
        QApplication::processEvents();
        // The window is refreshed here and only after a successful import, so the result does not
        // ask for a redraw.
        if (log->ImportLogSection(file, chosen, false, false, true, QVariant(static_cast<float>(specific))))
            Window.UpdateDisplay(true, true, true);
        return {};
    }
    case laPrintHour:
        trace(QStringLiteral("Action:Print Hour"), kzGeneral::diNone);
        if (!log)
            return exitWith(QStringLiteral("Exit as No Station Database"));
        LogFunctions::PrintLogHour(EditRef);
        return {};
    case laRecalculateTiming:
        trace(QStringLiteral("Action:Recalculate Timing"), kzGeneral::diNone);
        if (!log)
            return exitWith(QStringLiteral("Exit as No Station Database"));
        // Controlling the split system with its counts: the timing pass asks for the lengths.
        if (const auto onAir = log->OnAirControl(); onAir && (onAir->ControlFlags & 6) == 6)
            TAEFunctions::TAE_SplitLengthsWanted = 2;
        // The wish for split lengths has to be set before this pass, which uses it. It needs both
        // bits of 6: flags of 7 qualify, flags of 4 do not.
        if (TAEFunctions::TAE_UpdateLogTimes(true))
            Window.UpdateDisplay(true, true, true);
        // Runs whether or not the times changed, and after the pass so that it works on the new
        // times.
        TAEFunctions::TAE_Check_Correct_Item_PreCued(true, false);
        return {};
    case laExportHour: {
        trace(QStringLiteral("Action:Export Log Hour"), kzGeneral::diNone);
        if (!log)
            return exitWith(QStringLiteral("Exit as No Station Database"));
        // The export covers the hour whose start item is found for EditRef, so its range begins at
        // that item's time and not at EditRef.
        const auto hour = log->GetHourStartLogItem(EditRef);
        if (!hour)
            return exitWith(QStringLiteral("Exit as cannot find LogItem"));
        const kzos::tySplitDate start = hour->ReferenceSD();
        QString folder;
        int32_t index = 0;
        if (user) {
            folder = user->Preferences().GetPreference(kFolderPref);
            // Unlike the import, a choice never saved becomes 0 here, so the dialog opens on its
            // own default filter.
            index = user->Preferences().GetPreference(kExportFilterPref, QStringLiteral("-1")).toInt();
            if (index == -1)
                index = 0;
        }
        const QString file =
            choose(true, QStringLiteral("Export Hour to File"),
                   QStringLiteral("Log Section Files (*.ls3)|*.ls3|XML Files (*.xml)|*.XML"), folder, index);
        if (file.isEmpty())
            return exitWith(QStringLiteral("Exit as file select cancelled"));
        if (user) {
            user->Preferences().SavePreference(kFolderPref, QFileInfo(file).absolutePath());
            user->Preferences().SavePreference(kExportFilterPref, QString::number(index),
                                               QStringLiteral("-1"));
        }
        // The end stays just inside the hour: a start of 14:00:00 ends at 14:59:59.99, short of
        // the next hour's start at 15:00:00.
        log->ExportLogSection(file, start, LogActions::AddSeconds(start, 3599.99), false);
        return {};
    }
    case laExportHourToSession: {
        trace(QStringLiteral("Action:Export Log Hour To Session"), kzGeneral::diNone);
        if (!log)
            return exitWith(QStringLiteral("Exit as No Station Database"));
        const auto hour = log->GetHourStartLogItem(EditRef);
        if (!hour)
            return exitWith(QStringLiteral("Exit as cannot find LogItem"));
        // Only the program the settings name is ever started, never an empty path.
        const QString tool = Window.HourExportTool();
        if (tool.isEmpty()) {
            inform(QStringLiteral("No hour export program is set up for this computer"));
            return exitWith(QStringLiteral("Exit as no hour export program"));
        }
        // The log may have no database information; the name is then passed on empty.
        const std::shared_ptr<cDatabaseInfo> info = log->DatabaseInfo();
        // An hour start that carries no scheduled day names its hour by its own start.
        QString scheduled = hour->ScheduledHour();
        // The format gives a 24-hour clock with leading zeros, so 9 in the morning on 5 March 2024
        // becomes "2024030509".
        if (hour->ScheduledDay <= 0)
            scheduled = kzos::splitDateToDateTime(hour->ReferenceSD()).toString(QStringLiteral("yyyyMMddHH"));
        const QStringList arguments =
            LogActions::HourExportArguments(ProfileName, info ? info->Name : QString(), scheduled);
        // The joined text is for the trace only; the program gets the list itself, so spaces in a
        // name do not split an argument.
        trace(QStringLiteral("Starting ") + tool + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')),
              kzGeneral::diNone);
        // The detached start does not wait for the program, so true means that it started, not
        // that the export is finished.
        const bool started =
            StartProgram ? StartProgram(tool, arguments) : QProcess::startDetached(tool, arguments);
        if (!started) {
            inform(QStringLiteral("The hour export program could not be started: ") + tool);
            return exitWith(QStringLiteral("Exit as the hour export program did not start"));
        }
        return {};
    }
    // Codes without a case here do nothing and still count as done.
    default:
        return {};
    }
}
