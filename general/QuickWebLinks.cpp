#include "general/QuickWebLinks.h"

#include "general/kzGeneral.h"
#include "platform/gadwall/cRegistryFunctions.h"
#include "platform/os/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace QuickWebLinks {

namespace {

const QString kProgramKey =
    QStringLiteral("Software\\Kestrane\\Talven v4\\Tools\\Remote Editing\\Dorid Ezodide");
const QString kNotesFolderValue = QStringLiteral("NotesFolder");
const QString kSocialPostFolderValue = QStringLiteral("SocialPostFolder");
// Links followed before a path counts as going round.
constexpr int kMaxLinks = 40;

bool isWeb(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Where a write to Path would land: the real folder of the file, and the
// target of the file itself when it is a link (followed again, even when that
// target does not exist yet). Empty when a folder on the way is missing or the
// links go round.
QString resolved(const QString& Path, int depth = 0)
{
    if (depth > kMaxLinks || Path.isEmpty())
        return QString();
    const QFileInfo file(QDir::cleanPath(Path));
    const QString name = file.fileName();
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        return QString();
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QString();
    const QFileInfo real(folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name);
    if (real.isSymLink())
        return resolved(real.symLinkTarget(), depth + 1);
    return real.filePath();
}

// A folder setting under the program's key of the current user.
QString setting(const QString& name)
{
    return cRegistryFunctions::GetRegistryString(cRegistryFunctions::HKEY_CURRENT_USER_ROOT, kProgramKey, name)
        .trimmed();
}

bool setSetting(const QString& name, const QString& value)
{
    return cRegistryFunctions::SaveRegistryString(cRegistryFunctions::HKEY_CURRENT_USER_ROOT, kProgramKey, name,
                                                  value);
}

} // namespace

std::function<void(const QString&, const QString&)> ShowNotesPage;

QString NotesFolder()
{
    return setting(kNotesFolderValue);
}

bool SetNotesFolder(const QString& Folder)
{
    return setSetting(kNotesFolderValue, Folder);
}

QString SocialPostFolder()
{
    return setting(kSocialPostFolderValue);
}

bool SetSocialPostFolder(const QString& Folder)
{
    return setSetting(kSocialPostFolderValue, Folder);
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
    return resolved(Path).startsWith(root + QLatin1Char('/'));
}

bool WriteInsideFolder(const QString& Path, const QString& Folder, const QByteArray& Bytes, QString* Error)
{
    const QString root = Folder.isEmpty() ? QString() : QFileInfo(Folder).canonicalFilePath();
    const QString real = resolved(Path);
    if (real.isEmpty() || root.isEmpty() || !IsInsideFolder(real, root)) {
        if (Error)
            *Error = QStringLiteral("the file is outside the notes folder");
        return false;
    }
    // The write walks down from the folder itself, so a folder on the way
    // that becomes a link after this check fails it instead of leading out.
    std::string why;
    if (!kzos::atomicWriteFileBeneath(QFile::encodeName(root).toStdString(),
                                      QFile::encodeName(real.mid(root.size() + 1)).toStdString(),
                                      Bytes.toStdString(), &why)) {
        if (Error)
            *Error = QString::fromLocal8Bit(why.c_str());
        return false;
    }
    return true;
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
