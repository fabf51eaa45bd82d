// Removal of a cart's files from the local audio cache.
#include "station/CacheFiles.h"

#include <QDir>
#include <QFileInfo>

namespace CacheFiles {

void RemoveMatching(const QString& Base)
{
    if (Base.isEmpty())
        return;
    const QFileInfo info(Base);
    QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files))
        folder.remove(name);
}

} // namespace CacheFiles
