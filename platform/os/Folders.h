// Where things live on Linux: the folders the program asked Windows for, and
// the finder for the resources shipped in share/.
#pragma once

#include <QString>
#include <QStringList>

namespace kzos {

// The common application data folder: $XDG_DATA_HOME, default ~/.local/share.
QString commonAppDataFolder();

// The trace folder: $XDG_STATE_HOME/Kestrane/DebugFiles (default ~/.local/state/...).
QString traceFolder();

// $XDG_CONFIG_HOME/Kestrane (default ~/.config/Kestrane), where the registry hives live.
QString configFolder();

// The folder of the running executable.
QString programFolder();

// Where share/ files are looked for, in order: $KZ_SHARE_DIR when set,
// <exe dir>/../share/kestrane (install tree), <exe dir>/share, then the
// source tree's share/ (for running from a build tree).
QStringList shareFolders();

// The first share folder that holds relativePath, as a full path; empty when
// none does.
QString findResource(const QString& relativePath);

} // namespace kzos
