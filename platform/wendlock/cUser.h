// The logged-in user: identity, names and rights, filled from the server's vcard.
#pragma once

#include "platform/wendlock/cUserPermissions.h"

#include <QObject>
#include <QString>

#include <memory>

class cUser : public QObject {
    Q_OBJECT
public:
    explicit cUser(QObject* parent = nullptr);

    QString UserGUID;
    QString LoginName;
    QString UserName;
    QString DisplayName;

    cUserPermissions& Permissions() { return mPermissions; }
    const cUserPermissions& Permissions() const { return mPermissions; }
    // Replaces the rights and says so (PermissionsChanged) when they differ.
    void SetPermissions(const cUserPermissions& permissions);

    // The vcard: the user's text form, one attribute a field. Loading starts
    // from an empty user and ignores attributes it does not know.
    void LoadVCard(const QString& VCard);
    QString VCard() const;

    bool operator==(const cUser& other) const;

signals:
    void PermissionsChanged();
    void PreferencesChanged();

private:
    cUserPermissions mPermissions;
};
