// Our files are the user's alone, nothing of ours answers another user, and
// privileged commands never come from the user's PATH.

#include "Apps/InstalledApps.h"
#include "Hands/HandPackService.h"
#include "Linking/LinkService.h"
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
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <atomic>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
            ASSERT_TRUE(kv::LinkService::updateRegistryFile([](QList<kv::LinkedFile>& rows) {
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

// Our data and cache folders are trusted only when they are real folders of
// this user: a link to another folder, or a folder someone else made, is
// refused with a sentence saying why, and nothing is written into it.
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
         {Case{"a link", true, "is a symbolic link"}, Case{"another user's", false, "belongs to another user"}}) {
        for (const auto& own : {&kv::Paths::dataHome, &kv::Paths::cacheHome}) {
            kvtest::TempHome home;
            const QString folder = kv::Paths::join(own(), "Kestrelvault");
            SCOPED_TRACE(std::string(c.what) + " at " + folder.toStdString());
            QTemporaryDir elsewhere;
            QDir().mkpath(QFileInfo(folder).absolutePath());
            if (c.link) {
                ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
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

// Every folder from the home down to ours is looked at, and every writer asks
// before it writes: with our folder, or a folder above it, a link or another
// user's, nothing lands there (settings, the instance lock and socket, hand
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
        } else {
            ASSERT_TRUE(QDir().mkpath(bad));
            ASSERT_EQ(::chown(QFile::encodeName(bad).constData(), 65534, 65534), 0);
            ::chmod(QFile::encodeName(bad).constData(), 0777);
        }
        const QString lands = c.link ? elsewhere.path() : bad;
        const QString sentence =
            kv::Paths::withTilde(bad) + (c.link ? " is a symbolic link." : " belongs to another user.");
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
        kv::LinkService::updateRegistryFile([](QList<kv::LinkedFile>& rows) { rows.append(someRow("a")); });
        kv::JournalRecord record(QStringLiteral("test"), {{QStringLiteral("name"), QStringLiteral("x")}});
        record.step(QStringLiteral("going"));
        record.finish();
        kv::TextCache cache(kv::Paths::join(kv::Paths::cacheHome(), "Kestrelvault/document-text.sqlite"));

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

TEST(SafeFile, AFileKeptBehindALinkIsWrittenThroughAndTheLinkStays)
{
    kvtest::TempHome home;
    // The registry lives in a synced folder; the data folder holds a link to it.
    const QString synced = home.writeFile("Sync/link_registry.json", kv::encodeRegistry({someRow("first")}));
    QDir().mkpath(kv::Paths::dataFolder());
    ASSERT_TRUE(QFile::link(synced, kv::LinkService::registryPath()));

    const auto saved = kv::LinkService::updateRegistryFile(
        [](QList<kv::LinkedFile>& rows) { rows.append(someRow("second")); });
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_TRUE(QFileInfo(kv::LinkService::registryPath()).isSymLink()) << "the link was replaced";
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
    const auto refused = kv::LinkService::updateRegistryFile(
        [](QList<kv::LinkedFile>& rows) { rows.append(someRow("third")); });
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(QFileInfo(kv::LinkService::registryPath()).isSymLink());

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
