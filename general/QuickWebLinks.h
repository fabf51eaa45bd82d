// Which pages the program's small web window may open and write: local means
// an absolute path or a file:// URL, and a local file named by a script item's
// notes is opened, written or saved only inside the configured notes folder.
#pragma once

#include <QString>

#include <functional>

namespace QuickWebLinks {

// The notes folder: the value NotesFolder under the program's key of the
// current user (empty: no folder, so no local notes file is opened).
QString NotesFolder();
bool SetNotesFolder(const QString& Folder);
// The social-post folder, the files a social post may include: the value
// SocialPostFolder beside NotesFolder (empty: none, so nothing to include).
QString SocialPostFolder();
bool SetSocialPostFolder(const QString& Folder);

// An absolute path or a file:// URL.
bool IsLocal(const QString& Url);
// The file path of a local address ("" for any other).
QString LocalPath(const QString& Url);
// Path (which need not exist yet) lies below Folder once every link on the
// way is resolved, a last link whose target is missing included.
bool IsInsideFolder(const QString& Path, const QString& Folder);
// Writes Bytes to Path when it lies inside Folder, through a temporary file
// in the file's real folder renamed over it; the folders are walked down from
// Folder without following links, so none swapped in after the check leads
// out. False with a reason in Error otherwise; the old file is then untouched.
bool WriteInsideFolder(const QString& Path, const QString& Folder, const QByteArray& Bytes,
                       QString* Error = nullptr);

// Shows a script item's notes (a web address, a file:// URL, a path or a bare
// file name of the notes folder) in the web window, modeless and without an
// owner. A local file outside the notes folder, or any local file when none is
// set, is refused with a message. False when refused or nothing can show it.
bool OpenScriptNotes(const QString& Caption, const QString& Notes);

// How the program shows a page (caption, address); its start-up sets it.
extern std::function<void(const QString& Caption, const QString& Url)> ShowNotesPage;

} // namespace QuickWebLinks
