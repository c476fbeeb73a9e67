/*
 * Checks the setup wizard's step order, finish and scripted runs, then rename previews and the
 * paired vertical swipe actions. The tests that touch settings share one pattern: create a
 * TempHome, put raw values in UserDefaults::standard(), call the model, and read the store back.
 * Expectations therefore rest mainly on what was stored, and keys and fallback values matter as
 * much as the calls. The preview test uses no settings at all.
 */
#include "Demo/DemoMode.h"
#include "Platform/UserDefaults.h"
#include "Settings/SetupWizardModel.h"
#include "Settings/WizardPreferences.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using kv::UserDefaults;
using kv::WizardStep;

namespace {

// Marketing mode is set through a static call and outlives a test, so the destructor turns it off
// even when a test returns early. It always ends at false, not at the earlier value.
struct MarketingFlag {
    explicit MarketingFlag(bool on) { kv::DemoBadge::setMarketingMode(on); }
    ~MarketingFlag() { kv::DemoBadge::setMarketingMode(false); }
};

// One starting step and the two results reached from it separately. For example {2, true, 3, 1}
// goes from 2 forward to 3, and from 2 again back to 1.
struct NavCase {
    qint64 stored;
    bool marketing;
    int next;   // stored after nextStep
    int back;   // stored after previousStep
};

class WizardNavigation : public ::testing::TestWithParam<NavCase> {};

TEST_P(WizardNavigation, NextAndBackStoreTheStepTheOrderGives)
{
    const NavCase c = GetParam();
    kvtest::TempHome home;
    MarketingFlag flag(c.marketing);
    kv::SetupWizardModel wizard;

    UserDefaults::standard().setValue("wizardCurrentStep", c.stored);
    wizard.nextStep();
    // The fallback -100 is no row's expected value, so a missing key cannot pass for a result; -1
    // could, as one row expects it.
    EXPECT_EQ(UserDefaults::standard().integer("wizardCurrentStep", -100), c.next);

    // nextStep may have replaced the value, so the start is stored again. From 5, going back after
    // the move to 6 would give 5 instead of the expected 4.
    UserDefaults::standard().setValue("wizardCurrentStep", c.stored);
    wizard.previousStep();
    EXPECT_EQ(UserDefaults::standard().integer("wizardCurrentStep", -100), c.back);
}

INSTANTIATE_TEST_SUITE_P(
    StepOrder, WizardNavigation,
    ::testing::Values(
        // Unknown stored values are the welcome step; back from it changes nothing.
        NavCase{999, false, 2, 999}, NavCase{10, true, 1, 10}, NavCase{-1, false, 2, -1},
        // The persona step only in marketing mode.
        NavCase{0, false, 2, 0}, NavCase{0, true, 1, 0}, NavCase{2, false, 3, 0}, NavCase{2, true, 3, 1},
        // Left behind by a marketing run: shown, but left in both directions.
        NavCase{1, false, 2, 0},
        NavCase{5, false, 6, 4}, NavCase{8, false, 9, 7},
        // Next on the completion step changes nothing.
        NavCase{9, false, 9, 8}));

TEST(SetupWizardModel, FinishingEndsSetupAndStartsTheNextVisitAtWelcome)
{
    kvtest::TempHome home;
    kv::SetupWizardModel wizard;
    UserDefaults::standard().setValue("wizardCurrentStep", 9);
    wizard.finishSetup();
    EXPECT_TRUE(UserDefaults::standard().boolean("hasCompletedSetup"));
    // With -1 as the fallback, a key that was merely removed fails: finishing has to store 0
    // itself.
    EXPECT_EQ(UserDefaults::standard().integer("wizardCurrentStep", -1), 0);

    // Both settings resets only clear the flag.
    kv::SetupWizardModel::resetWizard();
    // The fallback is true, so this passes only when false is really stored.
    EXPECT_FALSE(UserDefaults::standard().boolean("hasCompletedSetup", true));
    EXPECT_EQ(wizard.currentStep(), 0);
}

TEST(SetupWizardModel, AScriptedRunPutsTheUsersStepBack)
{
    kvtest::TempHome home;
    kv::SetupWizardModel wizard;
    UserDefaults::standard().setValue("wizardCurrentStep", 6);
    kv::SetupWizardModel::setDebugInitialStep(WizardStep::permissions);
    wizard.appear();
    EXPECT_EQ(wizard.currentStep(), 3);
    // A second scripted step follows without ending the first. The step to restore must stay the
    // user's 6, not the 3 the first script showed.
    kv::SetupWizardModel::setDebugInitialStep(WizardStep::legal);
    wizard.appear();
    EXPECT_EQ(wizard.currentStep(), 2);
    kv::SetupWizardModel::setDebugInitialStep(std::nullopt);
    EXPECT_EQ(UserDefaults::standard().integer("wizardCurrentStep"), 6);

    // A user who had never started the wizard has no stored step afterwards.
    UserDefaults::standard().remove("wizardCurrentStep");
    kv::SetupWizardModel::setDebugInitialStep(WizardStep::complete);
    wizard.appear();
    kv::SetupWizardModel::setDebugInitialStep(std::nullopt);
    // Asks for the key itself, because a stored 0 would also read as the welcome step.
    EXPECT_FALSE(UserDefaults::standard().contains("wizardCurrentStep"));
}

TEST(SmartRename, PreviewsOfEachFormat)
{
    using kv::SmartRename::previewName;
    // The expected names hold a fixed date and the index 1, so a preview must not depend on the
    // day it runs.
    const struct {
        const char* name;
        const char* format;
        const char* expected;
    } cases[] = {
        {"vacation_photo.jpg", "Date_Name", "2024-01-07_vacation_photo.jpg"},
        {"vacation_photo.jpg", "Name_Index", "vacation_photo_001.jpg"},
        {"vacation_photo.jpg", "Name_Paren", "vacation_photo (1).jpg"},
        {"vacation_photo.jpg", "Name_Parent", "vacation_photo.jpg"},
        {"vacation_photo.jpg", "", "vacation_photo.jpg"},
        // Only the last extension is the extension; names without one get no dot.
        {"backup.tar.gz", "Name_Index", "backup.tar_001.gz"},
        {"README", "Name_Paren", "README (1)"},
        {".bashrc", "Date_Name", "2024-01-07_.bashrc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previewName(c.name, c.format), c.expected) << c.name << " " << c.format;
}

TEST(FlickdeckDirections, ChangingOneVerticalSwipeKeepsTheOtherDifferent)
{
    kvtest::TempHome home;
    kv::WizardPreferences prefs;
    auto& d = UserDefaults::standard();
    // A clash is not a plain swap. When down becomes "Skip" while up holds it, up gets
    // "Tetherfold", although down's old value was "Tidyloom".
    const struct {
        const char* up;
        const char* down;
        bool changeUp;
        const char* value;
        const char* upAfter;
        const char* downAfter;
    } cases[] = {
        {"Tetherfold", "Tidyloom", true, "Tidyloom", "Tidyloom", "Tetherfold"},
        {"Tetherfold", "Tidyloom", false, "Tetherfold", "Tidyloom", "Tetherfold"},
        {"Skip", "Tidyloom", false, "Skip", "Tetherfold", "Skip"},
        {"Tetherfold", "Skip", true, "Skip", "Skip", "Tidyloom"},
        {"Tidyloom", "Tetherfold", true, "Tetherfold", "Tetherfold", "Tidyloom"},
        // A different value changes nothing else.
        {"Tetherfold", "Tidyloom", true, "Skip", "Skip", "Tidyloom"},
    };
    for (const auto& c : cases) {
        d.setValue("flickdeckActionUp", c.up);
        d.setValue("flickdeckActionDown", c.down);
        prefs.setSwipeAction(c.changeUp, c.value);
        EXPECT_EQ(d.string("flickdeckActionUp"), c.upAfter) << c.up << "/" << c.down << " -> " << c.value;
        EXPECT_EQ(d.string("flickdeckActionDown"), c.downAfter) << c.up << "/" << c.down << " -> " << c.value;
    }

    // With nothing stored the defaults count: down "Tidyloom" is pushed away.
    d.remove("flickdeckActionUp");
    // The last row left "Tidyloom" stored for down; unless it is removed, the check below would
    // not exercise the default.
    d.remove("flickdeckActionDown");
    prefs.setSwipeAction(true, "Tidyloom");
    EXPECT_EQ(d.string("flickdeckActionDown"), "Tetherfold");
    EXPECT_FALSE(d.contains("flickdeckActionLeft"));
}

} // namespace
