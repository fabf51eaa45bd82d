// The special-item flows: each asks for the item's details in its dialog and
// hands the result to the station log.
#include "logview/LogFunctions.h"

#include "dialogs/frmLogItemNotes.h"
#include "dialogs/frmLogItemProperties.h"
#include "general/QuickWebLinks.h"
#include "platform/gadwall/cFileFunctions.h"
#include "platform/os/VbNumbers.h"
#include "platform/os/VbUnits.h"
#include "platform/sorrel/IPlaySysAudio.h"
#include "platform/sorrel/IPlaySysGeneral.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"
#include "station/PlaySysGlobals.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QRegularExpression>
#include <QUrl>
#include <QVariant>

#include <cmath>

namespace LogFunctions {

// These hooks may stay empty, and the flows test a hook before calling it. Without DialogColour
// the button-face colour is used, without ShowSocial the user is warned, without OpenLink the
// notes page or the desktop opens the link, and without ShowNotesWindow the notes dialog is called
// directly.
std::function<int32_t()> DialogColour;
std::function<bool(QString&, QString&)> ShowSocial;
std::function<void(const QString&, const QUrl&)> OpenLink;
std::function<void(frmLogItemProperties&)> RunPropertiesDialog;
std::function<QVariant(const std::shared_ptr<cLogItem>&, const QFont&, bool, bool)> ShowNotesWindow;

namespace {

int32_t dialogColour()
{
    return DialogColour ? DialogColour() : static_cast<int32_t>(kzos::syscolor::ButtonFace);
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 3.9 gives 4 where a bare
// cast would cut it to 3. The item's figures arrive as doubles and pass through here before they
// become integers.
int32_t whole(double value)
{
    return static_cast<int32_t>(kzos::roundHalfEven(value));
}

// Steps 1 to 3 of every dialog flow: the item, not playing, and (when
// editing, if the flow asks) not locked.
std::shared_ptr<cLogItem> editableItem(double Reference, bool bEditExisting, bool CheckLocked)
{
    // The local shared pointer keeps the log alive through the lookup, even if gPlaySysLog is
    // changed meanwhile.
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return nullptr;
    std::shared_ptr<cLogItem> item = log->GetLogItem(Reference, false);
    if (!item)
        return nullptr;
    // Tested before the lock, so an item that is both playing and locked gives the playing
    // message. It applies to inserts too, where Reference names the item that the new one goes
    // before.
    if (item->IsPlaying) {
        Warning(QStringLiteral("You cannot %1 this item because it is being played.")
                    .arg(bEditExisting ? QStringLiteral("edit") : QStringLiteral("insert before")));
        return nullptr;
    }
    // The lock guards the item itself, so it counts when editing; inserting before a locked item
    // is allowed.
    if (CheckLocked && bEditExisting && (item->ItemFlags & flLocked)) {
        Warning(QStringLiteral("You cannot edit this item because it is locked."));
        return nullptr;
    }
    return item;
}

// The time a dialog opens with. An edit starts from the item's own reference time, an insert from
// the estimated start of the item it goes before.
float startSeconds(const cLogItem& item, bool bEditExisting)
{
    return bEditExisting ? item.ReferenceTime() : item.EstimatedStartDateTime.seconds;
}

// Called before the dialog's Show function, so that a set RunPropertiesDialog has replaced
// RunModal by then. An empty hook leaves RunModal as the dialog set it.
void prepare(frmLogItemProperties& dialog)
{
    if (RunPropertiesDialog)
        dialog.RunModal = RunPropertiesDialog;
}

// The canonical path of Path when it is a file inside Folder, else "".
QString fileInside(const QString& Folder, const QString& Path)
{
    // An empty folder, a missing file, a directory or a path outside Folder gives an empty string.
    // The canonical path has symbolic links and dot segments resolved, so the caller gets the real
    // file's path and not another spelling of it.
    const QFileInfo file(Path);
    if (Folder.isEmpty() || !file.isFile() || !QuickWebLinks::IsInsideFolder(Path, Folder))
        return {};
    return file.canonicalFilePath();
}

// The login reply carries no right to edit the log (only the on-air hour's),
// and this client has no user manager to ask: whoever the server logged in
// edits the log, here as in every other edit the client sends.
bool userMayEditLog()
{
    return CurrentUser && CurrentUser() != nullptr;
}

} // namespace

// Sorts the notes and opens nothing itself. An empty result means plain text to show, Web and File
// carry what to open, and Refused carries the trimmed text so that the caller can name it in a
// warning.
tyNotesTarget ScriptNotesTarget(const QString& Notes, const QString& NotesFolder)
{
    const QString text = Notes.trimmed();
    static const QRegularExpression webAddress(QStringLiteral("^https?://\\S+$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The whole trimmed text must be one address without spaces, so a sentence that mentions an
    // address stays text. An address that fails strict parsing or has no host is refused instead
    // of being shown as text.
    if (webAddress.match(text).hasMatch()) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty())
            return {tyNotesTarget::Web, url.toString()};
        return {tyNotesTarget::Refused, text};
    }
    QString path;
    bool named = false;
    // The prefix is seven characters long, hence mid(7). An explicit link whose file is missing
    // ends as Refused, where a plain name falls back to text; named keeps the two apart.
    if (text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        named = true;
        path = text.mid(7);
    } else {
        static const QRegularExpression fileName(QStringLiteral("^[^\\r\\n]*\\.[^.\\r\\n]{3}$"));
        // The line-break test reads the untrimmed Notes, so a name followed by a line end counts
        // as text. The pattern wants exactly three characters after the last dot: "running.txt" is
        // tried as a file, "page.html" is not.
        if (!Notes.contains(u'\r') && !Notes.contains(u'\n') && fileName.match(text).hasMatch()) {
            path = text;
            // A bare name is looked up in the notes folder: "running.txt" with folder "D:/Notes"
            // becomes "D:/Notes/running.txt". A name with a slash is taken as given, and without a
            // folder the path is emptied, which makes the notes text.
            if (!path.contains(u'\\') && !path.contains(u'/'))
                path = NotesFolder.isEmpty() ? QString() : QDir(NotesFolder).filePath(path);
        }
    }
    path.replace(u'\\', u'/');
    if (!named) {
        // A one-line name is a link only when the file is there.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return {};
    }
    const QString inside = fileInside(NotesFolder, path);
    if (inside.isEmpty())
        return {tyNotesTarget::Refused, text};
    return {tyNotesTarget::File, inside};
}

bool EditTimeItem(double Reference, int32_t ItemType, bool bEditExisting)
{
    const auto item = editableItem(Reference, bEditExisting, true);
    if (!item)
        return false;
    float time = startSeconds(*item, bEditExisting);
    frmLogItemProperties dialog;
    prepare(dialog);
    // The dialog works on time itself, so the value stored below is the one the user left there. A
    // false result ends the flow before anything reaches the log.
    if (!dialog.ShowTime(ItemType, time, dialogColour()))
        return false;
    // The global is tested again because it may have been cleared while the dialog was open.
    return gPlaySysLog && gPlaySysLog->EditLogTime(Reference, ItemType, time, bEditExisting);
}

namespace {

// Both kinds of advert break ask the same page; only the station's store differs.
bool editAdvertBreak(double Reference, bool bEditExisting, bool (IPlaySysLog::*Store)(double, float, bool))
{
    const auto item = editableItem(Reference, bEditExisting, true);
    if (!item)
        return false;
    float time = startSeconds(*item, bEditExisting);
    frmLogItemProperties dialog;
    prepare(dialog);
    if (!dialog.ShowAdvertBreak(time, dialogColour()))
        return false;
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    // Store is the member chosen by the two public wrappers below. The brackets around the member
    // access are needed, since a call binds tighter than the pointer-to-member operator.
    return log && ((*log).*Store)(Reference, time, bEditExisting);
}

} // namespace

bool EditAdvertBreakItem(double Reference, bool bEditExisting)
{
    return editAdvertBreak(Reference, bEditExisting, &IPlaySysLog::EditLogAdvertBreak);
}

bool EditSplitAdvertItem(double Reference, bool bEditExisting)
{
    return editAdvertBreak(Reference, bEditExisting, &IPlaySysLog::EditLogSplitAdvert);
}

bool EditHardwareItem(double Reference, bool bEditExisting)
{
    const auto item = editableItem(Reference, bEditExisting, true);
    if (!item)
        return false;
    int16_t line = 1;
    int32_t mode = hlmActivate;
    if (bEditExisting) {
        line = static_cast<int16_t>(whole(item->Information(1)));
        mode = whole(item->Information(2));
    }
    frmLogItemProperties dialog;
    prepare(dialog);
    if (!dialog.ShowHardware(line, mode, dialogColour()))
        return false;
    return gPlaySysLog &&
           gPlaySysLog->EditLogHardware(Reference, line, static_cast<int16_t>(mode), bEditExisting);
}

bool EditCommandItem(double Reference, bool bEditExisting)
{
    const auto item = editableItem(Reference, bEditExisting, true);
    if (!item)
        return false;
    QString command;
    bool async = false;
    if (bEditExisting) {
        command = item->CommandText;
        // The flag is kept as a number in the item, and anything other than zero means true.
        async = item->Information(1) != 0;
    }
    frmLogItemProperties dialog;
    prepare(dialog);
    if (!dialog.ShowCommand(command, async, dialogColour()))
        return false;
    return gPlaySysLog && gPlaySysLog->EditLogCommand(Reference, command, async, bEditExisting);
}

bool EditSocialItem(double Reference, bool bEditExisting)
{
    const auto item = editableItem(Reference, bEditExisting, true);
    if (!item)
        return false;
    QString destinations = QStringLiteral("TwitFace");
    QString message;
    if (bEditExisting) {
        destinations = item->CommandText;
        message = item->InformationString(1);
    }
    // Tested after the item checks, so a playing or locked item gets its own message first.
    if (!ShowSocial) {
        Warning(QStringLiteral("The social post editor is not available in this version."));
        return false;
    }
    if (!ShowSocial(destinations, message))
        return false;
    return gPlaySysLog && gPlaySysLog->EditLogSocial(Reference, destinations, message, bEditExisting);
}

bool EditAutoHookItem(double Reference, bool bEditExisting)
{
    const auto item = editableItem(Reference, bEditExisting, true);
    if (!item)
        return false;
    int16_t items = 1;
    int32_t selection = ahsNext;
    int16_t hours = 1;
    QString start, separator, end, alternate;
    if (bEditExisting) {
        items = static_cast<int16_t>(whole(item->Information(1)));
        selection = whole(item->Information(2));
        // The hour count is raised to at least 1, so an item that holds 0 opens with 1.
        hours = static_cast<int16_t>(std::max(1, whole(item->Information(3))));
        start = item->InformationString(1);
        separator = item->InformationString(2);
        end = item->InformationString(3);
        alternate = item->InformationString(4);
    } else if (const auto settings = gPlaySysLog->Settings()) {
        // The hook player's settings; the station settings keep no alternate cart.
        items = settings->HookPlayerMaxItems;
        selection = settings->HookSelectionMode;
        hours = settings->HookNumberHours;
        start = settings->HookPreRollCart.trimmed();
        separator = settings->HookSeparatorCart.trimmed();
        end = settings->HookPostRollCart.trimmed();
    }
    frmLogItemProperties dialog;
    prepare(dialog);
    if (!dialog.ShowAutoHook(items, selection, hours, start, separator, end, alternate, dialogColour()))
        return false;
    return gPlaySysLog && gPlaySysLog->EditLogAutoHook(Reference, start, separator, end, alternate, items,
                                                       selection, hours, bEditExisting);
}

bool EditSplitGroupItem(double Reference, bool bEditExisting)
{
    // This flow leaves out the lock check, so a locked item still opens here, while a playing one
    // is refused.
    const auto item = editableItem(Reference, bEditExisting, false);
    if (!item)
        return false;
    int32_t group = bEditExisting ? whole(item->Information(1)) : 1;
    frmLogItemProperties dialog;
    prepare(dialog);
    if (!dialog.ShowSplitCartGroup(group, dialogColour()))
        return false;
    return gPlaySysLog && gPlaySysLog->EditLogSplitGroup(Reference, group, bEditExisting);
}

bool EditScriptItem(double Reference, bool bEditExisting)
{
    // Does not go through editableItem, because an existing script may be read while it is locked
    // or playing. A lock just takes away allowEdits; the playing test is made for inserts alone.
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!log)
        return false;
    std::shared_ptr<cLogItem> item = log->GetLogItem(Reference, false);
    if (!item)
        return false;
    bool allowEdits = userMayEditLog();
    if (bEditExisting) {
        if (item->ItemFlags & flLocked)
            allowEdits = false;
        QString notes = item->StudioNotes;
        // The item's own notes come first. When they are empty, the notes kept with its audio are
        // asked for, provided it has an HDReference and the audio service is there.
        if (notes.isEmpty() && !item->HDReference.isEmpty())
            if (const auto audio = gPlaySysAudio)
                notes = audio->GetHDItemNotes(item->HDReference, 1);
        // With no folder known, a file link is refused, because fileInside needs a folder to test
        // against.
        const QString folder = gPlaySysGeneral ? gPlaySysGeneral->FileLocation(3) : QString();
        const tyNotesTarget target = ScriptNotesTarget(notes, folder);
        switch (target.What) {
        case tyNotesTarget::Text:
            break;
        case tyNotesTarget::Refused:
            Warning(
                QStringLiteral("These notes name something that is not opened: only web pages and files of "
                               "the notes folder are.\n\n") +
                target.Target);
            return false;
        case tyNotesTarget::Web:
        case tyNotesTarget::File: {
            const QUrl url =
                target.What == tyNotesTarget::Web ? QUrl(target.Target) : QUrl::fromLocalFile(target.Target);
            const QString caption = cFileFunctions::GetFileTitle(target.Target);
            // The first opener available takes the link: the hook, then the notes page, then the
            // desktop. The flow then returns false, since opening a link changes nothing in the
            // log.
            if (OpenLink)
                OpenLink(caption, url);
            else if (QuickWebLinks::ShowNotesPage)
                QuickWebLinks::ShowNotesPage(caption, target.What == tyNotesTarget::Web ? target.Target
                                                                                        : url.toString());
            else
                QDesktopServices::openUrl(url);
            return false;
        }
        }
    } else {
        if (item->IsPlaying) {
            Warning(QStringLiteral("You cannot insert before this item because it is being played."));
            return false;
        }
        // A fresh item is filled in so that the item from the log is left untouched. It takes over
        // the Reference and estimated start of the item it goes before.
        auto script = std::make_shared<cLogItem>();
        script->Reference = Reference;
        script->EstimatedStartDateTime = item->EstimatedStartDateTime;
        script->ItemType = itScript;
        script->ScheduledEndType = etAuto;
        script->ActualEndType = etAuto;
        script->ItemStatus = stGood;
        item = script;
    }
    QFont font;
    // Without settings or a stored font, the default QFont is used.
    if (const auto settings = log->Settings(); settings && !settings->LogItemFont.isEmpty())
        font.fromString(settings->LogItemFont);
    const QVariant saved = ShowNotesWindow
                               ? ShowNotesWindow(item, font, allowEdits, bEditExisting)
                               : frmLogItemNotes::DisplayLogItemNotes(item, &font, allowEdits, bEditExisting);
    // True needs a valid, true answer from the window and the right to edit, so a read-only
    // viewing returns false whatever the window answers.
    return saved.isValid() && saved.toBool() && allowEdits;
}

} // namespace LogFunctions
