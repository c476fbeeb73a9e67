#include "AdminTestSupport.h"
#include "RootRemoval.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace RR = kv::RootRemoval;
using Kind = RR::Outcome::Kind;
using admintest::exists;

constexpr uid_t kOtherUser = 65534;   // "nobody"

std::string joined(const RR::Outcome& o)
{
    std::string all;
    for (const std::string& m : o.messages)
        all += m + "\n";
    return all;
}

bool mentions(const RR::Outcome& o, const std::string& text) { return joined(o).find(text) != std::string::npos; }

// A refusal must come before anything is touched: reaching the removal fails.
void neverRemoves() { throw std::runtime_error("the removal was reached"); }

void link(const std::string& target, const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0); }

void rename(const std::string& from, const std::string& to) { ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0); }

void give(const std::string& path, uid_t owner, mode_t mode)
{
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

#define REQUIRE_ROOT()                                                                                        \
    if (::geteuid() != 0)                                                                                     \
    GTEST_SKIP() << "needs root to give folders to another user"

TEST(RootRemoval, RefusedPathsAreNeverTouched)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    dir.write("real/item/keep", "x");
    dir.mkdir("me/Documents");
    link(t + "/real", t + "/link");
    link("/", t + "/to-root");
    const RR::Invoker who{::getuid(), t + "/me"};

    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {t + "/link/item", "is a link"},
        {t + "/to-root/etc", "is a link"},
        {t + "/real/../real/item", "\u201C..\u201D"},
        {t + "/real/./item", "\u201C..\u201D"},
        {"real/item", "absolute"},
        {"", "absolute"},
        {t + "//real/item", "plainly"},
        {t + "/real/item/", "plainly"},
        {"/", "root folder"},
        {"/etc", "system folder"},
        {"/usr", "system folder"},
        {"/home", "system folder"},
        {"/tmp", "system folder"},
        {t + "/me", "home folder"},
        {t, "home folder"},
        {t + "/real/item/keep/deeper", "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RR::Outcome o;
        ASSERT_NO_THROW(o = RR::remove(c.path, who, neverRemoves));
        EXPECT_EQ(o.kind, Kind::refused);
        EXPECT_EQ(o.exitCode(), 2);
        EXPECT_TRUE(mentions(o, c.why)) << joined(o);
    }
    EXPECT_TRUE(exists(t + "/real/item/keep"));
    EXPECT_TRUE(exists(t + "/me/Documents"));

    // A system folder reached by another name (here through /bin on a merged
    // /usr, or any link to it) is still a system folder.
    if (exists("/usr/bin") && ::access("/bin", F_OK) == 0) {
        struct stat a {}, b {};
        if (::stat("/bin", &a) == 0 && ::stat("/usr/bin", &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev)
            EXPECT_EQ(RR::remove("/usr/bin", who, neverRemoves).kind, Kind::refused);
    }
    // An account the account database does not know is refused too.
    EXPECT_EQ(RR::remove(t + "/real/item", RR::Invoker{::getuid(), ""}, neverRemoves).kind, Kind::refused);
}

// A folder on the way swapped for a link to somewhere else once every check
// has passed: the removal goes on in the folder that was checked, through
// its descriptor, and never reaches the link's target.
TEST(RootRemoval, AFolderSwappedForALinkAfterTheChecksLeadsNowhere)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    dir.write("shared/cache/item/a/b/data", "x");
    dir.write("decoy/cache/item/shadow", "the system's");
    const RR::Invoker who{::getuid(), t + "/me"};

    const RR::Outcome o = RR::remove(t + "/shared/cache/item", who, [&] {
        rename(t + "/shared/cache", t + "/shared/cache-moved");
        link(t + "/decoy/cache", t + "/shared/cache");
    });
    EXPECT_EQ(o.kind, Kind::removed) << joined(o);
    EXPECT_EQ(o.exitCode(), 0);
    EXPECT_TRUE(exists(t + "/decoy/cache/item/shadow"));
    EXPECT_FALSE(exists(t + "/shared/cache-moved/item"));
}

TEST(RootRemoval, TheItemSwappedForALinkAfterTheChecksIsNotFollowed)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    dir.write("work/item/data", "x");
    dir.write("decoy/shadow", "the system's");
    const RR::Invoker who{::getuid(), t + "/me"};

    const RR::Outcome o = RR::remove(t + "/work/item", who, [&] {
        rename(t + "/work/item", t + "/work/item-moved");
        link(t + "/decoy", t + "/work/item");
    });
    EXPECT_EQ(o.kind, Kind::incomplete);
    EXPECT_EQ(o.exitCode(), 1);
    EXPECT_TRUE(exists(t + "/decoy/shadow"));
    EXPECT_TRUE(exists(t + "/work/item-moved/data"));
}

TEST(RootRemoval, ALinkNamedAsTheItemIsRemovedNotItsTarget)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    dir.write("target/keep", "x");
    link(t + "/target", t + "/work-link");
    const RR::Outcome o = RR::remove(t + "/work-link", RR::Invoker{::getuid(), t + "/me"});
    EXPECT_EQ(o.kind, Kind::removed) << joined(o);
    EXPECT_FALSE(exists(t + "/work-link"));
    EXPECT_TRUE(exists(t + "/target/keep"));
}

// Shared folders: another user's that others may write to is never walked
// through, sticky or not; root's own shared folder (as /tmp) and the
// invoker's are.
TEST(RootRemoval, AnotherUsersSharedFolderOnTheWayIsRefused)
{
    REQUIRE_ROOT();
    admintest::TempDir dir;
    const std::string t = dir.path();
    const RR::Invoker who{4242, t + "/me"};
    const struct {
        const char* folder;
        uid_t owner;
        mode_t mode;
        bool refused;
    } cases[] = {
        {"sticky-other", kOtherUser, 01777, true},
        {"open-other", kOtherUser, 0777, true},
        {"group-other", kOtherUser, 0775, true},
        {"private-other", kOtherUser, 0755, false},
        {"sticky-root", 0, 01777, false},
        {"sticky-mine", who.uid, 01777, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = dir.mkdir(c.folder);
        dir.write(std::string(c.folder) + "/item/data", "x");
        give(folder, c.owner, c.mode);
        const RR::Outcome o = RR::remove(folder + "/item", who, c.refused ? neverRemoves : std::function<void()>{});
        EXPECT_EQ(o.kind, c.refused ? Kind::refused : Kind::removed) << joined(o);
        EXPECT_EQ(exists(folder + "/item/data"), c.refused);
        if (c.refused)
            EXPECT_TRUE(mentions(o, "belongs to another user")) << joined(o);
    }
    // Further up the way counts the same as the item's own folder.
    const std::string outer = dir.mkdir("sticky-outer");
    dir.write("sticky-outer/mine/item", "x");
    give(outer, kOtherUser, 01777);
    EXPECT_EQ(RR::remove(outer + "/mine/item", who, neverRemoves).kind, Kind::refused);
    EXPECT_TRUE(exists(outer + "/mine/item"));
}

TEST(RootRemoval, NeverCrossesIntoAnotherFileSystem)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    dir.write("project/build.log", "x");
    const std::string usb = dir.mkdir("project/usb");
    admintest::Tmpfs drive(usb);
    if (!drive.ok())
        GTEST_SKIP() << "needs root to mount a tmpfs as a second drive";
    dir.write("project/usb/photo.jpg", "the drive's");
    const RR::Invoker who{::getuid(), t + "/me"};

    // The drive itself is not an item to remove.
    EXPECT_EQ(RR::remove(usb, who, neverRemoves).kind, Kind::refused);

    const RR::Outcome o = RR::remove(t + "/project", who);
    EXPECT_EQ(o.kind, Kind::incomplete);
    EXPECT_EQ(o.exitCode(), 1);
    EXPECT_TRUE(mentions(o, usb)) << joined(o);
    EXPECT_TRUE(exists(usb + "/photo.jpg"));
    EXPECT_FALSE(exists(t + "/project/build.log"));
}

// The installed program's own argument form, run as pkexec runs it (these
// tests run as root): a plain root-owned item goes, a missing one is no
// error, anything but the one form is refused.
TEST(RootRemovalProgram, RemovesARootOwnedItemInRmsArgumentForm)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    const std::string item = dir.mkdir("root-owned");
    dir.write("root-owned/sub/file", std::string(5000, 'x'));
    ASSERT_EQ(::chmod(item.c_str(), 0555), 0);
    const std::string helper = KV_RM_HELPER;

    admintest::Run r = admintest::run(helper, {"-rf", "--one-file-system", "--", item});
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_FALSE(exists(item));

    r = admintest::run(helper, {"-rf", "--one-file-system", "--", t + "/never-was"});
    EXPECT_EQ(r.exitCode, 0) << r.standardError;

    const std::string kept = dir.write("kept", "x");
    const std::vector<std::vector<std::string>> wrongForms = {
        {"-rf", "--", kept},
        {"-r", "--one-file-system", "--", kept},
        {"-rf", "--one-file-system", kept, kept},
        {"-rf", "--one-file-system", "--", kept, kept},
    };
    for (const auto& args : wrongForms) {
        r = admintest::run(helper, args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
    }
    r = admintest::run(helper, {"-rf", "--one-file-system", "--", "/etc"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.standardError.find("system folder"), std::string::npos) << r.standardError;
    EXPECT_TRUE(exists(kept));
}

} // namespace
