// The file service object.
#include "platform/gadwall/cFileFunctions.h"

#include "platform/os/Cp1252.h"
#include "platform/os/Folders.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStringList>

#include <mutex>

namespace {

constexpr int64_t kTicksPerMs = 10000;
// Milliseconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDiffMs = 11644473600000LL;

int64_t toTicks(const QDateTime& dt)
{
    return dt.isValid() ? (dt.toMSecsSinceEpoch() + kEpochDiffMs) * kTicksPerMs : 0;
}

QDateTime fromTicks(int64_t ticks)
{
    return QDateTime::fromMSecsSinceEpoch(ticks / kTicksPerMs - kEpochDiffMs, Qt::UTC);
}

struct Search {
    QStringList names;
    qsizetype next = 0;
};

struct Searches {
    std::mutex mutex;
    QMap<int32_t, Search> open;
    int32_t lastHandle = 0;
};

Searches& searches()
{
    static Searches s;
    return s;
}

// Splits "folder/pattern" and lists the matches (without "." and "..").
QFileInfoList matches(const QString& pattern, QDir::Filters kinds)
{
    const QFileInfo info(pattern);
    QString name = info.fileName();
    if (name == QLatin1String("*.*"))
        name = QStringLiteral("*");
    QDir dir = info.dir();
    dir.setNameFilters({name});
    dir.setFilter(kinds | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::Name);
    return dir.entryInfoList();
}

bool copyRecursive(const QString& source, const QString& destination, bool overwrite)
{
    const QFileInfo src(source);
    if (src.isDir()) {
        if (!QDir().mkpath(destination))
            return false;
        bool ok = true;
        const QDir dir(source);
        for (const QFileInfo& child :
             dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            ok = copyRecursive(child.filePath(), destination + QLatin1Char('/') + child.fileName(),
                               overwrite) &&
                 ok;
        return ok;
    }
    if (QFileInfo::exists(destination)) {
        if (!overwrite)
            return false;
        QFile::remove(destination);
    }
    return QFile::copy(source, destination);
}

} // namespace

bool cFileFunctions::FileExists(const QString& Path)
{
    const QFileInfo info(Path);
    return !Path.isEmpty() && info.exists() && !info.isDir();
}

bool cFileFunctions::FolderExists(const QString& Path)
{
    return !Path.isEmpty() && QFileInfo(Path).isDir();
}

bool cFileFunctions::CreateFolder(const QString& Path, bool)
{
    if (Path.isEmpty())
        return false;
    QDir().mkpath(Path);
    return QFileInfo(Path).isDir();
}

int64_t cFileFunctions::GetFileSize(const QString& Path, int64_t& Size)
{
    const QFileInfo info(Path);
    Size = (!Path.isEmpty() && info.exists() && !info.isDir()) ? info.size() : -1;
    return Size;
}

int64_t cFileFunctions::GetFolderSize(const QString& Folder, int64_t& Size)
{
    Size = 0;
    if (!FolderExists(Folder))
        return Size;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        Size += it.fileInfo().size();
    }
    return Size;
}

int64_t cFileFunctions::GetDiskSize(const QString& Path, bool FreeSpace, int64_t& Size)
{
    const QStorageInfo storage(Path);
    Size = 0;
    if (storage.isValid() && storage.isReady())
        Size = FreeSpace ? storage.bytesAvailable() : storage.bytesTotal();
    if (Size < 0)
        Size = 0;
    return Size;
}

QString cFileFunctions::GetFileExtension(const QString& Path)
{
    return QFileInfo(Path).suffix();
}

QString cFileFunctions::GetFileName(const QString& Path)
{
    return QFileInfo(Path).fileName();
}

QString cFileFunctions::GetFileTitle(const QString& Path)
{
    return QFileInfo(Path).completeBaseName();
}

QString cFileFunctions::GetFolderName(const QString& Path, bool TrailingSeparator)
{
    const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? QString() : Path.left(slash);
    if (slash == 0)
        folder = QStringLiteral("/");
    if (TrailingSeparator && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString cFileFunctions::GetParentFolder(const QString& Path)
{
    QString path = Path;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return GetFolderName(path, false);
}

QString cFileFunctions::RemoveExtension(const QString& Path)
{
    const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = Path.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? Path.left(dot) : Path;
}

QString cFileFunctions::GetSpecialFolder(int32_t Folder)
{
    switch (Folder) {
    case kCommonAppData:
        return kzos::commonAppDataFolder();
    case kWindowsFolder:
        return QStringLiteral("/");
    default:
        return QString();
    }
}

QString cFileFunctions::FindFirstFile(const QString& Pattern, int32_t Attributes, int32_t& Handle)
{
    Handle = 0;
    const QFileInfoList found = matches(Pattern, (Attributes & kSearchFolders) ? QDir::Dirs : QDir::Files);
    if (found.isEmpty())
        return QString();
    Search search;
    for (const QFileInfo& info : found)
        search.names << info.fileName();
    search.next = 1;
    const QString first = search.names.first();
    std::lock_guard lock(searches().mutex);
    Handle = ++searches().lastHandle;
    searches().open.insert(Handle, search);
    return first;
}

QString cFileFunctions::FindNextFile(int32_t Handle)
{
    std::lock_guard lock(searches().mutex);
    auto it = searches().open.find(Handle);
    if (it == searches().open.end() || it->next >= it->names.size())
        return QString();
    return it->names.at(it->next++);
}

void cFileFunctions::FindClose(int32_t Handle)
{
    std::lock_guard lock(searches().mutex);
    searches().open.remove(Handle);
}

bool cFileFunctions::GetFileTimes(const QString& Path, tyFileTimes& Times, bool* Result)
{
    const QFileInfo info(Path);
    const bool ok = !Path.isEmpty() && info.exists();
    Times = {};
    if (ok) {
        QDateTime created = info.birthTime();
        if (!created.isValid())
            created = info.metadataChangeTime();
        Times.CreationTime = toTicks(created);
        Times.LastWriteTime = toTicks(info.lastModified());
        Times.LastAccessTime = toTicks(info.lastRead());
    }
    if (Result)
        *Result = ok;
    return ok;
}

bool cFileFunctions::SetFileTimes(const QString& Path, const tyFileTimes& Times, bool* Result)
{
    QFile file(Path);
    bool ok = file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    if (ok && Times.LastWriteTime)
        ok = file.setFileTime(fromTicks(Times.LastWriteTime), QFileDevice::FileModificationTime);
    if (ok && Times.LastAccessTime)
        ok = file.setFileTime(fromTicks(Times.LastAccessTime), QFileDevice::FileAccessTime);
    if (Result)
        *Result = ok;
    return ok;
}

bool cFileFunctions::CopyFiles(const QString& Source, const QString& Destination, const QString&, int32_t,
                               int32_t, bool Overwrite, bool* Result)
{
    QString target = Destination;
    const QFileInfo src(Source);
    if (!src.exists()) {
        if (Result)
            *Result = false;
        return false;
    }
    if (!src.isDir() && QFileInfo(Destination).isDir())
        target = Destination + QLatin1Char('/') + src.fileName();
    const bool ok = copyRecursive(Source, target, Overwrite);
    if (Result)
        *Result = ok;
    return ok;
}

bool cFileFunctions::DeleteFiles(const QString& Pattern, const QString&, int32_t, int32_t, int32_t,
                                 bool* Result)
{
    // Only a full folder path with a name pattern: an empty or bare pattern
    // would otherwise act on the working folder.
    if (!QFileInfo(Pattern).isAbsolute() || QFileInfo(Pattern).fileName().isEmpty()) {
        if (Result)
            *Result = false;
        return false;
    }
    bool ok = true;
    for (const QFileInfo& info : matches(Pattern, QDir::AllEntries)) {
        if (info.isDir() && !info.isSymLink())
            ok = QDir(info.filePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(info.filePath()) && ok;
    }
    if (Result)
        *Result = ok;
    return ok;
}

QString cFileFunctions::ReadTextFile(const QString& Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return kzos::fromCp1252(file.readAll());
}
