// Controls outside the main screens' lists by keyboard: the wizard's steps,
// the settings window's demo tools and affiliate tab, the hygiene settings
// sheet and the finder's vault and keyword sheet. Each control, given the
// focus as Tab gives it, draws the focus ring, and Space or Return does what
// a click does.
#include "Hygiene/RavaVozuvService.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One focus stop: the control called `name` gets the focus; `key` then
// makes `property` of the object called `owner` (the control itself when
// empty) read `expected`, or change when nothing is expected.
struct Stop {
    const char* name;
    Qt::Key key;
    const char* property = "checked";
    QVariant expected = {};
    const char* owner = "";
};

// Types `text` into the window's focused item, one key at a time.
void typeText(QQuickWindow* w, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(w, c.toLatin1());
}

std::string describe(const Stop& s)
{
    return std::string(s.name) + " " + QKeySequence(s.key).toString().toStdString();
}

class ControlKeysTest : public kvtest::MainWindowTest {
protected:
    // Focuses `name` in `w` as Tab does and checks that its ring shows.
    QQuickItem* focusAsTab(QQuickWindow* w, const QString& name)
    {
        auto* item = qobject_cast<QQuickItem*>(kvtest::findByName(w, name));
        if (!item || !item->isVisible() || !item->isEnabled())
            return nullptr;
        item->forceActiveFocus(Qt::TabFocusReason);
        if (!kvtest::waitUntil([&] { return item->hasActiveFocus(); }))
            return nullptr;
        EXPECT_TRUE(kvtest::focusRingShown(item)) << name.toStdString();
        return item;
    }

    void expectStops(QQuickWindow* w, const std::vector<Stop>& stops)
    {
        for (const Stop& s : stops) {
            QQuickItem* item = focusAsTab(w, s.name);
            ASSERT_TRUE(item) << describe(s) << ": not shown, enabled and focusable";
            QObject* owner = *s.owner ? kvtest::findByName(w, s.owner) : item;
            ASSERT_TRUE(owner) << s.owner;
            const QVariant before = owner->property(s.property);
            QTest::keyClick(w, s.key);
            auto acted = [&] {
                const QVariant now = owner->property(s.property);
                return s.expected.isValid() ? now == s.expected : now != before;
            };
            EXPECT_TRUE(kvtest::waitUntil(acted, 20000))
                << describe(s) << ": " << s.property << " is " << owner->property(s.property).toString().toStdString();
        }
    }

    // Focuses the text field `name` as Tab does: its ring shows, and what is
    // typed goes into it.
    void expectField(QQuickWindow* w, const QString& name)
    {
        QQuickItem* field = focusAsTab(w, name);
        ASSERT_TRUE(field) << name.toStdString();
        QTest::keyClick(w, Qt::Key_End);
        const QString before = field->property("text").toString();
        typeText(w, "zq");
        EXPECT_EQ(field->property("text").toString(), before + "zq") << name.toStdString();
        EXPECT_TRUE(kvtest::focusRingShown(field)) << name.toStdString() << " while typed in";
    }

    bool opened(QObject* popup) { return popup && kvtest::waitUntil([&] { return popup->property("opened").toBool(); }); }
};

struct WizardCase {
    int step;
    const char* stepName;
    std::vector<Stop> stops;
    // Controls whose title is a text beside them, and the name each gives
    // screen readers.
    std::vector<std::pair<const char*, const char*>> names = {};
};

class WizardKeysTest : public ControlKeysTest, public ::testing::WithParamInterface<WizardCase> {};

TEST_P(WizardKeysTest, ControlsShowTheRingAndAnswerSpaceAndReturn)
{
    const WizardCase& c = GetParam();
    kv::UserDefaults::standard().setValue("wizardCurrentStep", c.step);
    open(false);
    ASSERT_TRUE(QTest::qWaitForWindowActive(win));
    ASSERT_TRUE(kvtest::waitUntil([&] { return find(c.stepName) != nullptr; })) << c.stepName;
    ASSERT_TRUE(kvtest::waitForStill(find(c.stepName)));
    expectStops(win, c.stops);
    if (!c.names.empty()) {
        QAccessible::setActive(true);
        for (const auto& [name, expected] : c.names) {
            QObject* o = kvtest::findByName(win, name);
            QAccessibleInterface* a = o ? QAccessible::queryAccessibleInterface(o) : nullptr;
            EXPECT_EQ(a ? a->text(QAccessible::Name) : QString("<missing>"), QString(expected)) << name;
        }
        QAccessible::setActive(false);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WizardKeysTest,
    ::testing::Values(
        WizardCase{1, "personaStep",
                   {{"personaCard_2", Qt::Key_Return, "selectedPersona", 2, "personaStep"},
                    {"personaCard_3", Qt::Key_Space, "selectedPersona", 3, "personaStep"},
                    {"personaCard_4", Qt::Key_Enter, "selectedPersona", 4, "personaStep"}}},
        WizardCase{2, "legalStep",
                   {{"agreeTermsBox", Qt::Key_Space, "checked", true},
                    {"agreeTermsBox", Qt::Key_Return, "checked", false},
                    {"understandLiabilityBox", Qt::Key_Return, "checked", true},
                    {"understandLiabilityBox", Qt::Key_Enter, "checked", false}}},
        WizardCase{4, "tetherfoldStep", {{"tetherfoldEnabledSwitch", Qt::Key_Return}, {"tetherfoldEnabledSwitch", Qt::Key_Space}},
                   {{"tetherfoldEnabledSwitch", "Enable Tetherfold Engine"}}},
        WizardCase{6, "tidyloomStep", {{"tidyloomSwitch", Qt::Key_Return}, {"tidyloomSwitch", Qt::Key_Space}},
                   {{"tidyloomSwitch", "Enable Tidyloom"}}},
        WizardCase{7, "smartRenameStep",
                   {{"renameFormat_Name_Index", Qt::Key_Return, "checked", true},
                    {"renameFormat_Name_Paren", Qt::Key_Space, "checked", true},
                    {"renameFormat_Date_Name", Qt::Key_Enter, "checked", true}}}),
    [](const ::testing::TestParamInfo<WizardCase>& info) { return std::string(info.param.stepName); });

// The alert thresholds' sliders, the Ghost File Inspector's report and the
// link settings' folder-name field draw the ring; the sliders move by key
// and, with the routing Edit buttons and the two Enable switches, tell
// screen readers what they are for.
TEST_F(ControlKeysTest, RingsAndNamesOfSlidersFieldsAndTheirButtons)
{
    QAccessible::setActive(true);
    open();
    auto nameOf = [&](const QString& name, QQuickWindow* w = nullptr) {
        QObject* o = kvtest::findByName(w ? w : win, name);
        QAccessibleInterface* a = o ? QAccessible::queryAccessibleInterface(o) : nullptr;
        return a ? a->text(QAccessible::Name) : QStringLiteral("<missing %1>").arg(name);
    };

    content->setProperty("selectedTab", 6);
    ASSERT_TRUE(kvtest::waitForStill(find("screenLoader")));
    find("performanceView")->setProperty("showSettings", true);
    ASSERT_TRUE(opened(find("thresholdSheet")));
    expectStops(win, {{"thresholdSlider_cpu", Qt::Key_Left, "value"}, {"thresholdSlider_disk", Qt::Key_Right, "value"}});
    EXPECT_EQ(nameOf("thresholdSlider_cpu"), "CPU Warning");
    EXPECT_EQ(nameOf("thresholdSlider_memory"), "RAM Warning");
    find("performanceView")->setProperty("showSettings", false);

    content->setProperty("selectedTab", 0);
    ASSERT_TRUE(kvtest::waitForStill(find("screenLoader")));
    QMetaObject::invokeMethod(find("ghostReportView"), "open");
    ASSERT_TRUE(opened(find("ghostReportView")));
    EXPECT_TRUE(focusAsTab(win, "reportText"));
    QMetaObject::invokeMethod(find("ghostReportView"), "close");

    content->setProperty("selectedTab", 5);
    ASSERT_TRUE(kvtest::waitForStill(find("screenLoader")));
    QMetaObject::invokeMethod(find("linkSettingsSheet"), "open");
    ASSERT_TRUE(opened(find("linkSettingsSheet")));
    EXPECT_TRUE(focusAsTab(win, "baseFolderField"));
    QMetaObject::invokeMethod(find("linkSettingsSheet"), "close");

    content->setProperty("selectedTab", 13);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("deepEngineSwitch") != nullptr; }));
    EXPECT_EQ(nameOf("deepEngineSwitch"), "Deep Engine");

    auto* settings = qobject_cast<QQuickWindow*>(find("settingsWindow"));
    ASSERT_TRUE(settings);
    QMetaObject::invokeMethod(window.get(), "openSettings");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    QObject* view = find("settingsView", settings);
    ASSERT_TRUE(view);
    view->setProperty("selectedTab", 1);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("routingEdit_Other", settings) != nullptr; }));
    for (const char* category : {"Music", "Movies", "Documents", "Developer", "Images", "Other"})
        EXPECT_EQ(nameOf(QStringLiteral("routingEdit_") + category, settings), QStringLiteral("Edit ") + category);
    view->setProperty("selectedTab", 3);
    ASSERT_TRUE(kvtest::waitUntil([&] { return kvtest::findByName(settings, "privacyToolSwitch") != nullptr; }));
    EXPECT_EQ(nameOf("privacyToolSwitch", settings), "Enable Capture & Redact Screenshots");
    settings->close();
    QAccessible::setActive(false);
}

// The settings window's demo tools, and in its affiliate tab the border
// box, the table builder's fields and value pickers and the key field.
TEST_F(ControlKeysTest, SettingsWindowControls)
{
    open();
    auto* settings = qobject_cast<QQuickWindow*>(find("settingsWindow"));
    ASSERT_TRUE(settings);
    QMetaObject::invokeMethod(window.get(), "openSettings");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    settings->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    ASSERT_TRUE(kvtest::waitForStill(settings->contentItem()));

    expectStops(settings, {{"useJSONDemoDataSwitch", Qt::Key_Return}, {"useJSONDemoDataSwitch", Qt::Key_Space}});
    expectStops(settings, {{"exportPackButton", Qt::Key_Return, "opened", true, "demoExportDialog"}});
    QTest::keyClick(settings, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find("demoExportDialog", settings)->property("visible").toBool(); }));
    expectStops(settings, {{"importPackButton", Qt::Key_Space, "opened", true, "demoImportDialog"}});
    QTest::keyClick(settings, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find("demoImportDialog", settings)->property("visible").toBool(); }));
    // It opens the file manager: only its ring is checked.
    EXPECT_TRUE(focusAsTab(settings, "assetsPackButton"));

    QObject* view = find("settingsView", settings);
    ASSERT_TRUE(view);
    view->setProperty("selectedTab", 3);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("includeBorderCheck", settings) != nullptr; }));
    ASSERT_TRUE(kvtest::waitForStill(settings->contentItem()));
    expectStops(settings, {{"includeBorderCheck", Qt::Key_Return}, {"includeBorderCheck", Qt::Key_Space}});

    QObject* affiliate = find("affiliateView", settings);
    ASSERT_TRUE(affiliate);
    affiliate->setProperty("showComparisonBuilder", true);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("tableTitleField", settings) != nullptr; }));
    ASSERT_TRUE(kvtest::waitForStill(settings->contentItem()));
    expectField(settings, "tableTitleField");
    expectField(settings, "competitorNameField");
    expectField(settings, "featureField");
    // The first row's product value: Return opens its picker, the arrows
    // and Return choose the cross, then Space and the arrows the text.
    const struct {
        Qt::Key key;
        int downs;
        int choice;
    } choices[] = {{Qt::Key_Return, 2, 1}, {Qt::Key_Space, 3, 2}};
    for (const auto& c : choices) {
        QQuickItem* valuePicker = focusAsTab(settings, "valuePicker");
        ASSERT_TRUE(valuePicker);
        QTest::keyClick(settings, c.key);
        ASSERT_TRUE(opened(valuePicker->property("menu").value<QObject*>()));
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(settings, Qt::Key_Down);
        QTest::keyClick(settings, Qt::Key_Return);
        EXPECT_TRUE(kvtest::waitUntil([&] { return find("kestrelvaultValue", settings)->property("choice").toInt() == c.choice; }))
            << "choice " << c.choice;
    }
    expectField(settings, "valueText");
    affiliate->setProperty("showComparisonBuilder", false);

    affiliate->setProperty("showAISettings", true);
    ASSERT_TRUE(opened(find("aiSettingsSheet", settings)));
    ASSERT_TRUE(kvtest::waitForStill(find("aiSettingsSheet", settings)));
    expectField(settings, "aiKeyField");
}

// The hygiene settings sheet's switch and keyword field: Return in the
// field adds nothing of its own; like Return anywhere in the sheet it is the
// default action, Done, and the typed text stays for the next opening.
TEST_F(ControlKeysTest, HygieneSettingsSheetControls)
{
    open();
    content->setProperty("selectedTab", 12);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("systemHygieneView") != nullptr; }));
    find("systemHygieneView")->setProperty("showingRavaVozuvSettings", true);
    ASSERT_TRUE(opened(find("ravaVozuvSettingsSheet")));
    ASSERT_TRUE(kvtest::waitForStill(find("ravaVozuvSettingsSheet")));
    expectStops(win, {{"xRaySwitch", Qt::Key_Return}, {"xRaySwitch", Qt::Key_Space}});
    expectField(win, "keywordField");
    QTest::keyClick(win, Qt::Key_Return);
    EXPECT_TRUE(kvtest::waitUntil([&] { return !find("ravaVozuvSettingsSheet")->property("visible").toBool(); }));
    EXPECT_FALSE(kv::RavaVozuvService::shared().customKeywords().contains("zq"));
    EXPECT_TRUE(find("keywordField")->property("text").toString().endsWith("zq"));
}

// The finder's vault answers by key, and so do the keyword sheet's field
// and its add button.
TEST_F(ControlKeysTest, FinderVaultAndKeywordSheet)
{
    open();
    content->setProperty("selectedTab", 13);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("vaultConfirmButton") != nullptr; }));
    ASSERT_TRUE(kvtest::waitForStill(find("screenLoader")));
    // Return on "I CONFIRM" asks for the password, or says why it cannot.
    ASSERT_TRUE(focusAsTab(win, "vaultConfirmButton"));
    QTest::keyClick(win, Qt::Key_Return);
    QObject* prompt = find("ownerPasswordPrompt");
    QObject* unavailable = find("vaultUnavailableText");
    ASSERT_TRUE(prompt && unavailable);
    EXPECT_TRUE(kvtest::waitUntil([&] {
        return prompt->property("opened").toBool() || !unavailable->property("text").toString().isEmpty();
    }));
    if (prompt->property("opened").toBool()) {
        expectField(win, "ownerPasswordField");
        QTest::keyClick(win, Qt::Key_Escape);
        ASSERT_TRUE(kvtest::waitUntil([&] { return !prompt->property("visible").toBool(); }));
    }

    QObject* sheet = find("keywordManagerSheet");
    ASSERT_TRUE(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(opened(sheet));
    QQuickItem* list = find<QQuickItem>("keywordManagerList");
    ASSERT_TRUE(list);
    expectField(win, "newKeywordField");
    typeText(win, "-alpha");
    expectStops(win, {{"newKeywordField", Qt::Key_Return, "count", QVariant(), "keywordManagerList"}});
    EXPECT_TRUE(sheet->property("opened").toBool()) << "Return in the field adds, it does not close the sheet";
    QQuickItem* field = focusAsTab(win, "newKeywordField");
    ASSERT_TRUE(field);
    typeText(win, "qz-two");
    expectStops(win, {{"addKeywordButton", Qt::Key_Return, "count", QVariant(), "keywordManagerList"}});
    EXPECT_TRUE(sheet->property("opened").toBool());
    QTest::keyClick(win, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet->property("visible").toBool(); }));

    // "LOG OUT" leaves the finder for the dashboard.
    expectStops(win, {{"vaultLogOutButton", Qt::Key_Space, "selectedTab", 0, "contentView"}});
}

} // namespace
