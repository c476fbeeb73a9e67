#include "ImportantItems/ArchiveListing.h"
#include "PreviewFixtures.h"
#include "support/TempHome.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

QStringList names(int n)
{
    QStringList out{"docs/"};
    for (int i = 1; i < n; ++i)
        out << QStringLiteral("docs/file%1.txt").arg(i);
    return out;
}

} // namespace

TEST(ArchiveListing, ListsEveryFormatWithCountsAndFolders)
{
    kvtest::TempHome home;
    for (const char* format : {"zip", "7z", "tar", "tar.gz"}) {
        const QString path = home.path() + "/backup." + format;
        kvtest::writeArchive(path, format, names(120));
        const ArchiveListing::Listing l = ArchiveListing::list(path);
        ASSERT_TRUE(l.ok) << format;
        EXPECT_EQ(l.count, 120) << format;
        ASSERT_EQ(l.firstNames.size(), 50) << format;
        // 7z keeps its folders after its files; the others keep the order written.
        if (QLatin1String(format) == QLatin1String("7z"))
            EXPECT_EQ(l.firstNames.first(), QStringLiteral("docs/file1.txt"));
        else
            EXPECT_EQ(l.firstNames.first(), QStringLiteral("docs/")) << format;
    }
}

TEST(ArchiveListing, SingleCompressedFileAndNonArchives)
{
    kvtest::TempHome home;
    const QString plain = home.writeFile("notes.txt", "just text\n");
    EXPECT_FALSE(ArchiveListing::list(plain).ok);
    EXPECT_FALSE(ArchiveListing::list(home.path() + "/missing.zip").ok);
    EXPECT_FALSE(ArchiveListing::list(home.writeFile("fake.zip", "PK\x03\x04 not really")).ok);

    ASSERT_EQ(QProcess::execute("gzip", {"-k", plain}), 0);
    const ArchiveListing::Listing gz = ArchiveListing::list(plain + ".gz");
    ASSERT_TRUE(gz.ok);
    EXPECT_EQ(gz.firstNames, QStringList{"notes.txt"});

    const QString empty = home.path() + "/empty.tar";
    kvtest::writeArchive(empty, "tar", {});
    const ArchiveListing::Listing none = ArchiveListing::list(empty);
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.count, 0);
}

TEST(ArchiveListing, ModelCountsAndMoreLine)
{
    kvtest::TempHome home;
    struct Case {
        int entries;
        QString more;
    };
    for (const Case& c : {Case{50, {}}, Case{51, "...and 1 more"}, Case{120, "...and 70 more"}}) {
        const QString path = home.path() + QStringLiteral("/a%1.zip").arg(c.entries);
        kvtest::writeArchive(path, "zip", names(c.entries));
        ZipContentsModel model;
        model.setPath(path);
        EXPECT_EQ(model.count(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isLoading(); }, 20000));
        EXPECT_EQ(model.count(), c.entries);
        EXPECT_EQ(model.shownNames().size(), std::min(c.entries, 50));
        EXPECT_EQ(model.moreText(), c.more);
    }
    ZipContentsModel broken;
    broken.setPath(home.writeFile("broken.zip", "nope"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !broken.isLoading(); }, 20000));
    EXPECT_EQ(broken.errorMessage(), QStringLiteral("Unable to read archive"));
}
