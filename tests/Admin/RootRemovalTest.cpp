#include "AdminTestSupport.h"
#include "RootRemoval.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// The system's layout under a fixture folder, with one other account.
RR::Places fixturePlaces(const std::string& root)
{
    RR::Places p = RR::fixedPlaces(root);
    p.otherHomes.push_back(root + "/home/other");
    return p;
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
    const RR::Invoker who{::getuid(), t + "/me", ""};
    const RR::Places places = fixturePlaces(t);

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
        {t + "/real/item", "only directly inside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RR::Outcome o;
        ASSERT_NO_THROW(o = RR::remove(c.path, who, places, neverRemoves));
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
            EXPECT_EQ(RR::remove("/usr/bin", who, places, neverRemoves).kind, Kind::refused);
    }
    // An account the account database does not know is refused too.
    EXPECT_EQ(RR::remove(t + "/real/item/keep", RR::Invoker{::getuid(), "", ""}, places, neverRemoves).kind,
              Kind::refused);
}

// What the helper may remove, on the system's own layout (paths only,
// nothing is looked at): single files outside the system's trees, and
// folders only as applications in /opt or inside the asking account's home.
TEST(RootRemoval, OnlyFilesOutsideTheSystemAndApplicationFoldersMayGo)
{
    RR::Places places = RR::fixedPlaces("");
    places.otherHomes = {"/home/other", "/var/www"};
    const std::string home = "/home/me";
    const struct {
        const char* path;
        bool folder;
        const char* refusal;   // nullptr: may be removed
    } cases[] = {
        {"/etc/passwd", false, "\u201C/etc\u201D, the system's own"},
        {"/usr/share", true, "\u201C/usr\u201D, the system's own"},
        {"/usr/bin/ls", false, "\u201C/usr\u201D"},
        {"/var/lib/dpkg", true, "\u201C/var/lib\u201D"},
        {"/var/lib/dpkg/status", false, "\u201C/var/lib\u201D"},
        {"/boot/vmlinuz", false, "\u201C/boot\u201D"},
        {"/root/.ssh", true, "\u201C/root\u201D"},
        {"/root/.ssh/authorized_keys", false, "\u201C/root\u201D"},
        {"/var/cache/apt", true, "\u201C/var/cache\u201D"},
        {"/run/user/1000/bus", false, "\u201C/run\u201D"},
        {"/lib64/ld-linux-x86-64.so.2", false, "\u201C/lib64\u201D"},
        {"/srv/www", true, "only directly inside \u201C/opt\u201D"},
        {"/var/tmp", true, "only directly inside"},
        {"/usr/local/lib/tool", true, "only directly inside"},
        {"/usr/local", true, "only directly inside"},
        {"/opt", true, "only directly inside"},
        {"/opt/App/lib", true, "only directly inside"},
        {"/home/other", true, "another account's home"},
        {"/home/other/notes.txt", false, "another account's home"},
        {"/var/www/index.html", false, "another account's home"},
        {"/vmlinuz", false, "directly inside the root folder"},
        {"/swapfile", false, "\u201C/swapfile\u201D, the system's own"},
        {"/opt/App", true, nullptr},
        {"/home/me/build", true, nullptr},
        {"/home/me/a/b/c", true, nullptr},
        {"/home/me/film.mkv", false, nullptr},
        {"/usr/local/share/big.iso", false, nullptr},
        {"/srv/www/dump.sql", false, nullptr},
        {"/var/tmp/core.1234", false, nullptr},
        {"/var/log/huge.log", false, nullptr},
        {"/opt/App/data.bin", false, nullptr},
        {"/etcetera/file", false, nullptr},
        {"/home/otherwise/file", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string why = RR::placeRefusal(c.path, c.folder, home, places);
        if (!c.refusal)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    }
}

// The same rule on a real tree: the fixture's system places are refused and
// kept, the two allowed kinds of item go; a system folder bound under
// another name is still the system's.
TEST(RootRemoval, TheRuleHoldsOnARealTree)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    for (const char* f : {"etc/passwd", "usr/share/doc/x", "usr/local/share/big.iso", "var/lib/dpkg/status",
                          "var/cache/apt/pkg.deb", "root/.ssh/id", "home/other/secret", "home/me/build/o.o",
                          "opt/App/bin/app", "srv/www/index.html", "var/tmp/dump.bin"})
        dir.write(f, "x");
    const RR::Invoker who{::getuid(), t + "/home/me", ""};
    const RR::Places places = fixturePlaces(t);

    for (const char* refused : {"etc/passwd", "usr/share", "var/lib/dpkg", "var/cache/apt", "root/.ssh",
                                "home/other/secret", "srv/www", "var/tmp", "opt/App/bin"}) {
        SCOPED_TRACE(refused);
        const RR::Outcome o = RR::remove(t + "/" + refused, who, places, neverRemoves);
        EXPECT_EQ(o.kind, Kind::refused) << joined(o);
        EXPECT_TRUE(exists(t + "/" + refused));
    }
    for (const char* removed : {"opt/App", "home/me/build", "usr/local/share/big.iso", "srv/www/index.html",
                                "var/tmp/dump.bin"}) {
        SCOPED_TRACE(removed);
        const RR::Outcome o = RR::remove(t + "/" + removed, who, places);
        EXPECT_EQ(o.kind, Kind::removed) << joined(o);
        EXPECT_FALSE(exists(t + "/" + removed));
    }

    const std::string view = dir.mkdir("mnt/etc-view");
    admintest::Tmpfs bound(t + "/etc", view);
    if (!bound.ok())
        GTEST_SKIP() << "needs root to bind a folder in a mount namespace";
    const RR::Outcome o = RR::remove(view + "/passwd", who, places, neverRemoves);
    EXPECT_EQ(o.kind, Kind::refused) << joined(o);
    EXPECT_TRUE(mentions(o, "/etc\u201D, the system's own")) << joined(o);
    EXPECT_TRUE(exists(t + "/etc/passwd"));
}

// Root has bound a folder of the system (here the fixture's etc/x) onto a
// place under /opt, in this test's own mount namespace. The place rule sees
// only a file under /opt; the helper must not follow the mount, nor remove a
// file mounted over the item. A whole file system on the way (the tmpfs
// over /opt itself, as a drive would be) is followed as before.
TEST(RootRemoval, ABindMountOfASystemFolderOnTheWayIsNotFollowed)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    dir.write("etc/x/f", "the system's");
    dir.write("etc/shadow", "the system's");
    dir.mkdir("home/me");
    const RR::Invoker who{::getuid(), t + "/home/me", ""};
    const RR::Places places = fixturePlaces(t);

    admintest::Tmpfs opt("/opt");
    if (!opt.ok())
        GTEST_SKIP() << "needs root to mount a tmpfs over /opt in a mount namespace";
    ASSERT_EQ(::mkdir("/opt/b", 0755), 0);
    ASSERT_EQ(::mkdir("/opt/App", 0755), 0);
    for (const char* file : {"/opt/App/key", "/opt/App/data.bin"}) {
        std::FILE* f = std::fopen(file, "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    admintest::Tmpfs bound(t + "/etc/x", "/opt/b");
    admintest::Tmpfs overItem(t + "/etc/shadow", "/opt/App/key");
    ASSERT_TRUE(bound.ok() && overItem.ok());

    RR::Outcome o = RR::remove("/opt/b/f", who, places, neverRemoves);
    EXPECT_EQ(o.kind, Kind::refused) << joined(o);
    EXPECT_TRUE(mentions(o, "\u201C/opt/b\u201D on the way is a mount of part of a file system")) << joined(o);
    EXPECT_TRUE(exists(t + "/etc/x/f"));

    o = RR::remove("/opt/App/key", who, places, neverRemoves);
    EXPECT_EQ(o.kind, Kind::refused) << joined(o);
    EXPECT_TRUE(exists(t + "/etc/shadow"));

    o = RR::remove("/opt/App/data.bin", who, places);
    EXPECT_EQ(o.kind, Kind::removed) << joined(o);
    EXPECT_FALSE(exists("/opt/App/data.bin"));
}

// A folder swapped for a link to somewhere else once every check has
// passed: the removal goes on in the folder that was checked, through its
// descriptor, and never reaches the link's target.
TEST(RootRemoval, AFolderSwappedForALinkAfterTheChecksLeadsNowhere)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    dir.write("me/cache/item/a/b/data", "x");
    dir.write("decoy/cache/item/shadow", "the system's");
    const RR::Invoker who{::getuid(), t + "/me", ""};

    const RR::Outcome o = RR::remove(t + "/me/cache/item", who, fixturePlaces(t), [&] {
        rename(t + "/me/cache", t + "/me/cache-moved");
        link(t + "/decoy/cache", t + "/me/cache");
    });
    EXPECT_EQ(o.kind, Kind::removed) << joined(o);
    EXPECT_EQ(o.exitCode(), 0);
    EXPECT_TRUE(exists(t + "/decoy/cache/item/shadow"));
    EXPECT_FALSE(exists(t + "/me/cache-moved/item"));
}

TEST(RootRemoval, TheItemSwappedForALinkAfterTheChecksIsNotFollowed)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    dir.write("me/item/data", "x");
    dir.write("decoy/shadow", "the system's");
    const RR::Invoker who{::getuid(), t + "/me", ""};

    const RR::Outcome o = RR::remove(t + "/me/item", who, fixturePlaces(t), [&] {
        rename(t + "/me/item", t + "/me/item-moved");
        link(t + "/decoy", t + "/me/item");
    });
    EXPECT_EQ(o.kind, Kind::incomplete);
    EXPECT_EQ(o.exitCode(), 1);
    EXPECT_TRUE(exists(t + "/decoy/shadow"));
    EXPECT_TRUE(exists(t + "/me/item-moved/data"));
}

TEST(RootRemoval, ALinkNamedAsTheItemIsRemovedNotItsTarget)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    dir.write("target/keep", "x");
    link(t + "/target", t + "/work-link");
    const RR::Outcome o = RR::remove(t + "/work-link", RR::Invoker{::getuid(), t + "/me", ""}, fixturePlaces(t));
    EXPECT_EQ(o.kind, Kind::removed) << joined(o);
    EXPECT_FALSE(exists(t + "/work-link"));
    EXPECT_TRUE(exists(t + "/target/keep"));
}

// Folders on the way: trusted only when root or the asking account owns
// them and no one else may write to them, or when root owns them sticky
// (as /tmp). Anyone else's folder, or one anyone may write to, could have
// its entries swapped between the checks and the removal.
TEST(RootRemoval, OnlyTrustedFoldersAreWalkedThrough)
{
    REQUIRE_ROOT();
    admintest::TempDir dir;
    const std::string t = dir.path();
    const RR::Invoker who{4242, t + "/me", ""};
    const RR::Places places = fixturePlaces(t);
    const struct {
        const char* folder;
        uid_t owner;
        mode_t mode;
        bool refused;
    } cases[] = {
        {"sticky-other", kOtherUser, 01777, true},
        {"open-other", kOtherUser, 0777, true},
        {"group-other", kOtherUser, 0775, true},
        {"private-other", kOtherUser, 0755, true},
        {"open-root", 0, 0777, true},
        {"group-root", 0, 0775, true},
        {"open-mine", who.uid, 0777, true},
        {"sticky-mine", who.uid, 01777, true},
        {"sticky-root", 0, 01777, false},
        {"private-root", 0, 0755, false},
        {"private-mine", who.uid, 0755, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = dir.mkdir(c.folder);
        dir.write(std::string(c.folder) + "/item", "x");
        give(folder, c.owner, c.mode);
        const RR::Outcome o =
            RR::remove(folder + "/item", who, places, c.refused ? neverRemoves : std::function<void()>{});
        EXPECT_EQ(o.kind, c.refused ? Kind::refused : Kind::removed) << joined(o);
        EXPECT_EQ(exists(folder + "/item"), c.refused);
        if (c.refused) {
            EXPECT_TRUE(mentions(o, "someone other than root and the asking account")) << joined(o);
        }
    }
    // Further up the way counts the same as the item's own folder.
    const std::string outer = dir.mkdir("sticky-outer");
    dir.write("sticky-outer/mine/item", "x");
    give(outer, kOtherUser, 01777);
    EXPECT_EQ(RR::remove(outer + "/mine/item", who, places, neverRemoves).kind, Kind::refused);
    EXPECT_TRUE(exists(outer + "/mine/item"));

    // Root's folder that anyone may write to: the asking account swaps its
    // own folder there for root's once the checks are done. Refused before.
    const std::string pubw = dir.mkdir("pubw");
    dir.write("pubw/rootstuff/secret", "root's");
    dir.write("pubw/x/secret", "mine");
    give(pubw, 0, 0777);
    give(pubw + "/x", who.uid, 0755);
    const RR::Outcome o = RR::remove(pubw + "/x/secret", who, places, [&] {
        rename(pubw + "/x", pubw + "/x-moved");
        rename(pubw + "/rootstuff", pubw + "/x");
    });
    EXPECT_EQ(o.kind, Kind::refused) << joined(o);
    EXPECT_TRUE(exists(pubw + "/rootstuff/secret"));
}

TEST(RootRemoval, NeverCrossesIntoAnotherFileSystem)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    dir.write("me/project/build.log", "x");
    const std::string usb = dir.mkdir("me/project/usb");
    admintest::Tmpfs drive(usb);
    if (!drive.ok())
        GTEST_SKIP() << "needs root to mount a tmpfs as a second drive";
    dir.write("me/project/usb/photo.jpg", "the drive's");
    const RR::Invoker who{::getuid(), t + "/me", ""};

    // The drive itself is not an item to remove.
    EXPECT_EQ(RR::remove(usb, who, fixturePlaces(t), neverRemoves).kind, Kind::refused);

    const RR::Outcome o = RR::remove(t + "/me/project", who, fixturePlaces(t));
    EXPECT_EQ(o.kind, Kind::incomplete);
    EXPECT_EQ(o.exitCode(), 1);
    EXPECT_TRUE(mentions(o, usb)) << joined(o);
    EXPECT_TRUE(exists(usb + "/photo.jpg"));
    EXPECT_FALSE(exists(t + "/me/project/build.log"));
}

// A chain of `levels` folders named `name` below `top`, made through
// descriptors (its paths are far longer than the system's limit).
void makeChain(const std::string& top, size_t levels, const std::string& name)
{
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (size_t i = 0; i < levels; ++i) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0) << i;
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0) << i;
        fd = next;
    }
    const int file = ::openat(fd, "last", O_WRONLY | O_CREAT, 0644);
    ::close(file);
    ::close(fd);
}

// Deep trees: 5,000 levels of long names are removed within a few hundred
// megabytes of address space (the whole path is kept once, not at every
// level), and a chain deeper than the bound is left with a message.
TEST(RootRemoval, DeepTreesAreRemovedInBoundedMemory)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    const RR::Invoker who{::getuid(), t + "/me", ""};
    const std::string chain = t + "/me/chain";
    dir.mkdir("me");
    makeChain(chain, 5000, std::string(200, 'n'));

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // AddressSanitizer reserves terabytes of address space for its
        // shadow memory, so under it only the stack stays bounded.
#ifndef __SANITIZE_ADDRESS__
        const rlimit memory{512ull << 20, 512ull << 20};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        const rlimit stack{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_STACK, &stack);
        const RR::Outcome o = RR::remove(chain, who, fixturePlaces(t));
        ::_exit(o.kind == Kind::removed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_FALSE(exists(chain));

    const std::string deeper = t + "/me/deeper";
    makeChain(deeper, RR::maxDepth + 1, "d");
    const RR::Outcome o = RR::remove(deeper, who, fixturePlaces(t));
    EXPECT_EQ(o.kind, Kind::incomplete);
    EXPECT_TRUE(mentions(o, "nest more than " + std::to_string(RR::maxDepth) + " levels deep")) << joined(o);
    EXPECT_TRUE(exists(deeper + "/d/d/d"));
    // The part below is within the bound: removed by its own long path.
    std::string below = deeper;
    for (int i = 0; i < 10; ++i)
        below += "/d";
    EXPECT_EQ(RR::remove(below, who, fixturePlaces(t)).kind, Kind::removed);
    EXPECT_EQ(RR::remove(deeper, who, fixturePlaces(t)).kind, Kind::removed);
    EXPECT_FALSE(exists(deeper));
}

// PKEXEC_UID present but not an account's id never stands for root.
TEST(RootRemoval, AnInvalidPkexecUidIsRefused)
{
    REQUIRE_ROOT();
    uid_t unused = 99999;
    while (::getpwuid(unused))
        ++unused;
    for (const std::string& bad : std::vector<std::string>{"abc", "-1", "4294967295", "", " 0", "+0", "0x0", "1e3",
                                                           "99999999999", std::to_string(unused)}) {
        SCOPED_TRACE(bad);
        const RR::Invoker who = RR::invoker(bad.c_str());
        EXPECT_FALSE(who.problem.empty());
        EXPECT_NE(who.uid, 0u);
        EXPECT_EQ(who.home, "");
        EXPECT_EQ(RR::remove("/tmp/anything", who, RR::fixedPlaces(""), neverRemoves).kind, Kind::refused);
    }
    EXPECT_EQ(RR::invoker("65534").uid, kOtherUser);
    EXPECT_EQ(RR::invoker("65534").problem, "");
    EXPECT_EQ(RR::invoker(nullptr).uid, 0u);
}

// The installed program's own argument form, run as pkexec runs it (these
// tests run as root): a root-owned file goes, a folder only as an
// application directly inside /opt (a tmpfs there, in this test's own mount
// namespace), a missing item is no error, anything but the one form, an
// invalid PKEXEC_UID and a system folder are refused.
TEST(RootRemovalProgram, RemovesWhatTheRuleAllowsInRmsArgumentForm)
{
    admintest::TempDir dir;
    const std::string t = dir.path();
    const std::string file = dir.write("root-owned/sub/file", std::string(5000, 'x'));
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string helper = KV_RM_HELPER;

    admintest::Run r = admintest::run(helper, {"-rf", "--one-file-system", "--", file});
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_FALSE(exists(file));

    r = admintest::run(helper, {"-rf", "--one-file-system", "--", t + "/never-was"});
    EXPECT_EQ(r.exitCode, 0) << r.standardError;

    r = admintest::run(helper, {"-rf", "--one-file-system", "--", t + "/root-owned"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.standardError.find("only directly inside \u201C/opt\u201D"), std::string::npos) << r.standardError;
    EXPECT_TRUE(exists(t + "/root-owned/sub"));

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
    for (const std::string bad : {"abc", "-1", "4294967295", ""}) {
        r = admintest::run(helper, {"-rf", "--one-file-system", "--", kept}, {"PKEXEC_UID=" + bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.standardError.find("PKEXEC_UID"), std::string::npos) << r.standardError;
    }
    r = admintest::run(helper, {"-rf", "--one-file-system", "--", "/etc"}, {"PKEXEC_UID=65534"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.standardError.find("system folder"), std::string::npos) << r.standardError;
    EXPECT_TRUE(exists(kept));

    admintest::Tmpfs opt("/opt");
    if (!opt.ok())
        GTEST_SKIP() << "needs root to mount a tmpfs over /opt in a mount namespace";
    ::mkdir("/opt/App", 0755);
    std::FILE* f = std::fopen("/opt/App/app", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    r = admintest::run(helper, {"-rf", "--one-file-system", "--", "/opt/App"});
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_FALSE(exists("/opt/App"));
}

} // namespace
