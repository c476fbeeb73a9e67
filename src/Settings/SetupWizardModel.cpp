/*
 * Drives a ten-step wizard whose position lives in Settings rather than in the model. Each move
 * reads the stored number, turns it into a valid step, asks WizardFlow for the neighbour and
 * writes that back; the change signal of Settings then tells the view. A scripted run can force a
 * step through a file-wide value that appear() writes to the same setting, and clearing that value
 * restores what was stored before.
 */
#include "Settings/SetupWizardModel.h"

#include "Demo/DemoMode.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"

namespace kv {

namespace {
constexpr int stepCount = 10;

std::optional<WizardStep> g_debugStep;
// The stored step as it was before a scripted run first set a step.
std::optional<QVariant> g_stepBeforeDebug;

int raw(WizardStep s) { return static_cast<int>(s); }
} // namespace

namespace WizardFlow {

WizardStep resolve(qint64 stored)
{
    // The range is tested on the 64-bit value before the cast, so a huge stored number cannot wrap
    // into a valid step. 9 gives complete, while 0, -1 and 10 all give welcome.
    return stored >= 1 && stored < stepCount ? static_cast<WizardStep>(stored) : WizardStep::welcome;
}

WizardStep next(WizardStep from, bool marketingMode)
{
    if (from == WizardStep::complete)
        return from;
    int to = raw(from) + 1;
    // With marketing mode off, welcome (0) goes to 1, which is persona, and so on to legal (2).
    if (static_cast<WizardStep>(to) == WizardStep::persona && !marketingMode)
        ++to;
    return static_cast<WizardStep>(to);
}

WizardStep previous(WizardStep from, bool marketingMode)
{
    if (from == WizardStep::welcome)
        return from;
    int to = raw(from) - 1;
    // The mirror of next(): with the mode off, legal (2) goes to 1 and then to welcome (0).
    if (static_cast<WizardStep>(to) == WizardStep::persona && !marketingMode)
        --to;
    return static_cast<WizardStep>(to);
}

} // namespace WizardFlow

SetupWizardModel::SetupWizardModel(QObject* parent) : QObject(parent)
{
    connect(&Settings::shared(), &Settings::wizardCurrentStepChanged, this, &SetupWizardModel::currentStepChanged);
}

int SetupWizardModel::currentStep() const
{
    return raw(WizardFlow::resolve(Settings::shared().wizardCurrentStep()));
}

void SetupWizardModel::store(WizardStep step) { Settings::shared().setWizardCurrentStep(raw(step)); }

void SetupWizardModel::nextStep()
{
    const auto from = static_cast<WizardStep>(currentStep());
    const WizardStep to = WizardFlow::next(from, DemoBadge::isMarketingMode());
    // At either end of the order the step comes back unchanged, and nothing is written.
    if (to != from)
        store(to);
}

void SetupWizardModel::previousStep()
{
    const auto from = static_cast<WizardStep>(currentStep());
    const WizardStep to = WizardFlow::previous(from, DemoBadge::isMarketingMode());
    if (to != from)
        store(to);
}

void SetupWizardModel::finishSetup()
{
    // The step first: the root view switches screens as soon as the flag flips.
    store(WizardStep::welcome);
    Settings::shared().setHasCompletedSetup(true);
}

void SetupWizardModel::appear()
{
    if (g_debugStep)
        store(*g_debugStep);
}

void SetupWizardModel::resetWizard() { Settings::shared().setHasCompletedSetup(false); }

std::optional<WizardStep> SetupWizardModel::debugInitialStep() { return g_debugStep; }

void SetupWizardModel::setDebugInitialStep(std::optional<WizardStep> step)
{
    UserDefaults& d = UserDefaults::standard();
    // Saved on the first forced step alone; a second one would otherwise save the first forced
    // step as the user's own. An invalid QVariant records that the key was absent, so clearing
    // removes the key instead of writing a value.
    if (step && !g_stepBeforeDebug)
        g_stepBeforeDebug = d.contains(currentStepKey) ? d.value(currentStepKey) : QVariant();
    if (!step && g_stepBeforeDebug) {
        if (g_stepBeforeDebug->isValid())
            d.setValue(currentStepKey, *g_stepBeforeDebug);
        else
            d.remove(currentStepKey);
        g_stepBeforeDebug.reset();
    }
    g_debugStep = step;
}

} // namespace kv
