/*
 * Builds the sample profiles the demo shows, with literal sizes, paths and ages for each persona.
 * createProfile() picks a builder; the builder makes a Context from `now` and `day`, lets base()
 * fill the drives, network figures and optional documents, then assigns its own lists through the
 * small helpers. Ages are turned into dates through the Context, so two calls with the same `now`
 * and `day` date the literal entries alike. The content creator also gets tens of thousands of
 * generated files. Nothing is kept between calls, but asking for documents makes base() call the
 * generator that puts real files on disk.
 */
#include "Demo/DemoDataFactory.h"

#include "Demo/VirtualDemoDataGenerator.h"
#include "Platform/Console.h"

namespace kv {

namespace {

using C = DemoFileCategory;

// Separates two sorts of folder: folderWithList receives an empty child list, while folder leaves
// `children` as DemoFile sets it up. Both count as folders.
enum class EntryKind { file, folder, folderWithList };

// Carries the reference time through one build, so the entries dated with it count back from a
// single moment and not from the clock at each call.
struct Context {
    QDateTime now;
    // Length of one day in seconds. A smaller value squeezes the ages together without touching
    // the entries.
    double day;
    // days × seconds per day × 1000 gives milliseconds: 10 days at 86400 is 864,000,000 ms before
    // `now`. Fractions of a millisecond are cut off, and 0 days gives `now` itself.
    QDateTime ago(double days) const { return now.addMSecs(-qint64(days * day * 1000.0)); }
};

// The one place where a DemoFile is put together here; sysOverhead() and cleanup() go through it
// too. The texts are read as UTF-8, and sizes are plain bytes in decimal units, so 48'000'000'000
// stands for 48 GB.
DemoFile item(const Context& ctx, const char* name, const char* path, qint64 size, C category, double daysOld,
              EntryKind kind)
{
    DemoFile f;
    f.name = QString::fromUtf8(name);
    f.path = QString::fromUtf8(path);
    f.size = size;
    f.category = category;
    f.dateModified = ctx.ago(daysOld);
    f.isFolder = kind != EntryKind::file;
    // An empty list is assigned on purpose, to tell a folder with a listing from one that has
    // none. Without this line the two folder kinds would come out the same.
    if (kind == EntryKind::folderWithList)
        f.children = QList<DemoFile>{};
    return f;
}

// Stands for space in use that the named entries don't account for. The name is also a key:
// DemoDataService::demoSwipeFiles() leaves this entry out by comparing it, so a rename has to be
// made in both places.
DemoFile sysOverhead(const Context& ctx, qint64 size)
{
    return item(ctx, "Sys_Overhead", "/Sys", size, C::other, 0, EntryKind::folder);
}

// Cleanup candidates are folders without a child list, dated `now` unless an age is given. Their
// sizes are what DemoDataService::demoDiskInfo() adds up as cache.
DemoFile cleanup(const Context& ctx, const char* name, const char* path, qint64 size, C category, double daysOld = 0)
{
    return item(ctx, name, path, size, category, daysOld, EntryKind::folder);
}

// The fields are filled by position: name, origin on the internal drive, target on the external
// one, size, date. The two paths have the same type, so swapping them would still compile.
DemoLink link(const Context& ctx, const char* name, const char* origin, const char* target, qint64 size, double days)
{
    return DemoLink{QString::fromUtf8(name), QString::fromUtf8(origin), QString::fromUtf8(target), size, ctx.ago(days)};
}

// `daysUnused` becomes a date counted back from `now`: 200 means last used 200 days ago, 0 means
// used at `now`.
DemoApp app(const Context& ctx, const char* name, qint64 size, double daysUnused, const char* icon)
{
    return DemoApp{QString::fromUtf8(name), size, ctx.ago(daysUnused), QString::fromUtf8(icon)};
}

// What every built-in profile shares: the drives, the network figures and the
// demo documents.
DemoProfile base(qint64 internalTotal, qint64 internalUsed, const char* externalName, qint64 externalTotal,
                 qint64 externalUsed, DemoNetworkStats network, bool withDocuments)
{
    DemoProfile p;
    p.internalDrive = DemoDrive{QStringLiteral("Startup Disk"), internalTotal, internalUsed, QStringLiteral("internal")};
    // Exactly one external drive is listed, and the service's external drive getters read the
    // first entry. A builder that needs more must append after this call, so that this one stays
    // first.
    p.externalDrives = {DemoDrive{QString::fromUtf8(externalName), externalTotal, externalUsed, QStringLiteral("external")}};
    p.networkStats = network;
    // This step has an effect outside the profile, since it makes sure the documents exist on
    // disk. With false the list stays as DemoProfile starts it, and the caller fills farsiftItems
    // later.
    if (withDocuments)
        p.farsiftItems = RealDemoDataGenerator::ensureRealFilesExist();
    return p;
}

} // namespace

// Passes its arguments on unchanged to the persona's builder. The switch has no default, which
// lets a compiler warn when a new persona is added without a case.
DemoProfile DemoDataFactory::createProfile(DemoPersona persona, const QDateTime& now, double day, bool withDocuments)
{
    switch (persona) {
    case DemoPersona::logicCreator: return createLogicCreatorProfile(now, day, withDocuments);
    case DemoPersona::xcodeDev: return createXcodeDevProfile(now, day, withDocuments);
    case DemoPersona::photographer: return createPhotographerProfile(now, day, withDocuments);
    case DemoPersona::gamer: return createGamerProfile(now, day, withDocuments);
    case DemoPersona::contentCreator: return createContentCreatorProfile(now, day, withDocuments);
    }
    // Reached when the value matches no case, such as a number cast to the enum. The logic creator
    // serves as the general fallback, as it does for an unreadable stored persona in the service.
    return createLogicCreatorProfile(now, day, withDocuments);
}

// A nearly full small disk: 245 GB with 230.5 GB used leaves 14.5 GB. The listed entries come to
// about 187.8 GB, below the used figure, which is a literal and is not computed from them. Keep
// that order when adding entries.
DemoProfile DemoDataFactory::createLogicCreatorProfile(const QDateTime& now, double day, bool withDocuments)
{
    const Context c{now, day};
    DemoProfile p = base(245'000'000'000, 230'500'000'000, "KVT_Expansion", 1'000'000'000'000, 300'000'000'000,
                         {195.5, 206.5, 11, 0}, withDocuments);
    p.rootFileSystem = {
        item(c, "Logic Sound Library", "/Users/creator/Music/Logic Sound Library", 48'000'000'000, C::audio, 10, EntryKind::folderWithList),
        item(c, "Final Cut Projects", "/Users/creator/Movies/Final Cut Projects", 32'000'000'000, C::video, 2, EntryKind::folderWithList),
        item(c, "DerivedData", "/Library/Developer/Xcode/DerivedData", 8'500'000'000, C::developer, 1, EntryKind::folderWithList),
        item(c, "Hawaii_Trip_2024.mov", "/Users/creator/Movies/Hawaii_Trip_2024.mov", 4'200'000'000, C::video, 45, EntryKind::file),
        item(c, "Birthday_Party_4K.mp4", "/Users/creator/Movies/Birthday_Party_4K.mp4", 2'800'000'000, C::video, 90, EntryKind::file),
        item(c, "Screen Recording 2024-12-15.mov", "/Users/creator/Desktop/Screen Recording 2024-12-15.mov", 1'200'000'000, C::video, 12, EntryKind::file),
        item(c, "Photos_Backup_Nov.zip", "/Users/creator/Downloads/Photos_Backup_Nov.zip", 3'500'000'000, C::archives, 35, EntryKind::file),
        item(c, "Ubuntu_24.04_Desktop.iso", "/Users/creator/Downloads/Ubuntu_24.04_Desktop.iso", 12'500'000'000, C::archives, 180, EntryKind::file),
        item(c, "Podcast_Episode_47.mp3", "/Users/creator/Music/Podcasts/Podcast_Episode_47.mp3", 95'000'000, C::audio, 5, EntryKind::file),
        item(c, "System", "/System", 75'000'000'000, C::other, 0, EntryKind::folder),
    };
    p.cleanupCandidates = {
        cleanup(c, "Adobe Photoshop Cache", "/Library/Caches/Adobe/Photoshop", 2'500'000'000, C::other),
        cleanup(c, "Chrome Cache", "/Library/Caches/Google/Chrome", 1'200'000'000, C::other),
        cleanup(c, "System Logs", "/private/var/log", 850'000'000, C::other),
        cleanup(c, "Old iOS Update", "/Library/Updates/iOS_17_0", 3'500'000'000, C::system, 30),
        cleanup(c, "Trash Content", "/Users/creator/.Trash", 1'500'000'000, C::bin),
    };
    // The links total 42 + 85 = 127 GB, the figure demoTotalSavings() returns for this profile.
    // That fits within the 300 GB given as used on the external drive, whose name also appears in
    // the target paths.
    p.activeTetherfolds = {
        link(c, "Photos_Library_Archive", "/Users/creator/Pictures/Photos_Library_Archive",
             "/Volumes/KVT_Expansion/Photos_Library_Archive", 42'000'000'000, 60),
        link(c, "Steam_Games", "/Users/creator/Library/Application Support/Steam", "/Volumes/KVT_Expansion/Steam",
             85'000'000'000, 90),
    };
    p.installedApps = {
        app(c, "Final Cut Pro", 4'500'000'000, 1, "final_cut"),
        app(c, "Logic Pro", 1'800'000'000, 2, "logic"),
        app(c, "Xcode", 12'000'000'000, 0, "xcode"),
        app(c, "GarageBand", 1'200'000'000, 200, "garageband"),
    };
    return p;
}

// 494 GB with 420 GB used leaves 74 GB free; the entries add up to 355 GB, of which 200 GB is the
// overhead entry. No links are set here, so this builder contributes nothing to the savings total.
DemoProfile DemoDataFactory::createXcodeDevProfile(const QDateTime& now, double day, bool withDocuments)
{
    const Context c{now, day};
    DemoProfile p = base(494'000'000'000, 420'000'000'000, "Dev_Backups", 2'000'000'000'000, 1'200'000'000'000,
                         {850, 800, 4, 0}, withDocuments);
    p.rootFileSystem = {
        item(c, "Xcode_DerivedData", "/Library/Developer/Xcode/DerivedData", 40'000'000'000, C::developer, 0, EntryKind::folderWithList),
        item(c, "iOS_DeviceSupport", "/Library/Developer/Xcode/iOS DeviceSupport", 30'000'000'000, C::developer, 5, EntryKind::folderWithList),
        item(c, "Android_SDK", "/Users/creator/Library/Android/sdk", 25'000'000'000, C::developer, 10, EntryKind::folderWithList),
        item(c, "Docker.raw", "/Users/creator/Library/Containers/Docker/Docker.raw", 60'000'000'000, C::other, 0, EntryKind::file),
        sysOverhead(c, 200'000'000'000),
    };
    p.cleanupCandidates = {
        cleanup(c, "CocoaPods Cache", "/Users/creator/Library/Caches/CocoaPods", 4'500'000'000, C::developer),
        cleanup(c, "Gradle Cache", "/Users/creator/.gradle/caches", 8'200'000'000, C::developer),
        cleanup(c, "Simulator Logs", "/Users/creator/Library/Logs/CoreSimulator", 1'200'000'000, C::logs),
        cleanup(c, "Chrome Cache", "/Library/Caches/Google/Chrome", 2'200'000'000, C::other),
    };
    p.installedApps = {
        app(c, "Xcode", 12'000'000'000, 0, "xcode"),
        app(c, "Android Studio", 2'500'000'000, 3, "android_studio"),
        app(c, "VS Code", 850'000'000, 0, "vscode"),
        app(c, "Pages", 450'000'000, 300, "pages"),
    };
    return p;
}

// The tightest disk of the five: 245 GB with 240 GB used leaves 5 GB. The entries add up to 220
// GB, and the cleanup candidates to 18.55 GB, more than three times the free space.
DemoProfile DemoDataFactory::createPhotographerProfile(const QDateTime& now, double day, bool withDocuments)
{
    const Context c{now, day};
    DemoProfile p = base(245'000'000'000, 240'000'000'000, "Sandisk_Extreme", 2'000'000'000'000, 1'800'000'000'000,
                         {45, 12, 35, 0}, withDocuments);
    p.rootFileSystem = {
        item(c, "Lightroom_Catalog_Previews.lrdata", "/Users/creator/Pictures/Lightroom/Lightroom_Catalog_Previews.lrdata",
             85'000'000'000, C::images, 0, EntryKind::file),
        item(c, "Photoshop_Scratch", "/tmp/Photoshop_Scratch", 15'000'000'000, C::other, 0, EntryKind::file),
        item(c, "Wedding_Shoot_RAW_2025", "/Users/creator/Pictures/Wedding_Shoot_RAW_2025", 60'000'000'000, C::images, 1, EntryKind::folderWithList),
        sysOverhead(c, 60'000'000'000),
    };
    p.cleanupCandidates = {
        cleanup(c, "Bridge Cache", "/Library/Caches/Adobe/Bridge", 12'500'000'000, C::other),
        cleanup(c, "Camera Raw Cache", "/Library/Caches/Adobe/CameraRaw", 5'200'000'000, C::other),
        cleanup(c, "Safari Cache", "/Library/Caches/com.apple.Safari", 850'000'000, C::other),
    };
    p.installedApps = {
        app(c, "Adobe Lightroom Classic", 3'200'000'000, 0, "lightroom"),
        app(c, "Adobe Photoshop 2025", 5'600'000'000, 1, "photoshop"),
        app(c, "Capture One", 1'800'000'000, 200, "capture_one"),
    };
    return p;
}

// 494 GB with 380 GB used leaves 114 GB free, and the entries add up to 350 GB. As with the
// developer and the photographer, no links are set.
DemoProfile DemoDataFactory::createGamerProfile(const QDateTime& now, double day, bool withDocuments)
{
    const Context c{now, day};
    DemoProfile p = base(494'000'000'000, 380'000'000'000, "Games_HDD", 4'000'000'000'000, 3'200'000'000'000,
                         {500, 50, 15, 0.1}, withDocuments);
    p.rootFileSystem = {
        item(c, "Steam_Library", "/Users/creator/Library/Application Support/Steam/steamapps", 120'000'000'000, C::other, 0, EntryKind::folderWithList),
        item(c, "Baldurs_Gate_3.app", "/Users/creator/Applications/Baldurs_Gate_3.app", 80'000'000'000, C::apps, 5, EntryKind::folderWithList),
        sysOverhead(c, 150'000'000'000),
    };
    p.cleanupCandidates = {
        cleanup(c, "Discord Cache", "/Library/Caches/com.hnc.Discord", 1'500'000'000, C::other),
        cleanup(c, "Steam Browser Cache", "/Library/Application Support/Steam/config/htmlcache", 850'000'000, C::other),
        cleanup(c, "Chrome Cache", "/Library/Caches/Google/Chrome", 4'200'000'000, C::other),
    };
    p.installedApps = {
        app(c, "Steam", 850'000'000, 0, "steam"),
        app(c, "Discord", 450'000'000, 0, "discord"),
        app(c, "Microsoft Word", 2'100'000'000, 2, "word"),
    };
    return p;
}

// Joins a few hand-written entries with a large generated set, so it costs far more time and
// memory than the other builders. The generated files must exist before the cleanup list is
// filled, because some of them are picked for it.
DemoProfile DemoDataFactory::createContentCreatorProfile(const QDateTime& now, double day, bool withDocuments)
{
    const Context c{now, day};
    const QList<DemoFile> fixed = {
        item(c, "OBS_Recordings", "/Users/creator/Movies/OBS_Recordings", 180'000'000'000, C::video, 0, EntryKind::folderWithList),
        item(c, "YouTube_Projects.fcpbundle", "/Users/creator/Movies/YouTube_Projects.fcpbundle", 120'000'000'000, C::video, 1, EntryKind::folderWithList),
        item(c, "Exports_4K", "/Users/creator/Movies/Exports_4K", 85'000'000'000, C::video, 3, EntryKind::folderWithList),
        item(c, "Thumbnail_PSDs", "/Users/creator/Pictures/Thumbnail_PSDs", 15'000'000'000, C::images, 0, EntryKind::folderWithList),
    };

    Console::line(QStringLiteral("DemoData: Generating Virtual Content Creator Data..."));
    QList<DemoFile> generated;
    // Five categories of 50 + 6950 files make 35,000, so the list need not grow while it is
    // filled. Change this number along with the counts below.
    generated.reserve(35'000);
    for (RavaVozuvCategory category : {RavaVozuvCategory::images, RavaVozuvCategory::movies, RavaVozuvCategory::documents,
                                       RavaVozuvCategory::archives, RavaVozuvCategory::important}) {
        // The generators receive a category and a count but neither `now` nor `day`, so a changed
        // reference time does not reach these files from here.
        generated.append(VirtualDemoDataGenerator::generateHeroItems(category, 50));
        generated.append(VirtualDemoDataGenerator::generateFillerItems(category, 6950));
    }
    Console::line(QStringLiteral("DemoData: Generation Complete. Total virtual files: ") + QString::number(generated.size()));

    DemoProfile p = base(8'000'000'000'000, 6'500'000'000'000, "YouTube_Archive", 16'000'000'000'000,
                         12'500'000'000'000, {940, 35, 8, 0}, withDocuments);
    p.cleanupCandidates = {
        cleanup(c, "OBS Cache", "/Library/Caches/com.obsproject.obs-studio", 8'500'000'000, C::other),
        cleanup(c, "FCP Render Cache", "/Users/creator/Movies/Final Cut Backups", 25'000'000'000, C::video),
        cleanup(c, "Chrome Cache", "/Library/Caches/Google/Chrome", 3'200'000'000, C::other),
    };
    // Takes the first 20 files above 500 MB in generation order, not the 20 largest; images come
    // first because their category is generated first. A file of exactly 500 MB is passed over,
    // and fewer matches simply give a shorter list. The picks are copies, so the same files also
    // stay in rootFileSystem.
    int taken = 0;
    for (const DemoFile& f : generated) {
        if (taken == 20)
            break;
        if (f.size > 500'000'000) {
            p.cleanupCandidates.append(f);
            ++taken;
        }
    }

    p.rootFileSystem = fixed;
    // Room for the hand-written entries, the generated ones and the overhead entry: 4 + 35,000 + 1
    // = 35,005 when the generators deliver the full counts.
    p.rootFileSystem.reserve(fixed.size() + generated.size() + 1);
    p.rootFileSystem.append(generated);
    p.rootFileSystem.append(sysOverhead(c, 50'000'000'000));

    p.activeTetherfolds = {link(c, "2024_Videos_Archive", "/Users/creator/Movies/2024_Archive",
                                "/Volumes/YouTube_Archive/2024_Videos", 450'000'000'000, 30)};
    p.installedApps = {
        app(c, "Final Cut Pro", 4'500'000'000, 0, "final_cut"),
        app(c, "OBS", 650'000'000, 0, "obs"),
        app(c, "Adobe Photoshop", 5'600'000'000, 1, "photoshop"),
        app(c, "Compressor", 850'000'000, 5, "compressor"),
    };
    return p;
}

} // namespace kv
