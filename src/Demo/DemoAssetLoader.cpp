/*
 * Turns a persona id into a DemoProfile built from a JSON manifest. The id is looked up in a fixed
 * table of folder names, and the manifest is read from the user's data folder first, then from the
 * resources built into the program. Control runs inward from loadDemoProfile through
 * loadFilteredManifest and loadManifest to decodeManifest; the result comes back out with sample
 * entries removed and is converted by makeProfile. A failure at any stage reaches the caller as an
 * empty optional, with the reason written to the console on the way. The base URL travels with the
 * manifest, because it depends on which of the two copies was used.
 */
#include "Demo/DemoAssetLoader.h"

#include "Format/ByteFormat.h"
#include "Platform/DebugLogger.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace kv {

// Built on the first call and shared from then on; C++ guarantees that concurrent first calls
// still construct it once.
DemoAssetLoader& DemoAssetLoader::shared()
{
    static DemoAssetLoader instance;
    return instance;
}

// The keys are the persona ids callers pass, the values folder names used under both the data
// folder and the resources. An id without a row here is refused by loadManifest before any path is
// tried, so a new persona needs a row as well as its folder.
const QHash<QString, QString>& DemoAssetLoader::personaFolders()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("logicCreator"), QStringLiteral("logic_creator_mini_m4_256gb_94full")},
        {QStringLiteral("xcodeDev"), QStringLiteral("xcode_dev_mbp_m3_512gb_85full")},
        {QStringLiteral("photographer"), QStringLiteral("photographer_mba_m2_256gb_98full")},
        {QStringLiteral("gamer"), QStringLiteral("gamer_imac_intel_512gb_77full")},
        {QStringLiteral("contentCreator"), QStringLiteral("content_creator_studio_8tb_81full")},
    };
    return table;
}

QString DemoAssetLoader::userPersonaFolder(const QString& personaId)
{
    // QHash::value gives an empty string for an unknown id, which becomes an empty result rather
    // than the path of the assets folder itself.
    const QString folder = personaFolders().value(personaId);
    if (folder.isEmpty())
        return {};
    return Paths::join(Paths::join(Paths::dataFolder(), assetsFolder), folder);
}

QString DemoAssetLoader::bundleManifestPath(const QString& personaId)
{
    const QString folder = personaFolders().value(personaId);
    if (folder.isEmpty())
        return {};
    // The ":/" prefix marks a Qt resource path. decodeManifest chooses how to open the file by
    // that prefix, so it must stay at the front.
    return QStringLiteral(":/") + assetsFolder + QLatin1Char('/') + folder + QStringLiteral("/manifest.json");
}

namespace {
// The first `count` characters as a reader counts them, so that an emoji or
// an accented letter is never cut in half.
QString firstCharacters(const QString& text, int count)
{
    // Steps from one grapheme boundary to the next and cuts at the last one reached. For "ab" and
    // a count of 200 the boundaries are 1 and 2, then toNextBoundary returns -1 and the loop stops
    // with `end` at 2, so a short text comes back whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}
} // namespace

// Opens, reads and decodes one manifest. Each step that fails leaves its message in `decoded`, so
// that reporting happens in one place at the end.
std::optional<DemoManifest> DemoAssetLoader::decodeManifest(const QString& path) const
{
    // A persona of the user's own lives in our data folder: read only when
    // the trust walk accepts it. Only a bundled resource is opened by name.
    QFile file(path);
    QString why;
    const bool opened = path.startsWith(QStringLiteral(":/")) ? file.open(QIODevice::ReadOnly)
                                                              : PrivateFiles::openForReading(file, path, &why);
    // The resource branch does not fill `why`, so its message comes from QFile; a reason given by
    // PrivateFiles is kept.
    if (!opened && why.isEmpty())
        why = file.errorString();
    // A starting value only: each of the three branches below replaces it.
    Result<DemoManifest, QString> decoded = Result<DemoManifest, QString>::failure(QString());
    if (!opened) {
        decoded = Result<DemoManifest, QString>::failure(why);
    } else if (qint64 size = 0; const std::optional<QByteArray> bytes = RegularFile::readAtMost(file, maxManifestBytes, &size)) {
        // The text made here serves the log preview alone. The decoder is given the raw bytes, and
        // bytes that are not valid UTF-8 merely skip the preview.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(*bytes);
        if (!utf8.hasError())
            DebugLogger::log(QStringLiteral("Loader: File content start: ") + firstCharacters(text, 200));
        decoded = DemoManifest::decode(*bytes);
    } else {
        decoded = Result<DemoManifest, QString>::failure(
            QStringLiteral("The file is too large (%1; a manifest holds at most %2).")
                .arg(ByteFormat::file(size), ByteFormat::file(maxManifestBytes)));
    }
    if (!decoded.ok()) {
        Console::line(QStringLiteral("❌ DemoAssetLoader: Failed to decode manifest at %1 - %2").arg(path, decoded.error()));
        DebugLogger::log(QStringLiteral("ERROR: Failed to decode manifest: ") + decoded.error());
        return std::nullopt;
    }
    return std::move(decoded).value();
}

// The user's copy takes precedence over the bundled one. A user manifest that exists but fails to
// decode does not end the search: control falls through to the bundle.
std::optional<DemoAssetLoader::LoadedManifest> DemoAssetLoader::loadManifest(const QString& personaId) const
{
    if (!personaFolders().contains(personaId)) {
        Console::line(QStringLiteral("⚠️ DemoAssetLoader: Unknown persona ID '%1'").arg(personaId));
        return std::nullopt;
    }

    const QString userFolder = userPersonaFolder(personaId);
    const QString userPath = Paths::join(userFolder, QStringLiteral("manifest.json"));
    // Anything at that path is tried, so that a copy that cannot be read is
    // reported rather than passed over in silence.
    if (QFileInfo::exists(userPath)) {
        if (auto manifest = decodeManifest(userPath)) {
            Console::line(QStringLiteral("✅ DemoAssetLoader: Loaded from App Support: ") + userPath);
            return LoadedManifest{std::move(*manifest), QUrl::fromLocalFile(userFolder)};
        }
    }

    const QString bundlePath = bundleManifestPath(personaId);
    if (QFileInfo::exists(bundlePath)) {
        if (auto manifest = decodeManifest(bundlePath)) {
            Console::line(QStringLiteral("✅ DemoAssetLoader: Loaded from Bundle: ") + bundlePath);
            // The resource path already starts with ":/", so putting "qrc" before it yields a
            // "qrc:/…" URL for the folder that holds the manifest.
            QUrl base(QStringLiteral("qrc") + QFileInfo(bundlePath).path());
            return LoadedManifest{std::move(*manifest), base};
        }
    }

    Console::line(QStringLiteral("⚠️ DemoAssetLoader: Could not find manifest.json for %1 in AppSupport or Bundle")
                      .arg(personaId));
    return std::nullopt;
}

namespace {
// Works on any list whose entries have a `sample` member, and keeps the remaining entries in
// order.
template <typename T>
void dropSamples(QList<T>& list)
{
    list.removeIf([](const T& entry) { return entry.sample; });
}
} // namespace

std::optional<DemoAssetLoader::LoadedManifest> DemoAssetLoader::loadFilteredManifest(const QString& personaId) const
{
    std::optional<LoadedManifest> loaded = loadManifest(personaId);
    if (!loaded)
        return std::nullopt;
    // A reference into `loaded`, so the lists are filtered in place and the object returned at the
    // end is the filtered one.
    DemoManifest& m = loaded->manifest;
    dropSamples(m.files);
    dropSamples(m.cleanupCandidates);
    dropSamples(m.tetherfolds);
    dropSamples(m.installedApps);
    DebugLogger::log(QStringLiteral("AssetLoader: farsiftItems BEFORE filter: ") + QString::number(m.farsiftItems.size()));
    dropSamples(m.farsiftItems);
    DebugLogger::log(QStringLiteral("AssetLoader: farsiftItems AFTER filter: ") + QString::number(m.farsiftItems.size()));
    dropSamples(m.duplicates);
    // The count covers these three lists only; the other filtered lists are not part of the number
    // printed.
    const qsizetype kept = m.files.size() + m.cleanupCandidates.size() + m.installedApps.size();
    Console::line(QStringLiteral("✅ DemoAssetLoader: Filtered manifest - %1 items loaded (samples excluded)").arg(kept));
    return loaded;
}

// Reads no clock and no files: `now` is passed in, so the same manifest and time give the same
// dates.
DemoProfile DemoAssetLoader::makeProfile(const DemoManifest& m, const QUrl& baseURL, const QDateTime& now)
{
    constexpr qint64 day = 86'400;
    // Ages become dates by counting back whole days of 86,400 seconds: 3 days is 259,200 seconds
    // before `now`.
    const auto ago = [&](qint64 days) { return now.addSecs(-days * day); };
    const auto drive = [](const DemoManifest::Drive& d, const char* icon) {
        // Drive sizes are in decimal gigabytes, 1,000,000,000 bytes each. A size that
        // bytesFromUnits cannot give becomes 0 instead of failing the whole profile.
        return DemoDrive{d.name, bytesFromUnits(d.totalSpaceGB, 1'000'000'000).value_or(0),
                         bytesFromUnits(d.usedSpaceGB, 1'000'000'000).value_or(0), QString::fromLatin1(icon)};
    };

    DemoProfile p;
    p.internalDrive = drive(m.hardware.internalDrive, "internal");
    for (const DemoManifest::Drive& d : m.hardware.externalDrives)
        p.externalDrives.append(drive(d, "external"));

    p.rootFileSystem.reserve(m.files.size());
    for (const DemoManifest::File& f : m.files) {
        DemoFile file;
        file.name = f.name;
        file.path = f.path;
        file.size = f.sizeBytes();
        file.category = manifestCategory(f.category);
        // An entry without an age counts as 0 days old and is dated `now`.
        file.dateModified = ago(f.daysOld.value_or(0));
        file.isFolder = f.isFolder;
        file.thumbnail = f.thumbnail;
        p.rootFileSystem.append(file);
    }
    p.baseURL = baseURL;

    for (const DemoManifest::Tetherfold& t : m.tetherfolds)
        p.activeTetherfolds.append(
            DemoLink{t.name, t.originPath, t.targetPath, t.sizeBytes(), ago(t.daysLinked.value_or(0))});

    // The last field is derived from the name, lower-cased with spaces turned into underscores:
    // "My App" gives "my_app". Two apps whose names differ only in case would share it.
    for (const DemoManifest::App& a : m.installedApps)
        p.installedApps.append(DemoApp{a.name, a.sizeBytes(), ago(a.daysUnused),
                                       a.name.toLower().replace(QLatin1Char(' '), QLatin1Char('_'))});

    p.networkStats = DemoNetworkStats{m.networkStats.downloadMbps, m.networkStats.uploadMbps, m.networkStats.pingMs, 0};

    for (const DemoManifest::CleanupItem& c : m.cleanupCandidates) {
        DemoFile file;
        file.name = c.name;
        file.path = c.path;
        file.size = c.sizeBytes();
        // Category, date and folder flag are fixed here rather than read from the manifest: each
        // cleanup candidate is shown as a folder dated `now`.
        file.category = DemoFileCategory::other;
        file.dateModified = now;
        file.isFolder = true;
        p.cleanupCandidates.append(file);
    }

    for (const DemoManifest::FarsiftItem& f : m.farsiftItems)
        p.farsiftItems.append(DemoFarsiftItem{f.name, f.displayName, f.path, f.keyword, f.sizeBytes(), f.thumbnail});

    return p;
}

std::optional<DemoProfile> DemoAssetLoader::loadDemoProfile(const QString& personaId) const
{
    const std::optional<LoadedManifest> loaded = loadFilteredManifest(personaId);
    if (!loaded)
        return std::nullopt;
    // The clock is read once, in UTC, so all ages in the profile are measured from the same
    // moment.
    DemoProfile profile = makeProfile(loaded->manifest, loaded->baseURL, QDateTime::currentDateTimeUtc());
    for (const DemoManifest::File& f : loaded->manifest.files)
        if (f.thumbnail)
            DebugLogger::log(QStringLiteral("Loader: Found thumb for '%1': %2").arg(f.name, *f.thumbnail));
    return profile;
}

} // namespace kv
