#pragma once

#include "Platform/SettingsKeys.h"
#include <QObject>
#include <optional>

namespace kv {

// The wizard's steps; the raw value is the position in the step order.
enum class WizardStep {
    welcome = 0,
    persona,
    legal,
    permissions,
    tetherfold,
    storageMapping,
    tidyloom,
    smartRename,
    flickdeck,
    complete,
};

namespace WizardFlow {
// The step for a stored raw value: 1 to 9 select their step, anything else
// the welcome step.
WizardStep resolve(qint64 stored);
// The step the wizard moves to; the persona step is passed over unless the
// marketing flag is on. From the completion step (next) or the welcome step
// (back) it stays where it is.
WizardStep next(WizardStep from, bool marketingMode);
WizardStep previous(WizardStep from, bool marketingMode);
} // namespace WizardFlow

// The wizard frame: the stored step ("wizardCurrentStep"), the navigation the
// steps call, and the end of setup ("hasCompletedSetup").
class SetupWizardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentStep READ currentStep NOTIFY currentStepChanged)
public:
    static inline const QString& currentStepKey = SettingsKeys::wizardCurrentStep;

    explicit SetupWizardModel(QObject* parent = nullptr);

    int currentStep() const;

    Q_INVOKABLE void nextStep();
    Q_INVOKABLE void previousStep();
    // Setup done; the step goes back to the start for a later return.
    Q_INVOKABLE void finishSetup();
    // Run each time the wizard comes on screen.
    Q_INVOKABLE void appear();
    // Brings the wizard back; the stored step is left as it is.
    Q_INVOKABLE static void resetWizard();

    // The step a scripted screenshot run wants to show. Setting a step keeps
    // the stored step aside; clearing it puts the stored step back, so the
    // run leaves the user's place in the wizard as it found it.
    static std::optional<WizardStep> debugInitialStep();
    static void setDebugInitialStep(std::optional<WizardStep> step);

signals:
    void currentStepChanged();

private:
    void store(WizardStep step);
};

} // namespace kv
