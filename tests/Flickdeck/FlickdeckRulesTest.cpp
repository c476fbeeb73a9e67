/*
 * Pins down the rules of a card-by-card file triage: how a file's age, name and location become
 * texts and destinations, how a drag or key press becomes an action, and what the card shows for a
 * file. Rule tests feed literal values to plain functions and compare the results, with the
 * current time passed in and random generators seeded so that runs repeat. Tests that need folders
 * or archives create a TempHome first and build their paths from it. The preview model is driven
 * in a fixed order: setPath, then load, then its kind and image source are read. The closing test
 * steps a particle burst by hand, one update at a time.
 */
#include "Flickdeck/FireworksItem.h"
#include "Flickdeck/FlickdeckPreview.h"
#include "Flickdeck/FlickdeckRules.h"
#include "Format/FileKinds.h"
#include "Platform/Thumbnails.h"
#include "Services/FileIcons.h"
#include "ImportantItems/PreviewFixtures.h"
#include "support/Fifo.h"
#include "support/OpenWatch.h"
#include "support/TempHome.h"

#include <QDir>
#include <QSet>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::FlickdeckRules;

namespace {

// A fixed noon keeps the age tests independent of the clock. Noon also separates elapsed time from
// calendar days: 86399 seconds earlier is 12:00:01 on the previous date.
QDateTime base() { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); }

TEST(FlickdeckRules, FileAgeTexts)
{
    const QDateTime now = base();
    // Ages count whole 24-hour spans, so 86399 seconds is still "Today" and 86400 is "Yesterday".
    // Larger units divide the day count and drop the rest: 29 / 7 gives 4 weeks, 30 / 30 gives 1
    // month and 364 / 30 gives 12 months, until 365 days switches to the fixed text.
    const struct {
        qint64 secsAgo;
        const char* text;
    } cases[] = {
        {-3600, "Today"},                              // created in the future
        {0, "Today"},
        {86399, "Today"},
        {86400, "Yesterday"},
        {6 * 86400 + 23 * 3600, "6 days ago"},
        {7 * 86400, "1 weeks ago"},
        {29 * 86400, "4 weeks ago"},
        {30 * 86400, "1 months ago"},
        {364 * 86400, "12 months ago"},
        {365 * 86400, "Over a year ago"},
    };
    for (const auto& c : cases) {
        FlickdeckFile f;
        f.dateCreated = now.addSecs(-c.secsAgo);
        EXPECT_EQ(f.fileAge(now), c.text) << c.secsAgo;
    }
}

TEST(FlickdeckRules, RecordsAndSources)
{
    FlickdeckFile a;
    a.path = "/x";
    // A copy stays equal to its source, while a separately built record with the same path does
    // not. Equality therefore follows the record and not the path, and code looking for a file
    // must compare paths itself.
    FlickdeckFile b = a;
    EXPECT_EQ(a, b);
    FlickdeckFile c;
    c.path = "/x";
    EXPECT_FALSE(a == c);  // another record for the same file
    // Parsing takes the stored text, not the enumerator's name, so "manual" yields no value just
    // as an empty string does.
    EXPECT_EQ(queueSourceFromRaw("Manual Selection"), QueueSource::manual);
    EXPECT_FALSE(queueSourceFromRaw("manual"));
    EXPECT_FALSE(queueSourceFromRaw(""));
    EXPECT_EQ(rawValue(QueueSource::systemHygiene), "System Hygiene");
}

TEST(FlickdeckRules, SortDestinationsAreTheUsersOwnFolders)
{
    kvtest::TempHome home;
    const QString h = home.path();
    // An empty folder with an empty base name means the file has no sort destination, as for the
    // .json and .cpp names. A name without an extension, such as README, still goes to Documents.
    const struct {
        const char* name;
        QString folder;
        const char* base;
    } cases[] = {
        {"photo.HEIC", h + "/Pictures/Sorted", "Pictures"}, {"logo.svg", h + "/Pictures/Sorted", "Pictures"},
        {"song.flac", h + "/Music/Sorted", "Music"},        {"clip.webm", h + "/Videos/Sorted", "Videos"},
        {"setup.dmg", h + "/Downloads/Archives", "Downloads"}, {"data.xz", h + "/Downloads/Archives", "Downloads"},
        {"notes.json", "", ""},                             {"main.cpp", "", ""},
        {"README", h + "/Documents/Sorted", "Documents"},   {"report.pdf", h + "/Documents/Sorted", "Documents"},
    };
    for (const auto& c : cases) {
        const SortDestination d = sortDestination(c.name);
        EXPECT_EQ(d.folder, c.folder) << c.name;
        EXPECT_EQ(d.baseName, c.base) << c.name;
    }

    // Folders renamed or moved by the user's folder settings are followed.
    home.writeFile(".config/user-dirs.dirs", QByteArray("XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\n"
                                                          "XDG_PICTURES_DIR=\"/srv/photos\"\n"));
    // Destinations were already looked up above in this process, so these results show that the
    // settings file is taken into account on later calls too. $HOME is expanded, an absolute path
    // is used as it stands, and the base name is the last part of the configured folder:
    // /srv/photos gives "photos".
    EXPECT_EQ(sortDestination("clip.mkv").folder, h + "/Vidéos/Sorted");
    EXPECT_EQ(sortDestination("clip.mkv").baseName, "Vidéos");
    EXPECT_EQ(sortDestination("photo.jpg").folder, "/srv/photos/Sorted");
    EXPECT_EQ(sortDestination("photo.jpg").baseName, "photos");
}

TEST(FlickdeckRules, SafePaths)
{
    // The platform's rule with the user's settings, caches, data and state.
    kvtest::TempHome home;
    const QString h = home.path();
    // None of these paths is created here; the verdict comes from the path text. Protected folders
    // cover whatever lies below them, at any depth.
    for (const QString& p : {QStringLiteral("/etc/big.iso"), QStringLiteral("/usr/lib/a.so"), h + "/.cache/x.bin",
                             h + "/.config/app/x", h + "/.local/share/Kestrelvault/x.db", h + "/.local/state/x"})
        EXPECT_FALSE(isSafeToDelete(p)) << p.toStdString();
    // Matching respects whole folder names: /usr2 and .cache2 merely begin like protected folders
    // and stay deletable. A plain string prefix test would refuse both.
    for (const QString& p : {QStringLiteral("/media/drive/a.mov"), QStringLiteral("/usr2/a.mov"), h + "/Movies/a.mov",
                             h + "/.cache2/x.bin", h + "/Library/a.mov"})
        EXPECT_TRUE(isSafeToDelete(p)) << p.toStdString();
}

TEST(FlickdeckRules, InstallerNames)
{
    // The name is cut where the version or architecture begins, not at the first hyphen, so
    // google-chrome-stable survives whole. A space before the version is kept, as in "Firefox ".
    // Recognition and stripping differ on case: Tool.DMG counts as an installer but keeps its full
    // name, whereas a lower-case .appimage is stripped.
    const std::pair<const char*, const char*> cases[] = {
        {"Zoom-5.16.10-arm64.dmg", "Zoom"},
        {"Firefox 120.0.dmg", "Firefox "},
        {"Tool.DMG", "Tool.DMG"},
        {"code_1.85.1-1702462158_amd64.deb", "code"},
        {"zoom_amd64.deb", "zoom"},
        {"google-chrome-stable-120.0-1.x86_64.rpm", "google-chrome-stable"},
        {"Obsidian-1.4.16.AppImage", "Obsidian"},
        {"balenaEtcher-1.18.11-x64.appimage", "balenaEtcher"},
        {"Cursor-0.42.3-build-241016-x86_64.AppImage", "Cursor"},
        {"org.gimp.GIMP.flatpakref", "org.gimp.GIMP"},
        {"firefox_3358.snap", "firefox"},
    };
    for (const auto& [file, name] : cases) {
        EXPECT_TRUE(isInstaller(file)) << file;
        EXPECT_EQ(strippedInstallerName(file), name) << file;
    }
    // "debian" begins with the letters of a package extension but has no dot, so it must not pass
    // as an installer.
    for (const char* other : {"movie.mp4", "notes.txt", "archive.zip", "debian"})
        EXPECT_FALSE(isInstaller(other)) << other;
}

TEST(FlickdeckRules, SmartHintsKnowTheInstalledApplications)
{
    const auto app = [](Apps::AppKind kind, const char* name, const char* id, const char* package = "",
                        const char* path = "") {
        Apps::AppInfo a;
        a.kind = kind;
        a.name = name;
        a.bundleID = id;
        a.packageName = package;
        a.path = path;
        return a;
    };
    // The entries differ in which field can match a stripped file name. google-chrome-stable
    // equals the package name but not the id, org.gimp.GIMP equals the id, and firefox equals the
    // display name apart from case, since both id and package are firefox-esr. The two bundles
    // carry a version in their own names, so those have to be stripped before comparing.
    const InstalledAppNames installed({
        app(Apps::AppKind::debian, "Visual Studio Code", "code", "code"),
        app(Apps::AppKind::debian, "Google Chrome", "google-chrome", "google-chrome-stable"),
        app(Apps::AppKind::flatpak, "GIMP", "org.gimp.GIMP"),
        app(Apps::AppKind::bundle, "Obsidian-1.4.16", "Obsidian-1.4.16", "", "/home/u/Applications/Obsidian-1.4.16.AppImage"),
        app(Apps::AppKind::bundle, "Krita-5.2.2-x86_64", "Krita-5.2.2-x86_64", "", "/home/u/Applications/Krita-5.2.2-x86_64.AppImage"),
        app(Apps::AppKind::debian, "Firefox", "firefox-esr", "firefox-esr"),
    });
    const QDateTime now = base();
    // The age is set by moving the creation date back from the same now that is passed on, and a
    // missing hint becomes "none" so that both outcomes compare as text. A negative daysAgo gives
    // a date in the future.
    const auto hint = [&](const char* name, int daysAgo = 0) {
        return smartHint(QString("/d/") + name, now.addDays(-daysAgo), now, installed).value_or("none");
    };
    EXPECT_EQ(hint("code_1.85.1-1702462158_amd64.deb"), "✅ Visual Studio Code already installed");
    EXPECT_EQ(hint("google-chrome-stable-120.0-1.x86_64.rpm"), "✅ Google Chrome already installed");
    EXPECT_EQ(hint("org.gimp.GIMP.flatpakref"), "✅ GIMP already installed");
    // An AppImage's hint names the application, not the version it carries.
    EXPECT_EQ(hint("Obsidian-1.5.3.AppImage"), "✅ Obsidian already installed");
    EXPECT_EQ(hint("Krita-5.2.2-x86_64.AppImage"), "✅ Krita already installed");
    // An installed application wins over age: at 200 days this file would otherwise qualify for an
    // age hint.
    EXPECT_EQ(hint("firefox_3358.snap", 200), "✅ Firefox already installed");
    // Not installed: an installer's age, then the plain download ages.
    EXPECT_EQ(hint("Tool.deb", 75), "📦 Installer from 2+ months ago");
    // An installer that matches no installed application gets no hint while it is recent. The
    // month count is whole 30-day spans: 31 days gives 1+ and 75 days gives 2+.
    EXPECT_EQ(hint("Tool.AppImage", 20), "none");
    EXPECT_EQ(hint("Zoom-5.16.10-arm64.dmg", 31), "📦 Installer from 1+ months ago");
    EXPECT_EQ(hint("Tool.pkg", 75), "📦 Installer from 2+ months ago");
    EXPECT_EQ(hint("code.txt", 10), "none");   // a name alone makes no installer
    EXPECT_EQ(hint("movie.mp4", 200), "📅 Downloaded over 6 months ago");
    // Both limits are exclusive: 181 days is over 6 months but 180 is not, and 91 days is 3+
    // months but 90 gives nothing.
    EXPECT_EQ(hint("movie.mp4", 181), "📅 Downloaded over 6 months ago");
    EXPECT_EQ(hint("movie.mp4", 180), "📅 Downloaded 3+ months ago");
    EXPECT_EQ(hint("movie.mp4", 91), "📅 Downloaded 3+ months ago");
    EXPECT_EQ(hint("movie.mp4", 90), "none");
    EXPECT_EQ(hint("movie.mp4", -5), "none");
}

TEST(FlickdeckRules, DirectionsStampsAndKeys)
{
    // One mapping of directions serves the drag, the stamp and the keys.
    EXPECT_EQ(swipeDecision(150, -300, "Tetherfold", "Tidyloom"), FlickdeckAction::keep);
    // A drag must pass 100, not just reach it. The two texts are the settings for up and down in
    // that order, and they have no say in left or right, which is why empty ones still give trash
    // below.
    EXPECT_EQ(swipeDecision(0, -100, "Tetherfold", "Tidyloom"), std::nullopt);
    EXPECT_EQ(swipeDecision(0, -101, "Tetherfold", "Tidyloom"), FlickdeckAction::tetherfold);
    EXPECT_EQ(swipeDecision(0, -101, "Skip", "Tidyloom"), FlickdeckAction::keep);
    // An unknown setting falls back to tidyloom instead of leaving the direction without an
    // action.
    EXPECT_EQ(swipeDecision(0, 101, "Tetherfold", "bogus"), FlickdeckAction::tidyloom);
    EXPECT_EQ(swipeDecision(0, 101, "Tetherfold", "Tetherfold"), FlickdeckAction::tetherfold);
    EXPECT_EQ(swipeDecision(-101, 0, "", ""), FlickdeckAction::trash);

    EXPECT_EQ(stampFor(100, 0), std::nullopt);
    EXPECT_EQ(stampFor(100.5, 0), FlickdeckAction::keep);
    EXPECT_EQ(stampFor(-100.5, 0), FlickdeckAction::trash);
    EXPECT_EQ(stampFor(150, -150), FlickdeckAction::keep);
    EXPECT_EQ(stampFor(0, -101), FlickdeckAction::tetherfold);
    EXPECT_EQ(stampFor(0, 101), FlickdeckAction::tidyloom);
    // Each axis is measured by itself: this drag is about 140 long diagonally, yet neither part
    // passes 100, so there is no stamp.
    EXPECT_EQ(stampFor(99, 99), std::nullopt);

    // Setting texts are case-sensitive. The last two rows, a lower-case spelling and an empty
    // text, take the same fallback face as the Sort setting.
    const struct {
        const char* setting;
        const char* label;
        const char* color;
        FlickdeckAction action;
    } faces[] = {{"Tetherfold", "External", "blue", FlickdeckAction::tetherfold},
                 {"Tidyloom", "Sort", "orange", FlickdeckAction::tidyloom},
                 {"Skip", "Later", "gray", FlickdeckAction::keep},
                 {"tetherfold", "Sort", "orange", FlickdeckAction::tidyloom},
                 {"", "Sort", "orange", FlickdeckAction::tidyloom}};
    for (const auto& f : faces) {
        const KeyFace k = keyFace(f.setting);
        EXPECT_EQ(k.label, f.label);
        EXPECT_EQ(k.color, f.color);
        EXPECT_EQ(k.action, f.action);
        // The key and a drag the same way decide the same.
        EXPECT_EQ(actionForSwipeSetting(f.setting), f.action);
    }
    // Keys light per axis and can light together, unlike a swipe decision, which settles on one
    // action. An offset of 50 lights nothing, while 60 does.
    const LitKeys lit = litKeys(-60, -60);
    EXPECT_TRUE(lit.up && lit.left && !lit.down && !lit.right);
    const LitKeys none = litKeys(50, 50);
    EXPECT_FALSE(none.up || none.left || none.down || none.right);

    // The action, not the drag, picks the exit side: a card dragged up by 120 still leaves
    // downwards for tidyloom. That axis is replaced by 1000 and the other keeps its drag offset,
    // so the card carries on from where it was.
    EXPECT_EQ(flyOutOffset(FlickdeckAction::tidyloom, {30, -120}), QSizeF(30, 1000));
    EXPECT_EQ(flyOutOffset(FlickdeckAction::trash, {-120, 40}), QSizeF(-1000, 40));
}

TEST(FlickdeckRules, JoystickThresholds)
{
    // Here the vertical axis comes first, the reverse of the swipe rule: 200 right with 60 up
    // gives tetherfold. The limit of 50 is exclusive. The knob moves by 0.3 of the offset and is
    // held to 50 on each axis, so 200 gives 60 and is cut to 50, while -60 gives -18.
    const struct {
        double x, y;
        std::optional<FlickdeckAction> direction;
        QSizeF knob;
    } cases[] = {
        {40, 0, std::nullopt, {12, 0}},
        {0, -51, FlickdeckAction::tetherfold, {0, -15.3}},
        {0, 50, std::nullopt, {0, 15}},
        {50, 0, std::nullopt, {15, 0}},
        {0, 50.5, FlickdeckAction::tidyloom, {0, 15.15}},
        {200, -60, FlickdeckAction::tetherfold, {50, -18}},
        {-300, 20, FlickdeckAction::trash, {-50, 6}},
        {80, 0, FlickdeckAction::keep, {24, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joystickDirection(c.x, c.y), c.direction) << c.x << "," << c.y;
        const QSizeF k = stickOffset(c.x, c.y);
        EXPECT_NEAR(k.width(), c.knob.width(), 1e-9);
        EXPECT_NEAR(k.height(), c.knob.height(), 1e-9);
    }
}

TEST(FlickdeckRules, TestViewArrowKeys)
{
    QSizeF s(0, 0);
    // A press adds 20 up to a limit of 170: eight presses reach 160, and the ninth stops at 170
    // instead of 180. The caller holds the offset and passes it back in on each call.
    for (int i = 0; i < 9; ++i)
        s = joystickKeyStep(ArrowKey::right, true, s);
    EXPECT_EQ(s, QSizeF(170, 0));
    s = joystickKeyStep(ArrowKey::up, true, s);
    EXPECT_EQ(s, QSizeF(170, -20));
    s = joystickKeyStep(ArrowKey::right, false, s);  // a release snaps only its own axis
    EXPECT_EQ(s, QSizeF(0, -20));
    // Releasing down clears the vertical offset although up had set it, so a release resets its
    // axis whichever of the two keys moved it.
    s = joystickKeyStep(ArrowKey::down, false, s);
    EXPECT_EQ(s, QSizeF(0, 0));
    for (int i = 0; i < 12; ++i)
        s = joystickKeyStep(ArrowKey::left, true, s);
    EXPECT_EQ(s, QSizeF(-170, 0));
    for (int i = 0; i < 12; ++i)
        s = joystickKeyStep(ArrowKey::down, true, s);
    EXPECT_EQ(s, QSizeF(-170, 170));
}

TEST(FlickdeckRules, ProgressAndVictoryTexts)
{
    EXPECT_EQ(encouragement(0, 10), "Let's free some space!");
    EXPECT_EQ(encouragement(3, 10), "You're making room!");
    EXPECT_EQ(encouragement(9, 10), "Final stretch!");

    // The stats are filled by position: kept, trashed, linked, sorted, then bytes. Swapping two
    // counts would still compile and quietly change the wording.
    VictoryStats keptOnly{3, 0, 0, 0, 0};
    EXPECT_TRUE(isVerificationRun(keptOnly));
    EXPECT_EQ(victorySubtitle(keptOnly, "x"), "You humanly verified 3 items.");
    EXPECT_EQ(victorySpeech(keptOnly, "Fantastic!"), "Verification Complete. You humanly verified 3 items.");
    EXPECT_EQ(totalBox(keptOnly), "peace");
    EXPECT_EQ(victorySubtitle({1, 0, 0, 0, 0}, "x"), "You humanly verified 1 items.");

    // The two predicates part here: a run with links alone is not a verification run, yet it uses
    // the verification wording because nothing was trashed.
    VictoryStats linkedOnly{0, 0, 2, 0, 0};
    EXPECT_FALSE(isVerificationRun(linkedOnly));
    EXPECT_TRUE(usesVerificationWording(linkedOnly));
    // Only kept files count as verified; links and sorts have tiles of their own.
    EXPECT_EQ(victorySubtitle(linkedOnly, "x"), "You humanly verified 0 items.");
    EXPECT_EQ(victorySpeech(linkedOnly, "Victory!"), "Verification Complete. You humanly verified 0 items.");
    EXPECT_EQ(victorySubtitle({0, 0, 0, 1, 0}, "x"), "You humanly verified 0 items.");
    EXPECT_EQ(victorySubtitle({2, 0, 1, 1, 0}, "x"), "You humanly verified 2 items.");

    VictoryStats trashedOne{0, 1, 0, 0, 2000000};
    // The speech adds its own exclamation mark to the headline, hence the doubled one, and an
    // empty headline is replaced by "Amazing work". Sizes are decimal, so 2000000 bytes are spoken
    // as 2 Megabytes.
    EXPECT_EQ(victorySpeech(trashedOne, "Victory!"), "Victory!! You cleared 1 item and reclaimed 2 Megabytes.");
    EXPECT_EQ(victorySpeech(trashedOne, ""), "Amazing work! You cleared 1 item and reclaimed 2 Megabytes.");
    EXPECT_EQ(totalBox(trashedOne), "reclaimed");
    // The total box looks at the bytes, not the number of trashed files: two files of no size give
    // "peace", while the speech still counts them as cleared.
    VictoryStats trashedFree{0, 2, 0, 0, 0};
    EXPECT_EQ(totalBox(trashedFree), "peace");
    EXPECT_EQ(victorySpeech(trashedFree, "Well Done!"), "Well Done!! You cleared 2 items and reclaimed Zero Bytes.");

    EXPECT_EQ(spokenBytes(1500000000000), "1.5 Terabytes");
    EXPECT_EQ(spokenBytes(999), "999 Bytes");
    EXPECT_EQ(spokenBytes(1), "1 byte");
}

TEST(FlickdeckPreview, ArchiveListing)
{
    kvtest::TempHome home;
    // With 25 files the listing has to stop at its limit of 20. The names ending in a slash become
    // folder entries, which must not take up rows.
    QStringList names;
    for (int i = 0; i < 25; ++i)
        names << QString("f%1.txt").arg(i);
    names << "dirA/" << "dirB/" << "dirC/";
    const QString zip = home.path() + "/many.zip";
    kvtest::writeArchive(zip, "zip", names);
    const auto listed = FlickdeckPreviewRules::listArchiveContents(zip);
    // An assertion that ends the test is needed here because the lines below dereference the
    // optional.
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 20);
    for (const QString& n : *listed)
        EXPECT_FALSE(n.endsWith('/'));

    const QString tgz = home.path() + "/logs.tar.gz";
    kvtest::writeArchive(tgz, "tar.gz", {"a.log", "b.log"});
    EXPECT_EQ(FlickdeckPreviewRules::listArchiveContents(tgz)->size(), 2);

    // A plain gzip file is named, not opened; upper-case .TAR.GZ is plain too.
    EXPECT_EQ(*FlickdeckPreviewRules::listArchiveContents(home.path() + "/notes.txt.gz"), QStringList{"Content: notes.txt"});
    EXPECT_EQ(*FlickdeckPreviewRules::listArchiveContents(home.path() + "/B.TAR.GZ"), QStringList{"Content: B.TAR"});

    // The escape \x04 ends at the g, which is no hex digit. A filler word starting with a to f
    // would be absorbed into the escape and change the bytes.
    kvtest::writeBytes(home.path() + "/broken.zip", "PK\x03\x04garbage");
    // An unreadable archive gives no value at all, which callers can tell apart from a list that
    // is empty.
    EXPECT_FALSE(FlickdeckPreviewRules::listArchiveContents(home.path() + "/broken.zip"));
    for (const char* other : {"x.rar", "x.7z", "x.dmg"})
        EXPECT_FALSE(FlickdeckPreviewRules::listArchiveContents(home.path() + "/" + other)) << other;

    // A name holding a line break stays on its row.
    const QString odd = home.path() + "/odd.zip";
    kvtest::writeArchive(odd, "zip", {"two\nlines.txt"});
    EXPECT_EQ(*FlickdeckPreviewRules::listArchiveContents(odd), QStringList{"two⏎lines.txt"});
}

// The cards list exactly the archives the file-kind table names: a zip
// under Java's names and compressed tars under their short names are
// listed, a zip under another name is not, and a rar card is not held up by
// a listing that would only be refused.
TEST(FlickdeckPreview, OneListOfListedArchives)
{
    kvtest::TempHome home;
    // The .tbz and .txz files are written in the tar.gz format on purpose of the table: the name
    // decides whether an archive is listed, while reading copes with a compression other than the
    // one the name suggests.
    const struct {
        const char* name;
        const char* format;
    } listed[] = {{"tool.jar", "zip"}, {"site.WAR", "zip"}, {"app.ear", "zip"},
                  {"logs.tgz", "tar.gz"}, {"logs.tbz", "tar.gz"}, {"logs.txz", "tar.gz"}};
    for (const auto& a : listed) {
        kvtest::writeArchive(home.path() + "/" + a.name, a.format, {"dir/", "dir/a.class"});
        EXPECT_EQ(FlickdeckPreviewRules::listArchiveContents(home.path() + "/" + a.name), QStringList{"dir/a.class"})
            << a.name;
    }
    kvtest::writeArchive(home.path() + "/tool.apk", "zip", {"a.class"});
    EXPECT_FALSE(FlickdeckPreviewRules::listArchiveContents(home.path() + "/tool.apk"));
    // Walks the table itself, so an extension added for card listings under another kind fails
    // here without a new test row.
    for (const QString& e : FileKinds::extensions(FileKinds::CardListing))
        EXPECT_EQ(FileKinds::kindOfExtension(e, FileKinds::CardListing), FileKinds::Kind::Archive) << e.toStdString();

    kvtest::writeBytes(home.path() + "/photos.rar", "Rar!\x1a\x07\x00");
    FlickdeckPreviewModel rar;
    rar.setPath(home.path() + "/photos.rar");
    rar.load();
    // The kind is read directly after load, with no event loop turned in between, so a detour
    // through a pending listing would show up here.
    EXPECT_EQ(rar.kind(), "image") << "straight to its picture";
}

// A scanned name replaced by a link before its card comes up shows as a
// link: the card asks for the link's own icon, and what it points at (a
// private file, a named pipe, an archive, a folder) is never opened.
TEST(FlickdeckPreview, ALinkShowsAsALinkAndItsTargetIsNeverRead)
{
    kvtest::TempHome home;
    const QString secret = home.writeFile("private/secret.pdf", "%PDF-1.4 not for the card");
    ASSERT_TRUE(QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString fifo = home.path() + "/private/pipe";
    // Opening a pipe for reading normally blocks until a writer appears, so a card that followed
    // the link could hang and not merely fail.
    ASSERT_TRUE(kvtest::makeFifo(fifo));
    const QString zip = home.path() + "/private/bundle.zip";
    kvtest::writeArchive(zip, "zip", {"inside.txt"});
    ASSERT_TRUE(QDir().mkpath(home.path() + "/private/folder"));
    // The watch starts after the targets are written, which keeps the test's own writes out of the
    // record, and before any card is loaded.
    kvtest::OpenWatch watch;
    for (const QString& target : {secret, fifo, zip})
        watch.watchFile(target);

    struct Case {
        const char* name;
        QString target;
    };
    // Each link's name suggests a different treatment, such as document, video, picture, archive
    // or text, so the link check has to come before the choice by extension.
    for (const Case& c : {Case{"report.pdf", secret}, Case{"clip.mp4", fifo}, Case{"photo.jpg", secret},
                          Case{"photos.zip", zip}, Case{"notes.txt", home.path() + "/private/folder"}}) {
        SCOPED_TRACE(c.name);
        const QString link = home.path() + "/Downloads/" + c.name;
        ASSERT_TRUE(QDir().mkpath(home.path() + "/Downloads"));
        ASSERT_TRUE(QFile::link(c.target, link));
        FlickdeckPreviewModel card;
        card.setPath(link);
        card.load();
        EXPECT_EQ(card.kind(), "image");
        EXPECT_TRUE(card.isIcon()) << card.imageSource().toStdString();
        // Percent-encoding also turns the slashes of the path into %2F, so the whole path travels
        // as a single id behind the provider's name.
        EXPECT_EQ(card.imageSource(), "image://fileicon/" + QString::fromUtf8(QUrl::toPercentEncoding(link)));
        EXPECT_TRUE(card.fileList().isEmpty());
        // The picture the card names, fetched as its provider would.
        const QString source = card.imageSource();
        // The fetch runs inside the watch because naming the right source is not enough; producing
        // the picture must leave the target unopened too. The icon function takes the id still
        // encoded, while the thumbnail function needs it decoded to a file name. A source with
        // neither prefix gives a null image and fails the check below.
        const QImage shown = watch.run([&] {
            for (const QString& scheme : {QStringLiteral("image://fileicon/"), QStringLiteral("image://thumbnail/")}) {
                if (!source.startsWith(scheme))
                    continue;
                const QString id = source.mid(scheme.size());
                return scheme.contains("fileicon")
                           ? FileIcons::iconImage(id, 64)
                           : Thumbnails::thumbnail(QFile::decodeName(QByteArray::fromPercentEncoding(id.toLatin1())), 64);
            }
            return QImage();
        });
        EXPECT_FALSE(shown.isNull());
    }
    // Gathers outstanding events before the list is examined.
    watch.poll();
    EXPECT_TRUE(watch.opened().isEmpty()) << watch.opened().join(", ").toStdString();

    // A plain file still gets its picture.
    const QString plain = home.writeFile("Downloads/plain.pdf", "%PDF-1.4");
    FlickdeckPreviewModel card;
    card.setPath(plain);
    card.load();
    // The contrast case: a regular file with the same extension gets a thumbnail, so the icons
    // above come from the links and not from the file type.
    EXPECT_FALSE(card.isIcon());
    EXPECT_TRUE(card.imageSource().startsWith("image://thumbnail/")) << card.imageSource().toStdString();
}

TEST(FlickdeckPreview, GeneratedDemoContent)
{
    // The fixed seed makes all 50 rounds and the page drawn afterwards repeatable. The generator
    // is shared, so changing the number of rounds changes that page.
    QRandomGenerator random(7);
    for (int i = 0; i < 50; ++i) {
        const QStringList names = FlickdeckPreviewRules::generateFakeArchiveContents(random);
        ASSERT_GE(names.size(), 12);
        ASSERT_LE(names.size(), 35);
        EXPECT_TRUE(names.first().startsWith("File_1."));
        // The last number equals the list size, which ties the numbering to a run from 1 up to the
        // count.
        EXPECT_TRUE(names.last().startsWith(QString("File_%1.").arg(names.size())));
    }
    // The layout is given from the bottom while pixel rows count from the top, so a row is 800
    // minus y: the title's upper edge at 740 becomes row 60. The sampled points sit well inside or
    // outside a bar, away from its edges.
    const QImage page = FlickdeckPreviewRules::createDocumentPreviewImage({600, 800}, random);
    ASSERT_EQ(page.size(), QSize(600, 800));
    // Title bar from y = 700 to 740 (bottom-up), that is rows 60 to 99 from the top.
    EXPECT_NE(page.pixelColor(300, 80), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(300, 50), QColor(Qt::white));
    // The last text line at y = 116 (rows 672 to 683 from the top), none below.
    EXPECT_NE(page.pixelColor(50, 678), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(50, 700), QColor(Qt::white));
    const QImage photo = FlickdeckPreviewRules::createVacationPhotoImage({800, 600});
    EXPECT_EQ(photo.size(), QSize(800, 600));
    EXPECT_GT(photo.pixelColor(10, 590).blueF(), photo.pixelColor(10, 590).redF());  // sea below
}

TEST(Fireworks, BurstsAndSteps)
{
    QRandomGenerator random(3);
    Fireworks f;
    f.createExplosion(random);
    // Stops the test if the burst is empty, since the loop compares with the first particle. All
    // particles share one colour and one starting x, and the start keeps 100 away from the edges
    // of an 800 by 600 area.
    ASSERT_EQ(f.particles.size(), 30);
    for (const Particle& p : f.particles) {
        EXPECT_EQ(p.color, f.particles.first().color);
        EXPECT_EQ(p.x, f.particles.first().x);
        EXPECT_GE(p.x, 100);
        EXPECT_LE(p.x, 700);
        EXPECT_GE(p.y, 100);
        EXPECT_LE(p.y, 500);
    }
    // Every burst takes one of the palette's seven colours (its red, not
    // the pure red of the screen).
    QSet<QRgb> colours;
    // With seven equally likely colours, 200 bursts leave a negligible chance of missing one, and
    // the seed makes the outcome repeat. Comparing whole sets catches a missing colour as well as
    // a foreign one.
    for (int i = 0; i < 200; ++i) {
        Fireworks burst;
        burst.createExplosion(random);
        colours << burst.particles.first().color.rgba();
    }
    EXPECT_EQ(colours, (QSet<QRgb>{0xFFFF453A, 0xFFFFD60A, 0xFF0A84FF, 0xFF30D158, 0xFFBF5AF2, 0xFFFF9F0A, 0xFFFFFFFF}));
    Fireworks one;
    // One update moves the particle with its old velocity and then adds 0.05 to the vertical one:
    // y goes from 100 to 97, and vy from -3 to -2.95. Opacity drops by the last field, from 1.0 to
    // 0.97.
    one.particles << Particle{100, 100, 3, -3, Qt::red, 2, 1.0, 0.03};
    one.updateParticles();
    EXPECT_DOUBLE_EQ(one.particles[0].x, 103);
    EXPECT_DOUBLE_EQ(one.particles[0].y, 97);
    EXPECT_DOUBLE_EQ(one.particles[0].vy, -2.95);
    EXPECT_DOUBLE_EQ(one.particles[0].opacity, 0.97);
    // These 33 updates make 34 with the one above. At 0.03 each, 33 would leave an opacity of
    // about 0.01, and the 34th takes it below zero, which removes the particle.
    for (int i = 1; i < 34; ++i)
        one.updateParticles();
    EXPECT_TRUE(one.particles.isEmpty());
    Fireworks exact;
    // 0.5 is exact in binary, so the subtraction gives a true zero. Repeated steps of 0.03 are
    // subject to rounding and could not test that boundary reliably.
    exact.particles << Particle{0, 0, 0, 0, Qt::red, 2, 0.5, 0.5};
    exact.updateParticles();
    EXPECT_TRUE(exact.particles.isEmpty());  // reaching exactly 0 removes it
}

} // namespace
