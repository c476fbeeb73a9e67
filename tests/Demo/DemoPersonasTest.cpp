#include "Demo/DemoDataFactory.h"
#include "Demo/VirtualDemoDataGenerator.h"
#include "DemoTestSupport.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cmath>

using namespace kv;

namespace {

qint64 sum(const QList<DemoFile>& files)
{
    qint64 s = 0;
    for (const DemoFile& f : files)
        s += f.size;
    return s;
}

// The figures every screen shows for each persona.
TEST(DemoPersonas, KeyFiguresTable)
{
    kvtest::TempHome home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        DemoPersona persona;
        qint64 total, used;
        const char* external;
        qint64 extTotal, extUsed;
        qint64 cleanupSum;
        int cleanupCount, links, rootCount, apps;
        double download, packetLoss;
    };
    const QList<Case> cases = {
        {DemoPersona::logicCreator, 245'000'000'000, 230'500'000'000, "KVT_Expansion", 1'000'000'000'000,
         300'000'000'000, 9'550'000'000, 5, 2, 10, 4, 195.5, 0},
        {DemoPersona::xcodeDev, 494'000'000'000, 420'000'000'000, "Dev_Backups", 2'000'000'000'000,
         1'200'000'000'000, 16'100'000'000, 4, 0, 5, 4, 850, 0},
        {DemoPersona::photographer, 245'000'000'000, 240'000'000'000, "Sandisk_Extreme", 2'000'000'000'000,
         1'800'000'000'000, 18'550'000'000, 3, 0, 4, 3, 45, 0},
        {DemoPersona::gamer, 494'000'000'000, 380'000'000'000, "Games_HDD", 4'000'000'000'000, 3'200'000'000'000,
         6'550'000'000, 3, 0, 3, 3, 500, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.persona).toStdString());
        const DemoProfile p = DemoDataFactory::createProfile(c.persona, now, 86400);
        EXPECT_EQ(p.internalDrive.name, "Startup Disk");
        EXPECT_EQ(p.internalDrive.icon, "internal");
        EXPECT_EQ(p.internalDrive.totalSpace, c.total);
        EXPECT_EQ(p.internalDrive.usedSpace, c.used);
        ASSERT_EQ(p.externalDrives.size(), 1);
        EXPECT_EQ(p.externalDrives[0].name, c.external);
        EXPECT_EQ(p.externalDrives[0].icon, "external");
        EXPECT_EQ(p.externalDrives[0].totalSpace, c.extTotal);
        EXPECT_EQ(p.externalDrives[0].usedSpace, c.extUsed);
        EXPECT_EQ(sum(p.cleanupCandidates), c.cleanupSum);
        EXPECT_EQ(p.cleanupCandidates.size(), c.cleanupCount);
        EXPECT_EQ(p.activeTetherfolds.size(), c.links);
        EXPECT_EQ(p.rootFileSystem.size(), c.rootCount);
        EXPECT_EQ(p.installedApps.size(), c.apps);
        EXPECT_EQ(p.networkStats.downloadMbps, c.download);
        EXPECT_EQ(p.networkStats.packetLoss, c.packetLoss);
        EXPECT_EQ(p.farsiftItems.size(), 4);
        EXPECT_FALSE(p.baseURL.has_value());
        EXPECT_TRUE(p.duplications.isEmpty());
        // The disk summary's percentage agrees with the drive to the whole percent.
        EXPECT_TRUE(description(c.persona).contains(
            QStringLiteral("%1% Full").arg(std::lround(100.0 * double(c.used) / double(c.total)))));
        // Every item's age is a whole number of days before now.
        for (const DemoFile& f : p.rootFileSystem)
            EXPECT_EQ(f.dateModified.msecsTo(now) % 86'400'000, 0) << f.name.toStdString();
    }
}

TEST(DemoPersonas, LogicCreatorDetails)
{
    kvtest::TempHome home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DemoProfile p = DemoDataFactory::createLogicCreatorProfile(now, 86400);
    EXPECT_EQ(p.rootFileSystem.first().name, "Logic Sound Library");
    EXPECT_EQ(p.rootFileSystem.first().dateModified, now.addDays(-10));
    ASSERT_TRUE(p.rootFileSystem.first().children.has_value());
    EXPECT_TRUE(p.rootFileSystem.first().children->isEmpty());
    const DemoFile& system = p.rootFileSystem.last();
    EXPECT_EQ(system.path, "/System");
    EXPECT_EQ(system.size, 75'000'000'000);
    EXPECT_TRUE(system.isFolder);
    EXPECT_FALSE(system.children.has_value());
    for (const DemoFile& f : p.rootFileSystem)
        EXPECT_NE(f.name, "Sys_Overhead");
    const DemoFile& update = p.cleanupCandidates[3];
    EXPECT_EQ(update.name, "Old iOS Update");
    EXPECT_EQ(update.category, DemoFileCategory::system);
    EXPECT_EQ(update.dateModified, now.addDays(-30));
    EXPECT_EQ(p.cleanupCandidates[4].category, DemoFileCategory::bin);
    EXPECT_EQ(p.activeTetherfolds[1].targetPath, "/Volumes/KVT_Expansion/Steam");
    EXPECT_EQ(p.activeTetherfolds[0].size + p.activeTetherfolds[1].size, 127'000'000'000);
    // Used 0 days ago means now, not unknown.
    EXPECT_EQ(p.installedApps[2].name, "Xcode");
    EXPECT_EQ(p.installedApps[2].lastUsed, now);
}

TEST(DemoPersonas, ContentCreatorGeneratesThirtyFiveThousandFiles)
{
    kvtest::TempHome home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    demotest::StdoutCapture out;
    const DemoProfile a = DemoDataFactory::createContentCreatorProfile(now, 86400);
    const QString printed = out.take();
    EXPECT_TRUE(printed.contains("DemoData: Generating Virtual Content Creator Data...\n"));
    EXPECT_TRUE(printed.contains("DemoData: Generation Complete. Total virtual files: 35000\n"));

    ASSERT_EQ(a.rootFileSystem.size(), 4 + 35'000 + 1);
    EXPECT_EQ(a.rootFileSystem[3].name, "Thumbnail_PSDs");
    EXPECT_EQ(a.rootFileSystem.last().name, "Sys_Overhead");
    EXPECT_EQ(a.rootFileSystem.last().size, 50'000'000'000);
    EXPECT_EQ(a.internalDrive.totalSpace, 8'000'000'000'000);
    EXPECT_EQ(a.internalDrive.usedSpace, 6'500'000'000'000);
    EXPECT_EQ(description(DemoPersona::contentCreator), "8TB • 81% Full");
    ASSERT_EQ(a.externalDrives.size(), 1);
    EXPECT_EQ(a.externalDrives[0].name, "YouTube_Archive");
    EXPECT_EQ(a.externalDrives[0].totalSpace, 16'000'000'000'000);
    EXPECT_EQ(a.externalDrives[0].usedSpace, 12'500'000'000'000);
    EXPECT_EQ(a.networkStats.downloadMbps, 940);
    EXPECT_EQ(a.networkStats.pingMs, 8);
    EXPECT_EQ(a.installedApps.size(), 4);
    EXPECT_EQ(a.farsiftItems.size(), 4);
    ASSERT_EQ(a.activeTetherfolds.size(), 1);
    EXPECT_EQ(a.activeTetherfolds[0].size, 450'000'000'000);

    // Three fixed cleanup items, then the first 20 generated files over 500 MB,
    // which can only be hero images (heroes come first in their category).
    ASSERT_EQ(a.cleanupCandidates.size(), 23);
    EXPECT_EQ(a.cleanupCandidates[1].name, "FCP Render Cache");
    EXPECT_EQ(sum(a.cleanupCandidates.mid(0, 3)), 36'700'000'000);
    for (int i = 3; i < 23; ++i) {
        EXPECT_GT(a.cleanupCandidates[i].size, 500'000'000);
        EXPECT_TRUE(a.cleanupCandidates[i].path.startsWith("/Users/creator/Virtual/Photos / Images/"));
    }

    const DemoProfile b = DemoDataFactory::createContentCreatorProfile(now, 86400);
    EXPECT_EQ(a.rootFileSystem[0].name, b.rootFileSystem[0].name);
    EXPECT_EQ(a.rootFileSystem[0].size, b.rootFileSystem[0].size);
    EXPECT_NE(a.rootFileSystem[0].id, b.rootFileSystem[0].id);
    bool generatedDiffer = false;
    for (int i = 4; i < 104 && !generatedDiffer; ++i)
        generatedDiffer = a.rootFileSystem[i].size != b.rootFileSystem[i].size;
    EXPECT_TRUE(generatedDiffer);
}

TEST(VirtualDemoData, NamesTable)
{
    using R = RavaVozuvCategory;
    EXPECT_TRUE(VirtualDemoDataGenerator::heroName(R::images, 49).endsWith("_50.tiff"));
    EXPECT_EQ(VirtualDemoDataGenerator::heroName(R::audio, 3), "Hero_Item_3.dat");
    const QList<std::tuple<R, int, const char*>> fillers = {
        {R::images, 0, "IMG_10000.jpg"}, {R::movies, 4, "clip_4.mp4"},   {R::documents, 9, "doc_9.docx"},
        {R::archives, 2, "backup_2.gz"}, {R::important, 7, "file_7.tmp"}, {R::stems, 0, "file_0.tmp"},
    };
    for (const auto& [category, index, name] : fillers)
        EXPECT_EQ(VirtualDemoDataGenerator::fillerName(category, index), name);
    const QSet<QString> stems = {"Passport_Scan", "Drivers_License_Front", "SSN_Card", "Insurance_Policy",
                                 "Birth_Certificate"};
    const QString important = VirtualDemoDataGenerator::heroName(R::important, 0);
    EXPECT_TRUE(important.endsWith("_1.pdf"));
    EXPECT_TRUE(stems.contains(important.chopped(6))) << important.toStdString();
}

TEST(VirtualDemoData, SizesDatesAndPlaces)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QList<DemoFile> heroes = VirtualDemoDataGenerator::generateHeroItems(RavaVozuvCategory::movies, 400);
    const QList<DemoFile> fillers = VirtualDemoDataGenerator::generateFillerItems(RavaVozuvCategory::movies, 400);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(heroes.size(), 400);
    for (const DemoFile& f : heroes) {
        EXPECT_GE(f.size, 150'000'000);
        EXPECT_LE(f.size, 8'000'000'000);
        EXPECT_EQ(f.category, DemoFileCategory::video);
        EXPECT_EQ(f.path, "/Users/creator/Virtual/Movies / Videos/" + f.name);
        EXPECT_LE(f.dateModified, after);
        EXPECT_GE(f.dateModified, before.addDays(-30));
    }
    for (const DemoFile& f : fillers) {
        EXPECT_GE(f.size, 10'000);
        EXPECT_LE(f.size, 5'000'000);
        EXPECT_EQ(f.path, "/Users/creator/Virtual/Movies / Videos/Filler/" + f.name);
        EXPECT_LE(f.dateModified, after.addDays(-30));
        EXPECT_GE(f.dateModified, before.addDays(-730));
    }
    EXPECT_TRUE(VirtualDemoDataGenerator::generateHeroItems(RavaVozuvCategory::audio, 0).isEmpty());
}

TEST(DemoDocuments, WrittenTwiceLeavesFourFilesWithFixedTexts)
{
    kvtest::TempHome home;
    RealDemoDataGenerator::ensureRealFilesExist();
    const QList<DemoFarsiftItem> items = RealDemoDataGenerator::ensureRealFilesExist();
    const QString folder = home.path() + "/Documents/Kestrelvault_Demo_Content";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 4);

    const QList<std::tuple<const char*, const char*, const char*, qint64>> expected = {
        {"wallet_backup_2024.txt", "Crypto Wallet Backup", "Private Key", 273},
        {"Passport_Scan.txt", "Passport Scan", "Passport", 301},
        {"Tax_Return_2024.txt", "2024 Tax Return", "Tax Return", 254},
        {"Apartment_Lease_Signed.txt", "Signed Lease", "Agreement", 232},
    };
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& [name, display, keyword, length] = expected[i];
        EXPECT_EQ(items[i].name, name);
        EXPECT_EQ(items[i].displayName, display);
        EXPECT_EQ(items[i].keyword, keyword);
        EXPECT_EQ(items[i].path, folder + "/" + name);
        const QString text = QString::fromUtf8(demotest::readAll(items[i].path));
        EXPECT_EQ(text.size(), length) << name;
        EXPECT_EQ(items[i].size, text.toUtf8().size());
        EXPECT_FALSE(text.endsWith('\n'));
        EXPECT_EQ(text.split('\n')[1], QString(32, '-'));
    }
}

// Only our own untouched documents are removed; the user's edits stay.
TEST(DemoDocuments, RemovalKeepsEditedFiles)
{
    kvtest::TempHome home;
    const QList<DemoFarsiftItem> items = RealDemoDataGenerator::ensureRealFilesExist();
    home.writeFile("Documents/Kestrelvault_Demo_Content/Passport_Scan.txt", QByteArray("my notes"));
    RealDemoDataGenerator::removeRealFiles();
    const QString folder = home.path() + "/Documents/Kestrelvault_Demo_Content";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Passport_Scan.txt"});

    QFile::remove(folder + "/Passport_Scan.txt");
    RealDemoDataGenerator::ensureRealFilesExist();
    RealDemoDataGenerator::removeRealFiles();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(DemoProfileModel, ParsingAndLabels)
{
    EXPECT_EQ(demoPersonaFromRaw("Student Gamer"), DemoPersona::gamer);
    EXPECT_FALSE(demoPersonaFromRaw("student gamer").has_value());
    EXPECT_FALSE(demoPersonaFromRaw("gamer").has_value());
    EXPECT_EQ(description(DemoPersona::logicCreator), "245GB • 94% Full");
    EXPECT_EQ(fullLabel(DemoPersona::contentCreator), "Content Creator • Studio Workstation • 8TB • 81% Full");
    EXPECT_EQ(demoFileCategoryFromRaw("Trash"), DemoFileCategory::bin);
    EXPECT_EQ(demoFileCategoryFromRaw("Trash Bin"), DemoFileCategory::trash);
    EXPECT_FALSE(demoModeTypeFromRaw("Silicon").has_value());

    DemoProfile p;
    EXPECT_FALSE(p.resolveAssetPath("a.jpg").has_value());
    p.baseURL = QUrl("qrc:/DemoAssets/pack");
    EXPECT_FALSE(p.resolveAssetPath("").has_value());
    EXPECT_EQ(p.resolveAssetPath("Thumbs/a.jpg"), QUrl("qrc:/DemoAssets/pack/Thumbs/a.jpg"));
}

// A persona's picture is a file in its own folder: a name leading out of it
// ("..", an absolute name, a link) shows nothing, and the console says why,
// so a persona cannot show one of the user's own pictures.
TEST(DemoProfileModel, APictureNameStaysInsideThePersonasFolder)
{
    kvtest::TempHome home;
    const QString pack = home.mkdir(".local/share/Kestrelvault/DemoAssets/pack");
    const QString inside = home.writeFile(".local/share/Kestrelvault/DemoAssets/pack/Thumbs/a.jpg", QByteArray("x"));
    const QString secret = home.writeFile("Pictures/private.jpg", QByteArray("x"));
    ASSERT_TRUE(QFile::link(secret, pack + "/Thumbs/out.jpg"));
    ASSERT_TRUE(QFile::link("a.jpg", pack + "/Thumbs/in.jpg"));
    struct Case {
        QString name;
        QString found;   // empty: nothing
        bool told;
    };
    const Case cases[] = {
        {"Thumbs/a.jpg", inside, false},
        {"Thumbs/../Thumbs/a.jpg", inside, false},
        {"Thumbs/in.jpg", inside, false},
        {"Thumbs/missing.jpg", "", false},
        {"../../../../../Pictures/private.jpg", "", true},
        {secret, "", true},
        {"Thumbs/out.jpg", "", true},
    };
    DemoProfile p;
    p.baseURL = QUrl::fromLocalFile(pack);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        demotest::StdoutCapture out;
        const std::optional<QUrl> found = p.resolveAssetPath(c.name);
        const QString printed = out.take();
        EXPECT_EQ(found.value_or(QUrl()).toLocalFile(), c.found);
        EXPECT_EQ(printed, c.told ? QStringLiteral("⚠️ DemoAssetLoader: The picture \"%1\" lies outside the "
                                                   "persona's folder and is not shown.\n").arg(c.name)
                                  : QString());
    }
    p.baseURL = QUrl("qrc:/DemoAssets/pack");
    EXPECT_FALSE(p.resolveAssetPath("../other/a.jpg").has_value());
}

} // namespace
