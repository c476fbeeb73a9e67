#include "Services/PermissionService.h"
#include "Platform/Process.h"
#include "Platform/AdminRemoval.h"
#include "Platform/ProtectedPaths.h"
#include "RootRemoval.h"
#include "support/LoopDrive.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using kv::PermissionService;

struct Call {
    QString program;
    QStringList arguments;
};

// A stand-in for pkexec that records the call and answers as told.
PermissionService fakeService(QList<Call>& calls, kv::ProcessResult answer, std::function<void()> effect = {})
{
    return PermissionService(
        [&calls, answer, effect](const QString& program, const QStringList& args) {
            calls << Call{program, args};
            if (effect)
                effect();
            return answer;
        },
        KV_RM_HELPER);
}

kv::ProcessResult exited(int code, const QByteArray& err = {})
{
    kv::ProcessResult r;
    r.started = true;
    r.exitCode = code;
    r.standardError = err;
    return r;
}

TEST(AdminRemoval, RefusesTheRootHomeItsAncestorsAndSystemFolders)
{
    kvtest::TempHome home;
    const QString h = home.path();
    const QStringList refused = {"/", h, QDir::cleanPath(h + "/.."), "/tmp", "/usr", "/etc", "/var", "/home",
                                 "/boot", "/root", "", "/data"};
    for (const QString& p : refused)
        EXPECT_TRUE(kv::AdminRemoval::refusalReason(kv::AdminRemoval::resolvedTarget(p), h).has_value())
            << p.toStdString();
    const QStringList allowed = {h + "/Library/thing", "/usr/local/lib/stale", "/opt/App/cache"};
    for (const QString& p : allowed)
        EXPECT_FALSE(kv::AdminRemoval::refusalReason(kv::AdminRemoval::resolvedTarget(p), h).has_value())
            << p.toStdString();
}

// One rule of what the administrator removes, read by three: the root
// helper, the application before it asks for the password, and the scans
// (which never offer what lies in a system tree). Whatever the helper
// refuses, the application refuses first.
TEST(AdminRemoval, TheHelperTheApplicationAndTheScansReadOneRule)
{
    kvtest::TempHome xdg;   // the application's own folders lie elsewhere
    const std::string home = "/home/me";
    const kv::RootRemoval::Places places = kv::RootRemoval::systemPlaces({::getuid(), home, ""});
    const struct {
        const char* path;
        bool folder;
        bool refused;
        bool systemTree;
    } cases[] = {
        {"/etc/passwd", false, true, true},
        {"/usr/share/doc", true, true, true},
        {"/usr/bin/ls", false, true, true},
        {"/var/lib/dpkg/status", false, true, true},
        {"/var/cache/apt/archives/x.deb", false, true, true},
        {"/var/cache/fontconfig", true, true, true},
        {"/root/.bashrc", false, true, true},
        {"/boot/vmlinuz-6.1", false, true, true},
        {"/snap/core/1/x", false, true, true},
        {"/run/user/1000/x", false, true, true},
        {"/swapfile", false, true, true},
        {"/usr/local/share/big.iso", false, false, false},
        {"/usr/local/lib/tool", true, true, false},
        {"/opt/App", true, false, false},
        {"/opt/App/lib", true, true, false},
        {"/opt/App/data.bin", false, false, false},
        {"/home/me/build", true, false, false},
        {"/home/me/film.mkv", false, false, false},
        {"/srv/backup/dump.sql", false, false, false},
        {"/var/log/huge.log", false, false, false},
        {"/var/tmp/core.1234", false, false, false},
        {"/media/drive/x.iso", false, false, false},
        {"/etcetera/file", false, false, false},
        {"/data", false, true, false},
        {"/data", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.folder ? " (folder)" : ""));
        const std::string helper = kv::RootRemoval::placeRefusal(c.path, c.folder, home, places);
        EXPECT_EQ(!helper.empty(), c.refused) << helper;
        const auto app = kv::AdminRemoval::refusalReason(c.path, QString::fromStdString(home), c.folder);
        EXPECT_EQ(app.has_value(), c.refused) << (app ? app->toStdString() : "");
        if (app && !helper.empty())
            EXPECT_TRUE(app->contains(QString::fromStdString(helper))) << app->toStdString();
        EXPECT_EQ(kv::ProtectedPaths::isProtected(c.path), c.systemTree);
    }
}

TEST(AdminRemoval, LinksAmongTheParentsAreResolvedFirst)
{
    kvtest::TempHome home;
    const QString link = home.path() + "/to-root";
    ASSERT_TRUE(QFile::link("/", link));
    EXPECT_EQ(kv::AdminRemoval::resolvedTarget(link + "/usr"), "/usr");
    EXPECT_TRUE(kv::AdminRemoval::refusalReason(kv::AdminRemoval::resolvedTarget(link + "/usr"), home.path()));
    // The link itself is what would be removed, not where it points.
    EXPECT_EQ(kv::AdminRemoval::resolvedTarget(link), link);
    EXPECT_EQ(kv::AdminRemoval::resolvedTarget(home.path() + "/a/../b/./c"), home.path() + "/b/c");
}

TEST(PermissionService, PassesThePathAsOneArgumentAfterDoubleDash)
{
    kvtest::TempHome home;
    const QString odd = home.writeFile("we\"ird\\ name $(x); rm -rf ~", "x");
    QList<Call> calls;
    const PermissionService s = fakeService(calls, exited(0), [odd] { QFile::remove(odd); });
    const auto r = s.deleteWithAdminRights(odd);
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(calls.size(), 1);
    // Root's own programs by absolute path, never names looked up on PATH.
    EXPECT_EQ(calls.first().program, kv::trustedSystemProgram("pkexec"));
    EXPECT_EQ(calls.first().arguments, (QStringList{KV_RM_HELPER, "-rf", "--one-file-system", "--", odd}));
}

// Root's plain rm follows a folder on the way swapped for a link after our
// checks; only our own helper, installed by the package, removes anything.
TEST(PermissionService, WithoutTheInstalledHelperNothingIsRun)
{
    if (!kv::AdminRemoval::removalHelper().isEmpty())
        GTEST_SKIP() << "the package's helper is installed here";
    kvtest::TempHome home;
    const QString item = home.writeFile("owned-by-root", "x");
    QList<Call> calls;
    const PermissionService s([&calls](const QString& program, const QStringList& args) {
        calls << Call{program, args};
        return kv::ProcessResult{};
    });
    const auto r = s.deleteWithAdminRights(item);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, -3);
    EXPECT_TRUE(r.error().message.contains("kestrelvault-rm")) << r.error().message.toStdString();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(kv::AdminRemoval::arguments(item).isEmpty());
}

TEST(PermissionService, RefusedPathsNeverReachTheHelper)
{
    kvtest::TempHome home;
    QList<Call> calls;
    const PermissionService s = fakeService(calls, exited(0));
    for (const QString& p : {QString("/"), home.path(), QString("/usr")}) {
        const auto r = s.deleteWithAdminRights(p);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().code, -4);
    }
    EXPECT_TRUE(calls.isEmpty());
}

TEST(PermissionService, OutcomesMapToTheirCodes)
{
    kvtest::TempHome home;
    const QString item = home.writeFile("owned-by-root", "x");
    QList<Call> calls;

    kv::ProcessResult notStarted;
    notStarted.errorText = "pkexec is not installed";
    auto r = fakeService(calls, notStarted).deleteWithAdminRights(item);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, -3);

    r = fakeService(calls, exited(126)).deleteWithAdminRights(item);   // password prompt dismissed
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, 126);
    EXPECT_FALSE(r.error().message.isEmpty());

    r = fakeService(calls, exited(1, "rm: cannot remove 'x': Operation not permitted\n")).deleteWithAdminRights(item);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, 1);
    EXPECT_EQ(r.error().message, "rm: cannot remove 'x': Operation not permitted");

    r = fakeService(calls, exited(0)).deleteWithAdminRights(item);   // "succeeded", item still there
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, -2);
    EXPECT_EQ(r.error().message, PermissionService::stillExistsMessage());
    EXPECT_TRUE(QFile::exists(item));

    // A path that does not exist: the command succeeds and nothing is there.
    EXPECT_TRUE(fakeService(calls, exited(0)).deleteWithAdminRights(home.path() + "/never-was").ok());
}

// The helper itself, run as the administrator would run it (these tests
// already run as root): a drive mounted inside the item keeps its files, and
// the failure names it.
// The helper removes a folder only directly inside /opt (or the user's
// home, which for root is /root): the application lies in a tmpfs over /opt,
// mounted only in this test process's own mount namespace.
bool ownMountNamespace()
{
    const QString mine = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/mnt"));
    return !mine.isEmpty() && mine != QFile::symLinkTarget(QStringLiteral("/proc/1/ns/mnt"));
}

TEST(PermissionService, RemovalNeverEntersADriveMountedInsideTheItem)
{
    if (!ownMountNamespace())
        GTEST_SKIP() << "needs a mount namespace of its own to mount over /opt";
    kvtest::TmpfsMount opt(QStringLiteral("8m"), QStringLiteral("mode=0755"), QStringLiteral("/opt"));
    REQUIRE_TMPFS(opt);
    const QString item = QStringLiteral("/opt/old-app");
    ASSERT_TRUE(QDir().mkpath(item + "/usb"));
    QFile log(item + "/build.log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    kvtest::TmpfsMount drive("4m", {}, item + "/usb");
    REQUIRE_TMPFS(drive);
    QFile photo(drive.path() + "/photo.jpg");
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    PermissionService service([](const QString&, const QStringList& args) { return kv::runProcess(args.first(), args.mid(1)); },
                              KV_RM_HELPER);
    const auto r = service.deleteWithAdminRights(item);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message.contains(drive.path())) << r.error().message.toStdString();
    EXPECT_TRUE(QFile::exists(drive.path() + "/photo.jpg"));
    EXPECT_FALSE(QFile::exists(item + "/build.log"));
}

} // namespace
