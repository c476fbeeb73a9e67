#include "Platform/LocalPaths.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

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
