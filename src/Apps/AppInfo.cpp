/*
 * Supplies the fixed list of demo applications and the category rules for application records.
 * demoApps copies a table into full records, dated backwards from the moment it is given.
 * displayCategory tries the override table first and then tidies the record's own category. The
 * file system is consulted just for records whose identifier has an override.
 */
#include "Apps/AppInfo.h"

#include <QFileInfo>

namespace kv {

const QHash<QString, QString>& CategoryOverrides::valid()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const QHash<QString, QString> table = {
        {QStringLiteral("com.blackmagic-design.DiskSpeedTest"), QStringLiteral("Benchmark")},
        {QStringLiteral("com.apple.dt.Xcode"), QStringLiteral("Developer Tools")},
        {QStringLiteral("com.google.Chrome"), QStringLiteral("Web Browser")},
    };
    return table;
}

namespace Apps {

QList<Apps::AppInfo> demoApps(const QDateTime& now)
{
    // Calendar months, not fixed numbers of days: where the target month is shorter, Qt takes its
    // last day, so six months before 31 August is the end of February.
    const QDateTime nineMonths = now.addMonths(-9);
    // A second past six months, so that the "Unused" filter counts these
    // rows however soon after the scan it runs: its cutoff is six months
    // before its own clock, which can read the same millisecond.
    const QDateTime sixMonths = now.addMonths(-6).addSecs(-1);
    const QDateTime fourMonths = now.addMonths(-4);
    const QDateTime week = now.addDays(-7);
    struct Row {
        const char* name;
        const char* path;
        const char* bundleID;
        qint64 size;
        QDateTime lastUsed;
        const char* version;
        const char* category;
        bool appStore;
        bool admin;
    };
    const Row rows[] = {
        {"Final Cut Pro", "/Applications/Final Cut Pro.app", "com.apple.FinalCut", 3'200'000'000, sixMonths, "11.0",
         "Video", true, false},
        {"Adobe Photoshop", "/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app", "com.adobe.Photoshop",
         2'400'000'000, sixMonths, "26.0", "Graphics & Design", false, true},
        {"GarageBand", "/Applications/GarageBand.app", "com.apple.garageband", 1'800'000'000, nineMonths, "10.4",
         "Music", true, false},
        {"TikTok", "/Applications/TikTok.app", "com.zhiliaoapp.musically", 850'000'000, nineMonths, "3.5",
         "Entertainment", true, false},
        {"Candy Crush Saga", "/Applications/Candy Crush Saga.app", "com.king.candycrush", 620'000'000, nineMonths,
         "1.262", "Games", true, false},
        {"Angry Birds 2", "/Applications/Angry Birds 2.app", "com.rovio.angrybirds2", 480'000'000, nineMonths, "3.21",
         "Games", true, false},
        {"Snapchat", "/Applications/Snapchat.app", "com.snapchat.snapchat", 380'000'000, sixMonths, "12.65",
         "Social Networking", true, false},
        {"Temple Run 2", "/Applications/Temple Run 2.app", "com.imangi.templerun2", 320'000'000, nineMonths, "1.98",
         "Games", true, false},
        {"Subway Surfers", "/Applications/Subway Surfers.app", "com.kiloo.subwaysurfers", 280'000'000, nineMonths,
         "3.15", "Games", true, false},
        {"Slack", "/Applications/Slack.app", "com.tinyspeck.slackmacgap", 450'000'000, week, "4.37", "Productivity",
         true, false},
        {"Zoom", "/Applications/zoom.us.app", "us.zoom.xos", 180'000'000, fourMonths, "5.17", "Productivity", false,
         false},
    };
    QList<Apps::AppInfo> apps;
    // The id is left at its default, a fresh UUID for each record. Records compare by id, so the
    // same application from two calls to demoApps does not compare equal.
    for (const Row& r : rows) {
        Apps::AppInfo a;
        a.kind = Apps::AppKind::demo;
        a.name = QString::fromUtf8(r.name);
        a.path = QString::fromUtf8(r.path);
        a.bundleID = QString::fromUtf8(r.bundleID);
        a.size = r.size;
        a.lastUsedDate = r.lastUsed;
        a.version = QString::fromUtf8(r.version);
        a.category = QString::fromUtf8(r.category);
        a.isAppStoreApp = r.appStore;
        a.requiresAdminToDelete = r.admin;
        a.iconName = QStringLiteral("application-x-executable");
        apps << a;
    }
    return apps;
}

QString displayCategory(const Apps::AppInfo& app)
{
    // The override is read against the application on disk, so a record
    // whose files are gone (or never existed) keeps its own category.
    const auto& overrides = CategoryOverrides::valid();
    // The identifier is looked up first, so the disk is not touched for applications without an
    // override. An override also applies when the record declares no category at all.
    if (overrides.contains(app.bundleID) && QFileInfo::exists(app.path))
        return overrides.value(app.bundleID);
    if (!app.category)
        return {};
    QString text = *app.category;
    // Removes the prefix wherever it occurs, matching case; text without it passes through
    // unchanged.
    text.remove(QStringLiteral("public.app-category."));
    QString out;
    out.reserve(text.size());
    bool startOfWord = true;
    for (const QChar c : text) {
        // Whitespace alone starts a new word, and is copied as it stands.
        // "public.app-category.developer-tools" therefore becomes "Developer-tools", while "social
        // networking" becomes "Social Networking".
        if (c.isSpace()) {
            startOfWord = true;
            out += c;
            continue;
        }
        // The rest of a word is lowered, so "VIDEO" becomes "Video" and an acronym loses its
        // capitals.
        out += startOfWord ? c.toUpper() : c.toLower();
        startOfWord = false;
    }
    return out;
}

bool isUserDataCategory(const QString& category)
{
    // An exact, case-sensitive match: these strings must agree with the categories given to the
    // leftovers, or user data would not be recognised as such.
    return category == QLatin1String("Application Support") || category == QLatin1String("Containers");
}

} // namespace Apps

} // namespace kv
