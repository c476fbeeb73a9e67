/*
 * Checks which name kv::Workspace::fileManagerName() gives for the program that opens folders.
 * Each test lays out association lists and desktop entries in a temporary home, points the XDG
 * variables at it and compares the name found. The lookup goes from a list to an entry id, from
 * the id to a desktop file and from there to its Name, with "Files" as the answer when no step
 * leads anywhere. Environment and default locale belong to the whole process, so both are put back
 * afterwards.
 */
#include "Platform/Workspace.h"
#include "support/TempHome.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// A home with its own configuration and a private system data folder, so the
// machine's real desktop entries never answer.
struct FileManagerHome {
    // Declared first because the constructor body builds its paths from it; the destructor body
    // restores the environment before this folder goes.
    kvtest::TempHome home;
    // The three saved values are read before the constructor body replaces the variables.
    QByteArray savedDataDirs = qgetenv("XDG_DATA_DIRS");
    QByteArray savedConfigDirs = qgetenv("XDG_CONFIG_DIRS");
    QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    FileManagerHome()
    {
        qputenv("XDG_DATA_DIRS", (home.path() + "/sys/share").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (home.path() + "/sys/xdg").toUtf8());
        // With no desktop named, no desktop-specific list takes part unless a case sets the
        // variable itself.
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    ~FileManagerHome()
    {
        qputenv("XDG_DATA_DIRS", savedDataDirs);
        qputenv("XDG_CONFIG_DIRS", savedConfigDirs);
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
    }
    // Takes name as a whole line, such as "Name=Files", and adds its newline; extra has to bring
    // its own, or it would run into the Exec line.
    void entry(const QString& relative, const QByteArray& name, const QByteArray& extra = {})
    {
        home.writeFile(relative, "[Desktop Entry]\nType=Application\n" + name + "\n" + extra + "Exec=true\n");
    }
};

TEST(FileManagerName, DefaultForFoldersFromTheUsersList)
{
    FileManagerHome h;
    h.entry("sys/share/applications/org.gnome.Nautilus.desktop", "Name=Files");
    h.entry(".local/share/applications/thunar.desktop", "Name=Thunar File Manager");
    // The same type is listed in two groups, and the added association comes first. Only the
    // default counts: a parser that ignored groups would answer "Files".
    h.home.writeFile(".config/mimeapps.list",
                     "[Added Associations]\ninode/directory=org.gnome.Nautilus.desktop;\n"
                     "[Default Applications]\ntext/plain=gedit.desktop\ninode/directory=thunar.desktop;\n");
    EXPECT_EQ(kv::Workspace::fileManagerName(), "Thunar File Manager");
}

TEST(FileManagerName, SearchOrderAndFallbacks)
{
    struct Case {
        const char* what;
        // Paths are relative to the temporary home, each with the full content of its file.
        QList<QPair<QString, QByteArray>> files;
        // An empty string leaves the desktop unset.
        const char* desktop;
        QString expected;
    };
    const QByteArray dolphin = "[Desktop Entry]\nName=Dolphin\n";
    const QByteArray nemo = "[Desktop Entry]\nName=Nemo\n";
    const QByteArray pcmanfm = "[Desktop Entry]\nName=PCManFM\n";
    // Some rows carry more than their label says. The id "../../../evil.desktop" climbs from
    // either applications folder to the home, where that file does exist, so "Files" proves the
    // refusal. The dash in "kde4-dolphin.desktop" stands for a folder: kde4/dolphin.desktop. In
    // the last row the control character goes first and the cut to 40 characters follows: "Nemo"
    // plus 36 of the 200 added letters. Cutting first would leave 39.
    const QList<Case> cases = {
        {"nothing anywhere", {}, "", "Files"},
        {"a default naming a missing entry",
         {{".config/mimeapps.list", "[Default Applications]\ninode/directory=gone.desktop\n"}}, "", "Files"},
        {"the first listed entry that exists",
         {{".config/mimeapps.list", "[Default Applications]\ninode/directory=gone.desktop;nemo.desktop;\n"},
          {"sys/share/applications/nemo.desktop", nemo}}, "", "Nemo"},
        {"the desktop's own list before the common one",
         {{".config/mimeapps.list", "[Default Applications]\ninode/directory=nemo.desktop\n"},
          {".config/kde-mimeapps.list", "[Default Applications]\ninode/directory=org.kde.dolphin.desktop\n"},
          {"sys/share/applications/nemo.desktop", nemo},
          {"sys/share/applications/org.kde.dolphin.desktop", dolphin}}, "KDE", "Dolphin"},
        {"the user's list before the system's",
         {{"sys/xdg/mimeapps.list", "[Default Applications]\ninode/directory=nemo.desktop\n"},
          {".config/mimeapps.list", "[Default Applications]\ninode/directory=pcmanfm.desktop\n"},
          {"sys/share/applications/nemo.desktop", nemo},
          {"sys/share/applications/pcmanfm.desktop", pcmanfm}}, "", "PCManFM"},
        {"the system data's list",
         {{"sys/share/applications/mimeapps.list", "[Default Applications]\ninode/directory=nemo.desktop\n"},
          {"sys/share/applications/nemo.desktop", nemo}}, "", "Nemo"},
        {"defaults.list, then mimeinfo.cache",
         {{"sys/share/applications/mimeinfo.cache", "[MIME Cache]\ninode/directory=pcmanfm.desktop;\n"},
          {"sys/share/applications/pcmanfm.desktop", pcmanfm}}, "", "PCManFM"},
        {"an id with a dash found in a subfolder",
         {{".config/mimeapps.list", "[Default Applications]\ninode/directory=kde4-dolphin.desktop\n"},
          {"sys/share/applications/kde4/dolphin.desktop", dolphin}}, "", "Dolphin"},
        {"a hidden entry is skipped",
         {{".config/mimeapps.list", "[Default Applications]\ninode/directory=nemo.desktop;pcmanfm.desktop\n"},
          {".local/share/applications/nemo.desktop", nemo + "Hidden=true\n"},
          {"sys/share/applications/pcmanfm.desktop", pcmanfm}}, "", "PCManFM"},
        {"an id leaving the folder is refused",
         {{".config/mimeapps.list", "[Default Applications]\ninode/directory=../../../evil.desktop\n"},
          {"evil.desktop", "[Desktop Entry]\nName=Evil\n"}}, "", "Files"},
        {"a name with control characters and no end",
         {{".config/mimeapps.list", "[Default Applications]\ninode/directory=nemo.desktop\n"},
          {"sys/share/applications/nemo.desktop", "[Desktop Entry]\nName=Ne\x01mo" + QByteArray(200, 'o') + "\n"}},
         "", "Nemo" + QString(36, 'o')},
    };
    for (const Case& c : cases) {
        // A new home for each case, so neither files nor the desktop name carry over to the next.
        FileManagerHome h;
        for (const auto& [path, content] : c.files)
            h.home.writeFile(path, content);
        // "KDE" is matched in lower case, as kde-mimeapps.list.
        if (*c.desktop)
            qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        EXPECT_EQ(kv::Workspace::fileManagerName(), c.expected) << c.what;
    }
}

TEST(FileManagerName, NameInTheUsersLanguage)
{
    FileManagerHome h;
    // A default-constructed QLocale holds the current default, which is what has to be restored.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    h.home.writeFile(".config/mimeapps.list", "[Default Applications]\ninode/directory=nemo.desktop\n");
    // For de_DE the lookup falls back to Name[de]. The exact match, Name[de_DE], sits in an
    // action's group and must not be taken for the entry's own name.
    h.home.writeFile("sys/share/applications/nemo.desktop",
                     "[Desktop Entry]\nName=Files\nName[de]=Dateien\nName[fr]=Fichiers\n[Desktop Action x]\nName[de_DE]=Nope\n");
    EXPECT_EQ(kv::Workspace::fileManagerName(), "Dateien");
    QLocale::setDefault(saved);
}

} // namespace
