// Our files are the user's alone, nothing of ours answers another user, and
// privileged commands never come from the user's PATH.

#include "Apps/InstalledApps.h"
#include "Hands/HandPackService.h"
#include "Linking/LinkRegistryStore.h"
#include "Linking/LinkService.h"
#include "Files/FaultHook.h"
#include "Platform/AdminRemoval.h"
#include "Files/Journal.h"
#include "Platform/OwnerAuthentication.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/PrivateFolderNotice.h"
#include "Platform/Process.h"
#include "Files/SafeFile.h"
#include "Platform/SingleInstance.h"
#include "Search/TextCache.h"
#include "Platform/UserDefaults.h"
#include "support/TempHome.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// Every folder and file below our folders whose mode is not 0700 / 0600.
QStringList looseEntries()
{
    QStringList loose;
    for (const QString& own : kv::PrivateFiles::ownFolders()) {
        if (!QFileInfo::exists(own))
            continue;
        if (modeOf(own) != 0700)
            loose << QStringLiteral("%1 %2").arg(own).arg(modeOf(own), 0, 8);
        QDirIterator it(own, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QFileInfo fi(p);
            if (fi.isSymLink() || !(fi.isDir() || fi.isFile()))
                continue;
            const mode_t want = fi.isDir() ? 0700 : 0600;
            if (modeOf(p) != want)
                loose << QStringLiteral("%1 %2").arg(p).arg(modeOf(p), 0, 8);
        }
    }
    return loose;
}

kv::LinkedFile someRow(const QString& name)
{
    kv::LinkedFile row;
    row.fileName = name;
    row.originalPath = QStringLiteral("/nowhere/") + name;
    row.destinationPath = QStringLiteral("/drive/") + name;
    row.mediaType = QStringLiteral("Other");
    return row;
}

} // namespace

TEST(PrivateFiles, WhatWeWriteIsTheUsersAloneWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(022), mode_t(000)}) {
        SCOPED_TRACE(mask);
        kvtest::TempHome home;
        const mode_t previous = ::umask(mask);
        {
            kv::UserDefaults::standard().setValue(QStringLiteral("securityProbe"), 1);
            kv::UserDefaults::standard().flush();
            ASSERT_TRUE(kv::LinkRegistryStore::update([](QList<kv::LinkedFile>& rows) {
                            rows.append(someRow(QStringLiteral("a")));
                        }).ok());
            kv::JournalRecord record(QStringLiteral("test"), {{QStringLiteral("name"), QStringLiteral("x")}});
            ASSERT_TRUE(record.step(QStringLiteral("going")).ok());
            // The text cache with its WAL and shared-memory files open.
            const QString doc = home.writeFile("doc.txt", QByteArray("some text"));
            kv::TextCache cache(kv::Paths::join(kv::Paths::cacheHome(), "Kestrelvault/document-text.sqlite"));
            ASSERT_TRUE(cache.isOpen());
            kv::TextCache::Entry e;
            e.key = *kv::TextCacheKey::of(doc);
            e.maxChars = 100;
            e.text.text = QStringLiteral("some text");
            cache.store({e});
            EXPECT_TRUE(QFileInfo::exists(cache.filePath() + "-wal"));
            kv::SingleInstance instance;
            ASSERT_TRUE(instance.claim());
            EXPECT_EQ(looseEntries(), QStringList());
            record.finish();
        }
        ::umask(previous);
    }
}

TEST(PrivateFiles, AnOlderInstallIsTightenedAtStartAndLinksAreLeftAlone)
{
    kvtest::TempHome home;
    const QString data = home.mkdir(".local/share/Kestrelvault/Journal");
    const QString cache = home.mkdir(".cache/Kestrelvault");
    const QString outside = home.writeFile("mine.txt", QByteArray("user's own"));
    home.writeFile(".local/share/Kestrelvault/link_registry.json", QByteArray("[]"));
    home.writeFile(".cache/Kestrelvault/document-text.sqlite", QByteArray("x"));
    for (const QString& p : {data, QFileInfo(data).absolutePath(), cache})
        ::chmod(QFile::encodeName(p).constData(), 0755);
    for (const QString& p : {QFileInfo(data).absolutePath() + "/link_registry.json", cache + "/document-text.sqlite",
                             outside})
        ::chmod(QFile::encodeName(p).constData(), 0644);
    ASSERT_TRUE(QFile::link(outside, cache + "/to-mine"));
    ASSERT_FALSE(looseEntries().isEmpty());

    kv::PrivateFiles::tightenAll();
    EXPECT_EQ(looseEntries(), QStringList());
    EXPECT_EQ(modeOf(outside), mode_t(0644)) << "a link's target is not ours to change";
}

// Our data and cache folders are trusted only when they are folders of this
// user that no one else may change: a link to a folder others may write to,
// or a folder someone else made, is refused with a sentence saying why, and
// nothing is written into it.
TEST(PrivateFiles, ADataOrCacheFolderThatIsALinkOrAnotherUsersIsRefused)
{
    struct Case {
        const char* what;
        bool link;  // else: a folder of another user
        const char* words;
    };
    {
        // A sound folder of ours, and folders outside ours, are not objected to.
        kvtest::TempHome home;
        EXPECT_FALSE(kv::Paths::ensureDataFolder().isEmpty());
        EXPECT_TRUE(kv::PrivateFiles::refusal(kv::Paths::dataFolder()).isEmpty());
        EXPECT_TRUE(kv::PrivateFiles::refusal(home.path()).isEmpty());
    }
    for (const Case& c :
         {Case{"a link", true, "which may be changed by other users"},
          Case{"another user's", false, "belongs to another user"}}) {
        for (const auto& own : {&kv::Paths::dataHome, &kv::Paths::cacheHome}) {
            kvtest::TempHome home;
            const QString folder = kv::Paths::join(own(), "Kestrelvault");
            SCOPED_TRACE(std::string(c.what) + " at " + folder.toStdString());
            QTemporaryDir elsewhere;
            QDir().mkpath(QFileInfo(folder).absolutePath());
            if (c.link) {
                ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
                ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0777);
            } else {
                if (::geteuid() != 0)
                    GTEST_SKIP() << "only root can give a folder to another user";
                ASSERT_TRUE(QDir().mkpath(folder));
                ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
                ::chmod(QFile::encodeName(folder).constData(), 0777);
            }
            const QString target = c.link ? elsewhere.path() : folder;

            const QString why = kv::PrivateFiles::refusal(folder + "/Journal");
            EXPECT_TRUE(why.contains(c.words)) << why.toStdString();
            EXPECT_TRUE(why.contains(kv::Paths::withTilde(folder))) << why.toStdString();
            EXPECT_FALSE(kv::PrivateFiles::ensureFolder(folder + "/Journal"));
            EXPECT_FALSE(kv::PrivateFiles::ensureFile(folder + "/document-text.sqlite"));
            const auto written = kv::SafeFile::writeWhole(folder + "/link_registry.json", "[]");
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error(), why);
            EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
                << "nothing was written there";
        }
    }
}

// Every folder on the way to ours is looked at, and every writer asks
// before it writes: with our folder, or a folder above it, a link to a
// shared folder or another user's, nothing lands there (settings, the instance lock and socket, hand
// packs, the registry, the journal, the text cache), the settings stay in
// memory, and the user is told once.
TEST(PrivateFiles, NoWriterWritesIntoARefusedFolderOrAFolderAboveIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    struct Case {
        const char* folder;   // below the home, or below a folder outside it for xdgVariable
        bool link;            // else: a folder of another user
        const char* xdgVariable = nullptr;
    };
    const Case cases[] = {
        {".local/share/Kestrelvault", true},  {".local/share/Kestrelvault", false},
        {".config/Kestrelvault", true},       {".config/Kestrelvault", false},
        {".local/share", true},               {".local", false},
        {".config", true},                    {".config", false},
        {".cache", true},                     {"cfg", true, "XDG_CONFIG_HOME"},
    };
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Without a session folder the instance socket goes in the data folder.
    qunsetenv("XDG_RUNTIME_DIR");
    for (const Case& c : cases) {
        kvtest::TempHome home;
        QTemporaryDir outside, elsewhere;
        const QString bad = (c.xdgVariable ? outside.path() : home.path()) + "/" + c.folder;
        SCOPED_TRACE(bad.toStdString() + (c.link ? " a link" : " another user's"));
        if (c.xdgVariable)   // TempHome puts it back
            qputenv(c.xdgVariable, QFile::encodeName(bad));
        QDir().mkpath(QFileInfo(bad).absolutePath());
        if (c.link) {
            ASSERT_TRUE(QFile::link(elsewhere.path(), bad));
            ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0777);
        } else {
            ASSERT_TRUE(QDir().mkpath(bad));
            ASSERT_EQ(::chown(QFile::encodeName(bad).constData(), 65534, 65534), 0);
            ::chmod(QFile::encodeName(bad).constData(), 0777);
        }
        const QString lands = c.link ? elsewhere.path() : bad;
        const QString sentence =
            c.link ? QStringLiteral("The link %1 leads to %2, which may be changed by other users.")
                         .arg(kv::Paths::withTilde(bad), kv::Paths::withTilde(elsewhere.path()))
                   : kv::Paths::withTilde(bad) + " belongs to another user.";
        const bool toldBefore = !kv::PrivateFolderNotice::shared().told().filter(sentence).isEmpty();
        kv::PrivateFolderNotice::shared().dismiss();

        kv::UserDefaults::standard().setValue(QStringLiteral("securityProbe"), 7);
        kv::UserDefaults::standard().flush();
        EXPECT_EQ(kv::UserDefaults::standard().integer(QStringLiteral("securityProbe"), 0), 7)
            << "the setting is kept in memory";
        {
            kv::SingleInstance instance;
            EXPECT_TRUE(instance.claim());
        }
        kv::HandPackService::customHandsDirectory();
        kv::LinkRegistryStore::update([](QList<kv::LinkedFile>& rows) { rows.append(someRow("a")); });
        kv::JournalRecord record(QStringLiteral("test"), {{QStringLiteral("name"), QStringLiteral("x")}});
        record.step(QStringLiteral("going"));
        record.finish();
        kv::TextCache cache(kv::Paths::join(kv::Paths::cacheHome(), "Kestrelvault/document-text.sqlite"));
        (void)cache.isOpen();   // opened at its first use

        QStringList written;
        QDirIterator it(lands, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            written << it.next();
        EXPECT_TRUE(written.isEmpty()) << "written into the refused folder:\n"
                                       << written.join('\n').toStdString();

        // Told once, however many writers were refused; an earlier test may
        // have told the same "~/…" sentence already, and it is not shown again.
        const QStringList told = kv::PrivateFolderNotice::shared().told();
        EXPECT_EQ(told.filter(sentence).size(), 1) << told.join('\n').toStdString();
        EXPECT_EQ(kv::PrivateFolderNotice::shared().message().count(sentence), toldBefore ? 0 : 1);
    }
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    kv::PrivateFolderNotice::shared().dismiss();
}

namespace {

// Everything below `folder`, links not followed.
QStringList entriesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// A folder others may write to is no place for our files: another user could
// swap our folder there for a link to theirs while we run. It is refused (a
// sticky one, as /tmp is, only holds our own entry), and a folder that passed
// the check is written through its descriptor, so a swap after the check
// lands nothing of ours in the other folder.
TEST(PrivateFiles, AFolderOthersMayWriteToIsRefusedAndASwapAfterTheCheckLandsNothingElsewhere)
{
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");   // the instance socket goes in the data folder
    const auto addRow = [](QList<kv::LinkedFile>& rows) { rows.append(someRow("a")); };
    {
        kvtest::TempHome home;
        const QString shared = home.mkdir("shared");
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
        qputenv("XDG_DATA_HOME", QFile::encodeName(shared));   // TempHome puts it back
        const QString why = kv::PrivateFiles::refusal(kv::Paths::dataFolder());
        EXPECT_TRUE(why.startsWith(kv::Paths::withTilde(shared) + " may be changed by other users."))
            << why.toStdString();
        EXPECT_FALSE(kv::LinkRegistryStore::update(addRow).ok());
        {
            kv::SingleInstance instance;
            EXPECT_TRUE(instance.claim());
        }
        EXPECT_TRUE(kv::HandPackService::customHandsDirectory().isEmpty());
        EXPECT_EQ(entriesBelow(shared), QStringList());

        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        EXPECT_TRUE(kv::PrivateFiles::refusal(kv::Paths::dataFolder()).isEmpty()) << "sticky, and the entry is ours";
        EXPECT_TRUE(kv::LinkRegistryStore::update(addRow).ok());
    }
    // The other user's move, made by the test itself: right after a writer's
    // check, our data folder and a folder others may write to trade places.
    for (const char* swapAt : {"link_registry.lock", "link_registry.json"}) {
        SCOPED_TRACE(swapAt);
        kvtest::TempHome home;
        ASSERT_FALSE(kv::Paths::ensureDataFolder().isEmpty());
        const QString ours = kv::Paths::dataFolder();
        const QString theirs = home.mkdir("theirs");
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
        bool swapped = false;
        kv::FaultHook::install([&](const QString& point, const QString& subject) {
            if (point == "private.checked" && subject.endsWith(swapAt) && !swapped)
                swapped = ::renameat2(AT_FDCWD, QFile::encodeName(ours).constData(), AT_FDCWD,
                                      QFile::encodeName(theirs).constData(), RENAME_EXCHANGE) == 0;
        });
        const auto saved = kv::LinkRegistryStore::update(addRow);
        kv::FaultHook::install({});
        ASSERT_TRUE(swapped);
        // `ours` now names their folder, and `theirs` our own.
        EXPECT_EQ(entriesBelow(ours), QStringList()) << "nothing of ours landed in their folder";
        EXPECT_TRUE(QFileInfo::exists(theirs + "/link_registry.lock"));
        if (std::strcmp(swapAt, "link_registry.json") == 0) {
            ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
            EXPECT_TRUE(QFileInfo::exists(theirs + "/link_registry.json")) << "written where it was checked";
        } else {
            EXPECT_FALSE(saved.ok()) << "the list is not read from their folder";
        }
    }
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    kv::PrivateFolderNotice::shared().dismiss();
}

// Write access that the mode bits do not show. With an ACL the group bits
// are its mask, so a named user or group with write access hides behind
// them; and an account whose primary group is the user's own group is no
// listed member of it. Either makes the folder someone else's to change.
TEST(PrivateFiles, WriteAccessGivenThroughAnAclOrAPrimaryGroupIsSeen)
{
    constexpr quint16 userObj = 0x01, user = 0x02, groupObj = 0x04, group = 0x08, mask = 0x10, other = 0x20;
    struct Entry {
        quint16 tag;
        quint16 perm;
        quint32 id = 0xffffffff;
    };
    struct Case {
        const char* what;
        QList<Entry> acl;          // empty: none
        QList<QByteArray> primary; // accounts whose primary group is ours
        bool refused;
    };
    const auto acl = [](QList<Entry> named, quint16 maskPerm) {
        QList<Entry> all{{userObj, 7}, {groupObj, 5}, {other, 5}, {mask, maskPerm}};
        all += named;
        // The kernel takes entries in the order of their tags.
        std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        return all;
    };
    const Case cases[] = {
        {"a named user who may write", acl({{user, 7, 65534}}, 7), {}, true},
        {"a named group that may write", acl({{group, 7, 65534}}, 7), {}, true},
        {"a named user who may only read", acl({{user, 5, 65534}}, 7), {}, false},
        {"a named user whose write the mask takes away", acl({{user, 7, 65534}}, 5), {}, false},
        {"the user named again", acl({{user, 7, ::geteuid()}}, 7), {}, false},
        {"no one else in the group", {}, {}, false},
        {"another account with the group as its primary one", {}, {"backup"}, true},
    };
    struct passwd* me = ::getpwuid(::geteuid());
    struct group* mine = ::getgrgid(::getegid());
    if (!me || !mine || std::strcmp(me->pw_name, mine->gr_name) != 0)
        GTEST_SKIP() << "the user has no private group of their own here";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempHome home;
        ASSERT_FALSE(kv::Paths::ensureDataFolder().isEmpty());
        const QByteArray folder = QFile::encodeName(kv::Paths::dataFolder());
        ASSERT_EQ(::chown(folder.constData(), ::geteuid(), ::getegid()), 0);
        ASSERT_EQ(::chmod(folder.constData(), 0775), 0);
        if (!c.acl.isEmpty()) {
            QByteArray xattr(4, 0);
            qToLittleEndian<quint32>(2, xattr.data());
            for (const Entry& e : c.acl) {
                char bytes[8];
                qToLittleEndian<quint16>(e.tag, bytes);
                qToLittleEndian<quint16>(e.perm, bytes + 2);
                qToLittleEndian<quint32>(e.id, bytes + 4);
                xattr.append(bytes, 8);
            }
            if (::setxattr(folder.constData(), "system.posix_acl_access", xattr.constData(), size_t(xattr.size()), 0) != 0) {
                if (errno == EOPNOTSUPP)
                    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";
                FAIL() << std::strerror(errno);
            }
        }
        const QList<QByteArray> primary = QList<QByteArray>{QByteArray(me->pw_name)} + c.primary;
        kv::PrivateFiles::useAccountsInGroup([&](gid_t gid) {
            return gid == ::getegid() ? primary : QList<QByteArray>{};
        });
        const QString why = kv::PrivateFiles::refusal(kv::Paths::dataFolder());
        kv::PrivateFiles::useAccountsInGroup({});
        if (c.refused)
            EXPECT_TRUE(why.contains("may be changed by other users")) << why.toStdString();
        else
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    }
    kv::PrivateFolderNotice::shared().dismiss();
}

// A folder on a file system that keeps no POSIX ACL (an NFSv4 or CIFS mount,
// standing in here for a ramfs, which keeps no extended attributes at all)
// has none to read: the kernel says the ACL is not supported, and the folder
// is judged by its owner and mode bits alone, as on a file system that has
// ACLs but no entries.
TEST(PrivateFiles, AFolderWithoutPosixAclsIsJudgedByItsOwnerAndModeBits)
{
    QTemporaryDir mountPoint;
    const QByteArray at = QFile::encodeName(mountPoint.path());
    if (::geteuid() != 0 || ::mount("ramfs", at.constData(), "ramfs", 0, "mode=0755") != 0)
        GTEST_SKIP() << "no ramfs to mount here (mounting needs root)";
    const auto unmount = qScopeGuard([&] { ::umount2(at.constData(), MNT_DETACH); });
    struct passwd* me = ::getpwuid(::geteuid());
    struct group* mine = ::getgrgid(::getegid());
    if (!me || !mine || std::strcmp(me->pw_name, mine->gr_name) != 0)
        GTEST_SKIP() << "the user has no private group of their own here";
    struct Case {
        const char* what;
        mode_t mode;
        bool refused;
    };
    for (const Case& c : {Case{"the user's alone", 0700, false}, Case{"the user's private group may write", 0770, false},
                          Case{"everyone may write", 0777, true}}) {
        SCOPED_TRACE(c.what);
        kvtest::TempHome home;
        qputenv("XDG_DATA_HOME", QFile::encodeName(mountPoint.path() + "/share"));
        ASSERT_FALSE(kv::Paths::ensureDataFolder().isEmpty());
        const QByteArray folder = QFile::encodeName(kv::Paths::dataFolder());
        char acl[64];
        ASSERT_LT(::getxattr(folder.constData(), "system.posix_acl_access", acl, sizeof acl), 0);
        ASSERT_EQ(errno, EOPNOTSUPP) << "the file system keeps ACLs after all";
        ASSERT_EQ(::chown(folder.constData(), ::geteuid(), ::getegid()), 0);
        ASSERT_EQ(::chmod(folder.constData(), c.mode), 0);
        kv::PrivateFiles::useAccountsInGroup([&](gid_t) { return QList<QByteArray>{QByteArray(me->pw_name)}; });
        const QString why = kv::PrivateFiles::refusal(kv::Paths::dataFolder());
        kv::PrivateFiles::useAccountsInGroup({});
        if (c.refused)
            EXPECT_TRUE(why.contains("may be changed by other users")) << why.toStdString();
        else
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    }
    kv::PrivateFolderNotice::shared().dismiss();
}

// A dotfile manager keeps the settings folder elsewhere and links to it: a
// link to a folder of the user's own is followed, read and written; one to a
// folder others may change, to another user's or to a file is refused, and
// nothing is read from there.
TEST(PrivateFiles, ALinkToAFolderOfTheUsersOwnIsFollowedAndOthersAreRefused)
{
    struct Case {
        const char* what;
        const char* words;   // empty: followed
        mode_t mode = 0700;
        bool file = false;
        bool otherUser = false;
    };
    const Case cases[] = {
        {"the user's own folder", ""},
        {"a folder others may write to", "which may be changed by other users", 0777},
        {"a file", "which is not a folder", 0600, true},
        {"another user's folder", "which belongs to another user", 0755, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && ::geteuid() != 0)
            continue;   // only root can give a folder to another user
        kvtest::TempHome home;
        const QString target = home.path() + "/SyncedConfig/Kestrelvault";
        if (c.file) {
            home.writeFile("SyncedConfig/Kestrelvault", QByteArray("[General]\nsyncProbe=synced\n"));
        } else {
            home.writeFile("SyncedConfig/Kestrelvault/Kestrelvault.conf", QByteArray("[General]\nsyncProbe=synced\n"));
            if (c.otherUser)
                ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.mode), 0);
        const QString link = home.mkdir(".config") + "/Kestrelvault";
        ASSERT_TRUE(QFile::link(target, link));

        const QString why = kv::PrivateFiles::refusal(link);
        const bool followed = *c.words == 0;
        EXPECT_EQ(kv::UserDefaults::standard().string(QStringLiteral("syncProbe"), QStringLiteral("none")),
                  followed ? QStringLiteral("synced") : QStringLiteral("none"));
        if (followed) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
            kv::UserDefaults::standard().setValue(QStringLiteral("secondProbe"), 5);
            kv::UserDefaults::standard().flush();
            QFile conf(target + "/Kestrelvault.conf");
            ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
            EXPECT_TRUE(conf.readAll().contains("secondProbe=5")) << "written where the link leads";
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays";
        } else {
            EXPECT_TRUE(why.startsWith(QStringLiteral("The link %1 leads to %2, %3.")
                                           .arg(kv::Paths::withTilde(link), kv::Paths::withTilde(target), c.words)))
                << why.toStdString();
        }
    }
    kv::PrivateFolderNotice::shared().dismiss();
}

// A refused folder is neither written nor read: another user's list of links,
// or one in a folder others may write to, shows no row here, its records are
// not acted on, and it is left where it is (not even set aside).
TEST(PrivateFiles, NothingIsReadFromARefusedFolder)
{
    struct Case {
        const char* what;
        bool link = false;        // the data folder links to the folder below
        bool otherUser = false;   // else: a folder of ours that others may write to
    };
    const Case cases[] = {{"our folder, open to others"}, {"a link to a folder open to others", true},
                          {"another user's folder", false, true}};
    const QByteArray theirList = kv::encodeRegistry({someRow("theirs")});
    const QByteArray theirRecord = R"({"kind":"move","step":"copied","started":1,"fields":{}})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && ::geteuid() != 0)
            continue;   // only root can give a folder to another user
        kvtest::TempHome home;
        const QString folder = c.link ? home.path() + "/elsewhere" : kv::Paths::dataFolder();
        home.writeFile(QDir(home.path()).relativeFilePath(folder) + "/link_registry.json", theirList);
        home.writeFile(QDir(home.path()).relativeFilePath(folder) + "/Journal/0001.json", theirRecord);
        if (c.link) {
            QDir().mkpath(kv::Paths::dataHome());
            ASSERT_TRUE(QFile::link(folder, kv::Paths::dataFolder()));
        }
        if (c.otherUser)
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.otherUser ? 0755 : 0777), 0);

        QThreadPool worker;
        kv::LinkRegistryStore store(worker);
        store.read();
        EXPECT_TRUE(store.rows().isEmpty()) << "a row of the refused list was read";
        EXPECT_TRUE(store.warning().isEmpty()) << store.warning().toStdString();
        QList<kv::LinkedFile> seen;
        EXPECT_FALSE(kv::LinkRegistryStore::update([&](QList<kv::LinkedFile>& rows) { seen = rows; }).ok());
        EXPECT_TRUE(seen.isEmpty());
        EXPECT_TRUE(kv::JournalRecord::pending().isEmpty()) << "a record of the refused folder was read";

        QFile list(folder + "/link_registry.json");
        ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << "left where it was";
        EXPECT_EQ(list.readAll(), theirList);
        EXPECT_TRUE(QFileInfo::exists(folder + "/Journal/0001.json"));
    }
    kv::PrivateFolderNotice::shared().dismiss();
}

TEST(SafeFile, AFileKeptBehindALinkIsWrittenThroughAndTheLinkStays)
{
    kvtest::TempHome home;
    // The registry lives in a synced folder; the data folder holds a link to it.
    const QString synced = home.writeFile("Sync/link_registry.json", kv::encodeRegistry({someRow("first")}));
    QDir().mkpath(kv::Paths::dataFolder());
    ASSERT_TRUE(QFile::link(synced, kv::LinkRegistryStore::path()));

    const auto saved = kv::LinkRegistryStore::update(
        [](QList<kv::LinkedFile>& rows) { rows.append(someRow("second")); });
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_TRUE(QFileInfo(kv::LinkRegistryStore::path()).isSymLink()) << "the link was replaced";
    const auto rows = kv::decodeRegistry([&] {
        QFile f(synced);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.value().size(), 2) << "the synced copy receives the rows";
    EXPECT_EQ(QDir(QFileInfo(synced).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"link_registry.json"})
        << "no temporary file left beside it";

    // A link whose folder is gone (the synced folder not mounted) is refused, not replaced.
    ASSERT_TRUE(QDir(home.path() + "/Sync").removeRecursively());
    const auto refused = kv::LinkRegistryStore::update(
        [](QList<kv::LinkedFile>& rows) { rows.append(someRow("third")); });
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(QFileInfo(kv::LinkRegistryStore::path()).isSymLink());

    // A loop of links is refused too.
    const QString a = home.path() + "/loopA", b = home.path() + "/loopB";
    ASSERT_TRUE(QFile::link(b, a));
    ASSERT_TRUE(QFile::link(a, b));
    EXPECT_FALSE(kv::SafeFile::writeWhole(a, "x").ok());
    EXPECT_TRUE(QFileInfo(a).isSymLink());
}

TEST(TrustedPrograms, APlantedProgramOnPathIsNeverRun)
{
    kvtest::TempHome home;
    // ~/.local/bin comes first on PATH, and anyone (or anything) the user runs can write there.
    const QString bin = home.mkdir(".local/bin");
    const QString marker = home.path() + "/planted-ran";
    for (const char* name : {"pkexec", "rm", "apt-get", "flatpak"}) {
        const QString path = bin + "/" + name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho %1 >> '%2'\n").arg(name, marker).toUtf8());
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0755);
    }
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ":" + savedPath);
    ASSERT_EQ(kv::findExecutable("rm"), bin + "/rm") << "the planted rm is what PATH finds";

    for (const QString& name : {QStringLiteral("pkexec"), QStringLiteral("rm")}) {
        const QString trusted = kv::trustedSystemProgram(name);
        EXPECT_TRUE(trusted.startsWith("/usr/") || trusted.startsWith("/bin/") || trusted.startsWith("/sbin/"))
            << trusted.toStdString();
        EXPECT_TRUE(kv::isRootOwnedPath(trusted)) << trusted.toStdString();
    }
    EXPECT_EQ(kv::AdminRemoval::program(), kv::trustedSystemProgram("pkexec"));
    // Only our installed root helper removes; never root's plain rm.
    const QStringList args = kv::AdminRemoval::arguments("/opt/Some.AppImage");
    if (args.isEmpty()) {
        EXPECT_EQ(kv::AdminRemoval::removalHelper(), QString());
    } else {
        EXPECT_EQ(args.first(), "/usr/libexec/kestrelvault/kestrelvault-rm");
        EXPECT_EQ(args.mid(1), (QStringList{"-rf", "--one-file-system", "--", "/opt/Some.AppImage"}));
    }

    // A folder others may write to (here below /tmp) is never trusted, root's or not.
    EXPECT_EQ(kv::trustedSystemProgram("rm", {bin}), QString());
    EXPECT_EQ(kv::trustedSystemProgram("../bin/rm"), QString());

    // The command runner of the application screens finds apt-get and flatpak the same way.
    for (const QString& tool : {QStringLiteral("flatpak"), QStringLiteral("apt-get")})
        kv::systemCommandRunner()(tool, {QStringLiteral("--version")}, 20000);
    EXPECT_FALSE(QFileInfo::exists(marker)) << "a planted program ran";
    qputenv("PATH", savedPath);
}

TEST(OwnerAuthentication, ThePasswordCheckUsesOurOwnPamServiceThenLogin)
{
    QTemporaryDir etc, vendor;
    const QStringList folders{etc.path(), vendor.path()};
    auto touch = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(kv::OwnerAuthenticator::pamService(folders), QString()) << "neither: the vault stays shut";
    touch(etc.path() + "/login");
    EXPECT_EQ(kv::OwnerAuthenticator::pamService(folders), QStringLiteral("login"));
    touch(vendor.path() + "/kestrelvault");
    EXPECT_EQ(kv::OwnerAuthenticator::pamService(folders), QStringLiteral("kestrelvault"));
    QDir().mkpath(etc.path() + "/kestrelvault.d");
    EXPECT_EQ(kv::OwnerAuthenticator::pamService({etc.path()}), QStringLiteral("login"));
}

// ---- The single-instance socket

namespace {

// Runs `body` in a child process as the user "nobody" (65534) and gives its
// exit status.
int asNobody(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

int connectTo(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(SingleInstanceSocket, LivesInTheSessionsOwnFolderOrOursNeverInASharedOne)
{
    kvtest::TempHome home;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QString runtime = home.mkdir("run");
    ::chmod(QFile::encodeName(runtime).constData(), 0700);

    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    EXPECT_EQ(QFileInfo(kv::SingleInstance::serverName()).absolutePath(), runtime);
    // A runtime folder others may write to, or of another user, is not used.
    ::chmod(QFile::encodeName(runtime).constData(), 0777);
    EXPECT_EQ(QFileInfo(kv::SingleInstance::serverName()).absolutePath(), kv::Paths::dataFolder());
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), 65534, 65534), 0);
    EXPECT_EQ(QFileInfo(kv::SingleInstance::serverName()).absolutePath(), kv::Paths::dataFolder());
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(QFileInfo(kv::SingleInstance::serverName()).absolutePath(), kv::Paths::dataFolder());
    EXPECT_FALSE(kv::SingleInstance::serverName().startsWith(QDir::tempPath() + "/kestrelvault"));
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(SingleInstanceSocket, AStaleSocketIsReplacedAndAnotherUsersConnectionIsRefused)
{
    kvtest::TempHome home;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QString runtime = home.mkdir("run");
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    const QByteArray socketPath = QFile::encodeName(kv::SingleInstance::serverName());

    // A copy that was killed left its socket behind.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    kv::SingleInstance first;
    ASSERT_TRUE(first.claim());
    QSignalSpy asked(&first, &kv::SingleInstance::activationRequested);

    // Another user who reaches the socket (the folders opened up for the
    // test) is answered with nothing.
    ::chmod(QFile::encodeName(home.path()).constData(), 0711);
    ::chmod(QFile::encodeName(runtime).constData(), 0711);
    ::chmod(socketPath.constData(), 0777);
    std::atomic<int> status = -1;
    std::thread child([&] {
        status = asNobody([&] {
            const int fd = connectTo(socketPath);
            if (fd < 0)
                return 10;
            const char line[] = "activate\nhandover x\n";
            if (::write(fd, line, sizeof line - 1) < 0)
                return 11;
            char answer[16];
            // The server closes without a word; a served request would answer "no".
            return ::read(fd, answer, sizeof answer) <= 0 ? 0 : 12;
        });
    });
    while (!QTest::qWaitFor([&] { return status != -1; }, 50)) {
    }
    child.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(asked.count(), 0) << "another user brought the window forward";

    // This user's own second launch still reaches it.
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    QProcess second;
    second.start(QStringLiteral(KV_FAULT_HELPER), {"-", "0", "instance"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.count() == 1; }, 10000));
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(SingleInstanceSocket, ASecondLaunchSaysNothingToAnotherUsersSocket)
{
    kvtest::TempHome home;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QString runtime = home.mkdir("run");
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    const QByteArray socketPath = QFile::encodeName(kv::SingleInstance::serverName());
    // The first copy's lock is held, as by a running copy.
    QDir().mkpath(kv::Paths::dataFolder());
    kv::SafeFile::Lock held(kv::Paths::join(kv::Paths::dataFolder(), ".instance.lock"));
    ASSERT_TRUE(held.held());

    // Someone else listens at the name (the folder opened up for the test).
    ::chmod(QFile::encodeName(home.path()).constData(), 0711);
    ::chmod(QFile::encodeName(runtime).constData(), 0777);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(90);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0)
            ::_exit(91);
        ::chmod(socketPath.constData(), 0777);
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(92);
        const int peer = ::accept(fd, nullptr, nullptr);
        char got[64];
        // Whatever the launch said: a line would be the activation request.
        const ssize_t n = ::read(peer, got, sizeof got);
        ::_exit(n == 0 ? 0 : 1);
    }
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);

    kv::SingleInstance second;
    EXPECT_FALSE(second.claim(500));
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the request was sent to another user's socket";
    ::close(ready[0]);
    ::close(ready[1]);
    qputenv("XDG_RUNTIME_DIR", saved);
}

// ---- The settings file

// A settings file of root's that the user may not read (left by an
// application once run with sudo) is neither read nor replaced, and the
// data home's alert says whose it is and what to do; before, the settings
// silently lived in memory and the welcome screen came back at every start.
TEST(PrivateFiles, ASettingsFileTheUserMayNotReadIsToldAndLeftAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the file to root and read as another user";
    kvtest::TempHome home;
    const QString file = home.writeFile(".config/Kestrelvault/Kestrelvault.conf", "[General]\nhasCompletedSetup=true\n");
    for (const QString& folder : {home.path(), home.path() + "/.config", home.path() + "/.config/Kestrelvault"})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);

    const int status = asNobody([] {
        auto& d = kv::UserDefaults::standard();
        if (d.boolean("hasCompletedSetup", false))
            return 1;
        // (The child has no writer thread: nothing is set here.)
        const QStringList told = kv::PrivateFolderNotice::shared().told();
        if (told.filter("Kestrelvault.conf belongs to root and may not be read").size() != 1 ||
            told.filter("sudo chown").size() != 1)
            return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(modeOf(file), 0600u);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[General]\nhasCompletedSetup=true\n"));
}
