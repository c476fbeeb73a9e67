#pragma once

#include <QObject>

namespace kv {

// The setup gate's two stored values: "hasCompletedSetup" and the wizard's
// step, "wizardCurrentStep".
class SetupWizardModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Ends the wizard: setup done, the step back at the start.
    Q_INVOKABLE static void finish();
    // Brings the wizard back at the next appearance of the root view.
    Q_INVOKABLE static void resetWizard();
};

} // namespace kv
