/*
 * Exports a sample manifest for the current demo persona and imports a persona pack, either a
 * folder or a lone manifest, into that persona's asset folder. importPersonaPack runs installPack
 * on a worker; finishImport then reports the outcome and switches the demo to JSON data.
 * installPack builds the new pack under a hidden name beside the destination and swaps it in by
 * renames, so a failed copy leaves the old pack in place. recoverInterruptedImports uses the same
 * names to finish or undo an interrupted swap, and must not run during an import, whose working
 * folders it would take for leftovers.
 */
#include "Demo/PersonaPackTools.h"
#include "Files/SafeFile.h"
#include "Platform/SysError.h"
#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"

#include "Platform/Workspace.h"

#include "Demo/DemoAssetLoader.h"
#include "Demo/DemoDataService.h"
#include "Demo/DemoManifest.h"
#include "Platform/Console.h"
#include "Files/FaultHook.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/RegularFile.h"
#include "Files/FileWalker.h"
#include "Files/PermanentDelete.h"
#include "Files/TreeCopy.h"
#include "Platform/Background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <optional>

namespace kv {

namespace {

// percent is usedGB over totalGB, rounded: 230 of 245 gives 94, 6500 of 8000 gives 81. The figures
// have to agree with the persona table behind description(), whose 8 TB drive is 8000 GB here.
struct SampleValues {
    const char* icon;
    int totalGB;
    int usedGB;
    int percent;
};

SampleValues sampleValues(DemoPersona p)
{
    switch (p) {
    case DemoPersona::logicCreator: return {"music.mic", 245, 230, 94};
    case DemoPersona::xcodeDev: return {"hammer.fill", 494, 420, 85};
    case DemoPersona::photographer: return {"camera.fill", 245, 240, 98};
    case DemoPersona::gamer: return {"gamecontroller.fill", 494, 380, 77};
    case DemoPersona::contentCreator: return {"video.badge.waveform", 8000, 6500, 81};
    }
    return {"music.mic", 245, 230, 94};
}

QString jsonString(const QString& s)
{
    QString out = s;
    // Backslashes come first; the other way round, the backslash put before a quote would itself
    // be doubled and the quote would end the string early. With this order a"b becomes a\"b.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}


QString canonical(const QString& path)
{
    // canonicalFilePath() is empty for a path that does not exist; the cleaned absolute path, with
    // its links unresolved, is then used for the comparison instead.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

// The hidden names an import uses beside the persona folder `name`, all
// with one token: the copy while it is made, the whole copy waiting to be
// swapped in, and the previous pack while the swap is under way.
struct ImportNames {
    QString copying, ready, previous;
};

ImportNames importNames(const QString& parent, const QString& name)
{
    // A random 32-bit number as eight hex digits with leading zeros: 42 gives "0000002a", and a
    // folder "gamer" gets ".gamer.import-0000002a". The pattern in recoverInterruptedImports
    // expects exactly this form, so change both together.
    const QString token = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    auto named = [&](const char* stage) {
        return Paths::join(parent, QStringLiteral(".%1.%2-%3").arg(name, QLatin1String(stage), token));
    };
    // All three lie in the destination's own parent folder, so each step of the swap can be a
    // rename and not another copy.
    return {named("import"), named("ready"), named("previous")};
}

void removeTree(const QString& path) { PermanentDelete::remove(path); }

using ImportResult = Result<QString, PersonaPackTools::ImportFailure>;

ImportResult importFailed(const QString& message, bool alert = true)
{
    return ImportResult::failure(PersonaPackTools::ImportFailure{message, alert});
}

// Why the manifest at `path` would not load, if it would not.
std::optional<PersonaPackTools::ImportFailure> manifestRefusal(const QString& path)
{
    QFile file;
    QString why;
    if (!RegularFile::openForReading(file, path, &why))
        return PersonaPackTools::ImportFailure{QStringLiteral("The manifest could not be read: ") + why};
    const auto decoded = DemoManifest::decode(file.readAll());
    if (!decoded.ok())
        return PersonaPackTools::ImportFailure{QStringLiteral("The manifest is not valid: ") + decoded.error()};
    return std::nullopt;
}

// A pack is pictures and its manifest: a named pipe, device or socket in
// the copy (the copy keeps pipes as pipes) is refused, so that nothing which
// would wait or read a device ever lies in the persona's folder.
Result<void, QString> onlyFilesAndFolders(const QString& copy)
{
    QString odd;
    WalkOptions options;
    options.followRootLink = false;
    // The visitor writes to odd without a lock, which works only with a single walking thread.
    options.threads = 1;
    // Keeps the first odd name only. Symbolic links pass here; a link that leads out of the
    // persona's folder is refused later, when resolveAssetPath opens the picture.
    options.visit = [&odd](const WalkEntry& e) {
        if (odd.isEmpty() && !e.isDir && !e.isRegular && !e.isSymlink)
            odd = Paths::fileName(e.filePath());
    };
    FileWalker::walk(copy, options);
    if (odd.isEmpty())
        return Result<void, QString>::success();
    return Result<void, QString>::failure(QStringLiteral("“%1” is not a file or folder.").arg(odd));
}

} // namespace

PersonaPackTools::PersonaPackTools(QObject* parent)
    : QObject(parent),
      revealFile([](const QString& file) { Workspace::reveal(file); }),
      openFolder([](const QString& folder) { Workspace::openFile(folder); })
{
    connect(&Settings::shared(), &Settings::demoPersonaRawChanged, this, &PersonaPackTools::currentPersonaChanged);
    connect(&Settings::shared(), &Settings::useJSONDemoDataChanged, this, &PersonaPackTools::useJSONDemoDataChanged);
}

DemoPersona PersonaPackTools::currentPersona()
{
    return demoPersonaFromRaw(Settings::shared().demoPersonaRaw()).value_or(DemoPersona::logicCreator);
}

QString PersonaPackTools::exportFileName(DemoPersona persona) { return jsonId(persona) + QStringLiteral("_manifest.json"); }

QString PersonaPackTools::personaFolder(DemoPersona persona)
{
    return DemoAssetLoader::userPersonaFolder(jsonId(persona));
}

QString PersonaPackTools::createSampleManifest(DemoPersona persona)
{
    const SampleValues v = sampleValues(persona);
    // The text markers stand without quotes since jsonString() adds them. "_schema" and "_comment"
    // are not DemoManifest fields and count as unknown keys on import; the keys that carry data
    // must match that struct exactly.
    QString t = QStringLiteral(R"({
  "_schema": {
    "version": "1.0",
    "description": "Kestrelvault Demo Data - %LABEL%",
    "importRules": {
      "sampleItems": "Items with 'sample': true are IGNORED on import",
      "customItems": "Items without 'sample' field are IMPORTED and used"
    }
  },

  "persona": {
    "id": %ID%,
    "name": %NAME%,
    "macModel": %MODEL%,
    "icon": %ICON%
  },

  "hardware": {
    "internalDrive": {
      "name": "Startup Disk",
      "totalSpaceGB": %TOTAL%,
      "usedSpaceGB": %USED%,
      "usagePercent": %PERCENT%
    },
    "externalDrives": []
  },

  "files": [
    {
      "sample": true,
      "_comment": "SAMPLE - This row is IGNORED on import, just for reference",
      "name": "Example_Folder",
      "displayName": "Example Folder",
      "path": "/Users/creator/Example",
      "sizeGB": 10,
      "category": "other",
      "isFolder": true,
      "daysOld": 0
    },
    {
      "name": "Your_Real_Folder",
      "displayName": "Your Folder Display Name",
      "path": "/Users/creator/Pictures/YourFolder",
      "sizeGB": 25,
      "category": "images",
      "isFolder": true,
      "thumbnail": "Thumbs/your_thumbnail.jpg",
      "daysOld": 5
    }
  ],

  "cleanupCandidates": [
    {
      "sample": true,
      "_comment": "SAMPLE - ignored on import",
      "name": "Example Cache",
      "path": "/Library/Caches/Example",
      "sizeGB": 1.0
    }
  ],

  "tetherfolds": [],

  "installedApps": [
    {
      "sample": true,
      "_comment": "SAMPLE - ignored on import",
      "name": "Example App",
      "sizeGB": 1.0,
      "daysUnused": 0
    }
  ],

  "farsiftItems": [
    {
      "sample": true,
      "_comment": "SAMPLE - ignored on import",
      "name": "Example.pdf",
      "displayName": "Example Document",
      "path": "/Users/creator/Documents/Example.pdf",
      "keyword": "example",
      "sizeMB": 1
    }
  ],

  "duplicates": [],

  "swipeCardOrder": ["Your_Real_Folder"],

  "networkStats": { "downloadMbps": 100, "uploadMbps": 20, "pingMs": 10 }
})");
    // The description sits inside a string already; the other values are
    // whole JSON strings.
    QString label = jsonString(rawValue(persona));
    // Cuts off the quotes jsonString() added: of the 14 characters of "Photographer" with its
    // quotes, the 12 between them remain.
    t.replace(QStringLiteral("%LABEL%"), label.mid(1, label.size() - 2));
    t.replace(QStringLiteral("%ID%"), jsonString(jsonId(persona)));
    t.replace(QStringLiteral("%NAME%"), jsonString(rawValue(persona)));
    t.replace(QStringLiteral("%MODEL%"), jsonString(macModel(persona)));
    t.replace(QStringLiteral("%ICON%"), jsonString(QString::fromLatin1(v.icon)));
    t.replace(QStringLiteral("%TOTAL%"), QString::number(v.totalGB));
    t.replace(QStringLiteral("%USED%"), QString::number(v.usedGB));
    t.replace(QStringLiteral("%PERCENT%"), QString::number(v.percent));
    return t;
}

// Checks the manifest, copies the pack to a hidden folder, checks the copy, and only then swaps it
// with the destination, whose path is the result. It runs on a worker, so the persona comes in as
// an argument and is not read from the settings here. The old folder is replaced as a whole:
// importing a lone manifest also drops the pictures of the pack before it.
Result<QString, PersonaPackTools::ImportFailure> PersonaPackTools::installPack(const QString& chosenPath,
                                                                               DemoPersona persona)
{
    const QFileInfo chosen(chosenPath);
    const bool isFolder = chosen.isDir();
    const QString manifestPath = isFolder ? Paths::join(chosen.absoluteFilePath(), QStringLiteral("manifest.json"))
                                          : chosen.absoluteFilePath();
    // A folder without manifest.json and a path that no longer exists both end here, told on the
    // console without an alert.
    if (!QFileInfo(manifestPath).isFile())
        return importFailed(QStringLiteral("No manifest.json found at ") + manifestPath, false);

    if (Paths::dataHome().isEmpty())
        return importFailed(QStringLiteral("Could not access Application Support"), false);

    // A pack that would not load must not replace one that does.
    if (auto refused = manifestRefusal(manifestPath))
        return ImportResult::failure(*refused);

    const QString destination = personaFolder(persona);
    const QString assets = QFileInfo(destination).absolutePath();
    if (!PrivateFiles::ensureFolder(assets)) {
        const QString why = PrivateFiles::refusal(assets);
        return importFailed(why.isEmpty() ? QStringLiteral("Could not create the folder ") + assets : why);
    }

    // Copying a folder that holds the asset folder would copy the copy into itself.
    if (isFolder && Paths::isSameOrInside(canonical(assets), canonical(chosen.absoluteFilePath())))
        return importFailed(QStringLiteral("The chosen folder contains the persona's asset folder; choose a pack "
                                           "folder outside it."));

    const QString name = QFileInfo(destination).fileName();
    const ImportNames names = importNames(assets, name);
    const QString staging = names.copying;
    // Our own copy opens each file as a regular file only: a named pipe put
    // in a file's place while the pack is copied is never waited on.
    auto copied = Result<void, QString>::success();
    if (isFolder) {
        copied = TreeCopy::copy(chosen.absoluteFilePath(), staging);
    } else if (!QDir().mkpath(staging)) {
        copied = Result<void, QString>::failure(sysError(EACCES));
    } else {
        // A lone manifest may have any name; it is stored as manifest.json, the name under which
        // the check of the copy looks for it.
        copied = TreeCopy::copy(manifestPath, Paths::join(staging, QStringLiteral("manifest.json")));
    }
    if (copied)
        copied = onlyFilesAndFolders(staging);
    // Only a copy that finished is marked ready: the next start never puts a
    // half copy in place.
    if (copied && !QDir().rename(staging, names.ready))
        copied = Result<void, QString>::failure(sysError(EIO));
    if (!copied) {
        removeTree(staging);
        return importFailed(QStringLiteral("Could not copy the pack: ") + copied.error());
    }
    // What loads is the copy, which may differ from the manifest checked above
    // if the pack changed meanwhile.
    if (auto refused = manifestRefusal(Paths::join(names.ready, QStringLiteral("manifest.json")))) {
        removeTree(names.ready);
        return ImportResult::failure(*refused);
    }

    QString backup;
    // exists() follows links and is false for a dangling one; isSymLink() catches that case, since
    // such a link would still occupy the name the new pack needs.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        backup = names.previous;
        if (!QDir().rename(destination, backup)) {
            removeTree(names.ready);
            return importFailed(QStringLiteral("Could not replace the previous pack at ") + destination);
        }
    }
    // At this point the destination name is free, and the ready folder exists beside the previous
    // one, if there was an earlier pack. A stop here is what recoverInterruptedImports repairs,
    // trying the ready folder first.
    FaultHook::hit(QStringLiteral("packImport.swapping"), name);
    if (!QDir().rename(names.ready, destination)) {
        if (!backup.isEmpty())
            QDir().rename(backup, destination);
        removeTree(names.ready);
        return importFailed(QStringLiteral("Could not move the pack into place at ") + destination);
    }
    if (!backup.isEmpty())
        removeTree(backup);
    return ImportResult::success(destination);
}

// Goes through the leftover working folders: a ready or previous pack is put in place where the
// persona's folder is missing, and the rest are deleted. Returns one message for each folder
// restored, so an empty list means that none was.
QStringList PersonaPackTools::recoverInterruptedImports()
{
    QStringList messages;
    // The persona named here only serves to find the parent folder; leftovers of other persona
    // folders in it are matched by name.
    const QString assets = QFileInfo(personaFolder(DemoPersona::logicCreator)).absolutePath();
    if (!PrivateFiles::refusalToWrite(assets).isEmpty())
        return messages;
    const QDir dir(assets);
    // For ".gamer.ready-0000002a" the groups are "gamer", "ready" and "0000002a"; folders with
    // names of another form do not match and are left alone.
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.(import|ready|previous)-([0-9a-f]{8})$"));
    // Without QDir::Hidden the names, which start with a dot, would not be listed.
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // Ready copies first, so a folder is put back from the new pack when both exist.
    QStringList ordered;
    for (const QString& stage : {QStringLiteral("ready"), QStringLiteral("previous"), QStringLiteral("import")})
        for (const QString& e : entries)
            if (const auto m = pattern.match(e); m.hasMatch() && m.captured(2) == stage)
                ordered << e;
    for (const QString& e : ordered) {
        const auto m = pattern.match(e);
        const QString folder = dir.filePath(m.captured(1));
        const QString path = dir.filePath(e);
        // Asked anew in each round: with a ready and a previous folder left for a missing "gamer",
        // the ready one becomes "gamer", and the previous one then finds it present and is
        // deleted.
        const bool missing = !TreeCopy::entryExists(folder);
        // An import folder may hold half a copy, so it is never put in place and goes straight to
        // removal.
        if (missing && m.captured(2) != QLatin1String("import") && QDir().rename(path, folder)) {
            messages << (m.captured(2) == QLatin1String("ready")
                             ? QStringLiteral("The persona pack import into “%1” had been cut short; the new pack was "
                                              "put in place.")
                             : QStringLiteral("The persona pack import into “%1” had been cut short; the previous pack "
                                              "was put back."))
                            .arg(m.captured(1));
            continue;
        }
        removeTree(path);
    }
    for (const QString& line : messages)
        Console::line(QStringLiteral("[Recovery] ") + line);
    return messages;
}

QUrl PersonaPackTools::exportFolder() const { return QUrl::fromLocalFile(Paths::desktop()); }

QUrl PersonaPackTools::proposedExportFile() const
{
    return QUrl::fromLocalFile(Paths::join(Paths::desktop(), proposedExportName()));
}

bool PersonaPackTools::useJSONDemoData() const { return Settings::shared().useJSONDemoData(); }

void PersonaPackTools::setUseJSONDemoData(bool on) { Settings::shared().setUseJSONDemoData(on); }

bool PersonaPackTools::exportSampleJSON(const QUrl& target)
{
    if (target.isEmpty())
        return false;
    const QString path = Paths::fromUrlOrPath(target);
    if (const auto written = SafeFile::replaceWhole(path, createSampleManifest(currentPersona()).toUtf8());
        !written) {
        Console::line(QStringLiteral("❌ Export failed: ") + written.error());
        return false;
    }
    Console::line(QStringLiteral("✅ Exported sample JSON to ") + path);
    if (revealFile)
        revealFile(path);
    return true;
}

// True means only that the import was started; its outcome comes later, through the console and
// alertRequested. A second call while an import is under way is refused.
bool PersonaPackTools::importPersonaPack(const QUrl& chosen)
{
    if (chosen.isEmpty() || m_importing)
        return false;
    // Fixed now, so changing the persona while the copy runs does not send the pack to another
    // folder.
    const DemoPersona persona = currentPersona();
    const QString path = Paths::fromUrlOrPath(chosen);
    // Set before the worker starts, because this flag is what turns a second call away.
    setImporting(true);
    // The copy reads whatever the pack holds: it runs on a worker, and the
    // window shows the import under way until its outcome lands here.
    runInBackground(
        this, [path, persona] { return installPack(path, persona); },
        [this, persona](const ImportResult& result) {
            // Cleared first, so a handler of the alert can already start the next import.
            setImporting(false);
            finishImport(result, persona);
        });
    return true;
}

void PersonaPackTools::finishImport(const Result<QString, ImportFailure>& result, DemoPersona persona)
{
    if (!result.ok()) {
        Console::line(QStringLiteral("❌ Import failed: ") + result.error().message);
        if (result.error().alert)
            emit alertRequested(true, QStringLiteral("Import Failed"), result.error().message);
        return;
    }
    Console::line(QStringLiteral("✅ Imported Persona Pack to ") + result.value());
    // Turning the preference on reloads the persona where a profile exists
    // (DemoDataService follows the setting); otherwise the new pack is loaded
    // here, as it is when the preference was on already.
    const bool turnsOn = !UserDefaults::standard().contains(SettingsKeys::useJSONDemoData) ||
                         !Settings::shared().useJSONDemoData();
    // turnsOn has to be worked out before this call, which switches the setting on in every case.
    // If it was on already, no change follows that would reload the persona, so updatePersona is
    // called below; if it was off and a profile exists, calling it as well would load the pack
    // twice.
    Settings::shared().setUseJSONDemoData(true);
    if (!turnsOn || !DemoDataService::shared().hasProfile())
        DemoDataService::shared().updatePersona(persona);
    emit alertRequested(false, QStringLiteral("Import Successful"),
                        QStringLiteral("Loaded manifest for '%1'. JSON mode is now active.").arg(rawValue(persona)));
}

void PersonaPackTools::setImporting(bool on)
{
    if (m_importing == on)
        return;
    m_importing = on;
    emit importingChanged();
}

void PersonaPackTools::openPersonaAssetFolder()
{
    const QString folder = personaFolder(currentPersona());
    // Without a data folder there is nothing to create or open, and the call ends without a
    // message.
    if (Paths::dataHome().isEmpty())
        return;
    // Where the folder cannot be made, the file manager says why.
    PrivateFiles::ensureFolder(folder);
    if (openFolder)
        openFolder(folder);
}

} // namespace kv
