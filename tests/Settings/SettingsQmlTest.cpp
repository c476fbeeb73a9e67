#include "Demo/DemoMode.h"
#include "Models/Screens.h"
#include "Platform/UserDefaults.h"
#include "Scanners/DuplicateService.h"
#include "Settings/PermissionsViewModel.h"
#include "Settings/SettingsViewModel.h"
#include "Settings/StorageMappingViewModel.h"
#include "Settings/TetherfoldConfigViewModel.h"
#include "Settings/UpdateCheck.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QtMath>
#include <QAccessible>
#include <QFont>
#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <QPointer>
#include <gtest/gtest.h>

using kv::UserDefaults;
using Answer = kv::Result<QByteArray, QString>;

namespace {

class SettingsScreens : public kvtest::MainWindowTest {
protected:
    void TearDown() override
    {
        kv::DuplicateService::shared().setShowDeveloperFiles(false);
        MainWindowTest::TearDown();
    }
    // Flips a switch or checkbox as a user's click does.
    void flip(const QString& name, QObject* within = nullptr)
    {
        QObject* o = find(name, within);
        ASSERT_TRUE(o) << name.toStdString();
        ASSERT_TRUE(QMetaObject::invokeMethod(o, "toggle"));
        ASSERT_TRUE(QMetaObject::invokeMethod(o, "toggled"));
        kvtest::drainEvents();
    }
    QObject* openSettings()
    {
        content->setProperty("showSettings", true);
        kvtest::waitUntil([&] { return find("settingsSheet") != nullptr; });
        QObject* sheet = find("settingsSheet");
        return sheet ? find("settingsView", sheet->property("contentItem").value<QObject*>()) : nullptr;
    }
    int step() const { return int(UserDefaults::standard().integer("wizardCurrentStep", -1)); }
    QObject* stepView() const { return find("wizardStepLoader")->property("item").value<QObject*>(); }
};

TEST_F(SettingsScreens, EachControlWritesItsKeyOnlyWhenChanged)
{
    load(true);
    QObject* view = openSettings();
    ASSERT_TRUE(view);
    auto& d = UserDefaults::standard();
    const QStringList keys = {"launchAtLogin", "showNotifications", "showFileThumbnails", "simulateIntel",
                              "enableViralJoystick"};
    for (const QString& k : keys)
        EXPECT_FALSE(d.contains(k)) << k.toStdString() << " written before the user touched it";

    const struct {
        const char* control;
        const char* key;
        bool after;
    } toggles[] = {
        {"launchAtLoginSwitch", "launchAtLogin", true},
        {"showNotificationsSwitch", "showNotifications", false},
        {"showFilePreviewsSwitch", "showFileThumbnails", false},
        {"simulateIntelSwitch", "simulateIntel", true},
        {"enableViralJoystickSwitch", "enableViralJoystick", true},
    };
    for (const auto& t : toggles) {
        flip(t.control, view);
        EXPECT_TRUE(d.contains(t.key)) << t.key;
        EXPECT_EQ(d.boolean(t.key, !t.after), t.after) << t.key;
    }
    EXPECT_EQ(find("badge", find("simulateIntel", view))->property("visible").toBool(), true);

    click("segment_2", find("demoModePicker", view));
    EXPECT_EQ(d.string("demoModeTypeRaw"), "intel");
    click("segment_0", find("demoModePicker", view));
    EXPECT_EQ(d.string("demoModeTypeRaw"), "off");

    flip("hideDemoBadgeSwitch", view);
    EXPECT_TRUE(kv::DemoBadge::isMarketingMode());
    flip("hideDemoBadgeSwitch", view);
    EXPECT_FALSE(kv::DemoBadge::isMarketingMode());

    // The developer-files switch asks first; Cancel leaves it off.
    flip("showDeveloperFilesSwitch", view);
    QObject* alert = find("developerFilesAlert", view);
    ASSERT_TRUE(alert->property("visible").toBool());
    EXPECT_FALSE(kv::DuplicateService::shared().showDeveloperFiles());
    EXPECT_FALSE(find("showDeveloperFilesSwitch", view)->property("checked").toBool());
    click("alertCancelButton", alert);
    EXPECT_FALSE(kv::DuplicateService::shared().showDeveloperFiles());
    EXPECT_FALSE(find("developerFilesWarning", view)->property("visible").toBool());
    flip("showDeveloperFilesSwitch", view);
    click("alertAcceptButton", alert);
    EXPECT_TRUE(kv::DuplicateService::shared().showDeveloperFiles());
    EXPECT_TRUE(find("developerFilesWarning", view)->property("visible").toBool());
    // The warning stands 16 in from the switch's label, 16 + 8 above the divider.
    auto* warning = qobject_cast<QQuickItem*>(find("developerFilesWarning", view));
    auto* devSwitchRow = qobject_cast<QQuickItem*>(find("showDeveloperFiles", view));
    EXPECT_TRUE(kvtest::waitUntil([&] { return warning->x() - devSwitchRow->x() == 16.0; })) << warning->x();
    QQuickItem* divider = nullptr;
    for (QQuickItem* sibling : warning->parentItem()->childItems())
        if (sibling->y() > warning->y() && (!divider || sibling->y() < divider->y()))
            divider = sibling;
    ASSERT_NE(divider, nullptr);
    EXPECT_DOUBLE_EQ(divider->y() - (warning->y() + warning->height()), 16.0 + 8.0);
    flip("showDeveloperFilesSwitch", view);
    EXPECT_FALSE(kv::DuplicateService::shared().showDeveloperFiles()) << "turning it off needs no confirmation";
}

TEST_F(SettingsScreens, TabsSwitchAndEveryOpeningStartsOnGeneral)
{
    UserDefaults::standard().setValue("PersonaOverride", "creative");
    load(true);
    QObject* view = openSettings();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->property("selectedTab").toInt(), 0);
    click("segment_2", find("settingsTabs", view));
    EXPECT_EQ(view->property("selectedTab").toInt(), 2);
    EXPECT_EQ(find("aboutVersionLine", view)->property("text").toString(), "Version 1.0 (Build 1)");

    click("segment_4", find("settingsTabs", view));
    EXPECT_EQ(view->property("selectedTab").toInt(), 4);
    EXPECT_EQ(find("currentPersonaValue", view)->property("text").toString(), "Creative");
    QObject* picker = find("forcePersonaPicker", view);
    picker->setProperty("currentIndex", 3);
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 3));
    EXPECT_EQ(UserDefaults::standard().string("PersonaOverride"), "professional");
    picker->setProperty("currentIndex", 0);
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 0));
    EXPECT_FALSE(UserDefaults::standard().contains("PersonaOverride"));

    // "Reset Wizard" stores the flag and leaves the window open; the main
    // window turns into the wizard at once.
    click("resetWizardButton", view);
    EXPECT_FALSE(UserDefaults::standard().boolean("hasCompletedSetup", true));
    EXPECT_TRUE(find("setupWizardView"));
    UserDefaults::standard().setValue("hasCompletedSetup", true);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find("setupWizardView"); }));

    view = openSettings();
    click("settingsDoneButton", view);
    EXPECT_TRUE(kvtest::waitUntil([&] { return !content->property("showSettings").toBool(); }));
    view = openSettings();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->property("selectedTab").toInt(), 0);
}

TEST_F(SettingsScreens, AWholeWizardWalkStoresEachChoiceAndEndsOnTheDashboard)
{
    load(false);
    EXPECT_EQ(stepView()->objectName(), "welcomeStep");
    click("getStartedButton", stepView());
    EXPECT_EQ(step(), 2) << "the persona step is passed over outside a marketing run";

    // Terms: both confirmations needed.
    QObject* legal = stepView();
    EXPECT_FALSE(find("forwardButton", legal)->property("enabled").toBool());
    flip("agreeTermsBox", legal);
    EXPECT_FALSE(find("forwardButton", legal)->property("enabled").toBool());
    flip("understandLiabilityBox", legal);
    click("forwardButton", legal);
    EXPECT_EQ(step(), 3);

    // Access: a probe runs on arrival; back and forth keeps the stored step.
    click("backButton", stepView());
    EXPECT_EQ(step(), 2);
    EXPECT_FALSE(find("forwardButton", stepView())->property("enabled").toBool()) << "the terms start unticked again";
    flip("agreeTermsBox", stepView());
    flip("understandLiabilityBox", stepView());
    click("forwardButton", stepView());
    QObject* access = stepView();
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("continueButton", access)->property("visible").toBool() ||
                                               find("checkAgainButton", access)->property("enabled").toBool(); }));
    click(find("continueButton", access)->property("visible").toBool() ? "continueButton" : "skipButton", access);
    EXPECT_EQ(step(), 4);

    // Link target: with the engine off no target is needed.
    QObject* target = stepView();
    flip("tetherfoldEnabledSwitch", target);
    EXPECT_FALSE(UserDefaults::standard().boolean("tetherfoldEnabled", true));
    click("forwardButton", target);
    EXPECT_EQ(step(), 5);

    click("skipMappingButton", stepView());
    EXPECT_EQ(step(), 6);
    // The user's own folders, as they are named here.
    EXPECT_EQ(find("sortFoldersCaption", stepView())->property("text").toString(),
              "Files will be sorted into: Music, Videos, Documents, Images, etc.");

    click("segment_2", find("frequencyPicker", stepView()));
    EXPECT_EQ(UserDefaults::standard().string("tidyloomFrequency"), "Weekly");
    click("forwardButton", stepView());

    QObject* rename = stepView();
    EXPECT_EQ(find("renamePreview", rename)->property("text").toString(), "2024-01-07_vacation_photo.jpg");
    flip("renameFormat_Name_Paren", rename);
    EXPECT_EQ(UserDefaults::standard().string("smartRenameFormat"), "Name_Paren");
    EXPECT_EQ(find("renamePreview", rename)->property("text").toString(), "vacation_photo (1).jpg");
    click("forwardButton", rename);

    QObject* swipes = stepView();
    EXPECT_EQ(find("swipeUpPicker", swipes)->property("displayText").toString(), QString::fromUtf8("📦 Move to External"));
    QObject* up = find("swipeUpPicker", swipes);
    QMetaObject::invokeMethod(up, "activated", Q_ARG(int, 1));
    EXPECT_EQ(UserDefaults::standard().string("flickdeckActionUp"), "Tidyloom");
    EXPECT_EQ(up->property("displayText").toString(), QString::fromUtf8("📂 Tidyloom"));
    EXPECT_EQ(UserDefaults::standard().string("flickdeckActionDown"), "Tetherfold");
    EXPECT_EQ(find("swipeDownPicker", swipes)->property("displayText").toString(), QString::fromUtf8("📦 Move to External"));
    // Assistive technology hears each picker's direction with its choice.
    QAccessible::setActive(true);
    for (const auto& [picker, name] : {std::pair{"swipeUpPicker", "Swipe Up: Tidyloom"},
                                       std::pair{"swipeDownPicker", "Swipe Down: Move to External"}}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(find(picker, swipes));
        EXPECT_EQ(a ? a->text(QAccessible::Name) : QString(), QString(name)) << picker;
    }
    QAccessible::setActive(false);
    click("forwardButton", swipes);
    EXPECT_EQ(step(), 9);

    click("forwardButton", stepView());
    EXPECT_TRUE(UserDefaults::standard().boolean("hasCompletedSetup"));
    EXPECT_EQ(step(), 0);
    EXPECT_TRUE(find("sidebar"));
}

// Every text of the settings tabs, of the update sheet and of each wizard
// step reads at a contrast of at least 4.5:1 and none is cut short.
TEST_F(SettingsScreens, TheDataFolderButtonNamesTheUsersFileManager)
{
    // The file manager this home opens folders with, and no other.
    struct Restore {
        QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        ~Restore() { qputenv("XDG_DATA_DIRS", dataDirs); }
    } restore;
    qputenv("XDG_DATA_DIRS", (home.path() + "/sys/share").toUtf8());
    home.writeFile(".local/share/applications/thunar.desktop",
                   "[Desktop Entry]\nType=Application\nName=Thunar File Manager\nExec=true\n");
    home.writeFile(".config/mimeapps.list", "[Default Applications]\ninode/directory=thunar.desktop;\n");
    load(true);
    QObject* view = openSettings();
    ASSERT_TRUE(view);
    QObject* button = find("showAppDataButton", view);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("text").toString(), "Show in Thunar File Manager");
}

// Every row of a section card, a divider too, stands the default inset of
// 16 in from the card's sides.
TEST_F(SettingsScreens, SectionRowsStandTheDefaultInsetIn)
{
    UserDefaults::standard().setValue("enableViralJoystick", true);
    load(true);
    QObject* view = openSettings();
    ASSERT_TRUE(view);
    // Left and right inset of `name` inside the section card that holds it.
    const auto insets = [&](const char* name) -> std::pair<qreal, qreal> {
        auto* item = find<QQuickItem>(name, view);
        if (!item)
            return {-1, -1};
        QQuickItem* card = item->parentItem();
        while (card && !QString(card->metaObject()->className()).startsWith("SettingsSection"))
            card = card->parentItem();
        if (!card)
            return {-1, -1};
        const QRectF r = item->mapRectToItem(card, QRectF(0, 0, item->width(), item->height()));
        return {r.left(), card->width() - r.right()};
    };
    EXPECT_EQ(insets("showFilePreviews"), std::make_pair(16.0, 16.0));
    EXPECT_EQ(insets("intelDivider"), std::make_pair(16.0, 16.0));
    // The hand picker stands the standard padding in from its row.
    ASSERT_TRUE(kvtest::waitUntil([&] { return find<QQuickItem>("handPackPickerSection", view) != nullptr; }));
    EXPECT_EQ(insets("handPackPickerSection").first, 32.0);
    click("segment_4", find("settingsTabs", view));
    ASSERT_TRUE(kvtest::waitUntil([&] { return find<QQuickItem>("forcePersonaPicker", view) != nullptr; }));
    EXPECT_EQ(insets("forcePersonaPicker").second, 16.0);

    // The About tab's column fills the tab inside the default margin, and
    // its divider stands the default inset in from that.
    click("segment_2", find("settingsTabs", view));
    auto* about = find<QQuickItem>("aboutTab", view);
    auto* divider = find<QQuickItem>("aboutDivider", view);
    ASSERT_TRUE(about && divider);
    ASSERT_TRUE(kvtest::waitUntil([&] { return divider->isVisible() && divider->width() > 0; }));
    const QRectF line = divider->mapRectToItem(about, QRectF(0, 0, divider->width(), divider->height()));
    EXPECT_EQ(line.left(), 32.0);
    EXPECT_EQ(about->width() - line.right(), 32.0);
}

TEST_F(SettingsScreens, EveryTabReadsWhole)
{
    kv::CheckForUpdatesModel::setFetcher([](const QUrl&, QObject*, std::function<void(const Answer&)> done) {
        done(Answer::success(R"({"version": "1.0"})"));
    });
    // The "ACTIVE" badge shown too: white on its purple.
    UserDefaults::standard().setValue("simulateIntel", true);
    load(true);
    // Tall enough that no tab needs scrolling: every text is on screen.
    quickWindow()->resize(1280, 2000);
    find("settingsSheet")->setProperty("naturalSize", QSizeF(1100, 1900));
    QObject* view = openSettings();
    ASSERT_TRUE(view);
    auto* root = qobject_cast<QQuickItem*>(view);
    for (int tab = 0; tab < 5; ++tab) {
        click(QStringLiteral("segment_%1").arg(tab), find("settingsTabs", view));
        ASSERT_TRUE(kvtest::waitForStill(root)) << "tab " << tab;
        const QImage shot = quickWindow()->grabWindow();
        kvtest::saveShot(shot, QStringLiteral("settings-tab%1").arg(tab));
        EXPECT_EQ(kvtest::unreadableTexts(root, shot), QStringList()) << "tab " << tab;
    }

    view->setProperty("showUpdateCheck", true);
    QObject* sheet = find("updateCheckSheet", view);
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    const QImage shot = quickWindow()->grabWindow();
    kvtest::saveShot(shot, "settings-update-check");
    EXPECT_EQ(kvtest::unreadableTexts(qvariant_cast<QQuickItem*>(sheet->property("contentItem")), shot), QStringList());
    // A translucent material, not the opaque alert gray: below the sheet's
    // top edge the settings behind show through.
    auto* material = qvariant_cast<QQuickItem*>(sheet->property("background"));
    ASSERT_TRUE(material);
    const QPointF inside = material->mapToScene(QPointF(material->width() / 2, 6)) * quickWindow()->effectiveDevicePixelRatio();
    EXPECT_NE(QColor(shot.pixel(inside.toPoint())), QColor(0x2C, 0x2C, 0x2E));
    kv::CheckForUpdatesModel::setFetcher({});
}

TEST_F(SettingsScreens, EveryWizardStepReadsWhole)
{
    for (int s = 0; s <= 9; ++s) {
        UserDefaults::standard().setValue("wizardCurrentStep", s);
        // The link-target step draws a disabled "Next" whole at half
        // opacity, an inactive control: with a folder chosen it is enabled.
        if (s == 4)
            UserDefaults::standard().setValue("tetherfoldTarget", home.path());
        // So does the mapping step its main button, which the sandbox's
        // ticked folders enable.
        UserDefaults::standard().setValue("isMappingSandboxMode", s == 5);
        load(false);
        auto* item = qobject_cast<QQuickItem*>(stepView());
        ASSERT_TRUE(item) << s;
        // Steps that look at the disk first: wait for what they found.
        const auto shown = [&](const char* name) {
            auto* o = qobject_cast<QQuickItem*>(find(name, item));
            return o && o->isVisible();
        };
        if (s == 3) {
            // The access step as a user without access sees it: one folder denied.
            auto* access = item->findChild<kv::PermissionsViewModel*>();
            ASSERT_TRUE(access);
            ASSERT_TRUE(kvtest::waitUntil([&] { return !access->isChecking(); }));
            access->setChecker([](const QString& path) {
                return path == "/var/log" ? kv::AccessProbe::Access::denied : kv::AccessProbe::Access::listable;
            });
            access->recheckPermission();
            ASSERT_TRUE(kvtest::waitUntil([&] { return !access->isChecking(); }));
            ASSERT_TRUE(shown("restartAppButton"));
        }
        if (s == 4 || s == 5)
            ASSERT_TRUE(kvtest::waitUntil([&] { return !shown("scanningRow") && !shown("mappingScanState"); }, 20000));
        ASSERT_TRUE(kvtest::waitForStill(item)) << "step " << s;
        const QImage shot = quickWindow()->grabWindow();
        kvtest::saveShot(shot, QStringLiteral("wizard-step%1").arg(s));
        // The link-target card and the mapping step's list scroll their
        // contents on a window this short: what they hold below their edge
        // is looked at where it is in view.
        EXPECT_EQ(kvtest::unreadableTexts(item, shot, {}, 4.5, s == 4 || s == 5), QStringList()) << "step " << s;
        window.reset();
    }
}

// The persona step marks the stored persona's card, and none where the
// stored text names no persona of ours.
TEST_F(SettingsScreens, ThePersonaStepPreselectsOnlyAStoredPersona)
{
    const struct {
        const char* stored;
        int selected;
    } cases[] = {{"Photographer", 2}, {"Photographer (old)", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        UserDefaults::standard().setValue("wizardCurrentStep", 1);
        UserDefaults::standard().setValue("demoPersonaRaw", QString::fromUtf8(c.stored));
        load(false);
        QObject* persona = stepView();
        ASSERT_EQ(persona->objectName(), "personaStep");
        EXPECT_EQ(persona->property("selectedPersona").toInt(), c.selected);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(find(QStringLiteral("personaCard_%1").arg(i), persona)->property("checked").toBool(), i == c.selected)
                << "card " << i;
        window.reset();
    }
}

TEST_F(SettingsScreens, AnInterruptedWizardResumesAtItsStep)
{
    UserDefaults::standard().setValue("wizardCurrentStep", 7);
    load(false);
    EXPECT_EQ(stepView()->objectName(), "smartRenameStep");
    window.reset();
    UserDefaults::standard().setValue("wizardCurrentStep", 999);
    load(false);
    EXPECT_EQ(stepView()->objectName(), "welcomeStep");
}

// The welcome icon's square fills its 128-point frame, "Get Started" is as
// tall as its 14-point padding around a headline line, and the terms'
// two confirmations stand 10 points apart while each is still hit in 24.
TEST_F(SettingsScreens, WelcomeAndTermsStepsKeepTheirSizes)
{
    load(false);
    auto* icon = qobject_cast<QQuickItem*>(find("welcomeIcon", stepView()));
    ASSERT_TRUE(icon);
    ASSERT_TRUE(kvtest::waitForStill(qobject_cast<QQuickItem*>(stepView())));
    const QImage shot = quickWindow()->grabWindow();
    const qreal dpr = shot.devicePixelRatio();
    for (const QPointF inside : {QPointF(2, 64), QPointF(125, 64), QPointF(64, 2), QPointF(64, 125)}) {
        const QPoint px = (icon->mapToScene(inside) * dpr).toPoint();
        EXPECT_GT(qGray(shot.pixel(px)), 60) << "the icon is drawn at " << inside.x() << "," << inside.y();
    }
    auto* getStarted = qobject_cast<QQuickItem*>(find("getStartedButton", stepView()));
    ASSERT_TRUE(getStarted);
    EXPECT_GE(getStarted->height(), 44);
    window.reset();

    UserDefaults::standard().setValue("wizardCurrentStep", 2);
    load(false);
    auto* first = qobject_cast<QQuickItem*>(find("agreeTermsBox", stepView()));
    auto* second = qobject_cast<QQuickItem*>(find("understandLiabilityBox", stepView()));
    ASSERT_TRUE(first && second);
    const qreal gap = second->mapToScene(QPointF(0, 0)).y() - first->mapToScene(QPointF(0, first->height())).y();
    EXPECT_NEAR(gap, 10, 0.5);
    EXPECT_LE(second->y() - first->y(), 28) << "rows as tall as their line";
    for (QQuickItem* box : {first, second}) {
        const qreal mid = box->height() / 2;
        EXPECT_TRUE(box->contains(QPointF(8, mid - 11.5))) << box->objectName().toStdString();
        EXPECT_TRUE(box->contains(QPointF(8, mid + 11.5))) << box->objectName().toStdString();
    }
}

// Every step that ends in "Back" and a forward button keeps "Back" 20
// points from it however wide the panel, and the forward button stands the
// default 16 around its title. The swipe step's two boxes stand 16 around
// what they hold, its gesture labels at the subheadline size.
TEST_F(SettingsScreens, StepButtonsAndBoxesKeepTheirSpacing)
{
    struct Case {
        int step;
        const char* name;
    };
    for (const Case c : {Case{1, "personaStep"}, Case{2, "legalStep"}, Case{4, "tetherfoldStep"},
                         Case{6, "tidyloomStep"}, Case{7, "smartRenameStep"}, Case{8, "flickdeckStep"},
                         Case{9, "completionStep"}}) {
        SCOPED_TRACE(c.name);
        window.reset();
        UserDefaults::standard().setValue("wizardCurrentStep", c.step);
        load(false);
        QObject* step = stepView();
        ASSERT_EQ(step->objectName(), c.name);
        auto* back = find<QQuickItem>("backButton", step);
        auto* forward = find<QQuickItem>("forwardButton", step);
        ASSERT_TRUE(back && forward);
        ASSERT_TRUE(kvtest::waitForStill(qobject_cast<QQuickItem*>(step)));
        EXPECT_DOUBLE_EQ(forward->mapToScene({0, 0}).x() - back->mapToScene({back->width(), 0}).x(), 20);
        auto* title = find<QQuickItem>("buttonTitle", forward);
        ASSERT_TRUE(title);
        EXPECT_DOUBLE_EQ(forward->height() - title->height(), 32);
        EXPECT_EQ(forward->width(), 300);
    }

    window.reset();
    UserDefaults::standard().setValue("wizardCurrentStep", 8);
    load(false);
    QObject* step = stepView();
    ASSERT_TRUE(kvtest::waitForStill(qobject_cast<QQuickItem*>(step)));
    for (const char* name : {"fixedGesturesBox", "verticalGesturesBox"}) {
        auto* box = find<QQuickItem>(name, step);
        ASSERT_TRUE(box) << name;
        QQuickItem* content = box->childItems().value(0);
        ASSERT_TRUE(content) << name;
        EXPECT_EQ(content->mapToItem(box, QPointF(0, 0)), QPointF(16, 16)) << name;
        EXPECT_EQ(QSizeF(box->width() - content->width(), box->height() - content->height()), QSizeF(32, 32)) << name;
    }
    int labels = 0;
    for (QQuickItem* text : kvtest::visibleTexts(qobject_cast<QQuickItem*>(step)))
        if (text->objectName() == "gestureLabel") {
            ++labels;
            EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 11) << text->property("text").toString().toStdString();
        }
    EXPECT_EQ(labels, 2);
}

// The storage mapping step keeps 20 points below its buttons whatever its
// list holds, and a disabled main button is the whole button at half
// opacity, its fill and title as when enabled.
TEST_F(SettingsScreens, TheMappingStepKeepsRoomBelowItsButtons)
{
    UserDefaults::standard().setValue("wizardCurrentStep", 5);
    UserDefaults::standard().setValue("isMappingSandboxMode", true);   // made-up folders, nothing real moves
    load(false);
    QObject* step = stepView();
    auto* vm = step->findChild<kv::StorageMappingViewModel*>();
    ASSERT_TRUE(vm);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isScanning() && vm->candidates().size() >= 3; }));
    auto* map = find<QQuickItem>("mapButton", step);
    auto* stepItem = qobject_cast<QQuickItem*>(step);
    ASSERT_TRUE(map && stepItem);
    ASSERT_TRUE(kvtest::waitForStill(stepItem));
    const auto roomBelow = [&] { return stepItem->height() - 40 - map->mapToItem(stepItem, QPointF(0, map->height())).y(); };
    EXPECT_DOUBLE_EQ(roomBelow(), 20) << "in the sandbox, " << vm->candidates().size() << " folders";
    EXPECT_DOUBLE_EQ(map->opacity(), 1.0);
    for (int i = 0; i < vm->candidates().size(); ++i)
        vm->setSelected(i, false);
    kvtest::drainEvents();
    EXPECT_FALSE(map->isEnabled());
    EXPECT_DOUBLE_EQ(map->opacity(), 0.5);
    EXPECT_EQ(map->property("titleColor").value<QColor>(), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(roomBelow(), 20);
    UserDefaults::standard().setValue("isMappingSandboxMode", false);
}

// The step the wizard opens on is simply there; each change of step after
// it fades the new step in, on and back alike.
TEST_F(SettingsScreens, AChangeOfStepFadesTheNewStepIn)
{
    open(false);
    auto* loader = find<QQuickItem>("wizardStepLoader");
    ASSERT_TRUE(loader);
    EXPECT_EQ(loader->opacity(), 1.0);
    for (const char* signal : {"nextAction", "backAction"}) {
        qreal faintest = 1.0;
        const auto watch = QObject::connect(loader, &QQuickItem::opacityChanged,
                                            [&] { faintest = std::min(faintest, loader->opacity()); });
        const int before = step();
        ASSERT_TRUE(QMetaObject::invokeMethod(stepView(), signal)) << signal;
        ASSERT_TRUE(kvtest::waitUntil([&] { return step() != before; })) << signal;
        EXPECT_TRUE(kvtest::waitUntil([&] { return loader->opacity() == 1.0; })) << signal;
        QObject::disconnect(watch);
        EXPECT_LT(faintest, 0.2) << signal << ": the step changed at once";
        if (step() != 2)
            continue;
        // The terms box's gray border at 30 % lies on the box's own fill,
        // so it shows beside it, whatever is behind the box.
        auto* terms = find<QQuickItem>("termsBox");
        ASSERT_TRUE(terms);
        QQuickItem* box = terms->parentItem();
        ASSERT_TRUE(kvtest::waitForStill(box));
        const QImage shot = quickWindow()->grabWindow();
        const QPointF edge = box->mapToScene(QPointF(0.5, box->height() / 2));
        const QPointF inside = box->mapToScene(QPointF(6, box->height() / 2));
        const int dpr = int(shot.devicePixelRatio());
        // The pixel the point lies in (toPoint() would round 0.5 up, past the border).
        const auto at = [&](QPointF p) { return shot.pixel(qFloor(p.x() * dpr), qFloor(p.y() * dpr)); };
        EXPECT_GE(qGray(at(edge)) - qGray(at(inside)), 15)
            << "the border vanishes into the fill";
    }
}

// On a short window the drive list scrolls: the chosen drive is scrolled
// into sight, wherever it stands in the list, and so is each card Tab reaches.
TEST_F(SettingsScreens, TheChosenDriveIsInSightInAShortWizardWindow)
{
    UserDefaults::standard().setValue("wizardCurrentStep", 4);
    UserDefaults::standard().setValue("tetherfoldTarget", "/media/u/C");
    open(false);
    quickWindow()->resize(1280, 746);
    QObject* target = stepView();
    auto* vm = target->findChild<kv::TetherfoldConfigViewModel*>();
    ASSERT_TRUE(vm);
    vm->setVolumeSource([] {
        QList<kv::DriveScan::VolumeFacts> out;
        qint64 free = 3'000'000'000;
        for (const char* n : {"A", "B", "C"})
            out << kv::DriveScan::VolumeFacts{QStringLiteral("/media/u/") + n, QString(n), true, 4'000'000'000, free--, false};
        return out;
    });
    vm->scanForDrives();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isScanning(); }));
    ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("driveList", target)));
    auto* list = find<QQuickItem>("driveList", target);
    auto* card = find<QQuickItem>("driveCard_C", target);
    ASSERT_TRUE(list && card);
    ASSERT_TRUE(card->property("isSelected").toBool());
    ASSERT_LT(list->height() + 1, card->parentItem()->height()) << "the window should be short enough to scroll";
    // Yet two drives show whole at once (the window of a 768-pixel screen).
    EXPECT_GE(list->height(), 2 * card->height() + 8);
    const QRectF r = card->mapRectToItem(list, QRectF(0, 0, card->width(), card->height()));
    EXPECT_GE(r.top(), -0.5);
    EXPECT_LE(r.bottom(), list->height() + 0.5);

    // Each card reached by Tab scrolls into sight, the chosen one scrolled away first.
    auto inSight = [&](QQuickItem* c) {
        const QRectF box = c->mapRectToItem(list, QRectF(0, 0, c->width(), c->height()));
        return box.top() >= -0.5 && box.bottom() <= list->height() + 0.5;
    };
    for (const char* name : {"A", "B", "C", "A"}) {
        QQuickItem* focused = kvtest::tabTo(quickWindow(), QStringLiteral("driveCard_") + name, 40);
        ASSERT_TRUE(focused) << name;
        EXPECT_TRUE(kvtest::waitUntil([&] { return inSight(focused); })) << name;
    }

    // A card clicked becomes the stored target, and the chosen card.
    click("driveCard_A", target);
    EXPECT_EQ(UserDefaults::standard().string("tetherfoldTarget"), "/media/u/A");
    EXPECT_TRUE(find<QQuickItem>("driveCard_A", target)->property("isSelected").toBool());
    EXPECT_FALSE(card->property("isSelected").toBool());
}

// With a single drive the list keeps its least height (the card whole in
// it), at either window size, however little room the step has.
TEST_F(SettingsScreens, ASingleDriveShowsWholeInTheLinkTargetStep)
{
    UserDefaults::standard().setValue("wizardCurrentStep", 4);
    UserDefaults::standard().setValue("tetherfoldTarget", "/media/u/Only");
    open(false);
    QObject* target = stepView();
    auto* vm = target->findChild<kv::TetherfoldConfigViewModel*>();
    ASSERT_TRUE(vm);
    vm->setVolumeSource([] {
        return QList<kv::DriveScan::VolumeFacts>{
            {QStringLiteral("/media/u/Only"), QStringLiteral("Only"), true, 4'000'000'000, 3'000'000'000, false}};
    });
    for (const QSize size : {QSize(1366, 768), QSize(1366, 1000)}) {
        quickWindow()->resize(size);
        vm->scanForDrives();
        ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isScanning(); }));
        QQuickItem* list = nullptr;
        QQuickItem* card = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] {
            list = find<QQuickItem>("driveList", target);
            card = find<QQuickItem>("driveCard_Only", target);
            return list && card && list->isVisible();
        }));
        ASSERT_TRUE(kvtest::waitForStill(list));
        kvtest::saveShot(quickWindow()->grabWindow(), QStringLiteral("wizard-one-drive-%1").arg(size.height()));
        EXPECT_GE(list->height(), 100) << size.height();
        EXPECT_LE(list->height(), 600) << size.height();
        const QRectF r = card->mapRectToItem(list, QRectF(0, 0, card->width(), card->height()));
        EXPECT_GE(r.top(), -0.5) << size.height();
        EXPECT_LE(r.bottom(), list->height() + 0.5) << size.height() << ": the card is cut";
    }

    // The engine's switch is purple while on.
    auto* engine = find<QQuickItem>("tetherfoldEnabledSwitch", target);
    ASSERT_TRUE(engine);
    auto* track = engine->property("indicator").value<QQuickItem*>();
    ASSERT_TRUE(track && engine->property("checked").toBool());
    const QImage grab = quickWindow()->grabWindow();
    const QPointF inTrack = track->mapToScene(QPointF(5, track->height() / 2)) * grab.devicePixelRatio();
    EXPECT_EQ(QColor(grab.pixel(inTrack.toPoint())), QColor("#BF5AF2"));

    // The folder chooser says what it is for in its grey line, not as a title.
    click("chooseDifferentFolderButton", target);
    auto* picker = find("tetherfoldFolderPicker", target);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(kvtest::waitUntil([&] { return picker->property("opened").toBool(); }));
    auto* title = find<QQuickItem>("folderPickerTitle", picker);
    auto* message = find<QQuickItem>("folderPickerMessage", picker);
    ASSERT_TRUE(title && message);
    EXPECT_FALSE(title->isVisible());
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->property("text").toString(), "Choose the external drive or folder to use with Tetherfold.");
    EXPECT_EQ(find("folderPickerAccept", picker)->property("text").toString(), "Select Tetherfold Target");
    QMetaObject::invokeMethod(picker, "close");
}

// On a short window (1920 × 1080 at 150 %, a 768-pixel screen) the link
// target card scrolls what it holds, yet its adoption link stays whole at
// its foot, below the scrolled contents; the engine switch is purple.
TEST_F(SettingsScreens, TheAdoptionLinkStaysWholeBelowTheScrolledCard)
{
    UserDefaults::standard().setValue("wizardCurrentStep", 4);
    open(false);
    QObject* target = stepView();
    auto* vm = target->findChild<kv::TetherfoldConfigViewModel*>();
    ASSERT_TRUE(vm);
    vm->setVolumeSource([] { return QList<kv::DriveScan::VolumeFacts>{}; });
    for (const QSize size : {QSize(1280, 720), QSize(1366, 717)}) {
        quickWindow()->resize(size);
        vm->scanForDrives();
        ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isScanning(); }));
        auto* card = find<QQuickItem>("tetherfoldCard", target);
        auto* scroll = find<QQuickItem>("tetherfoldCardScroll", target);
        auto* link = find<QQuickItem>("adoptDriveLink", target);
        ASSERT_TRUE(card && scroll && link);
        ASSERT_TRUE(kvtest::waitForStill(card));
        ASSERT_TRUE(scroll->property("interactive").toBool()) << size.height() << ": the card should have to scroll";
        const QRectF box = link->mapRectToItem(card, QRectF(0, 0, link->width(), link->height()));
        const QRectF scrolled = scroll->mapRectToItem(card, QRectF(0, 0, scroll->width(), scroll->height()));
        EXPECT_GE(box.top(), scrolled.bottom()) << size.height() << ": the contents scroll over the link";
        EXPECT_LE(box.bottom() + 20, card->height() + 0.5) << size.height() << ": the link is cut";
        EXPECT_GE(box.left(), 20);
    }

    const QImage shot = quickWindow()->grabWindow();
    auto* engine = find<QQuickItem>("tetherfoldEnabledSwitch", target);
    ASSERT_TRUE(engine && engine->property("checked").toBool());
    auto* track = qvariant_cast<QQuickItem*>(engine->property("indicator"));
    ASSERT_TRUE(track);
    // Left of the knob, which sits at the track's right end while on.
    const QPointF at = track->mapToScene(QPointF(5, track->height() / 2)) * quickWindow()->effectiveDevicePixelRatio();
    EXPECT_EQ(QColor(shot.pixel(at.toPoint())), QColor(0xBF, 0x5A, 0xF2));
}

// Generated copy appears inside the settings sheet: what lies below the
// sheet's edge is scrolled to, never drawn over the window beyond it.
TEST_F(SettingsScreens, GeneratedCopyStaysInsideTheSettingsSheet)
{
    UserDefaults::standard().setValue("AIProvider", "Hosted (Free)");
    open(true);
    QObject* view = openSettings();
    ASSERT_TRUE(view);
    QObject* sheet = find("settingsSheet");
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    view->setProperty("selectedTab", 3);
    QObject* panel = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (panel = find("aiCopywriterPanel", view)) != nullptr; }));
    ASSERT_FALSE(panel->property("locked").toBool());
    QObject* vm = panel->property("vm").value<QObject*>();
    ASSERT_TRUE(vm);
    QString copy = "[Limited API Mode]\n\n";
    for (int i = 1; i <= 30; ++i)
        copy += QStringLiteral("%1. A line of generated copy\n").arg(i);
    vm->setProperty("aiGeneratedContent", copy);
    auto* frame = sheet->property("contentItem").value<QQuickItem*>()->parentItem();
    ASSERT_TRUE(kvtest::waitForStill(frame));
    const QRectF box = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    // The part of an item that shows: what every clipping item above it leaves.
    const auto shownPart = [&](QQuickItem* item) {
        QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        for (QQuickItem* p = item->parentItem(); p && p != frame; p = p->parentItem())
            if (p->clip())
                r &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        return r;
    };
    QStringList outside;
    for (QQuickItem* t : kvtest::visibleTexts(frame)) {
        const QRectF r = shownPart(t);
        if (!r.isEmpty() && !box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r))
            outside << t->property("text").toString().left(30) + QStringLiteral(" at y %1-%2").arg(r.top()).arg(r.bottom());
    }
    auto* result = find<QQuickItem>("aiResultText", view);
    ASSERT_TRUE(result);
    const QRectF r = shownPart(result);
    if (!r.isEmpty() && !box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r))
        outside << QStringLiteral("the generated copy at y %1-%2").arg(r.top()).arg(r.bottom());
    EXPECT_EQ(outside, QStringList()) << "the sheet ends at y " << box.bottom();
    kvtest::saveShot(quickWindow()->grabWindow(), "settings-generated-copy");
}

// The first screen shows a scroll bar only where the window is too short for
// the wizard's panel: not in the 717 pixels a window manager leaves of a
// 768-pixel screen, yes in a window shorter than the panel.
TEST_F(SettingsScreens, TheWizardScrollsOnlyWhenItsPanelDoesNotFit)
{
    open(false);
    quickWindow()->setMinimumSize(QSize(600, 400));
    auto* scroller = find<QQuickItem>("wizardScroller");
    ASSERT_TRUE(scroller);
    auto* bar = find<QQuickItem>("screenScrollBar", scroller);
    ASSERT_TRUE(bar);
    const auto barOn = [&] { return bar->property("policy").toInt() == 2 /* AlwaysOn */ && bar->isVisible(); };
    // The window's own bars above the wizard, if any.
    const int chrome = quickWindow()->height() - int(scroller->height());
    for (const int height : {717, 600}) {
        quickWindow()->resize(1366, height + chrome);
        ASSERT_TRUE(kvtest::waitUntil([&] { return scroller->height() == height; })) << height << " " << scroller->height();
        ASSERT_TRUE(kvtest::waitForFrame(quickWindow()));
        EXPECT_FALSE(barOn()) << "a bar with nothing to scroll at " << height;
        EXPECT_FALSE(scroller->property("interactive").toBool()) << height;
        auto* panel = find<QQuickItem>("wizardPanel");
        const QRectF box = panel->mapRectToItem(scroller, QRectF(0, 0, panel->width(), panel->height()));
        EXPECT_TRUE(QRectF(0, 0, scroller->width(), scroller->height()).contains(box)) << "the panel is cut at " << height;
    }
    quickWindow()->resize(1366, 500 + chrome);
    ASSERT_TRUE(kvtest::waitUntil([&] { return scroller->height() == 500; }));
    EXPECT_TRUE(kvtest::waitUntil(barOn)) << "the panel no longer fits: its rest is reached by scrolling";
}

// Every main screen fits the 717 pixels a window manager's title bar and
// the menu bar leave of a 768-pixel screen: the shell's scroller shows no
// bar with nothing to scroll beside any of them.
TEST_F(SettingsScreens, NoMainScreenScrollsInTheRoomOfASmallScreen)
{
    open(true);
    quickWindow()->setMinimumSize(QSize(600, 400));
    auto* scroller = find<QQuickItem>("screenScroller");
    ASSERT_TRUE(scroller);
    auto* bar = find<QQuickItem>("screenScrollBar", scroller);
    ASSERT_TRUE(bar);
    const int chrome = quickWindow()->height() - int(scroller->height());
    quickWindow()->resize(1366, 717 + chrome);
    ASSERT_TRUE(kvtest::waitUntil([&] { return scroller->height() == 717; })) << scroller->height();
    for (const int tab : kv::Screens::keyOrder()) {
        content->setProperty("selectedTab", tab);
        ASSERT_TRUE(kvtest::waitForFrame(quickWindow()));
        EXPECT_FALSE(bar->property("policy").toInt() == 2 && bar->isVisible()) << "a bar with nothing to scroll, tab " << tab;
        EXPECT_FALSE(scroller->property("interactive").toBool()) << "tab " << tab;
        EXPECT_DOUBLE_EQ(scroller->property("contentHeight").toReal(), scroller->height()) << "tab " << tab;
    }
}

// The storage-mapping step opens with the focus on its list, not on the
// button that moves every ticked folder: a first Space unticks a folder. Its
// folders read to a screen reader as check boxes with their state.
TEST_F(SettingsScreens, TheMappingStepStartsOnItsListOfCheckBoxes)
{
    UserDefaults::standard().setValue("wizardCurrentStep", 5);
    UserDefaults::standard().setValue("isMappingSandboxMode", true);   // made-up folders, nothing real moves
    open(false);
    ASSERT_TRUE(QTest::qWaitForWindowActive(win));
    QObject* step = stepView();
    ASSERT_EQ(step->objectName(), "storageMappingStep");
    auto* vm = step->findChild<kv::StorageMappingViewModel*>();
    ASSERT_TRUE(vm);
    ASSERT_TRUE(kvtest::waitUntil([&] {
        QQuickItem* f = win->activeFocusItem();
        return f && f->objectName().startsWith("mappingCheckbox_");
    })) << "the focus is on " << (win->activeFocusItem() ? win->activeFocusItem()->objectName().toStdString() : "nothing");
    QQuickItem* box = win->activeFocusItem();
    EXPECT_TRUE(kvtest::focusRingShown(box));

    QAccessible::setActive(true);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_TRUE(a->state().checkable);
    const bool before = a->state().checked;
    QTest::keyClick(win, Qt::Key_Space);
    kvtest::drainEvents();
    EXPECT_NE(QAccessible::queryAccessibleInterface(box)->state().checked, before) << "Space ticks the box, and the reader hears it";
    QAccessible::setActive(false);
    EXPECT_EQ(win->activeFocusItem(), box);
    EXPECT_FALSE(vm->isMapping()) << "a Space on the list starts no move";
    UserDefaults::standard().setValue("isMappingSandboxMode", false);
}

// In a short window the settings sheet fits inside it, and a control at the
// bottom edge of the General tab (the Demo Mode segments, where a screen of
// 768 pixels first shows them) takes a click there.
TEST_F(SettingsScreens, TheSheetFitsAShortWindowAndItsBottomEdgeTakesClicks)
{
    open(true);
    // Shorter than the sheet's own size (a window manager may leave that
    // little of a small screen).
    quickWindow()->setMinimumSize(QSize(600, 400));
    quickWindow()->resize(1024, 560);
    ASSERT_TRUE(kvtest::waitUntil([&] { return quickWindow()->contentItem()->height() == 560; }));
    QObject* view = openSettings();
    ASSERT_TRUE(view);
    QObject* sheet = find("settingsSheet");
    ASSERT_TRUE(sheet && kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    const QRectF window(QPointF(), quickWindow()->contentItem()->size());
    auto* panel = sheet->property("contentItem").value<QQuickItem*>()->parentItem();
    const QRectF bounds = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    EXPECT_TRUE(window.contains(bounds)) << "the sheet reaches beyond the window " << bounds.x() << "," << bounds.y() << " " << bounds.width() << "x" << bounds.height() << " in " << window.width() << "x" << window.height();

    auto* tab = find<QQuickItem>("generalTab", view);
    auto* picker = find<QQuickItem>("demoModePicker", view);
    ASSERT_TRUE(tab && picker);
    auto* silicon = find<QQuickItem>("segment_1", picker);
    ASSERT_TRUE(silicon);
    // Scrolled so that the segments run a little under the tab's lower edge,
    // and clicked 3 pixels above that edge.
    auto* flick = tab->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(flick);
    const qreal bottom = silicon->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, silicon->height())).y();
    flick->setProperty("contentY", bottom - flick->height() + 6);
    ASSERT_TRUE(kvtest::waitForStill(tab));
    const QPointF at = silicon->mapToScene(QPointF(silicon->width() / 2, silicon->height() - 9));
    ASSERT_TRUE(tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height())).contains(at));
    ASSERT_TRUE(bounds.contains(at));
    QTest::mouseClick(quickWindow(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    EXPECT_TRUE(kvtest::waitUntil([&] { return UserDefaults::standard().string("demoModeTypeRaw", "off") == "silicon"; }))
        << "the click at the bottom edge did nothing";
}

// The hand picker keeps its grid right above "Left Hand Mode" however often
// the sheet is opened: no empty band where the grid stood while narrower.
TEST_F(SettingsScreens, TheHandPickerKeepsItsPlaceWhenTheSheetOpensAgain)
{
    UserDefaults::standard().setValue("enableViralJoystick", true);
    load(true);
    const auto gapAboveLeftHandMode = [&](const char* shot) {
        content->setProperty("showSettings", true);
        QPointer<QQuickItem> grid, row;
        kvtest::waitUntil([&] {
            QObject* sheet = find("settingsSheet");
            if (!sheet || !sheet->property("opened").toBool())
                return false;
            grid = find<QQuickItem>("handGrid", sheet);
            QQuickItem* toggle = find<QQuickItem>("leftHandModeSwitch", sheet);
            row = toggle ? toggle->parentItem() : nullptr;
            return grid && row && grid->width() > 0 && grid->isVisible();
        });
        if (!grid || !row)
            return qreal(-1);
        kvtest::waitForStill(find("settingsSheet"));
        kvtest::saveShot(quickWindow()->grabWindow(), shot);
        // From the last row of hands drawn, not from the grid's own height,
        // which is what goes wrong.
        return grid && row ? row->mapToItem(grid, QPointF(0, 0)).y() - grid->childrenRect().bottom() : qreal(-1);
    };
    // The grid's 8 below and the section's spacing of 12.
    const qreal first = gapAboveLeftHandMode("settings-hands-first");
    EXPECT_EQ(first, 20);
    for (const char* shot : {"settings-hands-again", "settings-hands-third"}) {
        content->setProperty("showSettings", false);
        ASSERT_TRUE(kvtest::waitUntil([&] {
            QObject* sheet = find("settingsSheet");
            return !sheet || !sheet->property("visible").toBool();
        }));
        EXPECT_EQ(gapAboveLeftHandMode(shot), first) << shot;
    }
}

} // namespace
