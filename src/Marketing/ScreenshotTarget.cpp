#include "Marketing/ScreenshotTarget.h"

#include <QStringList>

namespace kv {

QString ScreenshotTarget::feature() const
{
    return tagline.isEmpty() ? displayName : displayName + QStringLiteral(" \u2014 ") + tagline;
}

const QList<ScreenshotTarget>& ScreenshotTarget::allTargets()
{
    static const QList<ScreenshotTarget> table = [] {
        using S = ScreenshotTarget::SubScreen;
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
        auto tab = [](const char* id, int tabIndex, const char* file, const char* name, const char* tagline,
                      QList<S> subs = {}) {
            ScreenshotTarget t;
            t.id = QString::fromUtf8(id);
            t.tabIndex = tabIndex;
            t.filename = QString::fromUtf8(file);
            t.displayName = QString::fromUtf8(name);
            t.tagline = QString::fromUtf8(tagline);
            t.subScreens = std::move(subs);
            return t;
        };
        auto sub = [](const char* id, const char* file, const char* name, const char* action) {
            return S{QString::fromUtf8(id), QString::fromUtf8(file), QString::fromUtf8(name), QString::fromUtf8(action),
                     true};
        };
        return QList<ScreenshotTarget>{
            setup("setup_welcome", "00a_Setup_Welcome", "Welcome", "Getting Started"),
            setup("setup_permissions", "00b_Setup_Permissions", "Permissions", "Secure Access Setup"),
            setup("setup_persona", "00c_Setup_Persona", "Persona", "Personalized Cleanup"),
            setup("setup_tetherfold", "00d_Setup_Tetherfold", "Tetherfold Config", "Smart File Organization"),
            tab("dashboard", 0, "01_Dashboard", "Dashboard", "Your Disk at a Glance"),
            tab("farsift", 13, "02_Farsift", "Farsift\u2122", "Deep File Search",
                {sub("farsift_results", "02b_Farsift_Results", "Search Results", "farsift_scan"),
                 sub("farsift_preview", "02c_Farsift_Preview", "File Preview", "farsift_preview")}),
            tab("cleanup", 1, "04_System_Cleanup", "System Junk", "Safe One-Click Cleanup"),
            tab("bigfiles", 2, "05_Big_Files", "Big Files", "Find Space Hogs"),
            tab("duplicates", 4, "06_Duplicates", "Duplicates", "Reclaim Wasted Space"),
            tab("flickdeck", 11, "07_Flickdeck", "Flickdeck\u2122", "Swipe Your Way Clean",
                {sub("flickdeck_victory", "07b_Flickdeck_Victory", "Victory Screen", "flickdeck_victory")}),
            tab("systemhygiene", 12, "08_System_Hygiene", "System Hygiene", "Privacy & Maintenance"),
            tab("tetherfold", 5, "09_Tetherfold", "Tetherfold\u2122", "Smart File Organization"),
            tab("externaldrives", 9, "10_External_Drives", "External Drives", "Manage All Storage"),
            tab("diskbreakdown", 10, "11_Disk_Breakdown", "Disk Breakdown", "Visual Space Analysis"),
            tab("diskexplorer", 8, "12_Disk_Explorer", "Disk Explorer", "Treemap Visualization"),
            tab("performance", 6, "13_Performance", "Performance", "Real-Time Monitoring"),
            tab("appmanager", 7, "14_App_Manager", "App Manager", "Complete App Removal"),
        };
    }();
    return table;
}

QStringList ScreenshotTarget::allFilenames()
{
    QStringList names;
    for (const ScreenshotTarget& t : allTargets()) {
        names << t.filename;
        for (const SubScreen& s : t.subScreens)
            names << s.filename;
    }
    return names;
}

} // namespace kv
