// cProfiles over the profile store and its two dialogs.
#include "controls/profiles/cProfiles.h"

#include "controls/profiles/ProfileServices.h"
#include "controls/profiles/ProfileStore.h"
#include "controls/profiles/frmProfileManagement.h"
#include "controls/profiles/frmProfiles.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include <limits>

void cProfiles::setProfileName(const QString& value)
{
    mProfileName = value.isEmpty() ? ProfileStore::kDefaultProfile : value;
}

QString cProfiles::GetProfileName(const QString& DataLocationRegKey, QWidget* ParentForm)
{
    Q_UNUSED(ParentForm);
    if (!ProfileStore::MultipleProfilesEnabled())
        return ProfileStore::kDefaultProfile;
    // The chooser may change the pointer; the caller's comes back afterwards.
    const bool hadOverride = QGuiApplication::overrideCursor() != nullptr;
    const QCursor previous = hadOverride ? *QGuiApplication::overrideCursor() : QCursor();
    QString answer;
    {
        frmProfiles chooser;
        if (!DataLocationRegKey.isEmpty())
            chooser.DataLocation = DataLocationRegKey;
        answer = chooser.GetProfileName(mProfileName);
        QApplication::processEvents();
    }
    if (hadOverride)
        QGuiApplication::changeOverrideCursor(previous);
    return answer;
}

void cProfiles::ManageProfiles(const QString& DataLocationRegKey, QWidget* ParentForm)
{
    Q_UNUSED(ParentForm);
    frmProfileManagement dialog;
    if (!DataLocationRegKey.isEmpty())
        dialog.DataLocation = DataLocationRegKey;
    dialog.UpdateDisplay();
    dialog.exec();
}

int16_t cProfiles::NumberProfiles() const
{
    if (!ProfileStore::MultipleProfilesEnabled())
        return 1;
    const int count = ProfileStore::CountProfiles();
    return static_cast<int16_t>(std::min(count, int(std::numeric_limits<int16_t>::max())));
}

bool cProfiles::MultipleProfilesEnabled() const
{
    return ProfileStore::MultipleProfilesEnabled();
}

void cProfiles::setMultipleProfilesEnabled(bool value)
{
    ProfileServices::settleTrace();
    ProfileStore::SetMultipleProfilesEnabled(value);
}

QString cProfiles::GetProfileDescription(const QString& ProfileName) const
{
    const QString description = ProfileStore::StoredDescription(ProfileName).trimmed();
    return description.isEmpty() ? ProfileName : description;
}
