/*
 * Checks how files left in a home folder are matched to an application, measured, sorted into
 * categories and given their starting choice. A match on the identifier is taken as certain, while
 * a match on the name alone is a guess and starts unchecked. The tests write files below a
 * temporary home and call find() on an application filled in by hand or taken from a scan. find()
 * gets no folders as arguments, so the home and any XDG variable must be set up before the call.
 */
#include "Apps/Leftovers.h"
#include "AppsFixture.h"
#include "Files/FileWalker.h"

using namespace appstest;
using kv::Leftovers::Match;

// Case is ignored throughout. An identifier may be followed by a dot and more text, while a name
// has to be the whole entry.
TEST(Leftovers, MatchesIdentifiersExactlyOrAsPrefixAndNamesOnlyWhole)
{
    const QStringList ids{"com.example.notes", "notes-app"};
    const QStringList names{"Notes"};
    struct Case {
        const char* entry;
        Match expected;
    };
    // In the last row the identifier is followed by a dot and nothing else, which is not enough
    // for a match.
    const Case cases[] = {
        {"com.example.notes", Match::identifier},
        {"COM.Example.Notes", Match::identifier},
        {"com.example.notes.plist", Match::identifier},
        {"com.example.notes.desktop", Match::identifier},
        {"notes-app", Match::identifier},
        {"notes", Match::name},
        {"NOTES", Match::name},
        {"com.example.notesync", Match::none},       // prefix without the dot
        {"org.com.example.notes", Match::none},      // contains the id
        {"AppleNotes", Match::none},                 // contains the name
        {"Notes Backup", Match::none},
        {"com.example.notes.", Match::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(kv::Leftovers::match(c.entry, ids, names), c.expected);
    }
    // Names of three characters or fewer never match by name.
    EXPECT_EQ(kv::Leftovers::match("zip", {"org.zip.Zip"}, {"Zip"}), Match::none);
    // Four characters are enough, so Mail matches where Zip does not. The identifier org.x.Mail
    // plays no part, as mail is only its end.
    EXPECT_EQ(kv::Leftovers::match("mail", {"org.x.Mail"}, {"Mail"}), Match::name);
}

TEST(Leftovers, FindsAndMeasuresLeftoversInEveryFolder)
{
    kvtest::TempHome home;
    const QString id = "org.example.Notes";
    home.writeFile(".local/share/" + id + "/notes.db", 40'000);
    home.writeFile(".config/" + id + "/settings.ini", 3'000);
    const QString prefs = home.writeFile(".config/" + id + ".conf", 5'000);
    home.writeFile(".cache/" + id + "/thumbs/a.png", 90'000);
    home.writeFile(".cache/Notes/old.bin", 10'000);                  // by name only
    home.writeFile(".local/state/" + id + ".log", 7'000);
    home.writeFile(".local/state/" + id + "/window.json", 100);
    home.writeFile(".var/app/" + id + "/data/x", 1'000);
    home.writeFile(".config/autostart/" + id + ".desktop", 200);
    home.writeFile(".config/systemd/user/" + id + ".service", 200);
    home.writeFile(".local/share/applications/" + id + ".desktop", 300);
    // Not this application's.
    home.writeFile(".cache/." + id + "/hidden", 1'000);
    home.writeFile(".config/MyNotes/x", 1'000);
    // Begins with the identifier, but no dot follows it, so it belongs to another application.
    home.writeFile(".cache/org.example.NotesSync/x", 1'000);
    // Has exactly the identifier as its name, but lies in the Trash and must not be offered again.
    home.writeFile(".local/share/Trash/files/" + id, 1'000);

    kv::Apps::AppInfo app;
    app.name = "Notes";
    app.bundleID = id;
    const QList<kv::Apps::AssociatedFile> found = kv::Leftovers::find(app);

    QStringList seen;
    for (const auto& f : found)
        seen << f.category + ": " + f.path.mid(home.path().size() + 1);
    // The order is part of the check. One folder can feed several categories: in .config a folder
    // is Application Support and a .conf file Preferences; in .local/state a .log file is Logs and
    // a folder Saved Application State.
    const QStringList expected{
        "Application Support: .local/share/" + id,
        "Application Support: .config/" + id,
        "Caches: .cache/Notes",
        "Caches: .cache/" + id,
        "Preferences: .config/" + id + ".conf",
        "Logs: .local/state/" + id + ".log",
        "Saved Application State: .local/state/" + id,
        "Containers: .var/app/" + id,
        "LaunchAgents: .config/autostart/" + id + ".desktop",
        "LaunchAgents: .config/systemd/user/" + id + ".service",
        "Desktop Entries: .local/share/applications/" + id + ".desktop",
    };
    EXPECT_EQ(seen.join("\n"), expected.join("\n"));

    for (const auto& f : found) {
        SCOPED_TRACE(f.path.toStdString());
        EXPECT_EQ(f.size, kv::FileWalker::allocatedSize(f.path));
        EXPECT_GT(f.size, 0) << "a single file counts its own size";
        // User data starts unchecked even when its identifier matches. Elsewhere only .cache/Notes
        // does, being matched by name.
        const bool userData = f.category == "Application Support" || f.category == "Containers";
        EXPECT_EQ(kv::Leftovers::startsSelected(f), !userData && !f.path.endsWith("/Notes"));
    }
    // The fifth result is the .conf file; its size is compared with a second way of measuring.
    EXPECT_EQ(found[4].size, allocated(prefs));
}

TEST(Leftovers, AnXdgFolderThatIsTheHomeFolderIsNotSearched)
{
    kvtest::TempHome home;
    home.writeFile("Notes/mine.txt", 100);
    home.writeFile(".cache/Notes/c", 100);
    // With the configuration folder set to the home folder, the user's own ~/Notes would look like
    // a leftover matched by name.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    kv::Apps::AppInfo app;
    app.name = "Notes";
    app.bundleID = "org.example.Notes";
    const auto found = kv::Leftovers::find(app);
    // Only .cache/Notes remains; the cache folder is still searched as usual.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].category, "Caches");
}

// An AppImage that no desktop entry names is called after its file, version
// and architecture and all; what it leaves is named after the application.
TEST(Leftovers, AnAppImageLeavesWhatIsNamedAfterTheApplication)
{
    kvtest::TempHome home;
    const QString image = writeAppImage(home, "Applications/SketchPad-2.1.0-x86_64.AppImage");
    home.writeFile(".config/SketchPad/settings.json", 2'000);
    home.writeFile(".cache/sketchpad/tiles.bin", 30'000);
    home.writeFile(".config/SketchPadPro/x", 100);   // another application's
    FakeRunner fake;
    // No desktop entry exists, so the name comes from the file and still carries 2.1.0 and x86_64.
    // Leftovers are found only if both are dropped first.
    const QList<kv::Apps::AppInfo> apps = kv::InstalledApps::scan(fixtureLocations(home), fake.runner(), {});
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].path, image);
    QStringList seen;
    for (const auto& f : kv::Leftovers::find(apps[0])) {
        seen << f.category + ": " + f.path.mid(home.path().size() + 1);
        EXPECT_TRUE(f.matchedByName);
        EXPECT_FALSE(kv::Leftovers::startsSelected(f)) << "a guess from a name is left to the user";
    }
    EXPECT_EQ(seen, QStringList({"Application Support: .config/SketchPad", "Caches: .cache/sketchpad"}));

    struct Case {
        const char* name;
        const char* bare;
    };
    // Version and architecture go whether a dash or an underscore joins them, together or alone:
    // krita-5.2.2-x86_64 gives krita. A plain name comes back unchanged.
    const Case cases[] = {{"SketchPad-x86_64", "SketchPad"}, {"Obsidian-1.4.16", "Obsidian"},
                          {"krita-5.2.2-x86_64", "krita"},  {"Notes", "Notes"},
                          {"Tool_v2_aarch64", "Tool"}};
    for (const Case& c : cases)
        EXPECT_EQ(kv::InstalledApps::withoutVersion(c.name), c.bare) << c.name;
}
