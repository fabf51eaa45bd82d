// Pictures of the profile dialogs, drawn by code: the six location kinds and
// the three item buttons of the management dialog.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ProfileIcons {

// One of "local", "network", "networkdrive", "localdrive", "server", "lt";
// an unknown key gets the "localdrive" picture.
QPixmap LocationPicture(const QString& kind, int size = 32);

QIcon AddIcon();
QIcon RenameIcon();
QIcon DeleteIcon();

} // namespace ProfileIcons
