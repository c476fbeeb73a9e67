/*
 * Tests the export and import of persona packs: folders or single manifest files that are checked
 * and then swapped in as a persona's demo data. The static installPack() is run on good, refused
 * and self-referring sources, then killed between its renames, and last comes importPersonaPack(),
 * which works on another thread and reports by signals and printed lines. Each test has its own
 * temporary home, and folder listings are compared whole, so a leftover copy fails a test as
 * surely as a missing file.
 */
#include "Demo/DemoAssetLoader.h"
#include "Demo/DemoManifest.h"
#include "Demo/PersonaPackTools.h"
#include "DemoTestSupport.h"
#include "support/FaultHelper.h"
#include "support/TempHome.h"
#include "Platform/SettingsKeys.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace kv;

namespace {

class PersonaPackToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        demotest::resetGate();
        // These hooks record the paths handed to them, so a test can check what would be shown
        // without a file manager.
        tools.revealFile = [this](const QString& f) { revealed << f; };
        tools.openFolder = [this](const QString& f) { opened << f; };
    }
    void TearDown() override { demotest::resetGate(); }

    QString logicFolder() const { return PersonaPackTools::personaFolder(DemoPersona::logicCreator); }
    // A pack already installed for the Logic Pro Creator, with an image.
    void installOldPack()
    {
        // Written straight into the asset folder and not through installPack(), so the import
        // tests do not lean on an earlier import. old.jpg marks this pack: it is still there after
        // a refused import and gone once another pack has replaced it.
        home.writeFile(".local/share/Kestrelvault/DemoAssets/logic_creator_mini_m4_256gb_94full/manifest.json",
                       demotest::toJson(demotest::minimalManifest()));
        home.writeFile(".local/share/Kestrelvault/DemoAssets/logic_creator_mini_m4_256gb_94full/old.jpg", 10);
    }
    // Lists hidden entries too, because a leftover working copy may have a dot name. The sort goes
    // by character code, so capitals come first: Thumbs before manifest.json.
    QStringList entries(const QString& folder) const
    {
        QStringList out;
        QDir dir(folder);
        for (const QString& e : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            out << e;
        out.sort();
        return out;
    }

    // Declared ahead of tools, so the temporary home is in place before tools is built and
    // outlasts it.
    kvtest::TempHome home;
    PersonaPackTools tools;
    QStringList revealed;
    QStringList opened;
};

TEST_F(PersonaPackToolsTest, ExportNamesAndFolders)
{
    const QStringList names = {"logicCreator_manifest.json", "xcodeDev_manifest.json", "photographer_manifest.json",
                               "gamer_manifest.json", "contentCreator_manifest.json"};
    // Names are matched by position, so the list above has to follow the order of allDemoPersonas.
    // A persona added there needs a name here, or names is read past its end.
    for (size_t i = 0; i < allDemoPersonas.size(); ++i)
        EXPECT_EQ(PersonaPackTools::exportFileName(allDemoPersonas[i]), names[int(i)]);
    EXPECT_EQ(logicFolder(), home.path() + "/.local/share/Kestrelvault/DemoAssets/logic_creator_mini_m4_256gb_94full");
    // No stored persona, or an unknown one: the Logic Pro Creator.
    EXPECT_EQ(PersonaPackTools::currentPersona(), DemoPersona::logicCreator);
    // The stored value is the persona's full name, such as Student Gamer, so the short id gamer
    // counts as unknown.
    UserDefaults::standard().setValue(SettingsKeys::demoPersonaRaw, "gamer");
    EXPECT_EQ(PersonaPackTools::currentPersona(), DemoPersona::logicCreator);
}

// The template, imported unchanged, gives exactly its one real row.
TEST_F(PersonaPackToolsTest, SampleManifestImportsAsItsOneRealRow)
{
    const QString text = PersonaPackTools::createSampleManifest(DemoPersona::contentCreator);
    EXPECT_TRUE(text.startsWith("{\n  \"_schema\": {\n    \"version\": \"1.0\",\n"));
    EXPECT_TRUE(text.contains("\"description\": \"Kestrelvault Demo Data - Content Creator\""));
    EXPECT_TRUE(text.contains("\n  },\n\n  \"persona\": {\n"));
    // 6500 of 8000 GB is 81.25 %, written as the whole number 81.
    EXPECT_TRUE(text.contains("\"totalSpaceGB\": 8000,\n      \"usedSpaceGB\": 6500,\n      \"usagePercent\": 81\n"));
    EXPECT_TRUE(text.contains("\"sizeGB\": 1.0,"));
    EXPECT_TRUE(text.endsWith("\n\n  \"networkStats\": { \"downloadMbps\": 100, \"uploadMbps\": 20, \"pingMs\": 10 }\n}"));
    EXPECT_FALSE(text.contains("virtualDataGeneration"));

    const QString exported = home.writeFile("Desktop/logicCreator_manifest.json",
                                            PersonaPackTools::createSampleManifest(DemoPersona::logicCreator).toUtf8());
    // The loader reads what is installed for the persona, so the template has to go through an
    // import before it can be loaded.
    ASSERT_TRUE(PersonaPackTools::installPack(exported, DemoPersona::logicCreator).ok());
    // Read before the load, while the loader reads the clock later. The extra second in the date
    // check leaves room for that gap.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto p = DemoAssetLoader::shared().loadDemoProfile("logicCreator");
    ASSERT_TRUE(p.has_value());
    ASSERT_EQ(p->rootFileSystem.size(), 1);
    EXPECT_EQ(p->rootFileSystem[0].name, "Your_Real_Folder");
    EXPECT_EQ(p->rootFileSystem[0].size, 25'000'000'000);
    EXPECT_EQ(p->rootFileSystem[0].category, DemoFileCategory::images);
    EXPECT_LE(p->rootFileSystem[0].dateModified, before.addDays(-5).addSecs(1));
    EXPECT_TRUE(p->cleanupCandidates.isEmpty());
    EXPECT_TRUE(p->activeTetherfolds.isEmpty());
    EXPECT_TRUE(p->installedApps.isEmpty());
    EXPECT_TRUE(p->farsiftItems.isEmpty());
    EXPECT_EQ(p->internalDrive.totalSpace, 245'000'000'000);
    // Imported under any name, the file becomes the folder's only manifest.json.
    EXPECT_EQ(entries(logicFolder()), QStringList{"manifest.json"});
}

TEST_F(PersonaPackToolsTest, FolderImportReplacesWholePack)
{
    installOldPack();
    home.writeFile("pack/manifest.json", demotest::toJson(demotest::minimalManifest()));
    home.writeFile("pack/Thumbs/new.jpg", 20);
    const auto r = PersonaPackTools::installPack(home.path() + "/pack", DemoPersona::logicCreator);
    ASSERT_TRUE(r.ok()) << r.error().message.toStdString();
    EXPECT_EQ(r.value(), logicFolder());
    // old.jpg is gone: the import replaces the folder instead of merging into it, and subfolders
    // come along.
    EXPECT_EQ(entries(logicFolder()), (QStringList{"Thumbs", "manifest.json"}));
    EXPECT_EQ(QFileInfo(logicFolder() + "/Thumbs/new.jpg").size(), 20);
    // No staging or backup folders are left beside the pack.
    EXPECT_EQ(entries(QFileInfo(logicFolder()).absolutePath()), QStringList{"logic_creator_mini_m4_256gb_94full"});
    // The source stays as it was.
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/pack/Thumbs/new.jpg"));
}

// Refused imports leave the installed pack exactly as it was.
TEST_F(PersonaPackToolsTest, RefusedImportsKeepThePreviousPack)
{
    installOldPack();
    home.mkdir("empty");
    QJsonObject broken = demotest::minimalManifest();
    // Without its network figures the manifest no longer passes, so this refusal comes from the
    // contents and not from a missing file.
    broken.remove("networkStats");
    home.writeFile("broken/manifest.json", demotest::toJson(broken));
    // A folder holding the asset folder itself would be copied into its own copy.
    home.writeFile(".local/share/Kestrelvault/manifest.json", demotest::toJson(demotest::minimalManifest()));
    // A copy that fails half-way: a pipe is no part of a pack.
    home.writeFile("halfway/manifest.json", demotest::toJson(demotest::minimalManifest()));
    // Gives the pack a file that can be copied besides the one entry that cannot.
    home.writeFile("halfway/a.jpg", 10);
    // mkfifo returns 0 on success. The test stops otherwise, since without the pipe this pack
    // would be a good one and would replace the old pack.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.path() + "/halfway/pipe").constData(), 0600), 0);

    // message is only the start of the expected text, because some errors add a detail after it.
    // alert is the flag the error carries: false where no manifest was found, true for the other
    // refusals listed here.
    struct Case {
        QString chosen;
        QString message;
        bool alert;
    };
    const QList<Case> cases = {
        {home.path() + "/empty", "No manifest.json found at " + home.path() + "/empty/manifest.json", false},
        {home.path() + "/missing.json", "No manifest.json found at " + home.path() + "/missing.json", false},
        {home.path() + "/broken", "The manifest is not valid: ", true},
        {home.path() + "/.local/share/Kestrelvault", "The chosen folder contains the persona's asset folder", true},
        {home.path() + "/halfway", "Could not copy the pack: ", true},
    };
    for (const Case& c : cases) {
        const auto r = PersonaPackTools::installPack(c.chosen, DemoPersona::logicCreator);
        ASSERT_FALSE(r.ok()) << c.chosen.toStdString();
        EXPECT_TRUE(r.error().message.startsWith(c.message)) << r.error().message.toStdString();
        EXPECT_EQ(r.error().alert, c.alert);
        // Checked after every case, because they share one installed pack and damage done by one
        // would blur the cases after it.
        EXPECT_EQ(entries(logicFolder()), (QStringList{"manifest.json", "old.jpg"}));
        EXPECT_EQ(entries(QFileInfo(logicFolder()).absolutePath()), QStringList{"logic_creator_mini_m4_256gb_94full"});
    }
}

// Choosing the installed pack itself (or a folder inside it) is copied first,
// so the pack survives the swap.
TEST_F(PersonaPackToolsTest, ImportingThePackItselfKeepsIt)
{
    installOldPack();
    ASSERT_TRUE(PersonaPackTools::installPack(logicFolder(), DemoPersona::logicCreator).ok());
    EXPECT_EQ(entries(logicFolder()), (QStringList{"manifest.json", "old.jpg"}));
    // Choosing the manifest file and not its folder imports that file alone, so old.jpg goes this
    // time although it lay beside it.
    ASSERT_TRUE(PersonaPackTools::installPack(logicFolder() + "/manifest.json", DemoPersona::logicCreator).ok());
    EXPECT_EQ(entries(logicFolder()), QStringList{"manifest.json"});
    EXPECT_TRUE(DemoManifest::decode(demotest::readAll(logicFolder() + "/manifest.json")).ok());
}

// An import killed between taking the old pack aside and putting the new
// one in place leaves no persona folder; the next start puts back the whole
// new pack, or, without one, the previous pack.
TEST_F(PersonaPackToolsTest, AnImportCutShortBetweenItsRenamesIsPutRightAtTheNextStart)
{
    // Working copies sit next to the persona folder, so this parent is where they are removed and
    // where leftovers are looked for.
    const QString assets = QFileInfo(logicFolder()).absolutePath();
    home.writeFile("pack/manifest.json", demotest::toJson(demotest::minimalManifest()));
    home.writeFile("pack/new.jpg", 20);
    for (const bool newPackWhole : {true, false}) {
        SCOPED_TRACE(newPackWhole ? "new pack whole" : "only the previous pack");
        installOldPack();
        // The import runs in a helper process, since a kill in this one would end the whole test
        // run. The check on killed makes sure the helper did not simply finish or fail early.
        const kvtest::HelperRun run = kvtest::runHelper("packImport.swapping", 1, {"import", home.path() + "/pack"});
        ASSERT_TRUE(run.killed) << run.errors.constData();
        // The old pack is already aside and the new one not yet in place, which is the gap the
        // recovery has to close.
        ASSERT_FALSE(QFileInfo::exists(logicFolder()));
        // Deleting the .ready- folder takes away the finished new copy, so the old pack set aside
        // is all that can be put back.
        if (!newPackWhole)
            for (const QString& e : entries(assets))
                if (e.contains(".ready-"))
                    QDir(assets + "/" + e).removeRecursively();

        const QStringList told = PersonaPackTools::recoverInterruptedImports();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(entries(logicFolder()),
                  newPackWhole ? (QStringList{"manifest.json", "new.jpg"}) : (QStringList{"manifest.json", "old.jpg"}));
        EXPECT_EQ(entries(assets), QStringList{"logic_creator_mini_m4_256gb_94full"}) << "no hidden copies left";
        // Clears the pack for the next round. installOldPack() only adds its two files, so new.jpg
        // from the first round would otherwise turn up among the old pack's files.
        QDir(logicFolder()).removeRecursively();
    }
}

TEST_F(PersonaPackToolsTest, ImportTurnsJsonOnAndReloads)
{
    DemoDataService& service = DemoDataService::shared();
    // Starts with JSON data off, so finding it on afterwards can only be the work of the import.
    service.setUseJSONDemoData(false);
    service.setDemoModeType("silicon");
    home.writeFile("pack/manifest.json", demotest::toJson(demotest::minimalManifest()));
    QSignalSpy alerts(&tools, &PersonaPackTools::alertRequested);
    QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);

    demotest::StdoutCapture out;
    QSignalSpy pending(&tools, &PersonaPackTools::importingChanged);
    // The copy runs on a worker: the call returns at once, the import shown
    // under way, and a second import waits for the first to land.
    EXPECT_TRUE(tools.importPersonaPack(QUrl::fromLocalFile(home.path() + "/pack")));
    EXPECT_TRUE(tools.importing());
    EXPECT_FALSE(tools.importPersonaPack(QUrl::fromLocalFile(home.path() + "/pack")));
    // qWaitFor keeps the event loop running, so queued results can be delivered while it waits. A
    // stuck import fails the test after 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tools.importing(); }, 30000));
    // One change when the import starts and one when it ends; the call turned away in between adds
    // none.
    EXPECT_EQ(pending.size(), 2);
    EXPECT_TRUE(out.take().startsWith("✅ Imported Persona Pack to " + logicFolder() + "\n"));
    EXPECT_TRUE(service.useJSONDemoData());
    EXPECT_EQ(service.activeDataSource(), DemoDataService::DataSource::json);
    // The manifest's 494 GB are decimal gigabytes: 494 times 1,000,000,000 bytes.
    EXPECT_EQ(service.profile().internalDrive.totalSpace, 494'000'000'000);
    // Other notifications may be posted along the way, so look for this one among them and do not
    // expect it alone.
    bool reloaded = false;
    for (const auto& call : posted)
        reloaded = reloaded || call[0].toString() == "demoModeChanged";
    EXPECT_TRUE(reloaded);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0][0].toBool(), false);
    EXPECT_EQ(alerts[0][1].toString(), "Import Successful");
    EXPECT_EQ(alerts[0][2].toString(), "Loaded manifest for 'Logic Pro Creator'. JSON mode is now active.");

    // A second capture can begin only because take() has ended the first.
    demotest::StdoutCapture failed;
    // True means only that the work was started. That the folder is missing comes out later, in
    // the printed line.
    EXPECT_TRUE(tools.importPersonaPack(QUrl::fromLocalFile(home.path() + "/nothing")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tools.importing(); }, 30000));
    EXPECT_EQ(failed.take(), "❌ Import failed: No manifest.json found at " + home.path() + "/nothing\n");
    // Still the one alert from the successful import: a missing manifest is printed but raises
    // none.
    EXPECT_EQ(alerts.size(), 1);

    // A cancelled panel does nothing.
    demotest::StdoutCapture cancelled;
    EXPECT_FALSE(tools.importPersonaPack(QUrl()));
    EXPECT_FALSE(tools.exportSampleJSON(QUrl()));
    EXPECT_EQ(cancelled.take(), "");
}

TEST_F(PersonaPackToolsTest, ExportWritesAndRevealsTheTemplate)
{
    UserDefaults::standard().setValue(SettingsKeys::demoPersonaRaw, "Xcode Developer");
    // The stored name Xcode Developer selects xcodeDev, and the file name for that persona is
    // proposed on the desktop.
    EXPECT_EQ(tools.proposedExportFile(), QUrl::fromLocalFile(home.path() + "/Desktop/xcodeDev_manifest.json"));
    const QString target = home.mkdir("out") + "/x.json";
    demotest::StdoutCapture out;
    EXPECT_TRUE(tools.exportSampleJSON(QUrl::fromLocalFile(target)));
    EXPECT_EQ(out.take(), "✅ Exported sample JSON to " + target + "\n");
    EXPECT_EQ(QString::fromUtf8(demotest::readAll(target)), PersonaPackTools::createSampleManifest(DemoPersona::xcodeDev));
    EXPECT_EQ(revealed, QStringList{target});

    demotest::StdoutCapture failed;
    // Missing parent folders are not created for the user, so the write fails, and a failed export
    // reveals nothing.
    EXPECT_FALSE(tools.exportSampleJSON(QUrl::fromLocalFile(home.path() + "/no/such/folder/x.json")));
    EXPECT_TRUE(failed.take().startsWith("❌ Export failed: "));
    EXPECT_EQ(revealed.size(), 1);
}

TEST_F(PersonaPackToolsTest, AssetsCreatesAndOpensThePersonaFolder)
{
    UserDefaults::standard().setValue(SettingsKeys::demoPersonaRaw, "Photographer");
    tools.openPersonaAssetFolder();
    const QString folder = PersonaPackTools::personaFolder(DemoPersona::photographer);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(opened, QStringList{folder});

    // Where the folder cannot be made the file manager is asked all the
    // same: it tells the user why.
    opened.clear();
    UserDefaults::standard().setValue(SettingsKeys::demoPersonaRaw, "Student Gamer");
    // With the folder removed and a plain file put in its place, no persona folder can be made
    // beneath it, whatever rights the tests run with.
    ASSERT_TRUE(QDir(home.path() + "/.local/share/Kestrelvault/DemoAssets").removeRecursively());
    home.writeFile(".local/share/Kestrelvault/DemoAssets", 1);
    tools.openPersonaAssetFolder();
    const QString gamer = PersonaPackTools::personaFolder(DemoPersona::gamer);
    EXPECT_FALSE(QFileInfo(gamer).isDir());
    EXPECT_EQ(opened, QStringList{gamer});
}

} // namespace
