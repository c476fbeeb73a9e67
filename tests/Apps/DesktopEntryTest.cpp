/*
 * Feeds desktop entry text to the parser and checks the name, icon, program, menu category and
 * visibility that come out. The main test walks a table whose rows pair raw text and a locale with
 * the expected results. Further tests cover splitting Exec lines, merging data folders that hold
 * the same file, and choosing a translation from the locale variables. That last one changes the
 * process environment through a scope object that puts the old values back, so its cases have to
 * run one after another.
 */
#include "Apps/DesktopEntry.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using kv::DesktopEntries::execProgram;
using kv::DesktopEntries::parse;
using kv::DesktopEntries::splitExec;

namespace {

struct EntryCase {
    const char* label;
    const char* text;
    // POSIX form, language_COUNTRY.ENCODING@modifier. The encoding plays no part in matching keys:
    // sr_RS.UTF-8@latin finds Name[sr_RS@latin].
    const char* locale;
    const char* name;
    const char* icon;
    // What execProgram takes out of the Exec line, so options, field codes and a leading env with
    // its assignments are gone.
    const char* program;
    const char* category;   // main category label
    // False for NoDisplay=true, for Hidden=true and for a Type other than Application. Such
    // entries still parse and keep their name.
    bool visible;
};

// Entries as distributions, Flatpak and AppImage tools write them.
const EntryCase kEntries[] = {
    {"browser with actions and translations",
     "[Desktop Entry]\nVersion=1.0\nName=Firefox ESR\nName[de]=Firefox ESR (de)\nGenericName=Web Browser\n"
     "Exec=/usr/lib/firefox-esr/firefox-esr %u\nIcon=firefox-esr\nType=Application\n"
     "Categories=Network;WebBrowser;\nActions=new-window;\n\n"
     "[Desktop Action new-window]\nName=Open a New Window\nExec=/usr/lib/firefox-esr/firefox-esr -new-window\n",
     "de_DE.UTF-8", "Firefox ESR (de)", "firefox-esr", "/usr/lib/firefox-esr/firefox-esr", "Internet", true},
    {"country beats language, modifier beats both",
     "[Desktop Entry]\nType=Application\nName=Viewer\nName[sr]=Pregled-sr\nName[sr_RS]=Pregled-RS\n"
     "Name[sr_RS@latin]=Pregled-latin\nExec=viewer\n",
     "sr_RS.UTF-8@latin", "Pregled-latin", "", "viewer", "", true},
    {"language alone when the country has no key",
     "[Desktop Entry]\nType=Application\nName=Player\nName[fr]=Lecteur\nName[fr_CA]=Lecteur CA\n"
     "Exec=vlc --started-from-file %U\nCategories=AudioVideo;Player;Recorder;\n",
     "fr_FR.UTF-8", "Lecteur", "", "vlc", "Multimedia", true},
    {"Flatpak export",
     "[Desktop Entry]\nType=Application\nName=GNU Image Manipulation Program\n"
     "Exec=/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=gimp-2.10 --file-forwarding org.gimp.GIMP "
     "@@ %U @@\nIcon=org.gimp.GIMP\nCategories=Graphics;2DGraphics;RasterGraphics;GTK;\nX-Flatpak=org.gimp.GIMP\n",
     "C", "GNU Image Manipulation Program", "org.gimp.GIMP", "/usr/bin/flatpak", "Graphics", true},
    {"env prefix with assignments",
     "[Desktop Entry]\nType=Application\nName=Editor\n"
     "Exec=env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/code.desktop GDK_BACKEND=x11 "
     "/home/me/opt/code/code --unity-launch %F\nCategories=Development;IDE;\n",
     "", "Editor", "", "/home/me/opt/code/code", "Development", true},
    {"quoted program with spaces and escapes",
     "[Desktop Entry]\nType=Application\nName=My\\sApp\n"
     "Exec=\"/home/me/Applications/My App/run \\\\\"fast\\\\\".sh\" --flag %F\nIcon=/home/me/Applications/My "
     "App/icon.png\n",
     "", "My App", "/home/me/Applications/My App/icon.png", "/home/me/Applications/My App/run \"fast\".sh", "", true},
    {"kept out of menus", "[Desktop Entry]\nType=Application\nName=Helper\nExec=helper\nNoDisplay=true\n", "", "Helper",
     "", "helper", "", false},
    {"hidden by the user", "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\nHidden=true\n", "", "Gone", "",
     "gone", "", false},
    {"a link is no application", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n", "", "Site", "", "",
     "", false},
    {"comments, blank lines and a key given twice",
     "# written by hand\n\n[Desktop Entry]\n# the name\nName=First\nName=Second\nType=Application\n"
     "Exec=/opt/first/bin/first\nCategories=Game;ArcadeGame;\n",
     "", "First", "", "/opt/first/bin/first", "Games", true},
};

} // namespace

TEST(DesktopEntry, ParsesRealWorldEntries)
{
    for (const EntryCase& c : kEntries) {
        SCOPED_TRACE(c.label);
        const auto e = parse(QByteArray(c.text), QString::fromUtf8(c.locale));
        // A failed ASSERT leaves the whole test, so later rows don't run; it has to come before
        // the result is dereferenced.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->name, QString::fromUtf8(c.name));
        EXPECT_EQ(e->icon, QString::fromUtf8(c.icon));
        // The quoted row passes two levels of escapes: the file's \\"fast\\" becomes \"fast\" as a
        // string value, and then "fast" by the quoting rules of Exec.
        EXPECT_EQ(execProgram(e->exec), QString::fromUtf8(c.program));
        // The label is a menu heading and not the raw key: Network gives Internet, AudioVideo
        // gives Multimedia. Extra keys such as 2DGraphics or GTK don't disturb it.
        EXPECT_EQ(kv::DesktopEntries::mainCategoryLabel(e->categories), QString::fromUtf8(c.category));
        EXPECT_EQ(e->isVisibleApplication(), c.visible);
    }
}

// Neither another group nor keys outside a group can replace [Desktop Entry]. The parser answers
// with an empty result, which callers have to test before use.
TEST(DesktopEntry, RejectsFilesWithoutTheEntryGroup)
{
    EXPECT_FALSE(parse("[Desktop Action x]\nName=Only an action\n", "C"));
    EXPECT_FALSE(parse("Name=No group at all\n", "C"));
    EXPECT_FALSE(parse("", "C"));
}

TEST(DesktopEntry, SplitsExecIntoArguments)
{
    // Field codes standing alone vanish without leaving an empty argument, %% shrinks to one
    // percent sign, and quotes keep "a b" together.
    EXPECT_EQ(splitExec("foo %f --x=%% \"a b\" %U"), (QStringList{"foo", "--x=%", "a b"}));
    // Both escape levels are undone here: \\$ becomes \$ and then $. The variable is not expanded.
    EXPECT_EQ(splitExec("\"/opt/x y/z\" \"\\\\$HOME\""), (QStringList{"/opt/x y/z", "$HOME"}));
    EXPECT_EQ(splitExec("   "), QStringList{});
    EXPECT_EQ(splitExec("prog \"\""), (QStringList{"prog", ""}));
    // With nothing after env there is no program to name, and env itself is not reported.
    EXPECT_EQ(execProgram("env"), QString());
}

// Folders are given in order of precedence. An entry is known by its path below applications, and
// the first folder holding that ID wins, even when its copy is hidden.
TEST(DesktopEntry, EarlierDataFoldersHideLaterOnes)
{
    kvtest::TempHome home;
    home.writeFile("user/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Mine\nExec=a\n");
    home.writeFile("user/applications/viewer.desktop", "[Desktop Entry]\nType=Application\nName=V\nHidden=true\n");
    home.writeFile("system/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Theirs\nExec=b\n");
    home.writeFile("system/applications/viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nExec=v\n");
    home.writeFile("system/applications/kde/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=t\n");

    const auto entries = kv::DesktopEntries::loadAll({home.path() + "/user", home.path() + "/system"}, "C");
    // Five files share three IDs: editor, viewer and kde-tool. The hidden viewer stays in the list
    // with its flag set, so leaving it out is up to the caller.
    ASSERT_EQ(entries.size(), 3);
    QHash<QString, kv::DesktopEntry> byId;
    for (const auto& e : entries)
        byId.insert(e.fileId, e);
    EXPECT_EQ(byId.value("editor.desktop").name, "Mine");
    // The user's hidden copy removes the system's application.
    EXPECT_TRUE(byId.value("viewer.desktop").hidden);
    // The slash in kde/tool.desktop becomes a dash in the ID, while path keeps the real location.
    EXPECT_EQ(byId.value("kde-tool.desktop").path, home.path() + "/system/applications/kde/tool.desktop");
}

namespace {

// Sets the locale variables for one scope and restores them afterwards.
class LocaleEnvironment {
public:
    // A null argument unsets its variable, which differs from setting it to an empty value. The
    // arguments follow the order of kNames.
    LocaleEnvironment(const char* language, const char* lcAll, const char* lcMessages, const char* lang)
    {
        const char* values[] = {language, lcAll, lcMessages, lang};
        for (int i = 0; i < 4; ++i) {
            m_saved[i] = qgetenv(kNames[i]);
            // Kept apart from the value, because an unset variable also reads as empty; without it
            // the destructor would create variables that were not there before.
            m_had[i] = qEnvironmentVariableIsSet(kNames[i]);
            if (values[i])
                qputenv(kNames[i], values[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    // Runs at the end of each loop pass, and also when a failed ASSERT leaves the test, so the
    // next object saves the real environment.
    ~LocaleEnvironment()
    {
        for (int i = 0; i < 4; ++i) {
            if (m_had[i])
                qputenv(kNames[i], m_saved[i]);
            else
                qunsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    QByteArray m_saved[4];
    bool m_had[4] = {};
};

} // namespace

TEST(DesktopEntry, LanguageComesBeforeTheLocaleAsInGLib)
{
    // Has German, French and Brazilian names but no Italian one, so the name that comes back tells
    // which variable decided.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n"
                             "Name[fr]=Fichiers\nName[pt_BR]=Arquivos\nExec=nautilus\n";
    // The second row shows LANGUAGE beating LC_ALL. The fourth shows that a list without a match
    // ends at the untranslated name and does not go on to LANG, or it would give Dateien.
    const struct {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* name;
    } cases[] = {
        {"fr", nullptr, nullptr, "de_DE.UTF-8", "Fichiers"},
        {"fr", "de_DE.UTF-8", nullptr, nullptr, "Fichiers"},
        {"it:pt_BR:de", nullptr, nullptr, "de_DE.UTF-8", "Arquivos"},   // the first language that has a name
        {"it", nullptr, nullptr, "de_DE.UTF-8", "Files"},               // none of the list has one
        {"", nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "Fichiers"},         // an empty LANGUAGE counts as unset
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "Dateien"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "(unset)");
        // Must exist before currentLocale() reads the variables, and must be a named object: a
        // temporary would restore them at once.
        LocaleEnvironment env(c.language, c.lcAll, c.lcMessages, c.lang);
        const auto e = parse(entry, kv::DesktopEntries::currentLocale());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->name, QString::fromUtf8(c.name));
    }
}
