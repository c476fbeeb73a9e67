/*
 * Holds the legend texts in a compiled-in table and finds them by enum value. A ScreenType picks
 * the row in both the name table and the text table, and a ContentType picks the text within the
 * row, so the enums and tables must keep the same order. Callers that hold a string first turn it
 * into an enum with the FromRaw functions, which give nullopt for an unknown name, and then ask
 * content(). The name lists are built through rawValue(), so each listed name converts back to its
 * own enum value.
 */
#include "Marketing/LegendContent.h"

#include <array>

namespace kv::LegendContentProvider {

namespace {
const char* const kScreenNames[] = {"Dashboard",  "System Junk",    "Large Files",  "Tetherfold\u2122", "Farsift\u2122",
                                    "Duplicates", "Disk Breakdown", "Flickdeck\u2122", "System Hygiene", "Performance",
                                    "App Manager", "Disk Explorer", "External Drives", "Affiliate Dashboard"};
// Indexed by ContentType under the same rule: specs is 0, marketing 1 and training 2.
const char* const kContentNames[] = {"Technical Specs", "Marketing Copy", "Training Steps"};

// The three texts of one screen. The rows below fill the fields by position, and as all are
// QStrings, two texts given in the wrong order would still compile.
struct Texts {
    QString specs, marketing, training;
};

// The table sits inside a function so that it is built on the first call rather than at program
// start. A static object elsewhere can therefore ask for a text while it is being initialised.
const std::array<Texts, kScreenTypeCount>& texts()
{
    // Rows follow ScreenType: the fourth row, index 3, is tetherfold. One row too many fails to
    // compile, but one too few compiles and leaves the last screen with three empty strings. The
    // outer braces belong to std::array and the inner ones to the plain array it wraps. The
    // language runs this initialisation once, even when several threads arrive together.
    static const std::array<Texts, kScreenTypeCount> t = {{
        {QStringLiteral("DASHBOARD OVERVIEW\n\n• REAL-TIME MONITORING\n  CPU, Memory, Disk usage at a glance.\n\n• SMART SCAN STATUS\n  Instant visualization of system health.\n\n• ACTION CENTER\n  One-click access to Cleanup tools.\n\n• PRIVACY FIRST\n  Local-only processing."), QStringLiteral("YOUR COMPUTER, AT A GLANCE.\n\nThe Dashboard is your mission control.\n\nInstantly see what's taking up space, check your system's pulse, and launch powerful cleanup tools with a single click.\n\nBeautiful, dark-mode native design fits right into your workflow. 🚀"), QStringLiteral("HOW TO USE\n\n1. OPEN\n   Launch the app and look at the Dashboard.\n\n2. REVIEW\n   Check used and free space.\n\n3. ACT\n   Start a cleanup tool from the cards.")},
        {QStringLiteral("SYSTEM JUNK MODULE\n\n• CACHE CLEANUP\n  Clears stale application and browser caches.\n\n• LOG ROTATION\n  Removes old logs that only take up room.\n\n• TRASH AWARENESS\n  Shows what the Trash still holds.\n\n• SAFE BY DEFAULT\n  Nothing leaves without your say-so."), QStringLiteral("RECLAIM YOUR SPACE.\n\nCaches, logs and leftovers pile up quietly.\n\nClear them safely in one click and get gigabytes back. 🧹"), QStringLiteral("CLEANUP STEPS\n\n1. SCAN\n   Press Scan to find junk.\n\n2. SELECT\n   Tick the items you want gone.\n\n3. CLEAN\n   Move them to the Trash.")},
        {QStringLiteral("LARGE FILE FINDER\n\n• SIZE THRESHOLDS\n  Pick the minimum size that matters to you.\n\n• FAST SCANNING\n  Walks your folders in seconds.\n\n• PROTECTED PATHS\n  System files are never offered.\n\n• ONE-CLICK ACTIONS\n  Trash or move files to another drive."), QStringLiteral("SIZE MATTERS.\n\nThe biggest files are rarely the ones you remember.\n\nFind them in seconds and decide what stays. 🐘"), QStringLiteral("FINDING GIANTS\n\n1. SET SIZE\n   Choose the minimum file size.\n\n2. SCAN\n   Let the scanner walk your folders.\n\n3. DECIDE\n   Trash or move the largest files.")},
        {QStringLiteral("TETHERFOLD™ TECHNOLOGY\n\n• MOVE AND LINK\n  Large files move, a link stays behind.\n\n• LINK REGISTRY\n  Every moved item is tracked.\n\n• HEALTH CHECKS\n  Broken links are found and repaired.\n\n• ONE-CLICK RESTORE\n  Bring any file back home."), QStringLiteral("DUPLICATES GONE. FILES STAY.\n\nMove what you rarely open to another drive.\n\nA link keeps every file right where you expect it. 🔗"), QStringLiteral("USING TETHERFOLD\n\n1. PICK A DRIVE\n   Choose where moved files should live.\n\n2. MOVE\n   Send a large folder across.\n\n3. RELAX\n   The link keeps it reachable.")},
        {QStringLiteral("Farsift™ Search\n\n• Document Discovery\n  Finds important papers wherever they hide.\n\n• Keyword Matching\n  Searches names and contents.\n\n• Smart Categories\n  Tax, identity, finance and more.\n\n• Private by Design\n  Results never leave your computer."), QStringLiteral("Find the Unfindable.\n\nTax papers, passports, contracts: scattered everywhere.\n\nFarsift™ brings them together, privately. 🔍"), QStringLiteral("How to Use Farsift™\n\n1. Choose\n   Pick the categories to search.\n\n2. Search\n   Start the scan and wait a moment.\n\n3. Review\n   Preview what was found, privately.")},
        {QStringLiteral("DUPLICATE DETECTOR\n\n• SIZE BUCKETS\n  Only files of equal size are compared.\n\n• CONTENT DIGESTS\n  Partial SHA-256 fingerprints confirm matches.\n\n• IGNORE LIST\n  Keep the copies you meant to keep.\n\n• SAFE REMOVAL\n  Extra copies go to the Trash."), QStringLiteral("SEEING DOUBLE?\n\nCopies of copies waste more space than you think.\n\nSpot them with fingerprints, keep the one you need. 👯"), QStringLiteral("REMOVE COPIES\n\n1. SCAN\n   Choose a folder and start.\n\n2. COMPARE\n   Review each group of copies.\n\n3. KEEP ONE\n   Trash the rest.")},
        {QStringLiteral("STORAGE BREAKDOWN\n\n• CATEGORY CHART\n  See space by kind of content.\n\n• DRILL-DOWN\n  Open any slice to see its folders.\n\n• VOLUME PICKER\n  Inspect every mounted drive.\n\n• LIVE TOTALS\n  Figures refresh as you clean."), QStringLiteral("THE BIG PICTURE.\n\nOne chart shows where every gigabyte went.\n\nTap a slice and follow the trail. 📊"), QStringLiteral("ANALYZE USAGE\n\n1. OPEN\n   Go to Disk Breakdown.\n\n2. EXPLORE\n   Click a slice of the chart.\n\n3. CLEAN\n   Act on the largest folders.")},
        {QStringLiteral("FLICKDECK™ ENGINE\n\n• SWIPE REVIEW\n  One file at a time, one decision at a time.\n\n• KEYBOARD AND JOYSTICK\n  Review at the speed you like.\n\n• UNDO ANYTIME\n  Every choice can be taken back.\n\n• LEVEL REWARDS\n  Celebrate every cleared batch."), QStringLiteral("GAMIFY YOUR CLEANUP.\n\nSwipe left, swipe right, level up.\n\nCleaning has never been this much fun. 🎮"), QStringLiteral("HOW TO SWIPE\n\n1. START\n   Pick a queue of files.\n\n2. SWIPE\n   Keep, trash or link each card.\n\n3. FINISH\n   Clear the level and celebrate.")},
        {QStringLiteral("SYSTEM CLEANUP\n\n• DOWNLOADS REVIEW\n  Old installers and archives surface.\n  Sort them in one pass.\n\n• SCATTERED FILES\n  Find documents spread across folders.\n  Group them by category.\n\n• USER ACCOUNTS\n  See which accounts use space.\n  Spot leftovers at a glance."), QStringLiteral("DECLUTTER YOUR COMPUTER.\n\nDownloads, scattered files and old accounts.\n\nTidy them all from one calm screen. ✨"), QStringLiteral("CLEANUP STEPS\n\n1. OPEN\n   Go to System Hygiene.\n\n2. REVIEW\n   Check downloads and scattered files.\n\n3. TIDY\n   Trash or sort what you find.")},
        {QStringLiteral("PERFORMANCE MONITOR\n\n• CPU AND MEMORY\n  Live load, sampled every second.\n\n• DISK THROUGHPUT\n  Read and write speeds in real time.\n\n• SENSORS\n  Temperatures and fans where available.\n\n• MAINTENANCE TOOLS\n  Speed test and DNS refresh."), QStringLiteral("UNDER THE HOOD.\n\nWatch load, memory and disks live.\n\nKnow what slows you down before it does. ⚡"), QStringLiteral("DIAGNOSTICS\n\n1. OPEN\n   Go to Performance.\n\n2. WATCH\n   Follow the live charts.\n\n3. TUNE\n   Use the maintenance tools.")},
        {QStringLiteral("APP MANAGER\n\n• APP INVENTORY\n  Every installed application listed.\n\n• LEFTOVER FINDER\n  Settings and caches found with each app.\n\n• SIZE AT A GLANCE\n  See what each app really costs.\n\n• CLEAN UNINSTALL\n  Remove an app and its files together."), QStringLiteral("UNINSTALL COMPLETELY.\n\nApps leave settings and caches behind.\n\nRemove them all together, nothing forgotten. 🗑️"), QStringLiteral("REMOVE APPS\n\n1. SCAN\n   List the installed applications.\n\n2. INSPECT\n   See each app's leftovers.\n\n3. UNINSTALL\n   Remove the app and its files.")},
        {QStringLiteral("DISK EXPLORER\n\n• FOLDER TREE\n  Expand any folder to its largest items.\n\n• SIZE ORDER\n  The biggest items rise to the top.\n\n• QUICK ACTIONS\n  Reveal, trash or link from the tree.\n\n• FAST SIZING\n  Folders measured in parallel."), QStringLiteral("VISUALIZE YOUR DATA.\n\nEvery folder, sized and sorted.\n\nExplore your disk like a map. 🗺️"), QStringLiteral("EXPLORATION\n\n1. OPEN\n   Go to Disk Explorer.\n\n2. EXPAND\n   Open the largest folders.\n\n3. ACT\n   Reveal, trash or link items.")},
        {QStringLiteral("EXTERNAL DRIVE SUPPORT\n\n• DRIVE DETECTION\n  Connected drives appear automatically.\n\n• HEALTH OVERVIEW\n  Capacity and free space per drive.\n\n• ROUTING RULES\n  Send file types to the right drive.\n\n• SAFE EJECT\n  Unmount when you are done."), QStringLiteral("PORTABLE CLEANING.\n\nYour drives deserve care too.\n\nCheck space and health wherever they are plugged in. 💾"), QStringLiteral("CLEANING DRIVES\n\n1. CONNECT\n   Plug in your external drive.\n\n2. SELECT\n   Choose it from the sidebar list.\n\n3. SCAN\n   Run any tool (Big Files, Junk) on it.")},
        {QStringLiteral("PARTNER DASHBOARD\n\n• SCREENSHOT KIT\n  Capture and redact product screens.\n\n• COMPARISON TABLES\n  Build honest side-by-side tables.\n\n• BRAND ASSETS\n  Logos and colours in one export.\n\n• AI COPYWRITER\n  Draft posts in seconds."), QStringLiteral("MONETIZE YOUR CONTENT.\n\nShare a tool you trust with your audience.\n\nEarn with every honest recommendation. 💸"), QStringLiteral("START EARNING\n\n1. JOIN\n   Open the Affiliate tab.\n\n2. CREATE\n   Capture and redact your screenshots.\n\n3. SHARE\n   Publish with your referral link.")},
    }};
    return t;
}
} // namespace

// The value is used as the index with no range check, so it must be one of the enumerators.
// Decoding as UTF-8 matters for the trademark sign, which takes three bytes; read as Latin-1 it
// would become three wrong characters.
QString rawValue(ScreenType t) { return QString::fromUtf8(kScreenNames[int(t)]); }
QString rawValue(ContentType t) { return QString::fromUtf8(kContentNames[int(t)]); }

// The inverse of rawValue(). The comparison is exact, with no trimming or case folding: "Large
// Files" matches at index 2 and gives bigFiles, while "large files" or an empty string gives
// nullopt.
std::optional<ScreenType> screenTypeFromRaw(const QString& raw)
{
    // The cast is valid because the enumerators count up from 0 without gaps; giving one an
    // explicit value would break it.
    for (int i = 0; i < kScreenTypeCount; ++i)
        if (raw == QString::fromUtf8(kScreenNames[i]))
            return ScreenType(i);
    return std::nullopt;
}

// Works on the displayed names, not the enumerators' spelling: "Marketing Copy" gives marketing,
// but "marketing" gives nullopt.
std::optional<ContentType> contentTypeFromRaw(const QString& raw)
{
    for (int i = 0; i < kContentTypeCount; ++i)
        if (raw == QString::fromUtf8(kContentNames[i]))
            return ContentType(i);
    return std::nullopt;
}

// Returns the names in enum order, so a position in the list is also the enum's value: entry 7 is
// the name of flickdeck.
QStringList screenTypeNames()
{
    QStringList names;
    // Going through rawValue() keeps the list and screenTypeFromRaw() on the same strings.
    for (int i = 0; i < kScreenTypeCount; ++i)
        names << rawValue(ScreenType(i));
    return names;
}

// The same order rule holds here: entry 2, "Training Steps", stands for ContentType::training.
QStringList contentTypeNames()
{
    QStringList names;
    for (int i = 0; i < kContentTypeCount; ++i)
        names << rawValue(ContentType(i));
    return names;
}

// For bigFiles and training this takes row 2 and its third string, the one that starts "FINDING
// GIANTS". The QString returned shares the table's characters until the caller changes it, and
// then gets its own copy, so the table stays as it was.
QString content(ScreenType screen, ContentType type)
{
    // The screen is an unchecked index; a value read from outside should come through
    // screenTypeFromRaw() first. The reference avoids copying the row's three strings to return
    // one.
    const Texts& t = texts()[int(screen)];
    // Without a default label, a compiler that warns about unhandled enumerators can point here
    // when a new ContentType is added.
    switch (type) {
    case ContentType::specs: return t.specs;
    case ContentType::marketing: return t.marketing;
    case ContentType::training: return t.training;
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer; the
    // caller then gets a null string.
    return {};
}

} // namespace kv::LegendContentProvider
