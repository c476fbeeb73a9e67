/*
 * Runs the duplicate search over files written to a temporary folder and checks which ones it
 * groups, in what order and with how many wasted bytes. A result keeps its copies in one array,
 * and a group is a range of it, so two helpers turn groups into lists of relative names that can
 * be compared. One keeps the engine's order and the other sorts within each group. Further tests
 * pin down the partial digest, the progress callbacks, leaving out by digest, and cancelling.
 */
#include "Scanners/DuplicateEngine.h"
#include "ScannerFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

using namespace kv;

namespace {

// Each group as its file names relative to the root, in the group's order.
QList<QStringList> groupsOf(const DuplicateEngine::Result& r, const QString& root)
{
    QList<QStringList> out;
    for (const auto& g : r.groups) {
        QStringList files;
        // A group with first 2 and count 3 covers copies 2, 3 and 4. Paths come as file-system
        // bytes and are decoded before the root and its slash are cut off.
        for (quint32 i = g.first; i < g.first + g.count; ++i)
            files << QFile::decodeName(r.path(r.copies[i])).mid(root.size() + 1);
        out << files;
    }
    return out;
}

// The same, each group's names sorted, where the order is not the point.
QList<QStringList> setsOf(const DuplicateEngine::Result& r, const QString& root)
{
    // Sorts inside the groups and leaves the groups themselves in the engine's order, so a caller
    // that compares the whole list still checks which group comes first.
    QList<QStringList> out = groupsOf(r, root);
    for (QStringList& g : out)
        g.sort();
    return out;
}

class DuplicateEngineTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QString root;
    void SetUp() override { root = home.mkdir("dups"); }
    QString put(const QString& relative, const QByteArray& content) { return home.writeFile("dups/" + relative, content); }
    // The default minimum of one byte keeps empty files out. Tests that need digests, threads or
    // callbacks fill in their own options instead.
    DuplicateEngine::Result find(qint64 minSize = 1, bool developer = false)
    {
        DuplicateEngine::Options o;
        o.minSize = minSize;
        o.showDeveloperFiles = developer;
        return DuplicateEngine::find(root, o);
    }
};

TEST_F(DuplicateEngineTest, OnlyFilesIdenticalInEveryByteAreGrouped)
{
    // The partial digest reads the first and last 64 KiB: these pairs agree
    // there and differ only in between, so only a full comparison parts them.
    const QByteArray base = kvtest::patterned(200'000, 1);
    // In 200,000 bytes the head ends at 65,535 and the tail starts at 134,464, so byte 100,000 is
    // in neither. Flipping one bit makes sure that the byte really changes.
    QByteArray middle = base;
    middle[100'000] = char(middle[100'000] ^ 1);
    put("a/original.bin", base);
    put("b/copy.bin", base);
    put("c/middle-differs.bin", middle);

    // A file of at most 131,072 bytes is digested by its head alone, so the change at byte 70,000
    // leaves the partial digest as it was.
    const QByteArray small = kvtest::patterned(100'000, 2);
    QByteArray smallLate = small;
    smallLate[70'000] = char(smallLate[70'000] ^ 1);   // after the first 64 KiB, below 128 KiB
    put("small-1.bin", small);
    put("small-2.bin", smallLate);

    const QByteArray tail = kvtest::patterned(200'000, 3);
    QByteArray tailDiffers = tail;
    // This byte is inside the tail, so here the partial digests already differ.
    tailDiffers[199'000] = char(tailDiffers[199'000] ^ 1);
    put("tail-1.bin", tail);
    put("tail-2.bin", tailDiffers);

    // Equal ages make the two copies tie, and the expected order then follows their paths.
    kvtest::setAge(root + "/a/original.bin", 2);
    kvtest::setAge(root + "/b/copy.bin", 2);
    const DuplicateEngine::Result r = find();
    EXPECT_EQ(groupsOf(r, root), QList<QStringList>({{"a/original.bin", "b/copy.bin"}}));
    // Three files from the first set and two from each of the others. Five of them share one size.
    EXPECT_EQ(r.filesFound, 7);
    EXPECT_EQ(r.buckets, 2);   // 200,000 and 100,000 bytes
}

TEST_F(DuplicateEngineTest, PartialDigestOfHeadAndTail)
{
    // The digest is the key of the ignore file, so it must stay as it is.
    const std::pair<qint64, bool> cases[] = {{3, false}, {131'072, false}, {131'073, true}};
    for (const auto& [size, withTail] : cases) {
        const QByteArray content = kvtest::patterned(size, quint32(size));
        const QString path = put(QStringLiteral("digest-%1").arg(size), content);
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(content.left(65'536));
        if (withTail)
            h.addData(content.right(65'536));
        EXPECT_EQ(DuplicateEngine::partialDigest(path), h.result().toHex()) << size;
    }
    // A file that cannot be read gives an empty digest, not the digest of empty content.
    EXPECT_TRUE(DuplicateEngine::partialDigest(root + "/missing").isEmpty());
}

TEST_F(DuplicateEngineTest, MinimumSizeBoundaryAndEmptyFiles)
{
    put("at-min-1", QByteArray(1000, 'x'));
    put("at-min-2", QByteArray(1000, 'x'));
    // This pair is identical too, so only the minimum of 1000 can keep it out of the first search.
    put("below-1", QByteArray(999, 'x'));
    put("below-2", QByteArray(999, 'x'));
    EXPECT_EQ(setsOf(find(1000), root), QList<QStringList>({{"at-min-1", "at-min-2"}}));

    put("empty-1", {});
    put("empty-2", {});
    const DuplicateEngine::Result all = find(0);
    ASSERT_EQ(all.groups.size(), 3u);
    // Groups come by falling waste: 1000 bytes, then 999, then the empty files, whose waste is 0.
    EXPECT_EQ(setsOf(all, root).last(), QStringList({"empty-1", "empty-2"}));
    EXPECT_EQ(all.groups.back().wasted(), 0);
}

TEST_F(DuplicateEngineTest, DeveloperFilesHiddenFilesPackagesAndLinks)
{
    const QByteArray same = kvtest::patterned(5000, 4);
    // All nine files have the same content, so the rules on names and folders alone decide who is
    // grouped.
    for (const char* f : {"keep-1.txt", "proj/Build/keep-2.txt", "proj/build/x.txt", "out", "App.JS", "types.d.ts",
                          ".hidden/x.txt", ".dotfile", "Tool.app/Contents/x.txt"})
        put(f, same);
    ASSERT_TRUE(QFile::link(root + "/keep-1.txt", root + "/link.txt"));
    EXPECT_EQ(setsOf(find(), root), QList<QStringList>({{"keep-1.txt", "proj/Build/keep-2.txt"}}));
    // The four developer files join the two kept ones. The two hidden entries, the package content
    // and the symbolic link stay out even with the switch on.
    EXPECT_EQ(groupsOf(find(1, true), root).value(0).size(), 6);

    // Folders above the scanned one count.
    const QString inside = home.mkdir("dups/vendor/pkg");
    home.writeFile("dups/vendor/pkg/a", same);
    home.writeFile("dups/vendor/pkg/b", same);
    DuplicateEngine::Options o;
    o.minSize = 1;
    EXPECT_TRUE(DuplicateEngine::find(inside, o).groups.empty());
    o.showDeveloperFiles = true;
    EXPECT_EQ(DuplicateEngine::find(inside, o).groups.size(), 1u);
}

TEST_F(DuplicateEngineTest, TheApplicationsOwnFoldersAndTheSystemNeverTakePart)
{
    const QByteArray content = kvtest::patterned(5000, 7);
    home.writeFile(".local/share/Kestrelvault/a.bin", content);
    home.writeFile(".local/share/Kestrelvault/b.bin", content);
    home.writeFile(".local/share/photos/a.bin", content);
    home.writeFile(".local/share/photos/b.bin", content);
    DuplicateEngine::Options o;
    o.minSize = 1;
    const QString data = home.path() + "/.local/share";
    EXPECT_EQ(setsOf(DuplicateEngine::find(data, o), data), (QList<QStringList>{{"photos/a.bin", "photos/b.bin"}}));
    // A count of 0 shows that these files are dropped while files are gathered, before anything is
    // compared.
    EXPECT_EQ(DuplicateEngine::find(data + "/Kestrelvault", o).filesFound, 0);
    EXPECT_EQ(DuplicateEngine::find("/etc", o).filesFound, 0);
}

TEST_F(DuplicateEngineTest, HardLinksFormAGroupAndTheirBytesCountOnce)
{
    const QByteArray content = kvtest::patterned(8000, 5);
    const QString a = put("a.bin", content);
    // A hard link gives the same file a second name, unlike the symbolic link of the test above,
    // which is left out.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(root + "/b-link.bin").constData()), 0);
    DuplicateEngine::Result r = find();
    ASSERT_EQ(groupsOf(r, root).size(), 1);
    EXPECT_EQ(setsOf(r, root)[0], QStringList({"a.bin", "b-link.bin"}));
    EXPECT_EQ(r.groups[0].wasted(), 0);   // one file on the disk
    for (const auto& c : r.copies)
        EXPECT_EQ(c.linkCount, 2);

    put("c-copy.bin", content);
    r = find();
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(setsOf(r, root)[0], QStringList({"a.bin", "b-link.bin", "c-copy.bin"}));
    // Three names but two files on the disk, so one copy of 8000 bytes is wasted and not two.
    EXPECT_EQ(r.groups[0].wasted(), 8000);
    for (const auto& c : r.copies)
        EXPECT_EQ(c.linkCount, r.path(c).endsWith("/c-copy.bin") ? 1 : 2) << r.path(c).constData();
}

TEST_F(DuplicateEngineTest, ThousandsOfFilesOfOneSize)
{
    // Far more files of one size than are compared side by side: groups of
    // copies, near-copies that differ only in their last byte (so their first
    // bytes agree), files alone, many copies of one content, and hard links.
    constexpr qint64 kSize = 20'000;
    // Holds what the search must return, built alongside the files. Near-copies and lone files are
    // written but not entered here, so any group that takes one in fails the comparison.
    QList<QStringList> expected;
    for (int g = 0; g < 60; ++g) {
        const QByteArray content = kvtest::patterned(kSize, quint32(100 + g));
        QStringList names;
        // Two to four copies, depending on g. For g = 20 there are four, plus a near-copy and a
        // hard link, and the expected group has five names.
        for (int c = 0; c < 2 + g % 3; ++c)
            names << put(QStringLiteral("g%1/copy%2").arg(g).arg(c), content).mid(root.size() + 1);
        QByteArray near = content;
        near[kSize - 1] = char(near[kSize - 1] ^ 1);
        if (g % 4 == 0)
            put(QStringLiteral("g%1/near").arg(g), near);
        if (g % 10 == 0) {
            // The name is added first because the link call below reads it back as names.last().
            names << QStringLiteral("g%1/link").arg(g);
            ASSERT_EQ(::link(QFile::encodeName(root + "/" + names[0]).constData(),
                             QFile::encodeName(root + "/" + names.last()).constData()), 0);
        }
        names.sort();
        expected << names;
    }
    // Seeds from 1000 up stay clear of the 100 to 159 used for the groups.
    for (int i = 0; i < 30; ++i)
        put(QStringLiteral("alone/%1").arg(i), kvtest::patterned(kSize, quint32(1000 + i)));
    QStringList many;
    // Two-digit numbers make the order of creation the sorted order as well, which matters because
    // this list is not sorted before it is compared.
    for (int i = 0; i < 50; ++i)
        many << put(QStringLiteral("many/%1").arg(i, 2, 10, QLatin1Char('0')), QByteArray(kSize, 'm')).mid(root.size() + 1);
    expected << many;
    put("many-near", QByteArray(kSize - 1, 'm') + 'n');
    std::sort(expected.begin(), expected.end());

    // One thread and four must find the same groups. Both sides are sorted as a whole, so the
    // order among groups of equal waste does not matter.
    for (int threads : {1, 4}) {
        DuplicateEngine::Options o;
        o.minSize = 1;
        o.threads = threads;
        const DuplicateEngine::Result r = DuplicateEngine::find(root, o);
        QList<QStringList> got = setsOf(r, root);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << threads << " threads";
        // Fifty copies waste 49 times 20,000, or 980,000 bytes. The largest of the other groups
        // wastes 60,000, so this one must lead.
        EXPECT_EQ(r.groups.front().wasted(), 49 * kSize);
    }
}

TEST_F(DuplicateEngineTest, EqualDigestsInTwoSizeBucketsStayTwoGroups)
{
    // Same first and last 64 KiB, one byte more in the middle: one digest,
    // two sizes, two groups.
    const QByteArray head = kvtest::patterned(65'536, 6), tail = kvtest::patterned(65'536, 7);
    // 131,172 bytes against 131,173: both are long enough for the digest to take in the tail, and
    // it sees nothing of the bytes between.
    const QByteArray shorter = head + QByteArray(100, 'm') + tail;
    const QByteArray longer = head + QByteArray(101, 'm') + tail;
    put("short-1", shorter);
    put("short-2", shorter);
    put("long-1", longer);
    put("long-2", longer);
    DuplicateEngine::Options o;
    o.minSize = 1;
    // Result::hex below reads the digest from the group, so the search is asked to supply it.
    o.digests = true;
    const DuplicateEngine::Result r = DuplicateEngine::find(root, o);
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_EQ(DuplicateEngine::Result::hex(r.groups[0]), DuplicateEngine::partialDigest(root + "/long-1"));
    EXPECT_EQ(DuplicateEngine::Result::hex(r.groups[0]), DuplicateEngine::Result::hex(r.groups[1]));
    // The longer pair comes first because it wastes one byte more.
    EXPECT_EQ(setsOf(r, root), QList<QStringList>({{"long-1", "long-2"}, {"short-1", "short-2"}}));
}

TEST_F(DuplicateEngineTest, GroupsByWasteCopiesNewestFirst)
{
    // Wastes 10,000 bytes, against three times 3,000 for the group of four, so the group with
    // fewer copies leads.
    put("two/a", QByteArray(10'000, 'a'));
    put("two/b", QByteArray(10'000, 'a'));
    for (const char* f : {"four/a", "four/b", "four/c", "four/d"})
        put(f, QByteArray(3'000, 'b'));
    // A higher age is an older file. That puts b first, then d, while a and c tie at 3 and fall
    // back to path order.
    kvtest::setAge(root + "/four/a", 3);
    kvtest::setAge(root + "/four/b", 1);
    kvtest::setAge(root + "/four/c", 3);
    kvtest::setAge(root + "/four/d", 2);
    kvtest::setAge(root + "/two/a", 5);
    kvtest::setAge(root + "/two/b", 5);
    EXPECT_EQ(groupsOf(find(), root),
              QList<QStringList>({{"two/a", "two/b"}, {"four/b", "four/d", "four/a", "four/c"}}));
}

TEST_F(DuplicateEngineTest, ProgressCountsEveryHundredFilesAndEachBucket)
{
    for (int i = 0; i < 250; ++i)
        put(QStringLiteral("f/%1").arg(i), QByteArray(1000 + i % 125, 'z'));   // 125 sizes, two files each
    // Reports may come from several threads and in any order, so the lists are filled under a lock
    // and sorted before they are checked.
    std::mutex m;
    QList<qint64> found;
    QList<int> done;
    int buckets = -1;
    DuplicateEngine::Options o;
    o.minSize = 1;
    o.filesFound = [&](qint64 n) { std::lock_guard l(m); found << n; };
    o.comparing = [&](int n) { buckets = n; };
    o.bucketDone = [&](int n, int total) { std::lock_guard l(m); done << n; EXPECT_EQ(total, 125); };
    const DuplicateEngine::Result r = DuplicateEngine::find(root, o);
    std::sort(found.begin(), found.end());
    std::sort(done.begin(), done.end());
    // The last 50 files bring no report of their own, so this callback does not give the final
    // total.
    EXPECT_EQ(found, QList<qint64>({100, 200}));
    EXPECT_EQ(buckets, 125);
    EXPECT_EQ(done.size(), 125);
    EXPECT_EQ(done.last(), 125);
    EXPECT_EQ(r.groups.size(), 125u);
}

TEST_F(DuplicateEngineTest, LeftOutDigestsAndCancel)
{
    put("a", QByteArray(5000, 'q'));
    put("b", QByteArray(5000, 'q'));
    const QByteArray digest = DuplicateEngine::partialDigest(root + "/a");
    DuplicateEngine::Options o;
    o.minSize = 1;
    // The callback gets the digest in the same hex form that partialDigest returns. Answering true
    // drops the whole group.
    o.leaveOut = [&](const QByteArray& d) { return d == digest; };
    EXPECT_TRUE(DuplicateEngine::find(root, o).groups.empty());
    // Set before the search starts, so the outcome does not depend on timing. The options hold a
    // pointer to the flag, which has to outlive the call.
    std::atomic<bool> cancel{true};
    DuplicateEngine::Options c;
    c.cancel = &cancel;
    EXPECT_TRUE(DuplicateEngine::find(root, c).cancelled);
}

} // namespace
