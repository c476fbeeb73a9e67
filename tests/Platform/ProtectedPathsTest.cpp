/*
 * Checks which paths ProtectedPaths answers as protected: system trees and the application's own
 * folders. Each test walks a table of paths with the expected answer, then asks a few questions
 * the table can't hold. The static isProtected() has to follow the XDG variables as they stand at
 * each call, whereas current() gives an object for a chosen reach, which is asked through
 * covers().
 */
#include "Platform/Paths.h"
#include "Platform/ProtectedPaths.h"
#include "Platform/SystemFolders.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using kv::ProtectedPaths;

namespace {

TEST(ProtectedPaths, SystemTreesByWholeComponents)
{
    kvtest::TempHome home;
    // The rows come in near pairs, so a plain prefix comparison fails: /usr covers
    // /usr/libexec-backup/x but not /usr2/a.mov. The exception for /usr/local goes by whole
    // components too, so /usr/localized/x stays protected.
    const std::pair<const char*, bool> cases[] = {
        {"/usr/lib/x86_64-linux-gnu/libc.so.6", true},
        {"/usr/lib", true},
        {"/usr/libexec/x", true},
        {"/usr/libexec-backup/x", true},       // still under /usr
        {"/usr/local/big.iso", false},         // what the administrator installed
        {"/usr/local", false},
        {"/usr/localized/x", true},
        {"/usr2/a.mov", false},
        {"/binaries/a.mov", false},
        {"/bin/ls", true},
        {"/etc", true},
        {"/etcetera/x", false},
        {"/lib64/ld.so", true},
        {"/boot/initrd.img", true},
        {"/var/lib/dpkg/status", true},
        {"/var/lib", true},
        {"/var/library/x", false},
        {"/var/log/big.log", false},
        {"/var/cache/apt/archives/x.deb", true},
        {"/root/.cache/big", true},
        {"/swapfile", true},
        {"/swapfile.old", false},
        {"/swap.img", true},
        {"/proc/1/mem", true},
        {"/snap/core/1/x", true},
        {"/opt/big/app", false},
        {"/media/drive/usr/lib/x", false},
        {"/home/u/usr/lib/x", false},
        // Paths of the other platform mean nothing here.
        {"/System/Library/x", false},
        {"/Library/Caches/x", false},
        {"/private/var/db/x", false},
        {"/Applications/Xcode.app/x", false},
        // Spelt otherwise, the same place.
        {"/usr//lib/x", true},
        {"/tmp/../etc/passwd", true},
        {"/usr/./local/x", false},
        {"", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ProtectedPaths::isProtected(path), expected) << path;

    // The table the root helper shares answers the same for clean paths.
    EXPECT_TRUE(kv::SystemFolders::isSystemPath("/usr/lib"));
    // The exception inside /usr has to hold in this table as well. Spellings with doubled slashes
    // or dots are not asked here, only of isProtected().
    EXPECT_FALSE(kv::SystemFolders::isSystemPath("/usr/local/lib"));
    EXPECT_FALSE(kv::SystemFolders::isSystemPath("/etcetera"));
}

TEST(ProtectedPaths, TheApplicationsOwnFoldersAsTheXdgVariablesSayNow)
{
    kvtest::TempHome home;
    const QString h = home.path();
    // These rows name the default places below the home, so they hold only while the XDG variables
    // lead there; the moves come after the loop.
    const std::pair<QString, bool> cases[] = {
        {h + "/.local/share/Kestrelvault/reviewed.log", true},
        {h + "/.local/share/Kestrelvault", true},
        {h + "/.cache/Kestrelvault/thumbnails/a.png", true},
        {h + "/.config/Kestrelvault/Kestrelvault.conf", true},
        {h + "/.cache/Kestrelvault2/x", false},
        {h + "/.cache/other/x", false},
        {h + "/.config/app.conf", false},
        {h + "/Documents/Kestrelvault/notes.txt", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ProtectedPaths::isProtected(path), expected) << path.toStdString();

    // Moved by the variables: the new places, not the old ones.
    qputenv("XDG_CACHE_HOME", (h + "/elsewhere/cache").toUtf8());
    // XDG_DATA_HOME is not moved, which is why .local/share/app is still expected below.
    qputenv("XDG_CONFIG_HOME", (h + "/elsewhere/config").toUtf8());
    EXPECT_TRUE(ProtectedPaths::isProtected(h + "/elsewhere/cache/Kestrelvault/x"));
    EXPECT_TRUE(ProtectedPaths::isProtected(h + "/elsewhere/config/Kestrelvault/x"));
    EXPECT_FALSE(ProtectedPaths::isProtected(h + "/.cache/Kestrelvault/x"));

    // The swipe review's reach adds the user's settings, caches, data and state as a whole.
    const ProtectedPaths wide = ProtectedPaths::current(ProtectedPaths::Reach::withUserSettings);
    // The folder "other" is not the application's, so the wider reach alone explains this answer;
    // the first table expects false for .cache/other/x.
    EXPECT_TRUE(wide.covers(h + "/elsewhere/cache/other/x"));
    EXPECT_TRUE(wide.covers(h + "/.local/share/app/x"));
    EXPECT_TRUE(wide.covers(h + "/.local/state/x"));
    // Built after the move, the wide reach follows the new cache home and lets go of the old one.
    EXPECT_FALSE(wide.covers(h + "/.cache/other/x"));
    EXPECT_FALSE(wide.covers(h + "/Pictures/a.jpg"));
}

} // namespace
