/*
 * Loads the demo settings section's QML and checks what it shows and does against the settings,
 * the shared demo data service and files under a temporary home. The plain tests build their own
 * QQmlEngine, while the DemoSectionView tests show the section in a window and reach its items by
 * object name. Input goes in through settings keys, clicks, dialog properties or invoked methods,
 * and the result is mostly waited for, since panels and bindings settle over several event loop
 * turns. Settings and the demo service outlive a test, so each test calls demotest::resetGate
 * before it relies on them.
 */
#include "App/QmlRegistration.h"
#include "Demo/DemoAssetLoader.h"
#include "Demo/PersonaPackTools.h"
#include "DemoTestSupport.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"
#include "Platform/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

namespace {

// The section loads cleanly and its controls follow the settings they show.
TEST(DemoSettingsSection, LoadsAndFollowsSettings)
{
    kvtest::TempHome home;
    demotest::resetGate();
    // Off before the section is created, so that the switch starts unchecked and the later write
    // of true is a real change.
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::useJSONDemoData, false);
    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    // The warning list is shared by the tests; entries left by an earlier one would fail the
    // isEmpty check at the end.
    kvtest::qmlWarnings().clear();
    auto previous = qInstallMessageHandler(kvtest::captureAllWarnings);
    QQmlComponent component(&engine, QUrl("qrc:/Kestrelvault/src/Demo/DemoSettingsSection.qml"));
    // create() hands ownership to the caller and returns null on failure. Declared after the
    // engine, the section is destroyed before it.
    std::unique_ptr<QObject> section(component.create());
    ASSERT_TRUE(section) << component.errorString().toStdString();

    QObject* json = section->findChild<QObject*>("useJSONDemoDataSwitch");
    QObject* hint = section->findChild<QObject*>("personaPackHint");
    QObject* exportDialog = section->findChild<QObject*>("demoExportDialog");
    ASSERT_TRUE(json && hint && exportDialog);
    EXPECT_EQ(hint->property("text").toString(), "Export JSON -> Edit -> Import. Click 'Assets' to drag and drop images.");
    for (const char* name : {"exportPackButton", "importPackButton", "assetsPackButton"})
        EXPECT_TRUE(section->findChild<QObject*>(name)) << name;
    EXPECT_EQ(exportDialog->property("suggestedName").toString(), "logicCreator_manifest.json");
    EXPECT_FALSE(json->property("checked").toBool());

    // The persona is chosen elsewhere (the affiliate portal); the section
    // only follows it.
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoPersonaRaw, "Student Gamer");
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::useJSONDemoData, true);
    // One wait covers both settings. It ends as soon as both have arrived, and 20000 ms is only
    // the limit; the two checks below then tell which of them is missing after a timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return exportDialog->property("suggestedName").toString() == "gamer_manifest.json" && json->property("checked").toBool(); }, 20000));
    EXPECT_EQ(exportDialog->property("suggestedName").toString(), "gamer_manifest.json");
    EXPECT_TRUE(json->property("checked").toBool());

    // The message handler is process-wide, so the former one is put back. The section is still
    // alive here, so warnings from its destruction are not counted.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join("\n").toStdString();
}

// The service is process-wide: every engine (the main window, the settings
// window, tests) sees the same instance, and none of them owns it.
TEST(DemoSettingsSection, ServiceIsSharedByEveryEngine)
{
    kvtest::TempHome home;
    demotest::resetGate();
    kv::registerQmlTypes();
    const QByteArray qml = "import QtQuick\nimport Kestrelvault.Core\n"
                           "QtObject { property bool demo: DemoDataService.isDemoMode }\n";
    kvtest::qmlWarnings().clear();
    auto previous = qInstallMessageHandler(kvtest::captureAllWarnings);
    // Builds a fresh probe in the given engine and reads its binding once. A probe that fails to
    // load gives an invalid QVariant, which equals neither true nor false, so the comparison fails
    // instead of passing by accident.
    const auto readDemo = [&](QQmlEngine& engine) {
        kv::configureEngine(engine);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl("qrc:/test/Probe.qml"));
        std::unique_ptr<QObject> probe(component.create());
        return probe ? probe->property("demo") : QVariant();
    };
    {
        // These two engines live only in this block. Were the service owned by either, it would be
        // deleted with it, and the third engine and the direct calls below would meet a dead
        // object.
        QQmlEngine first;
        EXPECT_EQ(readDemo(first), QVariant(false));
        QQmlEngine second;
        // Written while the first engine is still alive; the second must read the new mode without
        // any wait.
        kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, QStringLiteral("intel"));
        EXPECT_EQ(readDemo(second), QVariant(true));
    }
    QQmlEngine third;
    EXPECT_EQ(readDemo(third), QVariant(true));
    EXPECT_TRUE(kv::DemoDataService::isDemoMode());
    EXPECT_EQ(kv::DemoDataService::shared().activeDataSourceName(), "Factory (Fallback)");
    qInstallMessageHandler(previous);
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join("\n").toStdString();
    demotest::resetGate();
}

using DemoSectionView = kvtest::QmlViewTest;

// Export asks for a file in the Desktop folder with the persona's file name;
// a whole path typed in its name field is where the template is written
// (the extension added), and a pack is imported from a typed manifest path.
TEST_F(DemoSectionView, ExportAndImportTakeATypedPath)
{
    demotest::resetGate();
    // Set before the section is shown, so the suggested file name must be right from the start and
    // not only after a change.
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoPersonaRaw, "Xcode Developer");
    home.mkdir("Desktop");
    ASSERT_TRUE(show("DemoSettingsSection {}", QSizeF(900, 700)));

    QObject* dialog = find("demoExportDialog");
    ASSERT_TRUE(dialog);
    click("exportPackButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("folder").toString(), home.path() + "/Desktop");
    auto* name = dialog->property("nameField").value<QObject*>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), "xcodeDev_manifest.json");
    // The name has no extension, so the file expected is "my pack #1.json". The space and the '#'
    // must survive as typed: in an unescaped URL, '#' would begin a fragment and cut the path
    // short.
    const QString target = home.mkdir("Documents/packs") + "/my pack #1";
    name->setProperty("text", target);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
    // Opened without a further wait: the export has to be on disk by the time its panel is hidden.
    QFile written(target + ".json");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // fromJson returns a null document when parsing fails, so this proves well-formed JSON; the
    // import below tests it as a manifest.
    EXPECT_FALSE(QJsonDocument::fromJson(written.readAll()).isNull());

    // The same file back as a manifest, typed as a whole path.
    QObject* import = find("demoImportDialog");
    ASSERT_TRUE(import);
    QMetaObject::invokeMethod(import, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return import->property("opened").toBool(); }));
    EXPECT_EQ(import->property("folder").toString(), home.path());
    import->property("nameField").value<QObject*>()->setProperty("text", target + ".json");
    QMetaObject::invokeMethod(import, "accept");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !import->property("visible").toBool(); }));
    EXPECT_TRUE(kvtest::waitUntil([] { return kv::UserDefaults::standard().boolean(kv::SettingsKeys::useJSONDemoData); }));
    demotest::resetGate();
}

// Import is one panel that takes a pack folder or a manifest file: a folder
// chosen in its list is copied whole, a file alone as the manifest. A pack
// that would not load is refused with a warning; a success is told plainly.
TEST_F(DemoSectionView, ImportTakesAFolderOrAManifestInOnePanel)
{
    demotest::resetGate();
    const QByteArray manifest = demotest::toJson(demotest::minimalManifest());
    home.writeFile("Packs/Studio/manifest.json", manifest);
    home.writeFile("Packs/Studio/cover.jpg", 10);
    home.writeFile("Packs/single.json", manifest);
    // An unclosed object, so it fails at parsing.
    home.writeFile("Packs/broken.json", QByteArray("{"));
    const QString persona = kv::PersonaPackTools::personaFolder(kv::DemoPersona::logicCreator);
    ASSERT_TRUE(show("DemoSettingsSection {}", QSizeF(900, 700)));
    QObject* dialog = find("demoImportDialog");
    QObject* alert = find("personaPackAlert");
    ASSERT_TRUE(dialog && alert);
    dialog->setProperty("startFolder", home.path() + "/Packs");
    // The export panel has rows and buttons of the same names.
    QObject* panel = dialog->property("contentItem").value<QObject*>();
    auto* list = qobject_cast<QQuickItem*>(kvtest::findByName(panel, "saveFileFolders"));
    auto* accept = qobject_cast<QQuickItem*>(kvtest::findByName(panel, "saveFileAccept"));
    ASSERT_TRUE(list && accept);
    // Clicks through the window, as a user would, at the item's centre in scene coordinates: an
    // item of 80 by 30 at (100, 200) is clicked at (140, 215).
    const auto clickAt = [&](QQuickItem* item) {
        QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    };
    // Rows are children of the list's content item and exist only once the list has created them.
    // Null means "not there yet", which the wait in the loop below relies on.
    const auto rowNamed = [&](const QString& name) -> QQuickItem* {
        for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems())
            if (row->property("name").toString() == name)
                return row;
        return nullptr;
    };
    const auto entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    };

    // The order matters, as all cases install into the same persona folder. "Studio" leaves two
    // files; "single.json" must replace the whole folder, so cover.jpg disappears; "broken.json"
    // must leave the manifest of the case before it in place.
    const struct {
        const char* row;
        const char* title;
        const char* symbol;
        QStringList installed;
    } cases[] = {
        {"Studio", "Import Successful", "", {"cover.jpg", "manifest.json"}},
        {"single.json", "Import Successful", "", {"manifest.json"}},
        {"broken.json", "Import Failed", "exclamationmark.triangle.fill", {"manifest.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        click("importPackButton");
        ASSERT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool() && rowNamed(c.row); }));
        EXPECT_EQ(dialog->property("title").toString(), "Select a Persona Pack Folder or manifest.json file");
        clickAt(rowNamed(c.row));
        EXPECT_EQ(dialog->property("nameField").value<QObject*>()->property("text").toString(), c.row);
        EXPECT_EQ(accept->property("text").toString(), "Import Pack");
        kvtest::saveShot(window.grabWindow(), QStringLiteral("persona-pack-panel-%1").arg(c.row));
        clickAt(accept);
        // The alert opens after success and failure alike, so it marks the end of the import, and
        // the folder can be listed right after it.
        ASSERT_TRUE(kvtest::waitUntil([&] { return alert->property("opened").toBool(); }));
        EXPECT_FALSE(dialog->property("visible").toBool());
        EXPECT_EQ(alert->property("title").toString(), c.title);
        EXPECT_EQ(alert->property("symbol").toString(), c.symbol);
        EXPECT_EQ(entries(persona), c.installed);
        kvtest::saveShot(window.grabWindow(), QStringLiteral("persona-pack-import-%1").arg(c.row));
        click("alertAcceptButton");
        // The next round waits for this same alert to open; if it were still showing, that wait
        // would end before the new import had finished.
        ASSERT_TRUE(kvtest::waitUntil([&] { return !alert->property("visible").toBool(); }));
    }
    demotest::resetGate();
}

// The JSON switch's title carries the data-source badge while it is on:
// green for a loaded manifest, orange for the built-in fallback (only the
// gamer has a manifest here). The hint follows the pack buttons.
TEST_F(DemoSectionView, TheJSONSwitchNamesItsSourceAndTheHintFollowsTheButtons)
{
    demotest::resetGate();
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::useJSONDemoData, false);
    const QString gamer = kv::DemoAssetLoader::userPersonaFolder("gamer");
    // QFile creates the file but not missing folders.
    ASSERT_TRUE(QDir().mkpath(gamer));
    QFile manifest(gamer + "/manifest.json");
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(demotest::toJson(demotest::minimalManifest()));
    // Closing flushes the buffered bytes, so the loader finds the complete manifest.
    manifest.close();
    // Starts on a persona other than the first case's, so that "Student Gamer" is a real change.
    kv::DemoDataService::shared().updatePersona(kv::DemoPersona::logicCreator);
    QQuickItem* section = show("DemoSettingsSection {}", QSizeF(700, 500));
    ASSERT_TRUE(section);
    QObject* row = find("useJSONDemoData");
    QObject* flip = find("useJSONDemoDataSwitch");
    ASSERT_TRUE(row && flip);
    EXPECT_EQ(row->property("caption").toString(), "Load demo data from JSON manifest files");
    auto* badge = row->findChild<QQuickItem*>("badge");
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isVisible());

    const struct {
        const char* persona;
        const char* source;
        bool manifest;
    } cases[] = {{"Student Gamer", "JSON Manifest", true}, {"Logic Pro Creator", "Factory (Fallback)", false}};
    for (const auto& c : cases) {
        kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoPersonaRaw, QString::fromUtf8(c.persona));
        ASSERT_TRUE(QMetaObject::invokeMethod(flip, "toggle"));
        // toggle() called from code changes the checked state without the toggled signal that a
        // user's click sends, so the signal is emitted by hand.
        ASSERT_TRUE(QMetaObject::invokeMethod(flip, "toggled"));
        ASSERT_TRUE(kvtest::waitUntil([&] { return badge->isVisible(); })) << c.persona;
        EXPECT_EQ(badge->findChild<QQuickItem*>()->property("text").toString(), c.source);
        const QColor fill = badge->property("color").value<QColor>();
        // Compares channels instead of exact shades: an orange such as #FF8000 has green 128 below
        // red 255, a green such as #00C000 has 192 above 0.
        EXPECT_EQ(fill.green() > fill.red(), c.manifest) << c.persona << " " << fill.name().toStdString();
        EXPECT_EQ(badge->property("radius").toReal(), 4);

        // Switched off again, since toggle() only inverts: left on, the next case's first toggle
        // would hide the badge instead of showing it.
        ASSERT_TRUE(QMetaObject::invokeMethod(flip, "toggle"));
        ASSERT_TRUE(QMetaObject::invokeMethod(flip, "toggled"));
        EXPECT_TRUE(kvtest::waitUntil([&] { return !badge->isVisible(); })) << c.persona;
    }

    auto* buttons = qobject_cast<QQuickItem*>(find("exportPackButton"));
    auto* hint = qobject_cast<QQuickItem*>(find("personaPackHint"));
    ASSERT_TRUE(buttons && hint);
    // Both points are mapped into the section, as the items may have different parents. With a
    // button at y 100 and 30 high, the hint must start below 130.
    EXPECT_GT(hint->mapToItem(section, QPointF(0, 0)).y(),
              buttons->mapToItem(section, QPointF(0, buttons->height())).y());
    demotest::resetGate();
}

} // namespace
