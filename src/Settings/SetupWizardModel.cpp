#include "Settings/SetupWizardModel.h"

#include "Platform/UserDefaults.h"

namespace kv {

void SetupWizardModel::finish()
{
    // The step first: the root view switches screens as soon as the flag flips.
    UserDefaults::standard().setValue(QStringLiteral("wizardCurrentStep"), 0);
    UserDefaults::standard().setValue(QStringLiteral("hasCompletedSetup"), true);
}

void SetupWizardModel::resetWizard() { UserDefaults::standard().setValue(QStringLiteral("hasCompletedSetup"), false); }

} // namespace kv
