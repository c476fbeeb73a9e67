#include "Platform/Paths.h"
#include "support/TempHome.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// What pickers, drops and QML hand over becomes the path of the file meant,
// byte for byte; a plain path is never decoded.
TEST(LocalPaths, UrlOrPathGivesTheLocalPath)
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

TEST(LocalPaths, NearestExistingFolderAndItsDevice)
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
