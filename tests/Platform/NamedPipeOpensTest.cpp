/*
 * Runs a table of readers of the user's files, first on an ordinary file and then with a named
 * pipe in its place. For every run the test takes a new home, lets the reader's setUp write its
 * files, puts the pipe where the returned path is, and only then calls read. The run on the
 * ordinary file must succeed, or a false result with the pipe would prove nothing. Readers that
 * look up the file manager also have the desktop's environment variables pointed into the home
 * while they run.
 */
#include "Affiliate/HandCreatorModel.h"
#include "Apps/DesktopEntry.h"
#include "Demo/PersonaPackTools.h"
#include "ImportantItems/ContentContext.h"
#include "Platform/MediaInfo.h"
#include "Platform/Workspace.h"
#include "Scanners/DuplicateEngine.h"
#include "support/Fifo.h"
#include "support/SwapAtOpen.h"
#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Another program's named pipe where a reader of the user's files expects a
// file: at the name itself, behind a link, or swapped in for the file at the
// moment it is opened. Each reader comes back at once without reading it,
// and never waits for a writer (which only the watchdog of
// withoutWaitingOnPipe would bring).
enum class Pipe { AtTheName, BehindALink, SwappedInAtTheOpen };

// The two functions work as a pair on the same home. Only the file whose path setUp returns is
// replaced by a pipe, so the result of read has to depend on that file's content.
struct Reader {
    const char* what;
    // Puts the file the reader reads into `home`; returns its path.
    std::function<QString(const kvtest::TempHome& home)> setUp;
    // Runs the reader; true when it read the file.
    std::function<bool(const kvtest::TempHome& home, const QString& file)> read;
};

// The file manager's name comes from this home alone, never the machine's.
struct OwnDesktopFolders {
    // These initialisers run before the constructor's body, so they hold the values from before
    // the change, which the destructor puts back.
    QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    QByteArray configDirs = qgetenv("XDG_CONFIG_DIRS");
    QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    explicit OwnDesktopFolders(const kvtest::TempHome& home)
    {
        // No setUp below writes to these system folders, so the entries and defaults come from the
        // home's own .local/share and .config.
        qputenv("XDG_DATA_DIRS", (home.path() + "/sys/share").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (home.path() + "/sys/xdg").toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    ~OwnDesktopFolders()
    {
        qputenv("XDG_DATA_DIRS", dataDirs);
        qputenv("XDG_CONFIG_DIRS", configDirs);
        qputenv("XDG_CURRENT_DESKTOP", desktop);
    }
};

const QByteArray kEntry = "[Desktop Entry]\nType=Application\nName=Pipe Viewer\nExec=true\n";
// inode/directory is the MIME type of folders, so its default application is the file manager. The
// name "Pipe Viewer" is found only by way of this line and the entry together.
const QByteArray kFolderDefault = "[Default Applications]\ninode/directory=viewer.desktop\n";

QString writePhoto(const kvtest::TempHome& home, const QString& name)
{
    // The width of 8 is what the reader of picture sizes compares with. A photo that cannot be
    // saved gives an empty path, which stops the test.
    QImage photo(8, 6, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    const QString path = home.path() + "/" + name;
    return photo.save(path, "PNG") ? path : QString();
}

bool fileManagerIsTheEntry(const kvtest::TempHome& home)
{
    // Lives until the name has been compared, then restores the environment.
    OwnDesktopFolders own(home);
    return kv::Workspace::fileManagerName() == "Pipe Viewer";
}

const std::vector<Reader>& readers()
{
    static const std::vector<Reader> all = {
        {"the installed applications' entries",
         [](const auto& home) { return home.writeFile(".local/share/applications/viewer.desktop", kEntry); },
         [](const auto& home, const QString&) {
             for (const kv::DesktopEntry& e : kv::DesktopEntries::loadAll({home.path() + "/.local/share"}, "C"))
                 if (e.fileId == "viewer.desktop")
                     return true;
             return false;
         }},
        {"the file manager's entry named in mimeapps.list",
         [](const auto& home) {
             // Writes the same two files as the next reader, but returns the entry, so here the
             // list stays readable and the entry becomes the pipe.
             home.writeFile(".config/mimeapps.list", kFolderDefault);
             return home.writeFile(".local/share/applications/viewer.desktop", kEntry);
         },
         [](const auto& home, const QString&) { return fileManagerIsTheEntry(home); }},
        {"mimeapps.list itself",
         [](const auto& home) {
             home.writeFile(".local/share/applications/viewer.desktop", kEntry);
             return home.writeFile(".config/mimeapps.list", kFolderDefault);
         },
         [](const auto& home, const QString&) { return fileManagerIsTheEntry(home); }},
        {"the text around a found word",
         [](const auto& home) { return home.writeFile("notes.txt", QByteArray("passport")); },
         [](const auto&, const QString& file) { return kv::ContentContext::readTexts(file) == QStringList{"passport"}; }},
        {"the hand creator's photo", [](const auto& home) { return writePhoto(home, "hand.png"); },
         [](const auto&, const QString& file) {
             kv::HandCreatorModel model;
             return model.loadPhoto(file);
         }},
        {"a picture's size for the search", [](const auto& home) { return writePhoto(home, "shot.png"); },
         [](const auto&, const QString& file) { return kv::readMediaAttributes(file).width == 8; }},
        {"a persona pack's picture, copied by the pack's import",
         [](const auto& home) {
             // The manifest goes first because saving an image creates no folder, and pack/ has to
             // exist by then.
             home.writeFile("pack/manifest.json", kv::PersonaPackTools::createSampleManifest(kv::DemoPersona::logicCreator).toUtf8());
             return writePhoto(home, "pack/thumb.png");
         },
         [](const auto& home, const QString&) {
             if (!kv::PersonaPackTools::installPack(home.path() + "/pack", kv::DemoPersona::logicCreator).ok())
                 return false;
             // An import may succeed and still leave the picture out, so the copy itself is
             // examined: it must be a regular file with content, neither a link nor a pipe.
             const QFileInfo copied(kv::PersonaPackTools::personaFolder(kv::DemoPersona::logicCreator) + "/thumb.png");
             return copied.isFile() && !copied.isSymLink() && copied.size() > 0;
         }},
        {"a duplicate's bytes",
         [](const auto& home) {
             // Only a.bin is replaced. Without its bytes b.bin has no partner, so no group is
             // found and the reader reports false.
             home.writeFile("dups/b.bin", QByteArray("same bytes"));
             return home.writeFile("dups/a.bin", QByteArray("same bytes"));
         },
         [](const auto& home, const QString&) {
             kv::DuplicateEngine::Options o;
             // Lets the ten-byte files take part whatever the default minimum is.
             o.minSize = 1;
             return kv::DuplicateEngine::find(home.path() + "/dups", o).groups.size() == 1;
         }},
    };
    return all;
}

TEST(NamedPipeOpens, EveryReaderOfAUsersFileComesBackWithoutReadingAPipe)
{
    for (const Reader& r : readers()) {
        SCOPED_TRACE(r.what);
        {
            // The ordinary file comes first, in a home of its own that is gone before the pipes
            // are tried.
            kvtest::TempHome home;
            const QString file = r.setUp(home);
            ASSERT_FALSE(file.isEmpty());
            EXPECT_TRUE(r.read(home, file)) << "the file itself is read";
        }
        for (const auto& [pipe, how] : {std::pair{Pipe::AtTheName, "a pipe at the name"},
                                        std::pair{Pipe::BehindALink, "a link to a pipe"},
                                        std::pair{Pipe::SwappedInAtTheOpen, "a pipe swapped in at the open"}}) {
            SCOPED_TRACE(how);
            kvtest::TempHome home;
            const QString file = r.setUp(home);
            // The pipe to watch is at the file's own path, except behind a link, where it lies
            // elsewhere.
            QString fifo = file;
            if (pipe == Pipe::AtTheName) {
                ASSERT_TRUE(kvtest::makeFifo(file));
            } else if (pipe == Pipe::BehindALink) {
                fifo = home.path() + "/elsewhere.pipe";
                ASSERT_TRUE(kvtest::makeFifo(fifo));
                // A link cannot be made over an existing name, so the file has to go first.
                ASSERT_TRUE(QFile::remove(file));
                ASSERT_TRUE(QFile::link(fifo, file));
            } else {
                // The ordinary file is still there until the open, so a reader that only checks
                // the name beforehand would be caught out.
                kvtest::swapForPipeAtOpen(file);
            }
            const bool read = kvtest::withoutWaitingOnPipe(fifo, [&] { return r.read(home, file); });
            EXPECT_FALSE(read);
            // Without this, a reader that never got as far as the file would pass as one that
            // refused the pipe.
            if (pipe == Pipe::SwappedInAtTheOpen)
                EXPECT_TRUE(kvtest::swappedAtOpen()) << "the reader opened the name";
        }
    }
}

} // namespace
