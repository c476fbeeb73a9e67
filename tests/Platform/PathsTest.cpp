#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "support/TempHome.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A name read from a listing reaches a program as its own bytes, never as
// the look-alike with U+FFFD that Qt's process class would write.
TEST(Paths, ProgramsGetAPathsOwnBytes)
{
    const QByteArray name = "/tmp/d/a\xff";
    const QString path = kv::Paths::fromNative(name);
    const kv::ProcessResult r = kv::runProcess("/bin/sh", {"-c", "printf %s \"$1\"", "sh", path});
    ASSERT_TRUE(r.succeeded()) << r.errorText.toStdString();
    EXPECT_EQ(r.standardOutput, name);

    // The detached form: the program writes what it got into a pipe of ours,
    // whose reader waits for it (many seconds only as a safety net).
    kvtest::TempHome home;
    const QByteArray fifo = kv::Paths::toNative(home.path()) + "/got";
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(kv::startDetachedProcess("sh", {"-c", "printf %s \"$1\" > \"$2\"", "sh", path,
                                                kv::Paths::fromNative(fifo)}));
    QByteArray got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 60000), 1) << "the detached program never wrote";
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    ::close(fd);
    EXPECT_EQ(got, name);
    EXPECT_FALSE(kv::startDetachedProcess("/nonexistent/program", {}));
}

// What pickers, drops and QML hand over becomes the path of the file meant,
// byte for byte; a plain path is never decoded.
TEST(Paths, UrlOrPathGivesTheLocalPath)
{
    struct Case {
        QString given;
        QByteArray path;   // the native bytes expected
    };
    const Case cases[] = {
        {"", ""},
        {"/tmp/plain name", "/tmp/plain name"},
        {"/tmp/kept%20as%20is", "/tmp/kept%20as%20is"},
        {"relative/file.txt", "relative/file.txt"},
        {"~", "~"},
        {"~/Movies", "~/Movies"},
        {"https://example.com/a.txt", "https://example.com/a.txt"},
        {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
        {"file:///tmp/a b.txt", "/tmp/a b.txt"},
        {"file:///tmp/caf%C3%A9", "/tmp/caf\xc3\xa9"},
        {"file:///tmp/%FF%FE.bin", "/tmp/\xff\xfe.bin"},
        {"file:///tmp/cut%E2%82", "/tmp/cut\xe2\x82"},
        {"file:///tmp/100%25", "/tmp/100%"},
        {"FILE:///tmp/upper", "/tmp/upper"},
        {"file://localhost/tmp/x", "/tmp/x"},
        {"file:///", "/"},
    };
    for (const Case& c : cases) {
        const QString local = kv::Paths::fromUrlOrPath(c.given);
        EXPECT_EQ(kv::Paths::toNative(local), c.path) << c.given.toStdString();
    }
    // The QUrl form agrees; a URL of another kind keeps its text.
    EXPECT_EQ(kv::Paths::toNative(kv::Paths::fromUrlOrPath(QUrl("file:///tmp/%FF%20x"))), QByteArray("/tmp/\xff x"));
    EXPECT_EQ(kv::Paths::fromUrlOrPath(QUrl("/tmp/plain")), QString("/tmp/plain"));
    EXPECT_EQ(kv::Paths::fromUrlOrPath(QUrl()), QString());
}

// A listed file's URL names that file, byte for byte, on its way back to a
// reader; a name that is valid UTF-8 is written as Qt writes it.
TEST(Paths, FileUrlKeepsTheNamesOwnBytes)
{
    for (const QByteArray native : {QByteArray("/tmp/caf\xe9 menu.txt"), QByteArray("/tmp/\xff\xfe/x#1?.bin"),
                                    QByteArray("/tmp/caf\xc3\xa9 100%.txt"), QByteArray("/tmp/plain"),
                                    QByteArray("/tmp/\xf0\x9f\x93\x84 doc.pdf")}) {
        const QString path = kv::Paths::fromNative(native);
        const QString url = kv::Paths::fileUrl(path);
        EXPECT_EQ(kv::Paths::toNative(kv::Paths::fromUrlOrPath(url)), native) << url.toStdString();
        if (QString::fromUtf8(native).toUtf8() == native)
            EXPECT_EQ(url, QUrl::fromLocalFile(path).toString());
    }
}

TEST(Paths, NearestExistingFolderAndItsDevice)
{
    kvtest::TempHome home;
    const QString dir = home.mkdir("a/b");
    const QString file = home.writeFile("a/b/f.txt", 3);
    ASSERT_TRUE(QFile::link(home.path() + "/gone", dir + "/dangling"));
    struct Case {
        QString path;
        QString nearest;
    };
    const Case cases[] = {
        {dir, dir},
        {file, file},
        {dir + "/missing", dir},
        {dir + "/missing/deeper/still", dir},
        {dir + "/../b/missing", dir},
        {dir + "/dangling", dir + "/dangling"},   // a link is there, wherever it leads
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::Paths::nearestExisting(c.path), c.nearest) << c.path.toStdString();

    const auto device = kv::Paths::deviceOf(dir);
    ASSERT_TRUE(device);
    EXPECT_EQ(kv::Paths::deviceOfNearest(dir + "/missing/deeper"), device);
    EXPECT_EQ(kv::Paths::deviceOfNearest(file), device);
    // The link itself lies in the folder; what it points at is not there.
    EXPECT_EQ(kv::Paths::deviceOfNearest(dir + "/dangling", kv::Paths::LastLink::noFollow), device);
    EXPECT_FALSE(kv::Paths::deviceOfNearest(dir + "/dangling"));
}

} // namespace
