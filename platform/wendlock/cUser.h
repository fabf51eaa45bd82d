// The logged-in user: identity, names, rights and preferences, filled from the
// server's vcard.
#pragma once

#include "platform/wendlock/cUserAudioPermissions.h"
#include "platform/wendlock/cUserPermissions.h"
#include "platform/wendlock/cUserPreferences.h"

#include <QObject>
#include <QString>

#include <cstdint>

class cUser : public QObject {
    Q_OBJECT
public:
    // Bits of ApplicationMask in the notices: 1 the general values, 4 the log display's.
    static constexpr int32_t kAllApplications = 5;

    explicit cUser(QObject* parent = nullptr);

    QString UserGUID;
    QString LoginName;
    QString UserName;
    QString DisplayName;

    cUserPermissions& Permissions() { return mPermissions; }
    const cUserPermissions& Permissions() const { return mPermissions; }
    cUserAudioPermissions& AudioPermissions() { return mAudioPermissions; }
    const cUserAudioPermissions& AudioPermissions() const { return mAudioPermissions; }
    cUserPreferences& Preferences() { return mPreferences; }
    const cUserPreferences& Preferences() const { return mPreferences; }

    // Replaces the log and cart rights and raises PermissionsChanged when they differ.
    void SetPermissions(const cUserPermissions& permissions, const cUserAudioPermissions& audioPermissions);

    // The vcard: the user's text form, one attribute a field, the preferences
    // as one nested list. Loading starts from an empty user, ignores attributes
    // it does not know and raises the notices for what changed.
    void LoadVCard(const QString& VCard);
    QString VCard() const;

    bool operator==(const cUser& other) const;

signals:
    void PermissionsChanged(int32_t ApplicationMask, const QString& PermissionName);
    void PreferencesChanged(int32_t ApplicationMask, const QString& PreferenceName);

private:
    cUserPermissions mPermissions;
    cUserAudioPermissions mAudioPermissions;
    cUserPreferences mPreferences;
};
