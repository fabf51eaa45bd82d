// The folder mapping from the Windows special folders to the XDG layout.
#include "platform/os/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kzos {

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
QString xdgFolder(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + fallbackUnderHome);
}

} // namespace

QString commonAppDataFolder()
{
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString traceFolder()
{
    return xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) +
           QStringLiteral("/Kestrane/DebugFiles");
}

QString configFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Kestrane");
}

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.exists() ? QFileInfo(exe.symLinkTarget()).absolutePath() : QDir::currentPath();
}

QStringList shareFolders()
{
    QStringList folders;
    const QString fromEnv = qEnvironmentVariable("KZ_SHARE_DIR");
    if (!fromEnv.isEmpty())
        folders << QDir::cleanPath(fromEnv);
    const QString exe = programFolder();
    folders << QDir::cleanPath(exe + QStringLiteral("/../share/kestrane"))
            << QDir::cleanPath(exe + QStringLiteral("/share"));
#ifdef KZ_SOURCE_SHARE_DIR
    folders << QDir::cleanPath(QStringLiteral(KZ_SOURCE_SHARE_DIR));
#endif
    return folders;
}

QString findResource(const QString& relativePath)
{
    // A resource name never climbs out of the share folders.
    const QString clean = QDir::cleanPath(relativePath);
    if (clean.isEmpty() || QDir::isAbsolutePath(clean) || clean == u".." ||
        clean.startsWith(QStringLiteral("../")))
        return QString();
    for (const QString& folder : shareFolders()) {
        const QString candidate = folder + u'/' + clean;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

} // namespace kzos
