// The configuration-profile store over the machine hive of the registry store.
#include "controls/profiles/ProfileStore.h"

#include "controls/profiles/ProfileServices.h"

#include <QDir>
#include <QFileInfo>

#include <sys/vfs.h>

#include <array>

namespace ProfileStore {

namespace {

const QString kProductKeys[] = {QStringLiteral("SOFTWARE\\Kestrane\\Belfry\\Profiles\\"),
                                QStringLiteral("SOFTWARE\\Kestrane\\Talven v3\\Profiles\\")};

QString profileKey(const QString& name)
{
    return kProfilesKey + QLatin1Char('\\') + name;
}

// The filesystem of the nearest existing folder of a path; 0 when unknown.
long filesystemTypeOf(const QString& path)
{
    QFileInfo info(path);
    QString probe = info.absoluteFilePath();
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).absolutePath();
        if (parent == probe)
            break;
        probe = parent;
    }
    struct statfs fs {};
    if (probe.isEmpty() || statfs(QFile::encodeName(probe).constData(), &fs) != 0)
        return 0;
    return static_cast<long>(fs.f_type);
}

} // namespace

bool IsSafeProfileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QStringLiteral(".."));
}

QStringList ProfileNames()
{
    return ProfileServices::subKeys(kProfilesKey);
}

QStringList ReadProfileList()
{
    QStringList names = ProfileNames();
    if (names.isEmpty()) {
        WriteDescription(kDefaultProfile, kDefaultDescription);
        names << kDefaultProfile;
    }
    return names;
}

int CountProfiles()
{
    const int count = static_cast<int>(ProfileNames().size());
    return count == 0 ? 1 : count;
}

QString StoredDescription(const QString& name)
{
    if (!IsSafeProfileName(name))
        return QString();
    return ProfileServices::getString(profileKey(name), kDescriptionValue);
}

QString DisplayDescription(const QString& name)
{
    const QString description = StoredDescription(name).trimmed();
    return description.isEmpty() ? name + QStringLiteral(" Profile") : description;
}

bool WriteDescription(const QString& name, const QString& description)
{
    if (!IsSafeProfileName(name)) {
        ProfileServices::trace(QStringLiteral("Exit (unsafe profile name) ProfileStore.WriteDescription"));
        return false;
    }
    return ProfileServices::saveString(profileKey(name), kDescriptionValue, description);
}

bool DeleteProfile(const QString& name)
{
    // An empty name would remove the whole profiles key.
    if (!IsSafeProfileName(name)) {
        ProfileServices::trace(QStringLiteral("Exit (unsafe profile name) ProfileStore.DeleteProfile"));
        return false;
    }
    bool ok = ProfileServices::deleteKey(profileKey(name));
    for (const QString& product : kProductKeys)
        ok = ProfileServices::deleteKey(product + name) && ok;
    return ok;
}

bool MultipleProfilesEnabled()
{
    return ProfileServices::getLong(kProfilesKey, kSwitchValue) != 0;
}

bool SetMultipleProfilesEnabled(bool on)
{
    return ProfileServices::saveLong(kProfilesKey, kSwitchValue, on ? 1 : 0);
}

bool IsFolderLocation(const QString& dataLocation)
{
    return dataLocation.startsWith(QStringLiteral("\\\\")) ||
           (dataLocation.size() >= 2 && dataLocation.at(1) == QLatin1Char(':')) ||
           dataLocation.startsWith(QLatin1Char('/'));
}

bool IsNetworkFilesystemType(long fsType)
{
    // NFS, CIFS, SMB and SMB2 superblock magics.
    constexpr std::array<unsigned long, 4> kNetwork{0x6969UL, 0xFF534D42UL, 0x517BUL, 0xFE534D42UL};
    for (unsigned long magic : kNetwork) {
        if (static_cast<unsigned long>(fsType) == magic)
            return true;
    }
    return false;
}

QString ClassifyLocation(const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("localdrive");
    if (value.startsWith(QStringLiteral("\\\\")))
        return QStringLiteral("network");
    if (value.contains(QStringLiteral("{sql"), Qt::CaseInsensitive) ||
        value.contains(QStringLiteral("server="), Qt::CaseInsensitive) ||
        value.contains(QStringLiteral("Data Source="), Qt::CaseInsensitive))
        return QStringLiteral("server");
    if (value.startsWith(QLatin1Char('/')) && IsNetworkFilesystemType(filesystemTypeOf(value)))
        return QStringLiteral("networkdrive");
    return QStringLiteral("localdrive");
}

QString LocationKind(const QString& dataLocation, const QString& name, ProbeOrder order)
{
    if (!IsSafeProfileName(name))
        return QStringLiteral("localdrive");
    QString found;
    if (IsFolderLocation(dataLocation)) {
        QString folder = dataLocation;
        if (folder.startsWith(QLatin1Char('/')))
            folder = QDir::cleanPath(folder);
        const QString ini = folder + QLatin1Char('/') + name + QStringLiteral("/Settings.ini");
        const std::array<std::pair<const char*, const char*>, 3> entries{
            {{"Database", "Connect"}, {"Database", "Location"}, {"FileLocations", "Data"}}};
        for (const auto& [section, key] : entries) {
            found = ProfileServices::iniString(QLatin1String(section), QLatin1String(key), ini);
            if (!found.isEmpty())
                break;
        }
    } else {
        const QString own = dataLocation + QLatin1Char('\\') + name;
        const QString files = own + QStringLiteral("\\FileLocations");
        using Entry = std::pair<const QString*, const char*>;
        const std::array<Entry, 7> chooser{{{&files, "SQLServerConnection"},
                                            {&files, "SQLServerConnect"},
                                            {&files, "DatabaseConnect"},
                                            {&own, "DatabaseConnect"},
                                            {&own, "DatabasePath"},
                                            {&own, "AudioLocation1"},
                                            {&files, "Data"}}};
        const std::array<Entry, 7> management{{{&files, "DatabaseConnect"},
                                               {&files, "SQLServerConnection"},
                                               {&files, "SQLServerConnect"},
                                               {&own, "DatabaseConnect"},
                                               {&own, "DatabasePath"},
                                               {&own, "AudioLocation1"},
                                               {&files, "Data"}}};
        for (const auto& [key, value] : order == ProbeOrder::Chooser ? chooser : management) {
            found = ProfileServices::getString(*key, QLatin1String(value)).trimmed();
            if (!found.isEmpty())
                break;
        }
    }
    // The value may be a connection text with a password: it is classified only.
    return ClassifyLocation(found);
}

} // namespace ProfileStore
