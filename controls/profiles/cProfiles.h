// The public face of the configuration profiles: which profile to use, the
// multiple-profiles switch, and the two dialogs. All state lives in the store.
#pragma once

#include <QString>

#include <cstdint>

class QWidget;

class cProfiles {
public:
    cProfiles() = default;

    // The caller's preferred profile; never empty.
    QString ProfileName() const { return mProfileName; }
    void setProfileName(const QString& value);

    // The profile to use: "Profile1" while multiple profiles are off; else the
    // chooser's answer ("" when the user cancelled). ParentForm is not used:
    // the dialogs are shown without an owner.
    QString GetProfileName(const QString& DataLocationRegKey = QString(), QWidget* ParentForm = nullptr);

    // Shows the management dialog modally and returns when it closes.
    void ManageProfiles(const QString& DataLocationRegKey = QString(), QWidget* ParentForm = nullptr);

    int16_t NumberProfiles() const;

    bool MultipleProfilesEnabled() const;
    void setMultipleProfilesEnabled(bool value);

    // The stored description trimmed, else the name itself.
    QString GetProfileDescription(const QString& ProfileName) const;

private:
    QString mProfileName = QStringLiteral("Profile1");
};
