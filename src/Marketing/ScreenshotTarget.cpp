/*
 * Holds the fixed table of marketing screens and derives captions and file names from it. Three
 * small builders fill in setup, tab and sub-screen rows, and the finished table is built once and
 * shared as constant data. The list of file names is read back from that same table, so a row
 * added there needs no second entry elsewhere in this code.
 */
#include "Marketing/ScreenshotTarget.h"

#include "Models/Screens.h"

#include <QStringList>

namespace kv {

// Joins name and tagline with a spaced dash: "Welcome" and "Getting Started" give "Welcome —
// Getting Started". An empty tagline leaves no dangling dash.
QString ScreenshotTarget::feature() const
{
    return tagline.isEmpty() ? displayName : displayName + QStringLiteral(" \u2014 ") + tagline;
}

const QList<ScreenshotTarget>& ScreenshotTarget::allTargets()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. It is const: a caller that switches rows on or off needs its own copy.
    static const QList<ScreenshotTarget> table = [] {
        using S = ScreenshotTarget::SubScreen;
        // The id doubles as the setup action. isSetupRow() tests that action for the "setup_"
        // prefix, so an id without it would turn the row into a tab row.
        auto setup = [](const char* id, const char* file, const char* name, const char* tagline) {
            ScreenshotTarget t;
            t.id = QString::fromUtf8(id);
            t.tabIndex = 0;
            t.filename = QString::fromUtf8(file);
            t.displayName = QString::fromUtf8(name);
            t.tagline = QString::fromUtf8(tagline);
            t.setupAction = t.id;
            return t;
        };
        // A tab row takes its tab and its name from the screen table.
        auto tab = [](Screen screen, const char* id, const char* file, const char* tagline, QList<S> subs = {}) {
            // setupAction stays unset here, which is what makes isSetupRow() false for these rows.
            ScreenshotTarget t;
            t.id = QString::fromUtf8(id);
            t.tabIndex = Screens::tab(screen);
            t.filename = QString::fromUtf8(file);
            t.displayName = Screens::of(screen).title;
            t.tagline = QString::fromUtf8(tagline);
            t.subScreens = std::move(subs);
            return t;
        };
        // Filled by position: id, file name and display name are all strings, so swapping two of
        // them, here or in the struct, would still compile.
        auto sub = [](const char* id, const char* file, const char* name, const char* action) {
            return S{QString::fromUtf8(id), QString::fromUtf8(file), QString::fromUtf8(name), QString::fromUtf8(action),
                     true};
        };
        // Row order is capture order. Each file name starts with a digit, which the export without
        // a name list relies on, as ScreenshotService.h describes. The numbers need not be
        // consecutive: 02 is followed by 04.
        return QList<ScreenshotTarget>{
            setup("setup_welcome", "00a_Setup_Welcome", "Welcome", "Getting Started"),
            setup("setup_permissions", "00b_Setup_Permissions", "Permissions", "Secure Access Setup"),
            setup("setup_persona", "00c_Setup_Persona", "Persona", "Personalized Cleanup"),
            setup("setup_tetherfold", "00d_Setup_Tetherfold", "Tetherfold Config", "Smart File Organization"),
            tab(Screen::dashboard, "dashboard", "01_Dashboard", "Your Disk at a Glance"),
            tab(Screen::importantItems, "farsift", "02_Farsift", "Deep File Search",
                {sub("farsift_results", "02b_Farsift_Results", "Search Results", "farsift_scan"),
                 sub("farsift_preview", "02c_Farsift_Preview", "File Preview", "farsift_preview")}),
            tab(Screen::systemJunk, "cleanup", "04_System_Cleanup", "Safe One-Click Cleanup"),
            tab(Screen::bigFiles, "bigfiles", "05_Big_Files", "Find Space Hogs"),
            tab(Screen::duplicates, "duplicates", "06_Duplicates", "Reclaim Wasted Space"),
            tab(Screen::flickdeck, "flickdeck", "07_Flickdeck", "Swipe Your Way Clean",
                {sub("flickdeck_victory", "07b_Flickdeck_Victory", "Victory Screen", "flickdeck_victory")}),
            tab(Screen::systemHygiene, "systemhygiene", "08_System_Hygiene", "Privacy & Maintenance"),
            tab(Screen::linkRegistry, "tetherfold", "09_Tetherfold", "Smart File Organization"),
            tab(Screen::externalDrives, "externaldrives", "10_External_Drives", "Manage All Storage"),
            tab(Screen::diskBreakdown, "diskbreakdown", "11_Disk_Breakdown", "Visual Space Analysis"),
            tab(Screen::diskExplorer, "diskexplorer", "12_Disk_Explorer", "Treemap Visualization"),
            tab(Screen::performance, "performance", "13_Performance", "Real-Time Monitoring"),
            tab(Screen::appManager, "appmanager", "14_App_Manager", "Complete App Removal"),
        };
    }();
    return table;
}

QStringList ScreenshotTarget::allFilenames()
{
    // Sub-screens follow their own row, as in 02_Farsift, 02b_Farsift_Results,
    // 02c_Farsift_Preview, 04_System_Cleanup. isEnabled is not consulted, so switched-off screens
    // are listed too.
    QStringList names;
    for (const ScreenshotTarget& t : allTargets()) {
        names << t.filename;
        for (const SubScreen& s : t.subScreens)
            names << s.filename;
    }
    return names;
}

} // namespace kv
