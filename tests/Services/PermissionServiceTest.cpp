#include "Services/PermissionService.h"
#include "Platform/Process.h"
#include "Platform/AdminRemoval.h"
#include "Platform/Paths.h"
#include "Platform/ProtectedPaths.h"
#include "RootRemoval.h"
#include "support/LoopDrive.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <iterator>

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
    EXPECT_EQ(r.error().kind, kv::PermissionError::Kind::notStarted);
    EXPECT_EQ(r.error().code(), -3);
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
        EXPECT_EQ(r.error().kind, kv::PermissionError::Kind::neverRemoved);
        EXPECT_EQ(r.error().code(), -4);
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
    EXPECT_EQ(r.error().kind, kv::PermissionError::Kind::notStarted);
    EXPECT_EQ(r.error().code(), -3);

    r = fakeService(calls, exited(126)).deleteWithAdminRights(item);   // password prompt dismissed
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, kv::PermissionError::Kind::helperFailed);
    EXPECT_EQ(r.error().code(), 126);
    EXPECT_FALSE(r.error().message.isEmpty());

    r = fakeService(calls, exited(1, "rm: cannot remove 'x': Operation not permitted\n")).deleteWithAdminRights(item);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code(), 1);
    EXPECT_EQ(r.error().message, "rm: cannot remove 'x': Operation not permitted");

    r = fakeService(calls, exited(0)).deleteWithAdminRights(item);   // "succeeded", item still there
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, kv::PermissionError::Kind::stillExists);
    EXPECT_EQ(r.error().code(), -2);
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

namespace {

// `from` bound at `at`, in this test process's own mount namespace.
class BindMount {
public:
    BindMount(const QString& from, const QString& at) : m_at(kv::Paths::toNative(at))
    {
        m_ok = ownMountNamespace() &&
               ::mount(kv::Paths::toNative(from).constData(), m_at.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        if (m_ok)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool ok() const { return m_ok; }

private:
    QByteArray m_at;
    bool m_ok = false;
};

void give(const QString& path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray p = kv::Paths::toNative(path);
    ASSERT_EQ(::chown(p.constData(), owner, group), 0) << p.constData();
    ASSERT_EQ(::chmod(p.constData(), mode), 0) << p.constData();
}

// The helper's answer without removing anything: its checks all passed
// when it reaches the removal.
struct Allowed {};
bool helperRefuses(const QString& path, const kv::RootRemoval::Invoker& who, const kv::RootRemoval::Places& places)
{
    try {
        const auto o = kv::RootRemoval::remove(kv::Paths::toNative(path).toStdString(), who, places,
                                               [] { throw Allowed{}; });
        return o.kind == kv::RootRemoval::Outcome::Kind::refused;
    } catch (const Allowed&) {
        return false;
    }
}

} // namespace

// The application's check before the password prompt and the root helper
// give one answer for each of 39 items on a real tree: the system's layout
// under a fixture folder, folders that others may change on the way, links,
// bind mounts of system folders on the way and items that are mount points.
TEST(AdminRemoval, ThePreCheckAndTheHelperGiveOneAnswerOnARealTree)
{
    if (::geteuid() != 0 || !ownMountNamespace())
        GTEST_SKIP() << "needs root, and a mount namespace of its own, to give folders away and bind them";
    kvtest::TempHome home;
    const QString t = home.mkdir("sys");
    constexpr uid_t kMe = 4242;
    constexpr uid_t kOther = 65534;   // "nobody"
    constexpr gid_t kStaff = 50;
    for (const char* f :
         {"etc/passwd", "etc/x/f", "usr/share/doc/x", "usr/local/share/big.iso", "usr/local/lib/tool/t",
          "var/lib/dpkg/status", "var/cache/apt/pkg.deb", "var/log/huge.log", "var/tmp/core", "root/.bashrc",
          "home/other/secret", "home/me/build/o.o", "home/me/film.mkv", "home/me/a/b/c/d", "opt/App/bin/app",
          "opt/App/data.bin", "srv/www/index.html", "srv/other-user/x", "tmp/file.bin", "tmp/mine/x",
          "tmp/otherdir/x", "tmp/bound.bin", "staff/x", "open/x", "sticky-other/x", "real/target"})
        home.writeFile("sys/" + QString::fromLatin1(f), "x");
    for (const char* d : {"home/me/view", "home/me/ram", "opt/App/sub", "opt/app2"})
        home.mkdir("sys/" + QString::fromLatin1(d));
    ASSERT_TRUE(QFile::link(t + "/real", t + "/link"));
    give(t + "/home/me", kMe, kMe, 0755);
    give(t + "/tmp", 0, 0, 01777);
    give(t + "/tmp/mine", kMe, kMe, 0755);
    give(t + "/tmp/otherdir", kOther, kOther, 0755);
    give(t + "/srv/other-user", kOther, kOther, 0755);
    give(t + "/staff", 0, kStaff, 02775);
    give(t + "/open", 0, 0, 0777);
    give(t + "/sticky-other", kOther, kOther, 01777);

    const BindMount inHome(t + "/etc/x", t + "/home/me/view");
    const BindMount underApp(t + "/usr/share", t + "/opt/App/sub");
    const BindMount atApp(t + "/etc/x", t + "/opt/app2");
    const BindMount file(t + "/etc/passwd", t + "/tmp/bound.bin");
    kvtest::TmpfsMount ram(QStringLiteral("4m"), {}, t + "/home/me/ram");
    ASSERT_TRUE(inHome.ok() && underApp.ok() && atApp.ok() && file.ok() && ram.ok());
    home.writeFile("sys/home/me/ram/file", "x");

    const kv::RootRemoval::Invoker helperWho{kMe, kv::Paths::toNative(t + "/home/me").toStdString(), ""};
    kv::RootRemoval::Places places = kv::RootRemoval::fixedPlaces(kv::Paths::toNative(t).toStdString());
    places.otherHomes = {kv::Paths::toNative(t + "/home/other").toStdString()};
    const kv::AdminRemoval::Account appWho{kMe, t + "/home/me"};

    const struct {
        const char* path;
        bool refused;
    } cases[] = {
        // The place rule.
        {"etc/passwd", true},
        {"usr/share", true},
        {"usr/share/doc/x", true},
        {"var/lib/dpkg/status", true},
        {"var/cache/apt/pkg.deb", true},
        {"root/.bashrc", true},
        {"home/other/secret", true},
        {"home/other", true},
        {"usr/local/share/big.iso", false},
        {"usr/local/lib/tool", true},
        {"opt/App", false},
        {"opt/App/bin", true},
        {"opt/App/data.bin", false},
        {"home/me/build", false},
        {"home/me/film.mkv", false},
        {"home/me/a/b/c", false},
        {"home/me", true},
        {"home", true},
        {"srv/www", true},
        {"srv/www/index.html", false},
        {"var/log/huge.log", false},
        {"var/tmp/core", false},
        {"never-was/x", false},
        // Links and unplain paths.
        {"link/target", true},
        {"real/../real/target", true},
        // Folders on the way.
        {"tmp/file.bin", false},
        {"tmp/mine/x", false},
        {"tmp/otherdir/x", true},
        {"staff/x", true},
        {"open/x", true},
        {"sticky-other/x", true},
        {"srv/other-user/x", true},
        // Mounts: a whole file system in the home is walked into; a bind of
        // a system folder on the way is not; a mount point is no item.
        {"home/me/ram/file", false},
        {"home/me/view/f", true},
        {"opt/App/sub/doc/x", true},
        {"opt/app2/f", true},
        {"opt/app2", true},
        {"tmp/bound.bin", true},
        {"home/me/ram", true},
    };
    static_assert(std::size(cases) == 39);
    for (const auto& c : cases) {
        const QString path = t + "/" + QString::fromLatin1(c.path);
        SCOPED_TRACE(c.path);
        const auto app = kv::AdminRemoval::refusalBeforePrompt(path, appWho, places);
        EXPECT_EQ(app.has_value(), c.refused) << (app ? app->toStdString() : "");
        EXPECT_EQ(helperRefuses(path, helperWho, places), c.refused);
    }
    EXPECT_TRUE(QFile::exists(t + "/etc/x/f"));
    EXPECT_TRUE(QFile::exists(t + "/home/me/ram/file"));
}

// A name that is not UTF-8 travels to the helper as its own bytes: with a
// look-alike beside it whose name has U+FFFD where the odd byte is, the
// chosen file goes and the look-alike stays.
TEST(PermissionService, ANameThatIsNotUtf8ReachesTheHelperWhole)
{
    kvtest::TempHome home;
    const QByteArray folder = kv::Paths::toNative(home.mkdir("d"));
    const QByteArray chosen = folder + "/a\xff";
    const QByteArray lookAlike = folder + "/a\xEF\xBF\xBD";
    for (const QByteArray& name : {chosen, lookAlike}) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    PermissionService service([](const QString& program, const QStringList& args) {
        EXPECT_EQ(program, kv::trustedSystemProgram("pkexec"));
        return kv::runProcess(args.first(), args.mid(1));
    }, KV_RM_HELPER);
    const auto r = service.deleteWithAdminRights(kv::Paths::fromNative(chosen));
    EXPECT_TRUE(r.ok()) << r.error().message.toStdString();
    EXPECT_NE(::access(chosen.constData(), F_OK), 0);
    EXPECT_EQ(::access(lookAlike.constData(), F_OK), 0);
}

// The home of the rule is the account's, from the account database, for
// the application as for the helper: with HOME pointing elsewhere (as the
// test support sets it), a folder in HOME is not a folder in the home, and
// both refuse it; no prompt is shown.
TEST(PermissionService, HomeElsewhereGivesTheHelpersAnswer)
{
    kvtest::TempHome home;
    const QString build = home.writeFile("build/o.o", "x").section('/', 0, -2);
    const QString account = kv::AdminRemoval::account().home;
    ASSERT_FALSE(account.isEmpty());
    ASSERT_FALSE(kv::Paths::isSameOrInside(build, account)) << "the account's home holds the test folders";
    QList<Call> calls;
    const auto r = fakeService(calls, exited(0)).deleteWithAdminRights(build);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, kv::PermissionError::Kind::neverRemoved);
    EXPECT_EQ(r.error().code(), -4);
    EXPECT_TRUE(calls.isEmpty());

    const kv::RootRemoval::Invoker who = kv::RootRemoval::invoker(nullptr);
    EXPECT_TRUE(helperRefuses(build, who, kv::RootRemoval::systemPlaces(who)));
    // The helper as built, as pkexec runs it.
    const kv::ProcessResult run =
        kv::runProcess(KV_RM_HELPER, {"-rf", "--one-file-system", "--", build});
    EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains("only directly inside")) << run.standardError.toStdString();
    EXPECT_TRUE(QFile::exists(build + "/o.o"));
}
