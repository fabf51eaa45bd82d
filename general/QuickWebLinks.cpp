#include "general/QuickWebLinks.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cRegistryFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace QuickWebLinks {

namespace {

const QString kProgramKey =
    QStringLiteral("Software\\Kestrane\\Talven v4\\Tools\\Remote Editing\\Dorid Ezodide");
const QString kNotesFolderValue = QStringLiteral("NotesFolder");

bool isWeb(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

std::function<void(const QString&, const QString&)> ShowNotesPage;

QString NotesFolder()
{
    return cRegistryFunctions::GetRegistryString(cRegistryFunctions::HKEY_CURRENT_USER_ROOT, kProgramKey,
                                                 kNotesFolderValue)
        .trimmed();
}

bool SetNotesFolder(const QString& Folder)
{
    return cRegistryFunctions::SaveRegistryString(cRegistryFunctions::HKEY_CURRENT_USER_ROOT, kProgramKey,
                                                  kNotesFolderValue, Folder);
}

bool IsLocal(const QString& Url)
{
    return Url.startsWith(QLatin1String("file://"), Qt::CaseInsensitive) || QDir::isAbsolutePath(Url);
}

QString LocalPath(const QString& Url)
{
    if (Url.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        const QUrl url(Url);
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    return QDir::isAbsolutePath(Url) ? QDir::cleanPath(Url) : QString();
}

bool IsInsideFolder(const QString& Path, const QString& Folder)
{
    if (Path.isEmpty() || Folder.isEmpty())
        return false;
    const QString root = QFileInfo(Folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return false;
    // A file that does not exist yet is judged by its folder; one that does
    // (perhaps a link) by where it really is.
    const QFileInfo file(QDir::cleanPath(Path));
    QString real = file.exists() ? file.canonicalFilePath() : QString();
    if (real.isEmpty()) {
        const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
        if (parent.isEmpty() || file.fileName().isEmpty() || file.fileName() == QLatin1String(".."))
            return false;
        real = parent + QLatin1Char('/') + file.fileName();
    }
    return real.startsWith(root + QLatin1Char('/'));
}

bool OpenScriptNotes(const QString& Caption, const QString& Notes)
{
    QString url = Notes.trimmed();
    if (url.isEmpty() || !ShowNotesPage)
        return false;
    if (!isWeb(url)) {
        const QString folder = NotesFolder();
        QString path;
        if (IsLocal(url)) {
            path = LocalPath(url);
        } else {
            // A bare name (written with either separator) lies in the notes folder.
            QString name = url;
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (!folder.isEmpty() && !name.contains(QLatin1Char('/')))
                path = QDir(folder).filePath(name);
            else if (QDir::isAbsolutePath(name))
                path = QDir::cleanPath(name);
        }
        if (!IsInsideFolder(path, folder)) {
            kzGeneral::WriteDebugLog(QStringLiteral("Notes link refused: ") + url, kzGeneral::dlNormal);
            kzGeneral::ShowMessage(
                folder.isEmpty()
                    ? QStringLiteral("The notes name the file \"%1\", but no notes folder is set up, so it "
                                     "cannot be opened.")
                          .arg(url)
                    : QStringLiteral("The notes name the file \"%1\", which is outside the notes folder "
                                     "\"%2\", so it cannot be opened.")
                          .arg(url, folder),
                kzGeneral::MessageIcon::Warning);
            return false;
        }
        url = path;
    }
    ShowNotesPage(Caption, url);
    return true;
}

} // namespace QuickWebLinks
