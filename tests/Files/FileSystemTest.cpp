/*
 * Checks folder walking and listing, the Trash, the reading and sorting of mounts, and file
 * creation dates. The walker tests share one small tree whose file sizes are chosen so that each
 * wrong turn changes the sum; the others build what they need in a temporary home, from literal
 * tables, or on loop-mounted images. Literal tables cover rules that would otherwise depend on the
 * machine, while tests on real mounts and tools confirm them where the machine allows it and skip
 * or return early where it does not.
 */
#include "Platform/FileDates.h"
#include "Files/FileWalker.h"
#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "Files/Trash.h"
#include "Platform/Volumes.h"
#include "support/LoopDrive.h"
#include "support/Printers.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tree holds four regular files of 1000, 2500, 4000 and 300 bytes, 7800 in total. Two links
// lead to a file of 100,000 bytes outside it, so following either one shows up at once in the sum.
class WalkerTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QString root;
    void SetUp() override
    {
        root = home.mkdir("tree");
        home.writeFile("tree/a.bin", 1000);
        home.writeFile("tree/sub/b.bin", 2500);
        home.writeFile("tree/sub/deeper/c.bin", 4000);
        home.writeFile("tree/.hidden/d.bin", 300);
        home.writeFile("outside/big.bin", 100000);
        QFile::link(home.path() + "/outside", root + "/link-to-outside");
        QFile::link(home.path() + "/outside/big.bin", root + "/link-to-file");
    }
};

// A link is reported as an entry, but it is neither entered nor counted as a file: four files
// remain although the tree also has two links.
TEST_F(WalkerTest, NeverFollowsLinksAndSumsFileSizes)
{
    QSet<QString> seen;
    kv::WalkOptions o;
    o.visit = [&](const kv::WalkEntry& e) { seen.insert(QDir(root).relativeFilePath(e.path)); };
    const kv::WalkTotals t = kv::FileWalker::walk(root, o);
    EXPECT_EQ(t.files, 4);
    EXPECT_EQ(t.logicalBytes, 1000 + 2500 + 4000 + 300);
    EXPECT_TRUE(seen.contains("link-to-outside"));
    EXPECT_FALSE(seen.contains("link-to-outside/big.bin"));
    EXPECT_EQ(kv::FileWalker::logicalSize(root), 7800);
    EXPECT_EQ(kv::FileWalker::logicalSize(root + "/a.bin"), 1000);
    // A missing path measures 0 instead of reporting an error, so a size of 0 does not prove that
    // the item exists.
    EXPECT_EQ(kv::FileWalker::logicalSize(root + "/missing"), 0);
}

TEST_F(WalkerTest, ARootThatIsALinkIsFollowedButLinksBelowItAreNot)
{
    // ~/Downloads as a link: the scan starts in the folder it leads to.
    ASSERT_TRUE(QFile::link(root, home.path() + "/linked-root"));
    const QString start = home.path() + "/linked-root";
    QStringList seen;
    kv::WalkOptions o;
    o.visit = [&](const kv::WalkEntry& e) { seen << e.filePath(); };
    const kv::WalkTotals t = kv::FileWalker::walk(start, o);
    EXPECT_EQ(t.files, 4);
    EXPECT_EQ(t.logicalBytes, 1000 + 2500 + 4000 + 300);
    EXPECT_TRUE(seen.contains(start + "/sub/deeper/c.bin")) << "entries keep the path as given";
    EXPECT_TRUE(seen.contains(start + "/link-to-outside"));
    EXPECT_FALSE(seen.contains(start + "/link-to-outside/big.bin"));

    // Keeping to one device must still work when the root is a link: the walk goes through it and
    // finds the same four files.
    kv::WalkOptions sameDevice;
    sameDevice.sameDevice = true;
    EXPECT_EQ(kv::FileWalker::walk(start, sameDevice).files, 4);
    kv::WalkOptions itself;
    // With this off, the root link itself is all there is to visit, so no files are counted.
    itself.followRootLink = false;
    EXPECT_EQ(kv::FileWalker::walk(start, itself).files, 0);
    // Measuring an item measures the link, which is all a move or trash takes.
    EXPECT_EQ(kv::FileWalker::logicalSize(start), 0);
    // Neither the 100,000 bytes of the target nor the length of the link's own text is counted.
    EXPECT_EQ(kv::FileWalker::logicalSize(root + "/link-to-file"), 0);
}

TEST_F(WalkerTest, OptionsLimitTheWalk)
{
    kv::WalkOptions hidden;
    // Drops the .hidden folder with all it holds: 7800 - 300 = 7500.
    hidden.skipHidden = true;
    EXPECT_EQ(kv::FileWalker::walk(root, hidden).logicalBytes, 7500);

    kv::WalkOptions shallow;
    // The root is depth 0, so a depth of 1 reaches only its direct children, and a.bin's 1000
    // bytes are the only ones counted.
    shallow.maxDepth = 1;
    EXPECT_EQ(kv::FileWalker::walk(root, shallow).logicalBytes, 1000);

    kv::WalkOptions pruned;
    // Returning false keeps the walk out of that folder only: c.bin's 4000 bytes are missing,
    // while b.bin beside it still counts.
    pruned.shouldDescend = [](const kv::WalkEntry& e) { return QFileInfo(e.path).fileName() != "deeper"; };
    EXPECT_EQ(kv::FileWalker::walk(root, pruned).logicalBytes, 1000 + 2500 + 300);

    // Set before the walk starts, so the result does not depend on timing. The options hold only a
    // pointer, so the flag must outlive the walk.
    std::atomic<bool> cancel{true};
    kv::WalkOptions cancelled;
    cancelled.cancel = &cancel;
    EXPECT_TRUE(kv::FileWalker::walk(root, cancelled).cancelled);
}

TEST_F(WalkerTest, ConcurrentVisitGetsNamesWithoutBuildingPaths)
{
    kv::WalkOptions o;
    // Entries for regular files then arrive with a null path, and filePath() puts the path
    // together only when asked.
    o.entryPaths = false;
    std::atomic<qint64> progress{0};
    o.progress = &progress;
    const int workers = kv::FileWalker::threadCount(o);
    // One list for each worker lets the visits append without a lock. The count comes from the
    // same options as the walk, so every worker index has a slot.
    std::vector<QStringList> seen(static_cast<size_t>(workers));
    bool pathBuiltForFile = false;
    o.visitConcurrent = [&](const kv::WalkEntry& e, int worker) {
        ASSERT_GE(worker, 0);
        ASSERT_LT(worker, workers);
        if (e.isRegular && !e.path.isNull())
            pathBuiltForFile = true;
        seen[size_t(worker)] << e.filePath();
    };
    const kv::WalkTotals t = kv::FileWalker::walk(root, o);
    QStringList all;
    for (const QStringList& s : seen)
        all += s;
    // Which worker sees which entry varies from run to run, so the merged list is sorted before
    // comparing.
    all.sort();
    EXPECT_FALSE(pathBuiltForFile);
    EXPECT_EQ(all, QStringList({root, root + "/.hidden", root + "/.hidden/d.bin", root + "/a.bin", root + "/link-to-file",
                                root + "/link-to-outside", root + "/sub", root + "/sub/b.bin", root + "/sub/deeper",
                                root + "/sub/deeper/c.bin"}));
    // The root is visited but not counted as progress: ten entries seen, nine counted.
    EXPECT_EQ(progress.load(), all.size() - 1);   // every entry below the root
    EXPECT_EQ(t.files, 4);
}

TEST_F(WalkerTest, ListingAFolderGivesItsOwnEntriesWithoutFollowingLinks)
{
    // A name that is not UTF-8 must come back as its bytes and reach the system again.
    const QByteArray odd = QByteArray("caf\xe9.txt");
    // The byte 0xE9 followed by a dot is not valid UTF-8, so the path is joined as bytes and given
    // to the C functions unchanged.
    const QByteArray oddPath = QFile::encodeName(root) + '/' + odd;
    FILE* f = ::fopen(oddPath.constData(), "w");
    ASSERT_TRUE(f);
    // The temporary folder's own clean-up cannot name it.
    const std::unique_ptr<const char, void (*)(const char*)> removeOdd(oddPath.constData(),
                                                                        [](const char* p) { ::unlink(p); });
    ::fputs("12345", f);
    ::fclose(f);

    // The trailing slash must not turn into a double slash in the paths of the entries, which the
    // check on "sub" below would show.
    const kv::FolderListing all = kv::FileWalker::list(root + "/");
    EXPECT_TRUE(all.ok());
    EXPECT_EQ(all.unreadable, 0);
    // Keyed by raw name, which sorts the entries and makes the comparison independent of the order
    // in which the folder returns them.
    QMap<QByteArray, kv::FolderEntry> byName;
    for (const kv::FolderEntry& e : all.entries)
        byName.insert(e.name, e);
    EXPECT_EQ(byName.keys(), QList<QByteArray>({".hidden", "a.bin", odd, "link-to-file", "link-to-outside", "sub"}));
    EXPECT_TRUE(byName["sub"].isDir);
    EXPECT_EQ(byName["sub"].path, root + "/sub");
    EXPECT_TRUE(byName["a.bin"].isRegular);
    EXPECT_EQ(byName["a.bin"].logicalSize, 1000);
    for (const char* link : {"link-to-outside", "link-to-file"}) {
        EXPECT_TRUE(byName[link].isSymlink) << link;
        // The kinds exclude each other: a link to a folder is not also a folder, so code that
        // tests isDir does not go through it.
        EXPECT_FALSE(byName[link].isDir || byName[link].isRegular) << link;
    }
    const kv::FolderEntry& oddEntry = byName[odd];
    EXPECT_EQ(oddEntry.logicalSize, 5);
    // The path is held as text, yet must turn back into exactly the bytes on disk, or the file
    // could be listed but not opened.
    EXPECT_EQ(kv::Paths::toNative(oddEntry.path), oddPath);
    EXPECT_EQ(kv::Paths::toNative(oddEntry.fileName()), odd);

    const kv::FolderListing visible = kv::FileWalker::list(root, true);
    // Of the six entries only .hidden goes.
    EXPECT_EQ(visible.entries.size(), all.entries.size() - 1);

    // A link to a folder, named as the folder to list, lists its target.
    const kv::FolderListing throughLink = kv::FileWalker::list(root + "/link-to-outside");
    ASSERT_EQ(throughLink.entries.size(), 1u);
    // The entry's path continues the path that was given and is not rewritten to the link's
    // target.
    EXPECT_EQ(throughLink.entries[0].path, root + "/link-to-outside/big.bin");

    // What cannot be listed says why and lists nothing.
    ASSERT_TRUE(QFile::link(root + "/loop", root + "/loop"));
    // The link "loop" points at itself, so resolving it ends in ELOOP. A file named as the folder
    // and a file in the middle of the path both give ENOTDIR, and an empty path counts as missing.
    const struct { QString path; int error; } failures[] = {
        {root + "/missing", ENOENT}, {root + "/a.bin", ENOTDIR}, {root + "/a.bin/below", ENOTDIR},
        {root + "/loop", ELOOP},     {QString(), ENOENT},
    };
    for (const auto& c : failures) {
        const kv::FolderListing l = kv::FileWalker::list(c.path);
        EXPECT_EQ(l.error, c.error) << c.path.toStdString();
        EXPECT_TRUE(l.entries.empty()) << c.path.toStdString();
        EXPECT_FALSE(l.errorText().isEmpty());
    }
}

TEST_F(WalkerTest, ListingAFolderWithoutReadPermissionSaysSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a folder whatever its modes";
    QFile::setPermissions(root + "/sub", QFileDevice::Permissions());
    const kv::FolderListing denied = kv::FileWalker::list(root + "/sub");
    // The modes are put back before the check, so that a failure does not leave a folder the
    // clean-up cannot read.
    QFile::setPermissions(root + "/sub", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(denied.error, EACCES);
}

TEST_F(WalkerTest, AllocatedSizeAgreesWithDu)
{
    // A hard link must be counted once, as du does, and a symbolic link is
    // counted as itself, not as what it points at.
    ASSERT_TRUE(QFile::link(root + "/a.bin", root + "/symlink-a"));
    // A second name for b.bin's data: adding up blocks by name would count them twice.
    ASSERT_EQ(::link(QFile::encodeName(root + "/sub/b.bin").constData(),
                     QFile::encodeName(root + "/hard-b").constData()), 0);
    // -s prints a single total and -B1 gives it in bytes of disk space used, folders included, so
    // allocatedSize must count the folders' own blocks too.
    const kv::ProcessResult du = kv::runProcess("du", {"-s", "-B1", root});
    ASSERT_TRUE(du.succeeded());
    // du prints the number, a tab and the path; only the part before the tab is wanted.
    const qint64 expected = du.standardOutput.split('\t').first().toLongLong();
    EXPECT_EQ(kv::FileWalker::allocatedSize(root), expected);
}

TEST(Trash, MoveSizeDeleteAndEmpty)
{
    kvtest::TempHome home;
    const QString a = home.writeFile("Documents/a.txt", 5000);
    const QString b = home.writeFile("Documents/folder/b.txt", 7000);

    auto moved = kv::Trash::moveToTrash(a);
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(moved.value()));
    EXPECT_TRUE(kv::Trash::isInTrash(moved.value()));
    EXPECT_TRUE(QFile::exists(kv::Paths::homeTrashInfo() + "/a.txt.trashinfo"));

    auto movedFolder = kv::Trash::moveToTrash(home.path() + "/Documents/folder");
    ASSERT_TRUE(movedFolder.ok());
    // 5000 + 7000 bytes is the least the two items can take; the bound allows for anything counted
    // on top of the file contents.
    EXPECT_GE(kv::Trash::size(), 12000);

    ASSERT_TRUE(kv::Trash::deleteFromTrash(moved.value()).ok());
    EXPECT_FALSE(QFile::exists(moved.value()));
    EXPECT_FALSE(QFile::exists(kv::Paths::homeTrashInfo() + "/a.txt.trashinfo"));
    EXPECT_FALSE(kv::Trash::deleteFromTrash(b).ok()) << "a path outside the Trash is refused";

    ASSERT_TRUE(kv::Trash::empty().ok());
    // Hidden is named in the filter because QDir::isEmpty would otherwise overlook a leftover
    // dotfile.
    EXPECT_TRUE(QDir(kv::Paths::homeTrashFiles()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(kv::Paths::homeTrashInfo()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(kv::Trash::size(), 0);
}

TEST(Trash, ATakenNameIsNumberedAtItsEndOrBeforeAShortExtension)
{
    struct Case {
        const char* name;
        bool folder;
        const char* second;
    };
    // The number goes before the last extension only for a file whose extension looks like a real
    // one: jpg and mp3 do, while Notes, markdown and the digit in syslog.1 do not. A folder's name
    // is never split, nor is one with only a leading or a final dot. The name with %1 in it would
    // be mangled if it were used as a pattern for QString::arg.
    const Case cases[] = {
        {"photo.jpg", false, "photo 2.jpg"},
        {"IMG_0001.JPG", false, "IMG_0001 2.JPG"},
        {"archive.tar.gz", false, "archive.tar 2.gz"},
        {"song.mp3", false, "song 2.mp3"},
        {"org.example.Notes", false, "org.example.Notes 2"},
        {"org.example.Notes", true, "org.example.Notes 2"},
        {"photos.2023", true, "photos.2023 2"},
        {"project.git", true, "project.git 2"},
        {"syslog.1", false, "syslog.1 2"},
        {"notes.markdown", false, "notes.markdown 2"},
        {".bashrc", false, ".bashrc 2"},
        {"README", false, "README 2"},
        {"ends with dot.", false, "ends with dot. 2"},
        {"50%1 off.pdf", false, "50%1 off 2.pdf"},
    };
    for (const Case& c : cases) {
        // Number 1 means the name is free and returns it unchanged; numbering starts at 2.
        EXPECT_EQ(kv::Trash::numberedName(c.name, c.folder, 1), c.name);
        EXPECT_EQ(kv::Trash::numberedName(c.name, c.folder, 2), c.second) << c.name;
    }
    EXPECT_EQ(kv::Trash::numberedName("photo.jpg", false, 3), "photo 3.jpg");

    // In the Trash itself, each item beside its record of the same name.
    kvtest::TempHome home;
    // Folders 0 and 1 hold items of the same names, so the second of each pair finds its name
    // taken in the Trash.
    for (int i = 0; i < 2; ++i) {
        home.writeFile(QString("%1/org.example.Notes/state").arg(i), 10);
        home.writeFile(QString("%1/photo.jpg").arg(i), 10);
    }
    QStringList trashed;
    for (const char* item : {"0/org.example.Notes", "1/org.example.Notes", "0/photo.jpg", "1/photo.jpg"}) {
        const auto moved = kv::Trash::moveToTrash(home.path() + "/" + item);
        ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
        trashed << QFileInfo(moved.value()).fileName();
        EXPECT_TRUE(QFile::exists(kv::Paths::homeTrashInfo() + "/" + trashed.last() + ".trashinfo"));
    }
    EXPECT_EQ(trashed, QStringList({"org.example.Notes", "org.example.Notes 2", "photo.jpg", "photo 2.jpg"}));
    // The numbered item returns under the name given here, and its numbered record goes with it.
    ASSERT_TRUE(kv::Trash::putBack(kv::Paths::homeTrashFiles() + "/org.example.Notes 2",
                                   home.path() + "/1/org.example.Notes")
                    .ok());
    EXPECT_TRUE(QFile::exists(home.path() + "/1/org.example.Notes/state"));
    EXPECT_FALSE(QFile::exists(kv::Paths::homeTrashInfo() + "/org.example.Notes 2.trashinfo"));
}

TEST(Trash, MissingItemIsAFailure)
{
    kvtest::TempHome home;
    EXPECT_FALSE(kv::Trash::moveToTrash(home.path() + "/nope").ok());
}

TEST(Volumes, ParsesMountInfoWithEscapes)
{
    const QByteArray text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/me/My\\040Drive rw,nosuid shared:5 - exfat /dev/sdb1 rw\n"
        "41 22 0:5 / /proc rw - proc proc rw\n"
        "42 22 7:0 / /snap/core ro,nodev - squashfs /dev/loop0 ro\n";
    // The fields before the lone dash vary in number: the proc row has no "shared:" field, so the
    // type and device must be found from the dash and not by a fixed position. The doubled
    // backslash in the source is a single one in the text, and \040 is the octal escape for a
    // space.
    const auto rows = kv::Volumes::parseMountInfo(text);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].mountPoint, QString("/media/me/My Drive"));
    EXPECT_EQ(rows[1].fsType, QString("exfat"));
    EXPECT_TRUE(rows[3].readOnly);
    EXPECT_TRUE(kv::Volumes::isPseudoFileSystem("proc", "proc"));
    EXPECT_FALSE(kv::Volumes::isPseudoFileSystem("ext4", "/dev/sda1"));
}

// Reads the machine's real mount table, so it checks only that the root comes first, has a size
// and can be looked up.
TEST(Volumes, RootComesFirstAndHoldsTheHome)
{
    const auto vols = kv::Volumes::mounted();
    ASSERT_FALSE(vols.isEmpty());
    EXPECT_TRUE(vols.first().isRoot);
    EXPECT_GT(vols.first().totalBytes, 0);
    EXPECT_TRUE(kv::Volumes::volumeFor("/").has_value());
}

TEST(Volumes, FoldersWhereTheDesktopMountsDrives)
{
    // The folder itself does not count, only what lies below it. Names must match as whole
    // components from the root, so /mediafiles and /home/me/media are not taken for /media.
    const struct { const char* path; bool under; } cases[] = {
        {"/media/usb/Archive", true}, {"/run/media/me/Drive", true}, {"/mnt/backup", true},
        {"/mnt", false},              {"/media", false},             {"/mediafiles/x", false},
        {"/home/me/media/x", false},  {"/run/mediafoo/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::Volumes::isUnderDriveMountFolder(c.path), c.under) << c.path;
}

TEST(FileDates, CreationDateOfAFileAndOfNothing)
{
    kvtest::TempHome home;
    const QString file = home.writeFile("new.txt", 10);
    EXPECT_FALSE(kv::FileDates::creationDate(home.path() + "/missing"));
    // Not every file system records a birth time; where it does, it is now.
    if (const std::optional<QDateTime> born = kv::FileDates::creationDate(file))
        EXPECT_LT(std::abs(born->secsTo(QDateTime::currentDateTimeUtc())), 60);
}

// Runs a system tool by its absolute path; its output when it fails.
QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    // Error text goes to the same stream as normal output, so the returned message includes what
    // the tool complained about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // The wait also fails when the program could not start or runs longer than 30 seconds. The
    // exit code means something only after a normal exit, so that is tested first.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + ": " + QString::fromLocal8Bit(p.readAll()) + p.errorString();
    // Empty means success, which lets callers compare with QString() and have the tool's output
    // printed when they differ.
    return {};
}

TEST(FileDates, ABirthTimeOfZeroIsUnknown)
{
    // A file system that keeps no birth time still answers with 0.
    struct statx st {};
    // The mask claims that a birth time was given while the zeroed struct still holds 0.
    st.stx_mask = STATX_BTIME;
    EXPECT_FALSE(kv::FileDates::birthTimeMs(st));
    st.stx_btime.tv_sec = 5;
    st.stx_btime.tv_nsec = 250'000'000;
    // 5 s is 5000 ms and 250,000,000 ns is 250 ms, together 5250.
    EXPECT_EQ(kv::FileDates::birthTimeMs(st), 5250);
    // The time fields still hold 5.25 s, but without the mask bit they must be ignored.
    st.stx_mask = 0;
    EXPECT_FALSE(kv::FileDates::birthTimeMs(st)) << "not given";

    // The same from a real drive: an ext4 file whose birth time reads 0.
    if (::geteuid() != 0 || !QFileInfo::exists("/usr/sbin/debugfs") || !QFileInfo::exists("/usr/sbin/mkfs.ext4"))
        GTEST_SKIP() << "needs root, debugfs and mkfs.ext4";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("content"));
    QDir().mkpath(dir.filePath("mnt"));
    QFile f(dir.filePath("content/brochure.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("%PDF") == 4);
    // Closed before mkfs.ext4 copies the folder, so that the four bytes are on disk by then.
    f.close();
    const QString image = dir.filePath("drive.img");
    QFile img(image);
    // 8 << 20 is 8,388,608 bytes, 8 MiB; resize sets the length without writing the content.
    ASSERT_TRUE(img.open(QIODevice::WriteOnly) && img.resize(8 << 20));
    img.close();
    // -F is needed because the target is a plain file and not a block device; -d fills the new
    // file system from the folder, so nothing has to be mounted for writing.
    ASSERT_EQ(runTool("/usr/sbin/mkfs.ext4", {"-q", "-F", "-d", dir.filePath("content"), image}), QString());
    // ext4 keeps the seconds in crtime, and the nanoseconds with the high bits of the seconds in
    // crtime_extra, so both must be cleared for the time to read 0. This is done on the image
    // while it is not mounted.
    for (const char* field : {"crtime", "crtime_extra"})
        ASSERT_EQ(runTool("/usr/sbin/debugfs", {"-w", "-R", QString("set_inode_field /brochure.pdf %1 0").arg(field), image}),
                  QString());
    const QString mounted = runTool("/usr/bin/mount", {"-o", "loop,ro", image, dir.filePath("mnt")});
    // Loop mounts may be unavailable, in a container for example, and that says nothing about the
    // code under test.
    if (!mounted.isEmpty())
        GTEST_SKIP() << "cannot loop-mount a test drive here: " << mounted.toStdString();
    const QString file = dir.filePath("mnt/brochure.pdf");
    struct statx real {};
    ASSERT_EQ(::statx(AT_FDCWD, QFile::encodeName(file).constData(), 0, STATX_BTIME, &real), 0);
    // Confirms that the kernel really reports a birth time and that it is 0. Without this, a file
    // system that gives none at all would let the test pass for another reason.
    const bool fixtureHolds = (real.stx_mask & STATX_BTIME) && real.stx_btime.tv_sec == 0;
    const std::optional<QDateTime> created = kv::FileDates::creationDate(file);
    ::umount2(QFile::encodeName(dir.filePath("mnt")).constData(), MNT_DETACH);
    // Checked only after the unmount above, so that a failure here does not leave the image
    // mounted.
    ASSERT_TRUE(fixtureHolds) << "the drive reports the birth time 0";
    // The streamed text is evaluated only when the check fails, so the empty optional is not
    // dereferenced on success.
    EXPECT_FALSE(created) << created->toString(Qt::ISODate).toStdString();
}

TEST(Volumes, WhatCountsAsAnExternalDrive)
{
    const QSet<QString> startup = {"sda"};
    // Fills in only the three fields given and defaults the device to /dev/sdb1, so a row names a
    // device only where it matters.
    auto row = [](QString mp, QString fs, QString dev = "/dev/sdb1") {
        kv::Volumes::MountRow r;
        r.mountPoint = mp;
        r.fsType = fs;
        r.device = dev;
        return r;
    };
    // Each case pairs a mount row with the disks behind it, an empty set meaning no block device.
    // Being on a disk other than the startup one is not enough: the same ext4 on sdb counts under
    // /home/me/Backup but not at /home or /var/lib/docker.
    const struct {
        kv::Volumes::MountRow row;
        QSet<QString> disks;
        bool drive;
    } cases[] = {
        {row("/", "ext4", "/dev/sda2"), {"sda"}, false},
        {row("/media/me/Backup", "exfat"), {"sdb"}, true},
        {row("/run/media/me/Stick", "vfat"), {"sdb"}, true},
        {row("/mnt/usb", "ext4"), {"sdb"}, true},
        {row("/tmp/kv-drive", "ext4", "/dev/loop3"), {"loop3"}, true},      // a loop-mounted image
        {row("/data", "xfs"), {"sdc"}, true},                                // a second disk
        {row("/media/me/Windows", "ntfs3", "/dev/sda3"), {"sda"}, false},    // another partition of the startup disk
        {row("/mnt/ram", "tmpfs", "tmpfs"), {}, false},                      // no block device behind it
        {row("/mnt/tools", "tmpfs", "model_tools"), {}, false},
        {row("/snap/core/1", "squashfs", "/dev/loop0"), {"loop0"}, false},   // a system image
        {row("/boot/efi", "vfat", "/dev/sdc1"), {"sdc"}, false},
        {row("/var/lib/docker", "ext4"), {"sdb"}, false},
        {row("/home", "ext4"), {"sdb"}, false},
        {row("/run/credentials", "ext4"), {"sdb"}, false},
        {row("/home/me/Backup", "ext4"), {"sdb"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::Volumes::countsAsExternalDrive(c.row, c.disks, startup), c.drive) << c.row.mountPoint.toStdString();
}

TEST(Volumes, LoopMountedImageIsADriveNamedByItsLabel)
{
    // Two drives that differ in having a label, so that both sources of the name are covered.
    kvtest::LoopDrive labelled("KVBackup");
    REQUIRE_LOOP_DRIVE(labelled);
    kvtest::LoopDrive plain("");
    REQUIRE_LOOP_DRIVE(plain);
    kvtest::TmpfsMount ram;

    // Looked up by mount point, as the machine may have other external drives in the list.
    QMap<QString, QString> names;   // mount point -> name
    for (const kv::MountedVolume& v : kv::Volumes::externalDrives()) {
        EXPECT_TRUE(v.isExternalDrive);
        EXPECT_FALSE(v.isRoot);
        names.insert(v.mountPoint, v.name);
    }
    EXPECT_EQ(names.value(labelled.path()), "KVBackup");
    EXPECT_EQ(names.value(plain.path()), "Untitled") << "no label: the mount point's name";
    EXPECT_FALSE(names.contains(ram.path())) << "a tmpfs is no drive";
    EXPECT_FALSE(names.contains("/"));

    // This file was never created: the volume is found from the path, by the mount that holds it.
    const auto v = kv::Volumes::volumeFor(labelled.path() + "/some/file");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->mountPoint, labelled.path());
    EXPECT_TRUE(v->isExternalDrive);
    EXPECT_FALSE(kv::Volumes::volumeFor(QDir::homePath())->isExternalDrive);
}

} // namespace
