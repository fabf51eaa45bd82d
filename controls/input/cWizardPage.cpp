// Copying a page record for a second use in a wizard.
#include "controls/input/cWizardPage.h"

std::shared_ptr<cWizardPage> cWizardPage::Copy() const
{
    auto copy = std::make_shared<cWizardPage>(*this);
    copy->BackVisible = copy->NextVisible = copy->CancelVisible = true;
    copy->mWizardPosition = -1;
    return copy;
}
