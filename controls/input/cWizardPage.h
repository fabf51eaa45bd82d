// The settings of one wizard page: the frame holding its controls, the
// host's two keys for it, its buttons' states and its headline. Passive: the
// wizard reads it each time it shows the page.
#pragma once

#include "controls/render/StdPicture.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class uWizard;

class cWizardPage {
public:
    QPointer<QWidget> PageFrame;
    int32_t PageReference = 0;
    QString UserData;
    bool BackVisible = true;
    bool BackEnabled = true;
    QString BackCaption = QStringLiteral("< &Back");
    bool BackDefault = false;
    bool BackCancel = false;
    bool NextVisible = true;
    bool NextEnabled = true;
    QString NextCaption = QStringLiteral("&Next >");
    bool NextDefault = true;
    bool NextCancel = false;
    bool CancelVisible = true;
    bool CancelEnabled = true;
    QString CancelCaption = QStringLiteral("&Cancel");
    bool CancelDefault = false;
    bool CancelCancel = true;
    QString Headline;
    QString SubHeadline;
    StdPicture PageIcon;

    // A fresh record with the same settings (the three visibility flags
    // reset to shown) that a wizard will accept.
    std::shared_ptr<cWizardPage> Copy() const;

    int32_t WizardPosition() const { return mWizardPosition; }

private:
    friend class uWizard;
    // The index in the wizard's list; stays set once added, so a record is
    // never added twice.
    int32_t mWizardPosition = -1;
};

using WizardPagePtr = std::shared_ptr<cWizardPage>;
