#include "Overview/GhostReport.h"
#include "Format/ByteFormat.h"
#include "Platform/Paths.h"
#include "support/TempHome.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {
const QDateTime kNow(QDate(2024, 1, 15), QTime(10, 30), Qt::UTC);
QString sz(qint64 b) { return ByteFormat::file(b); }
// Large files without writing their bytes: the report reads file sizes.
void sparse(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(size);
}
// Every file's bytes below `folder`, hidden ones included.
qint64 bytesBelow(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}
} // namespace

TEST(GhostReport, WritesEveryLineOfTheReport)
{
    kvtest::TempHome home;
    const QString trash = Paths::homeTrashFiles();
    const QString caches = Paths::userCaches();
    home.writeFile(".local/share/Trash/files/old.zip", 200'000);
    home.writeFile(".local/share/Trash/files/tiny.txt", 10);
    home.writeFile(".cache/CloudKit/blob", 150'000);        // ignored, but large: listed and hidden
    home.writeFile(".cache/app/a", 200'000);
    home.writeFile(".cache/app/.hidden", 100'000);          // hidden files count inside an entry
    home.writeFile(".cache/exact", 100'000);                // exactly the limit: small
    home.writeFile(".cache/over", 100'001);                 // one byte more: listed

    const QStringList lines = GhostReport::build(trash, caches, home.path(), kNow).split('\n');
    const QStringList expected = {
        "--- GHOST FILE REPORT ---",
        "Date: 2024-01-15 10:30:00 +0000",
        "",
        "### TRASH (~/.local/share/Trash/files)",
        "Total Items: 1",
        "Total Size: " + sz(200'010),
        "[" + sz(200'000) + "] ~/.local/share/Trash/files/old.zip",
        "",
        "### CACHES (~/.cache)",
        "Total Raw Usage: " + sz(650'001),
        "- Ignored System Files: " + sz(150'000),
        "- Small Files (<100KB): " + sz(100'000),
        "= Cleanable Cache: " + sz(400'001),
        "",
        "### COMBINED TOTAL",
        "Trash: " + sz(200'010),
        "+ Cleanable Cache: " + sz(400'001),
        "= Combined: " + sz(600'011),
        QString::fromUtf8("(Under 100MB threshold \u2192 Dashboard shows \"Zero bytes\")"),
        "",
        "Dashboard Quick Clean: Zero bytes",
        "",
        "Cleanable Items: 2",
        "[" + sz(300'000) + "] ~/.cache/app",
        "[" + sz(100'001) + "] ~/.cache/over",
        "",
        "(Hidden 1 system files that are ignored or too small)",
    };
    EXPECT_EQ(lines, expected);
    // The totals agree with the fixture's bytes summed apart from the report.
    EXPECT_TRUE(lines.contains("Total Size: " + sz(bytesBelow(trash))));
    EXPECT_TRUE(lines.contains("Total Raw Usage: " + sz(bytesBelow(caches))));
}

TEST(GhostReport, EmptyFoldersAndTheFiftyEntryCut)
{
    kvtest::TempHome home;
    const QString trash = Paths::homeTrashFiles();
    const QString caches = Paths::userCaches();
    const QString empty = GhostReport::build(trash, caches, home.path(), kNow);
    EXPECT_TRUE(empty.contains("Total Items: 0\nTotal Size: Zero bytes\n\n"));
    EXPECT_TRUE(empty.contains("Dashboard shows"));
    EXPECT_TRUE(empty.endsWith("Cleanable Items: 0\n(No cleanable ghost files found)"));

    for (int i = 0; i < 50; ++i)
        home.writeFile(QString(".cache/c%1").arg(i), 2'000'000 + i);
    QString text = GhostReport::build(trash, caches, home.path(), kNow);
    EXPECT_FALSE(text.contains("more"));
    EXPECT_EQ(text.count("] ~/.cache/c"), 50);
    // Largest first.
    EXPECT_TRUE(text.contains("Cleanable Items: 50\n[" + sz(2'000'049) + "] ~/.cache/c49\n"));
    // Combined reaches the threshold: no note, and the dashboard shows it.
    EXPECT_FALSE(text.contains("Under 100MB"));

    home.writeFile(".cache/c50", 2'000'050);
    text = GhostReport::build(trash, caches, home.path(), kNow);
    EXPECT_EQ(text.count("] ~/.cache/c"), 50);
    EXPECT_TRUE(text.contains("\n... and 1 more"));
}

TEST(GhostReport, CombinedThresholdIsInclusive)
{
    kvtest::TempHome home;
    const QString a = home.writeFile(".local/share/Trash/files/a", 0);
    sparse(a, 100'000'000);
    QString text = GhostReport::build(Paths::homeTrashFiles(), Paths::userCaches(), home.path(), kNow);
    EXPECT_FALSE(text.contains("Under 100MB"));
    EXPECT_TRUE(text.contains("Dashboard Quick Clean: " + sz(100'000'000)));
    sparse(a, 99'999'999);
    text = GhostReport::build(Paths::homeTrashFiles(), Paths::userCaches(), home.path(), kNow);
    EXPECT_TRUE(text.contains("Under 100MB"));
    EXPECT_TRUE(text.contains("Dashboard Quick Clean: Zero bytes"));
}

// "~" stands for the home folder as a whole component only: a home that is a
// prefix of another folder's name ("/home/al" of "/home/alice") shortens nothing.
TEST(GhostReport, TildeOnlyForTheWholeHomeFolder)
{
    kvtest::TempHome home;
    home.writeFile(".cache/app/a", 200'000);
    const QString caches = Paths::userCaches();
    const QString shorter = home.path().chopped(2);
    const QString text = GhostReport::build(Paths::homeTrashFiles(), caches, shorter, kNow);
    EXPECT_TRUE(text.contains("### CACHES (" + caches + ")")) << text.toStdString();
    EXPECT_TRUE(text.contains("] " + caches + "/app")) << text.toStdString();
    EXPECT_TRUE(GhostReport::build(Paths::homeTrashFiles(), caches, home.path(), kNow).contains("] ~/.cache/app"));
}
