/*
 * Runs the service that moves the contents of Downloads to a target drive, and the analyzer that
 * lists user accounts, against real files in a temporary home. A corral case sets the target
 * through the user defaults, starts the shared service, waits in the event loop for its callback
 * and then checks the disk. One case has a helper process killed in mid-move, calls the recovery
 * functions in this process and looks for lost, doubled or damaged files. The account cases build
 * a users folder with known sizes and modes and compare the figures reported. The services, the
 * defaults and the demo mode are shared by the whole process, so each case sets what it depends
 * on.
 */
#include "Demo/DemoDataService.h"
#include "Cleanup/FileMove.h"
#include "Hygiene/ChaosCorralService.h"
#include "Hygiene/ProfileAnalyzer.h"
#include "Files/Journal.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "support/FaultHelper.h"
#include "support/LoopDrive.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fills the array from a linear congruential generator that wraps modulo 2^32, taking the top byte
// of each state. The same seed gives the same bytes, so contents can be compared after a move, and
// different seeds let a mix-up of two files show. With seed 1 the first state is 1 * 1664525 +
// 1013904223 = 1015568748, whose top byte is 60.
QByteArray someBytes(int size, quint32 seed)
{
    // The array starts without defined contents, which is fine only because the loop below writes
    // every index.
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = char(seed >> 24);
    }
    return out;
}

using CorralResult = kv::Result<void, kv::CorralError>;

// Gives each case its own Downloads and target folder under a temporary home, while the service
// itself is the process-wide instance. Whatever that instance keeps, such as its status message,
// carries over from one case to the next.
class CorralTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    kv::ChaosCorralService& corral = kv::ChaosCorralService::shared();
    QString downloads;
    QString target;

    void SetUp() override
    {
        // The demo mode is shared state, and with it on the service refuses to move anything, so
        // it is switched off before each case.
        kv::DemoDataService::shared().setDemoModeType("off");
        downloads = home.mkdir("Downloads");
        target = home.mkdir("Drive");
        // The service takes its target from this key when a corral starts, so a case can redirect
        // it simply by writing another value here.
        kv::UserDefaults::standard().setValue("tetherfoldTarget", target);
    }
    // Starts a corral and turns the event loop until the callback has delivered a result, for at
    // most ten seconds. A timeout is reported as a failure but still returns, with an empty
    // optional, so callers must check the optional before they look at ok().
    std::optional<CorralResult> run()
    {
        std::optional<CorralResult> result;
        corral.corralDownloads([&](const CorralResult& r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        // The busy flag must already be down once the result has been delivered, or the next case
        // would meet a service that still counts as running.
        EXPECT_FALSE(corral.isCorrailing());
        return result;
    }
    // Ends in a slash, so callers append an archive's folder name directly.
    QString archiveRoot() const { return target + "/Tetherfold_Archives/Downloads/"; }
};

// Three grounds for refusal: no target, a target that does not exist, and demo mode. Each must
// answer through the callback during the call itself, and the two target cases must do so without
// the busy flag ever changing.
TEST_F(CorralTest, RefusesWithoutAUsableTarget)
{
    struct Case {
        const char* label;
        QString target;
        int code;
    };
    const Case cases[] = {
        {"no target set", "", 1},
        {"target missing", home.path() + "/Unplugged", 2},
    };
    for (const Case& c : cases) {
        kv::UserDefaults::standard().setValue("tetherfoldTarget", c.target);
        bool called = false;
        QSignalSpy busy(&corral, &kv::ChaosCorralService::isCorrailingChanged);
        corral.corralDownloads([&](const CorralResult& r) {
            called = true;
            // A failing ASSERT returns from this lambda only. The checks after the call still run,
            // which is why the flag is set first.
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().code, c.code) << c.label;
        });
        EXPECT_TRUE(called) << c.label;  // at once, before the call returns
        EXPECT_EQ(busy.count(), 0) << c.label;
    }
    // The lambda is called on the spot and its optional dereferenced at once. That works because
    // this refusal arrives before corralDownloads returns.
    const CorralResult none = *[&] {
        kv::UserDefaults::standard().setValue("tetherfoldTarget", "");
        std::optional<CorralResult> r;
        corral.corralDownloads([&](const CorralResult& x) { r = x; });
        return r;
    }();
    EXPECT_EQ(none.error().message, "No Tetherfold Target Drive configured.");

    // The usable target goes back in first, so that demo mode is the only reason left for the
    // refusal that follows.
    kv::UserDefaults::standard().setValue("tetherfoldTarget", target);
    kv::DemoDataService::shared().setDemoModeType("silicon");
    std::optional<CorralResult> demo;
    corral.corralDownloads([&](const CorralResult& r) { demo = r; });
    // Switched off before the assertions, since a failing ASSERT would leave the case with the
    // shared mode still on.
    kv::DemoDataService::shared().setDemoModeType("off");
    ASSERT_TRUE(demo.has_value());
    EXPECT_FALSE(demo->ok());
    // A refusal must not leave even an empty archive folder on the drive.
    EXPECT_TRUE(QDir(target).isEmpty());
}

// Of the four entries in Downloads only the file and the folder may go. The hidden file and the
// link that looks like one from an earlier run stay, and one new link points to the new archive.
TEST_F(CorralTest, MovesVisibleItemsAndLeavesOneLink)
{
    home.writeFile("Downloads/a.txt", QByteArray("a"));
    home.writeFile("Downloads/folder/inner/b.txt", QByteArray("b"));
    home.writeFile("Downloads/.hidden", QByteArray("h"));
    // Named the way the service names its own links, with an older time. It points to an existing
    // folder, so it is told from an ordinary item by being a link, not by being broken.
    const QString oldLink = downloads + "/📂 Archived_Downloads_2024-03-07_14-05";
    ASSERT_TRUE(QFile::link(target, oldLink));
    QObject observer;
    int diskUsagePosts = 0;
    kv::NotificationCenter::defaultCenter().addObserver(kv::Notifications::diskUsageChanged, &observer,
                                                        [&](const QVariant&) { ++diskUsagePosts; });
    const std::optional<CorralResult> r = run();
    ASSERT_TRUE(r && r->ok()) << (r && !r->ok() ? r->error().message.toStdString() : "");
    EXPECT_EQ(diskUsagePosts, 1);  // the disk figures are measured again once the items have left

    const QStringList archives = QDir(archiveRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(archives.size(), 1);
    const QString archive = archiveRoot() + archives.first();
    EXPECT_TRUE(QFile::exists(archive + "/a.txt"));
    EXPECT_TRUE(QFile::exists(archive + "/folder/inner/b.txt"));
    EXPECT_TRUE(QFile::exists(downloads + "/.hidden"));
    EXPECT_TRUE(QFileInfo(oldLink).isSymLink());
    const QString link = downloads + "/" + kv::ChaosCorralService::linkName(archives.first());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), archive);
    // The total is 2, not 4: the hidden file and the old link are left out before the counting
    // starts. The last message also stays readable after the corral has ended.
    EXPECT_EQ(corral.statusMessage(), "Archiving 2/2: folder");
}

// One item is blocked by a file of the same name in the archive. The other must still move, the
// error must name just the blocked one, and the link must be made although the result is an error.
TEST_F(CorralTest, ItemsThatCannotMoveStayAndAreNamedWhileTheLinkIsStillLeft)
{
    home.writeFile("Downloads/a.txt", QByteArray("new"));
    home.writeFile("Downloads/b.txt", QByteArray("b"));
    // An archive of the same minute already holds an a.txt: it must not be replaced.
    const QDateTime now = QDateTime::currentDateTime();
    // The folder name changes with the minute, so the clash is prepared for this minute and the
    // next. If the setup runs at 14:05:59 and the corral starts at 14:06:00, it still meets an
    // a.txt.
    for (const QDateTime& t : {now, now.addSecs(60)}) {
        const QString folder = archiveRoot() + kv::ChaosCorralService::archiveFolderName(t);
        QDir().mkpath(folder);
        QFile f(folder + "/a.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const std::optional<CorralResult> r = run();
    ASSERT_TRUE(r.has_value());
    ASSERT_FALSE(r->ok());
    // Only a.txt is listed: one failure neither stops the run nor marks the items that did move.
    EXPECT_EQ(r->error().failedItems, QStringList{"a.txt"});
    EXPECT_TRUE(r->error().message.contains("a.txt"));
    EXPECT_TRUE(QFile::exists(downloads + "/a.txt"));
    EXPECT_FALSE(QFile::exists(downloads + "/b.txt"));
    int links = 0;
    // Without QDir::System Qt leaves out links whose target does not exist. With it a dangling
    // link is counted too, and then fails when the file behind it is opened.
    for (const QFileInfo& e : QDir(downloads).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (e.isSymLink()) {
            ++links;
            // Read by way of the link, which shows both that it leads to the archive used and that
            // the old file there kept its contents.
            QFile old(e.symLinkTarget() + "/a.txt");
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), "old");
        }
    }
    EXPECT_EQ(links, 1);
}

// A file name on Linux is a string of bytes that need not be valid UTF-8. The file is therefore
// created and looked up with system calls, so that no conversion to QString and back can change
// the name the case is about.
TEST_F(CorralTest, ANameThatIsNotUtf8MovesLikeAnyOther)
{
    home.writeFile("Downloads/plain.txt", QByteArray("p"));
    // The space after \xe9 also ends the hex escape, which would otherwise swallow any hex digits
    // that followed it.
    const QByteArray odd = QFile::encodeName(downloads) + "/caf\xe9 menu.txt";   // Latin-1, not UTF-8
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "menu", 4), 4);
    ::close(fd);

    const std::optional<CorralResult> r = run();
    ASSERT_TRUE(r && r->ok()) << (r && !r->ok() ? r->error().message.toStdString() : "");
    const QStringList archives = QDir(archiveRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(archives.size(), 1);
    // Only the known, decodable part of the path goes through QString, and the odd name is
    // appended as raw bytes.
    const QByteArray moved = QFile::encodeName(archiveRoot() + archives.first()) + "/caf\xe9 menu.txt";
    struct stat st {};
    EXPECT_EQ(::lstat(moved.constData(), &st), 0) << "the odd name reached the archive";
    EXPECT_NE(::lstat(odd.constData(), &st), 0) << "the odd name stayed in Downloads";
}

// Killed at every step, then started again: every item is whole, either in
// Downloads or in the archive, and an archive holding anything is reached
// from Downloads.
TEST_F(CorralTest, KilledAtAnyStepLeavesEveryItemWholeAndTheWayToTheArchive)
{
    // A mount of its own puts the archive on another filesystem than Downloads. A rename cannot
    // cross that border, so the move has to copy and then remove, and those are the steps to be
    // interrupted.
    kvtest::TmpfsMount drive("32m");
    REQUIRE_TMPFS(drive);
    // Each file has its own seed and size, so contents that were cut short or swapped show up. The
    // folder b holds two files so that a kill can fall between them.
    const std::map<QString, QByteArray> files = {
        {"a.bin", someBytes(40'000, 1)},
        {"b/one.bin", someBytes(30'000, 2)},
        {"b/two.bin", someBytes(20'000, 3)},
        {"c.bin", someBytes(50'000, 4)},
    };
    // Each pair is a named step and the count at which the helper is to be killed there. Higher
    // counts reach later items, or later files within the folder.
    const std::vector<std::pair<const char*, int>> points = {
        {"corral.creating", 1}, {"corral.linking", 1},      {"corral.moving", 1},       {"corral.moving", 2},
        {"corral.moving", 3},   {"folderMove.copying", 1},  {"folderMove.copying", 2},  {"copy.file", 1},
        {"copy.file", 2},       {"copy.file", 3},           {"folderMove.naming", 2},   {"folderMove.removing", 1},
        {"folderMove.removing", 3},
    };
    int run = 0;
    for (const auto& [point, n] : points) {
        SCOPED_TRACE(std::string(point) + " #" + std::to_string(n));
        // Downloads is rebuilt for every kill point, because the pass before has moved some of it
        // away and left a link.
        QDir(downloads).removeRecursively();
        QDir().mkpath(downloads);
        for (const auto& [name, data] : files)
            home.writeFile("Downloads/" + name, data);
        // A new target for each pass, so the archive of an earlier one cannot be mistaken for this
        // one's.
        const QString runTarget = drive.path() + QStringLiteral("/run%1").arg(run++);
        QDir().mkpath(runTarget);
        kv::UserDefaults::standard().setValue("tetherfoldTarget", runTarget);

        const kvtest::HelperRun helper = kvtest::runHelper(point, n, {"corral"});
        // If the helper was not killed, the step was not reached that many times and the pass
        // would prove nothing about it.
        EXPECT_TRUE(helper.killed) << helper.errors.toStdString();
        // Does in this process what a new start has to do: folder moves first, then the corral
        // itself, and the clearing of leftovers last.
        kv::recoverInterruptedFolderMoves();
        kv::ChaosCorralService::recoverInterrupted();
        kv::JournalRecord::removeLeftovers();

        const QString root = runTarget + "/Tetherfold_Archives/Downloads/";
        const QStringList archives = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Empty when the kill came before an archive folder existed. Every file must then still be
        // in Downloads.
        const QString archive = archives.isEmpty() ? QString() : root + archives.first();
        bool anyArchived = false;
        for (const auto& [name, data] : files) {
            const bool home_ = QFileInfo::exists(downloads + "/" + name);
            const bool away = !archive.isEmpty() && QFileInfo::exists(archive + "/" + name);
            // Unequal flags mean exactly one is set. Both set would be a duplicate left after
            // copying, neither a lost file.
            EXPECT_NE(home_, away) << name.toStdString() << " must be in exactly one place";
            QFile f(home_ ? downloads + "/" + name : archive + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_EQ(f.readAll(), data) << name.toStdString();
            anyArchived = anyArchived || away;
        }
        // The link is required only once something has been archived. An early kill may rightly
        // leave no link at all.
        if (anyArchived) {
            bool linked = false;
            for (const QFileInfo& e : QDir(downloads).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                linked = linked || (e.isSymLink() && e.symLinkTarget() == archive);
            EXPECT_TRUE(linked) << "no way from Downloads to what was archived";
        }
        for (const QString& where : {downloads, runTarget}) {
            // Hidden entries are included because the work files looked for have names that begin
            // with a dot.
            QDirIterator it(where, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString p = it.next();
                EXPECT_FALSE(QFileInfo(p).fileName().startsWith(".kestrelvault")) << p.toStdString();
            }
        }
        for (const kv::JournalRecord& r : kv::JournalRecord::pending())
            ADD_FAILURE() << "a journal record is left: " << r.kind().toStdString();
    }
}

// Builds a users folder from names that are real accounts on a usual Linux system (root, nobody)
// and names that must be skipped. The folders are created by the account running the tests, so
// their owner on disk is that account whatever they are called.
class AccountsTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QString users;
    QString me = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);

    void SetUp() override
    {
        users = home.mkdir("users");
        home.writeFile("users/root/a.bin", 1000);
        // Lies in a hidden folder so that the size shows whether hidden contents count: 1000 +
        // 2500 = 3500.
        home.writeFile("users/root/.hidden/b.bin", 2500);
        home.writeFile("users/nobody/c.bin", 10);
        // None of these may be listed. "Root" differs from a real account only in case, so the
        // lookup has to be exact.
        for (const char* skipped : {"Shared", "Guest", ".localized", "not-an-account-xyz", "Root"})
            home.mkdir(QString("users/") + skipped);
        // The modes are set explicitly, as those given at creation depend on the umask. Owner rwx
        // and group r-x make 750; the folder below adds r-x for others and makes 755.
        QFile::setPermissions(users + "/root", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadGroup | QFile::ExeGroup);
        QFile::setPermissions(users + "/nobody", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                     QFile::ExeOther);
    }
};

TEST_F(AccountsTest, ListsAccountsWithTheirFigures)
{
    QString error;
    const QList<kv::UserProfile> list = kv::ProfileAnalyzer::listProfiles(users, &error);
    EXPECT_TRUE(error.isEmpty());
    // Keyed by name, so the checks do not depend on the order of the list.
    QHash<QString, kv::UserProfile> byName;
    for (const kv::UserProfile& p : list)
        byName.insert(p.username, p);
    ASSERT_TRUE(byName.contains("root"));
    ASSERT_TRUE(byName.contains("nobody"));
    for (const char* skipped : {"Shared", "Guest", ".localized", "not-an-account-xyz", "Root"})
        EXPECT_FALSE(byName.contains(skipped)) << skipped;
    const kv::UserProfile root = byName.value("root");
    EXPECT_EQ(root.size, 3500);
    EXPECT_EQ(root.permissions, "750");
    EXPECT_EQ(byName.value("nobody").permissions, "755");
    // The owner is read from the folder itself: the folder named root belongs to whoever runs the
    // tests.
    EXPECT_EQ(root.owner, me);
    EXPECT_TRUE(root.lastActive.has_value());
    // Whether a profile is the current user's goes by its name, not by the folder's owner, or the
    // folder root would be marked for any account running this.
    EXPECT_EQ(root.isCurrentUser, me == "root");
    EXPECT_FALSE(byName.value("nobody").isCurrentUser);
    // The logged-in user is listed even when the home folder lies elsewhere.
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const kv::UserProfile& p) { return p.isCurrentUser; }));
}

TEST_F(AccountsTest, ScanPublishesTheListOrTheError)
{
    kv::ProfileAnalyzer& analyzer = kv::ProfileAnalyzer::shared();
    analyzer.setUsersFolder(users);
    analyzer.scanProfiles();
    // The scan runs on after the call returns. The flag is up from the start, so waiting for it to
    // drop cannot end too early.
    EXPECT_TRUE(analyzer.isScanning());
    EXPECT_TRUE(analyzer.profiles().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !analyzer.isScanning(); }, 10000));
    // A lower bound, since the logged-in user is added to root and nobody unless it is one of
    // them.
    EXPECT_GE(analyzer.profiles().size(), 2);
    EXPECT_FALSE(analyzer.scannableError().has_value());

    // A failed scan must clear the list from the scan before, so that old accounts are not shown
    // beside the error.
    analyzer.setUsersFolder(home.path() + "/missing");
    analyzer.scanProfiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !analyzer.isScanning(); }, 10000));
    EXPECT_TRUE(analyzer.profiles().isEmpty());
    EXPECT_TRUE(analyzer.scannableError().has_value());
    // The analyzer is shared, so it must not go on pointing into a temporary home that is about to
    // be removed.
    analyzer.setUsersFolder("/home");
}

} // namespace
