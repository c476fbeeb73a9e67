#include "Platform/Paths.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

TEST(Paths, FollowHomeAndXdgAtCallTime)
{
    kvtest::TempHome home;
    EXPECT_EQ(kv::Paths::home(), home.path());
    EXPECT_EQ(kv::Paths::desktop(), home.path() + "/Desktop");
    EXPECT_EQ(kv::Paths::dataFolder(), home.path() + "/.local/share/Kestrelvault");
    EXPECT_EQ(kv::Paths::homeTrashFiles(), home.path() + "/.local/share/Trash/files");

    kvtest::TempHome other;
    EXPECT_EQ(kv::Paths::home(), other.path());
    EXPECT_EQ(kv::Paths::userCaches(), other.path() + "/.cache");
}

TEST(Paths, UserDirsFileIsHonoured)
{
    kvtest::TempHome home;
    home.writeFile(".config/user-dirs.dirs",
                   QByteArray("# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"/tmp/dl\"\n"));
    EXPECT_EQ(kv::Paths::desktop(), home.path() + "/Schreibtisch");
    EXPECT_EQ(kv::Paths::downloads(), QString("/tmp/dl"));
    EXPECT_EQ(kv::Paths::documents(), home.path() + "/Documents");
}

TEST(Paths, RelativeXdgValuesAreIgnored)
{
    kvtest::TempHome home;
    qputenv("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(kv::Paths::cacheHome(), home.path() + "/.cache");
}

TEST(Paths, ContainmentComparesWholeComponents)
{
    EXPECT_TRUE(kv::Paths::isSameOrInside("/x/Music", "/x/Music"));
    EXPECT_TRUE(kv::Paths::isSameOrInside("/x/Music/a.mp3", "/x/Music/"));
    EXPECT_FALSE(kv::Paths::isSameOrInside("/x/Music2", "/x/Music"));
    EXPECT_TRUE(kv::Paths::isSameOrInside("/anything", "/"));
    EXPECT_FALSE(kv::Paths::isSameOrInside("/x", "/x/Music"));
}

TEST(Paths, TildeStandsForTheHomeFolderOnlyAsAWholeComponent)
{
    kvtest::TempHome home;
    const QString h = home.path();
    struct Case { QString home, path, shown; };
    const Case cases[] = {
        {h, h, "~"},
        {h, h + "/Movies/a.mov", "~/Movies/a.mov"},
        {h, h + "2/x", h + "2/x"},
        {h, "/etc", "/etc"},
        // A home folder of "/" abbreviates nothing but itself.
        {"/", "/etc", "/etc"},
        {"/", "/", "~"},
    };
    for (const Case& c : cases) {
        qputenv("HOME", c.home.toLocal8Bit());
        EXPECT_EQ(kv::Paths::withTilde(c.path), c.shown) << c.home.toStdString() << " " << c.path.toStdString();
    }
}

// Names are bytes; the ones that are not UTF-8 must still reach the system
// call that lists them, unchanged.
TEST(Paths, NativeBytesSurviveTheTripThroughAString)
{
    const QByteArray names[] = {
        "plain.txt",
        "caf\xc3\xa9",        // valid UTF-8
        "\xff\xfe.bin",       // Latin-1 leftovers
        "a\xed\xa0\x80" "b", // an encoded surrogate
        "\xc0\xaf",           // an overlong slash
        "\xf0\x9f\x92\x80", // U+1F480: its low surrogate is U+DC80
        "x\xef\xbf\xbd",     // a real U+FFFD
        "cut\xe2\x82",        // a sequence cut short at the end
    };
    for (const QByteArray& n : names) {
        const QString s = kv::Paths::fromNative(n);
        EXPECT_EQ(kv::Paths::toNative(s), n) << n.toHex().constData();
    }
    EXPECT_EQ(kv::Paths::fromNative("caf\xc3\xa9"), QString::fromUtf8("café"));
}

} // namespace
