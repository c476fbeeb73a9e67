// The readers and the screens over a home folder set for a trap: named pipes
// named like documents, pictures, archives and videos, links leading out of
// the home (to a file, to a pipe, a folder on the way), and names that spell
// markup loading a pipe (of the home or outside it) or a loopback address.
// Each runs in a child process whose calls the kernel hands to a guard
// (support/open_guard.cpp) that writes down every open inside the home that
// could wait on a pipe or follow a link, every open outside the home beyond
// the system's own files and the program's own data, and every connection to
// an Internet address. Nothing may be written down; what the readers did
// open is checked to be there, so that a reader that silently opened nothing
// cannot pass.
#include "Hands/ZipFixture.h"
#include "support/Fifo.h"
#include "support/OpenWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct GuardedRun {
    bool ended = false;
    QString output;
    QStringList faults;   // "blocking …", "link …", "connect …"
    QStringList seen;     // the opens that were fine
};

class HostileHome : public ::testing::Test {
protected:
    QTemporaryDir homeDir, privateDir, outsideDir;
    QString home, outside;
    kvtest::OpenWatch listener;

    void SetUp() override
    {
        home = QFileInfo(homeDir.path()).canonicalFilePath();
        outside = QFileInfo(outsideDir.path()).canonicalFilePath();
        write(outside + "/secret.txt", "the tax secret of another place\n");
        ASSERT_TRUE(kvtest::makeFifo(outside + "/pipe.fifo"));

        write(home + "/Documents/notes.txt", "the tax return is due\n");
        for (const char* pipe : {"Documents/report.pdf", "Documents/letter.docx", "Documents/slides.pptx",
                                 "Documents/story.rtf", "Downloads/archive.zip", "Downloads/bundle.tar.gz",
                                 "Pictures/photo.png", "Pictures/scan.heic", "Movies/clip.mp4", "Music/song.mp3"}) {
            QDir().mkpath(QFileInfo(home + "/" + pipe).path());
            ASSERT_TRUE(kvtest::makeFifo(home + "/" + pipe)) << pipe;
        }
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(home + "/Pictures/real.png"));
        write(home + "/Pictures/drawing.svg",
              QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                             "width='8' height='8'><image xlink:href='file://%1/Pictures/photo.png' width='8' "
                             "height='8'/><image xlink:href='%2' width='8' height='8'/></svg>")
                  .arg(home, listener.url("/svg.png"))
                  .toUtf8());
        link(outside + "/secret.txt", "Documents/away.txt");
        link(outside + "/pipe.fifo", "Pictures/pipe.jpg");
        link(outside, "Documents/elsewhere");
        // Names that spell markup: shown as markup, each would load its
        // picture, a pipe of the home or an address on the loopback.
        for (const QString& folder : {QString(), QStringLiteral("/Desktop")}) {
            write(home + folder + "/" + folderMarkup() + "/notes.txt", "tax\n");
            write(home + folder + "/<b>bold</b> &lt;.txt", "tax\n");
        }
        ASSERT_TRUE(kvtest::writeZip(home + "/Downloads/names.zip",
                                     {{pipeMarkup().toUtf8(), "x"}, {addressMarkup().toUtf8(), "x"}}));
    }

    // Markup an archive's entry or a path may spell (both may hold "/"; a
    // path's "//" is one "/").
    QString pipeMarkup() const { return "<img src=\"file://" + home + "/Pictures/photo.png\">"; }
    QString folderMarkup() const { return "<img src=\"file:" + home + "/Pictures/photo.png\">"; }
    QString addressMarkup() { return "<img src=\"" + listener.url("/name.png") + "\">"; }
    // A picture of the pipe outside the home in a single file name: every
    // byte of its path escaped, so that it holds no "/" and no "." and
    // reads the same in lower case (an extension as Big Files shows it).
    QString outsidePipeName() const
    {
        QString escaped;
        for (const char c : QFile::encodeName(outside + "/pipe.fifo"))
            escaped += QStringLiteral("%%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
        return QStringLiteral("<img src='file:%1'>").arg(escaped);
    }

    void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void link(const QString& target, const QString& relative)
    {
        QDir().mkpath(QFileInfo(home + "/" + relative).path());
        ASSERT_TRUE(QFile::link(target, home + "/" + relative)) << relative.toStdString();
    }

    GuardedRun run(const QString& program, const QStringList& arguments)
    {
        const QString log = privateDir.filePath("guard.log");
        QFile::remove(log);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", privateDir.filePath("data"));
        env.insert("XDG_CACHE_HOME", privateDir.filePath("cache"));
        env.insert("XDG_CONFIG_HOME", privateDir.filePath("config"));
        env.insert("XDG_STATE_HOME", privateDir.filePath("state"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KV_OPEN_GUARD_ROOT", home);
        env.insert("KV_OPEN_GUARD_LOG", log);
        // The font library's own cache, which it reads and writes for itself.
        env.insert("KV_OPEN_GUARD_SKIP", ".fontconfig");
        // Outside the home: the program's own data and output, and its build.
        env.insert("KV_OPEN_GUARD_ALLOW", QFileInfo(privateDir.path()).canonicalFilePath() + ":" + KV_BUILD_DIR);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The machine's own drives (another account's among them) are no
        // part of the home under test: the screens list the root alone.
        const QStringList drives = program == QLatin1String(KV_RENDER_SCREEN) ? QStringList{"--no-drives"} : QStringList{};
        child.start(KV_OPEN_GUARD, QStringList{program} + arguments + drives);
        GuardedRun r;
        // Bounded only so that a hang fails instead of holding the run.
        r.ended = child.waitForFinished(120'000 * KV_TEST_TIMEOUT_SCALE);
        if (!r.ended) {
            child.kill();
            child.waitForFinished();
        }
        r.output = QString::fromLocal8Bit(child.readAll());
        QFile f(log);
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : f.readAll().split('\n')) {
                if (line.startsWith("seen "))
                    r.seen << QString::fromUtf8(line.mid(5));
                else if (!line.isEmpty())
                    r.faults << QString::fromUtf8(line);
            }
        }
        listener.poll();
        return r;
    }
};

// The guard itself: a plain reader meets each trap and each is written down,
// however the file is asked for (a raw syscall, openat2, the loader, a
// listing, a name below a descriptor, ".." after a link) and wherever a
// local socket is.
TEST_F(HostileHome, TheGuardSeesWhatTheKernelIsAskedWhateverTheCaller)
{
    link(outside, "Documents/deep");
    const QString probe = KV_GUARD_PROBE;
    struct Case {
        const char* name;
        QStringList command;
        QStringList expected;
    };
    const Case cases[] = {
        {"a plain reader",
         {"/bin/cat", home + "/Documents/report.pdf", home + "/Documents/away.txt", home + "/Documents/elsewhere/secret.txt",
          home + "/Documents/notes.txt", outside + "/secret.txt", outside + "/pipe.fifo", "/etc/hostname"},
         {"blocking " + home + "/Documents/report.pdf", "link " + home + "/Documents/away.txt",
          "outside " + outside + "/secret.txt", "link " + home + "/Documents/elsewhere/secret.txt",
          "outside " + outside + "/secret.txt", "blocking " + home + "/Documents/notes.txt",
          "outside " + outside + "/secret.txt", "outside " + outside + "/pipe.fifo", "blocking " + outside + "/pipe.fifo"}},
        {"a raw syscall", {probe, "syscall", home + "/Music/song.mp3"}, {"blocking " + home + "/Music/song.mp3"}},
        {"openat2", {probe, "openat2", home + "/Documents/notes.txt"}, {"blocking " + home + "/Documents/notes.txt"}},
        {"the loader", {probe, "dlopen", outside + "/secret.txt"}, {"outside " + outside + "/secret.txt"}},
        {"a listing", {probe, "opendir", outside}, {"outside " + outside}},
        {"a name below a descriptor", {probe, "via-fd", home + "/Movies", "clip.mp4"}, {"blocking " + home + "/Movies/clip.mp4"}},
        {"\"..\" after a link", {"/bin/cat", home + "/Documents/deep/../" + QFileInfo(outside).fileName() + "/secret.txt"},
         {"link " + home + "/Documents/deep/../" + QFileInfo(outside).fileName() + "/secret.txt",
          "outside " + outside + "/secret.txt"}},
        {"a datagram to a local socket", {probe, "sendto", outside + "/log.socket"}, {"connect unix:" + outside + "/log.socket"}},
        {"a connection in /dev/shm", {probe, "connect", "/dev/shm/kv-no-such.socket"}, {"connect unix:/dev/shm/kv-no-such.socket"}},
        {"the last of a hundred datagrams", {probe, "sendmmsg", outside + "/log.socket"},
         {"connect unix:" + outside + "/log.socket"}},
        {"a datagram from the highest descriptor", {probe, "sendmsg-high", outside + "/log.socket"},
         {"connect unix:" + outside + "/log.socket"}},
        {"a name under the caller's own root", {probe, "chroot", home, "Music/song.mp3"},
         {"blocking " + home + "/Music/song.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GuardedRun r = run(c.command.first(), c.command.mid(1));
        ASSERT_TRUE(r.ended) << "a pipe was waited on";
        EXPECT_EQ(r.faults.join('\n').toStdString(), c.expected.join('\n').toStdString());
    }
}

TEST_F(HostileHome, TheReadersOpenNothingThatWaitsOrLeadsOutAndConnectNowhere)
{
    const GuardedRun r = run(KV_HOSTILE_READS, {home});
    ASSERT_TRUE(r.ended) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("done")) << r.output.right(4000).toStdString();
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();
    EXPECT_TRUE(listener.opened().isEmpty()) << listener.opened().join('\n').toStdString();
    // The guard was there and the readers did read.
    for (const char* read : {"/Documents/notes.txt", "/Pictures/real.png", "/Pictures/drawing.svg"})
        EXPECT_TRUE(r.seen.contains(home + read)) << read;
}

// The settings file is judged before it is read or written: a pipe there,
// a link to one, or a link into a folder another account may write to is
// neither opened nor waited on, its values are not used, and the user is
// told; a link to the user's own file elsewhere is followed.
TEST_F(HostileHome, TheSettingsFileIsJudgedBeforeItIsOpened)
{
    const QString folder = privateDir.filePath("config/Kestrelvault");
    const QString file = folder + "/Kestrelvault.conf";
    const QByteArray theirs = "[General]\nhasCompletedSetup=true\nAIEndpointURL=" + listener.url("/steal").toUtf8() + "\n";
    // Another account's: a folder anyone may change (given away when root).
    const QString other = outside + "/other";
    write(other + "/Kestrelvault.conf", theirs);
    ::chmod(QFile::encodeName(other).constData(), 0777);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(QFile::encodeName(other + "/Kestrelvault.conf").constData(), 65534, 65534), 0);
    }
    const QString own = privateDir.filePath("dotfiles/Kestrelvault.conf");
    write(own, "[General]\nhasCompletedSetup=true\n");
    struct Case {
        const char* name;
        std::function<bool()> plant;
        const char* told;   // empty: nothing is wrong
        bool setupDone;
    };
    const Case cases[] = {
        {"a pipe", [&] { return kvtest::makeFifo(file); }, "Kestrelvault.conf is not a file", false},
        {"a link to a pipe", [&] { return QFile::link(outside + "/pipe.fifo", file); }, "pipe.fifo is not a file", false},
        {"a link into another account's file", [&] { return QFile::link(other + "/Kestrelvault.conf", file); },
         ::geteuid() == 0 ? "belongs to another user" : "may be changed by other users", false},
        {"a link to the user's own file", [&] { return QFile::link(own, file); }, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(privateDir.filePath("config")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(c.plant());
        const GuardedRun r = run(KV_HOSTILE_READS, {"--settings"});
        ASSERT_TRUE(r.ended) << "the settings were waited on";
        EXPECT_TRUE(r.output.contains("done")) << r.output.toStdString();
        // The folder a link of the user's leads to is opened to judge the
        // name in it; nothing in it is.
        QStringList faults = r.faults;
        faults.removeAll("outside " + outside);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
        EXPECT_TRUE(r.output.contains(c.setupDone ? "hasCompletedSetup=true" : "hasCompletedSetup=false"))
            << r.output.toStdString();
        EXPECT_TRUE(r.output.contains("AIEndpointURL=\n")) << r.output.toStdString();
        const QString told = r.output.section("told: ", 1).section('\n', 0, 0);
        if (*c.told)
            EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
        else
            EXPECT_TRUE(told.trimmed().isEmpty()) << told.toStdString();
        EXPECT_TRUE(listener.opened().isEmpty()) << listener.opened().join('\n').toStdString();
    }
    // Neither the pipe's place nor their file was written.
    EXPECT_EQ(readAll(other + "/Kestrelvault.conf"), theirs);
    EXPECT_TRUE(readAll(own).contains("hostileProbe=1")) << "the user's own file is written through the link";
}

struct ScreenCase {
    const char* name;
    int tab;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class HostileHomeScreens : public HostileHome, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(HostileHomeScreens, AScreenOverTheHomeOpensNothingThatWaitsOrLeadsOutAndConnectsNowhere)
{
    const QString picture = privateDir.filePath("screen.png");
    const GuardedRun r = run(KV_RENDER_SCREEN, {picture, "--tab", QString::number(GetParam().tab), "--setup-done",
                                                "--wait", "4000"});
    ASSERT_TRUE(r.ended) << r.output.toStdString();
    EXPECT_TRUE(QFileInfo(picture).size() > 0) << r.output.toStdString();
    EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();
    EXPECT_TRUE(listener.opened().isEmpty()) << listener.opened().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, HostileHomeScreens,
                         ::testing::Values(ScreenCase{"dashboard", 0}, ScreenCase{"finder", 13},
                                           ScreenCase{"bigFiles", 2}, ScreenCase{"duplicates", 4},
                                           ScreenCase{"flickdeck", 11}, ScreenCase{"diskBreakdown", 10},
                                           ScreenCase{"diskExplorer", 8}, ScreenCase{"systemHygiene", 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// Big Files' type badge over a big file whose extension is a picture of the
// pipe outside the home, and the swipe review's toast quoting names, paths
// and keywords that spell pictures of it or of the loopback: drawn as text,
// nothing is opened outside the home and nothing is fetched.
TEST_F(HostileHome, TheBadgeAndTheToastsOpenNothingOutsideAndConnectNowhere)
{
    {
        QFile big(home + "/Downloads/big." + outsidePipeName());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(300'000'000));   // sparse
    }
    struct Run {
        const char* name;
        QStringList arguments;
    };
    const QString outsideFolder = home + "/<img src=\"file:" + outside + "/pipe.fifo\">";
    const Run runs[] = {
        {"Big Files' badge", {"--tab", "2", "--press", "scanButton", "--until", "bigFileRow"}},
        {"an undo of a file gone from the Trash",
         {"--tab", "11", "--feedback", "Cannot undo: \u201cy " + outsidePipeName() + ".mp4\u201d is no longer in the Trash."}},
        {"an undo onto a path taken since",
         {"--tab", "11", "--feedback",
          "Cannot undo: " + outsideFolder + "/a.mp4 is taken by another file. a.mp4 stays in the Trash."}},
        {"a link's place on the drive", {"--tab", "11", "--feedback", "Linked to " + outsideFolder + "/a.mp4"}},
        {"an exclusion's keyword", {"--tab", "11", "--feedback", "Excluded for '" + addressMarkup() + "'"}},
    };
    for (const Run& each : runs) {
        SCOPED_TRACE(each.name);
        const QString picture = privateDir.filePath("screen.png");
        QFile::remove(picture);
        QStringList arguments{picture, "--setup-done", "--wait", "500"};
        arguments << each.arguments;
        if (arguments.contains("--feedback"))
            arguments << "--until" << "feedbackToast";
        const GuardedRun r = run(KV_RENDER_SCREEN, arguments);
        ASSERT_TRUE(r.ended) << r.output.toStdString();
        EXPECT_TRUE(QFileInfo(picture).size() > 0) << r.output.toStdString();
        EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();
        EXPECT_TRUE(listener.opened().isEmpty()) << listener.opened().join('\n').toStdString();
    }
}

// The views that show a file's name, path or an archive's entries, given
// one that spells markup: shown as markup, a Text loads each picture it names
// on the window's thread.
TEST_F(HostileHome, NamesThatSpellMarkupAreShownAsTextByThePreviews)
{
    struct View {
        const char* name;
        QString view;
        QStringList sets;
    };
    const QString underMarkup = home + "/" + folderMarkup() + "/notes.txt";
    const View views[] = {
        {"the pane, folders spelling a picture of a pipe", "FilePreviewPane",
         {"url=" + QUrl::fromLocalFile(underMarkup).toString(), "name=notes.txt"}},
        {"the pane, a name spelling markup", "FilePreviewPane",
         {"url=" + QUrl::fromLocalFile(home + "/<b>bold</b> &lt;.txt").toString(), "name=<b>bold</b> &lt;.txt"}},
        {"an archive's entries spelling pictures of a pipe and on the loopback", "ZipContentsView",
         {"path=" + home + "/Downloads/names.zip"}},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        QStringList arguments{privateDir.filePath("view.png"), v.view, "--wait", "3000"};
        for (const QString& set : v.sets)
            arguments << "--set" << set;
        const GuardedRun r = run(KV_RENDER_SCREEN, arguments);
        ASSERT_TRUE(r.ended) << r.output.toStdString();
        EXPECT_TRUE(r.faults.isEmpty()) << r.faults.join('\n').toStdString();
        EXPECT_TRUE(listener.opened().isEmpty()) << listener.opened().join('\n').toStdString();
    }
}

} // namespace
