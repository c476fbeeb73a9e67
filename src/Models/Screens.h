#pragma once

#include <QList>
#include <QString>

// The main window's screens, each reached through its tab number. The
// sidebar, the root view's tab switch, the dashboard's cards and the
// screenshot kit all read this one list, so a number cannot drift between
// them; QML names a screen as Screens.<QML name> (Screens.BigFiles), an
// enumeration the QML tools know (ScreenTable.h).
//
// Listed in the sidebar's order, which is also the order of the up and down
// arrow keys; screens without a row come last.
//
// X(name, QML name, tab, view shown, sidebar section, title, symbol, icon colour)
//   QML name: the name as QML spells it, Screens.<QML name>; QML takes only
//   enumerators that start with a capital
//   section: "" for the row pinned above the list, nullptr for no row
//   icon colour: a palette name, "gradient" for the two-colour icon, or ""
//   for the colour that follows the selection
#define KV_SCREENS(X)                                                                                                  \
    X(dashboard, Dashboard, 0, "DashboardView", "", "Dashboard", "gauge", "")                                          \
    X(importantItems, ImportantItems, 13, "ImportantItemsView", "DISCOVER", "Farsift\u2122", "FarsiftHero", "")        \
    X(systemJunk, SystemJunk, 1, "CleanupView", "CLEANUP", "System Junk", "trash", "blue")                             \
    X(bigFiles, BigFiles, 2, "BigFileScannerView", "CLEANUP", "Big Files", "doc.badge.ellipsis", "purple")             \
    X(duplicates, Duplicates, 4, "DuplicateScannerView", "CLEANUP", "Duplicates", "doc.on.doc", "")                    \
    X(flickdeck, Flickdeck, 11, "FlickdeckView", "CLEANUP", "Flickdeck\u2122", "square.stack.3d.up.fill", "gradient")  \
    X(systemHygiene, SystemHygiene, 12, "SystemHygieneView", "CLEANUP", "System Hygiene", "bubbles.and.sparkles", "")  \
    X(linkRegistry, LinkRegistry, 5, "LinkRegistryView", "TOOLS", "Tetherfold\u2122", "link", "")                      \
    X(externalDrives, ExternalDrives, 9, "ExternalDrivesView", "TOOLS", "External Drives", "externaldrive.fill", "")   \
    X(diskBreakdown, DiskBreakdown, 10, "DiskBreakdownView", "TOOLS", "Disk Breakdown", "chart.pie.fill", "")          \
    X(diskExplorer, DiskExplorer, 8, "DiskExplorerView", "TOOLS", "Disk Explorer", "folder.badge.gearshape", "")       \
    X(performance, Performance, 6, "PerformanceView", "TOOLS", "Performance", "chart.line.uptrend.xyaxis", "")         \
    X(appManager, AppManager, 7, "AppManagerView", "TOOLS", "App Manager", "app.badge", "")                            \
    X(joystick, Joystick, 14, "DebugJoystickView", "DEBUG", "Joystick", "ant.fill", "yellow")                          \
    X(importantItemsCrypto, ImportantItemsCrypto, 15, "ImportantItemsView", nullptr, "", "", "")

namespace kv {

// A screen; its value is its tab number.
enum class Screen {
#define KV_SCREEN_ENUMERATOR(name, qmlName, tab, ...) name = tab,
    KV_SCREENS(KV_SCREEN_ENUMERATOR)
#undef KV_SCREEN_ENUMERATOR
};

struct ScreenEntry {
    Screen screen;
    int tab;
    QString name;       // "bigFiles", as Screens.nameFor gives it to QML
    QString view;       // the QML type the root view shows
    bool hasRow;        // drawn in the sidebar
    QString section;    // the sidebar section; empty for the pinned row
    QString title;
    QString symbol;     // system symbol name, or the "FarsiftHero" picture
    QString iconColor;
};

namespace Screens {

// Every screen, in the order above.
const QList<ScreenEntry>& all();
const ScreenEntry& of(Screen screen);
inline int tab(Screen screen) { return static_cast<int>(screen); }
// The screen a tab number shows: the dashboard for a number without a
// screen of its own (3, negative or too large).
const ScreenEntry& forTab(int tab);
// The tabs of the sidebar's rows, in arrow-key order.
const QList<int>& keyOrder();
// The tab one arrow-key step away from `current`, or `current` itself when
// it has no row or the step would leave the list (no wrap).
int tabAfterStep(int current, int step);

} // namespace Screens

} // namespace kv
