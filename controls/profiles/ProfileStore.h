// The configuration-profile store: one key of the machine hive that lists the
// profiles with their descriptions and holds the multiple-profiles switch.
// The chooser, the management dialog and cProfiles share these rules.
#pragma once

#include <QString>
#include <QStringList>

namespace ProfileStore {

inline const QString kProfilesKey = QStringLiteral("SOFTWARE\\Kestrane\\Profiles");
inline const QString kSwitchValue = QStringLiteral("EnableMultipleProfiles");
inline const QString kDescriptionValue = QStringLiteral("ProfileDescription");
inline const QString kDefaultProfile = QStringLiteral("Profile1");
inline const QString kDefaultDescription = QStringLiteral("Standard Profile");

// The two dialogs probe a profile's data in different orders.
enum class ProbeOrder { Chooser, Management };

// A name may form a key or a path only when it is not empty and holds no
// path separator and no "..": names read from the store are otherwise shown
// as they stand.
bool IsSafeProfileName(const QString& name);

// The direct sub-keys of the profiles key, as the store gives them.
QStringList ProfileNames();

// The profile list the dialogs show: an empty store gets the default profile.
QStringList ReadProfileList();

// The number of profiles without creating any: 1 when there are none.
int CountProfiles();

// The stored description, untrimmed; "" when missing.
QString StoredDescription(const QString& name);

// The description both dialogs show: trimmed, else name + " Profile".
QString DisplayDescription(const QString& name);

// Creating a profile and describing it anew are the same write.
bool WriteDescription(const QString& name, const QString& description);

// Removes the profile's key and the two product keys of the same name.
bool DeleteProfile(const QString& name);

bool MultipleProfilesEnabled();
bool SetMultipleProfilesEnabled(bool on);

// "localdrive", "networkdrive", "network" or "server": the icon key of the
// place the profile's data lives, found in the given data location.
QString LocationKind(const QString& dataLocation, const QString& name, ProbeOrder order);

// The classification of one found value (a path or a connection text).
QString ClassifyLocation(const QString& value);

// True for the filesystem types that stand for a mapped network drive.
bool IsNetworkFilesystemType(long fsType);

// True when the data location names a folder (an INI file per profile)
// rather than a key path under the machine hive.
bool IsFolderLocation(const QString& dataLocation);

} // namespace ProfileStore
