/*
 * Holds the current demo profile and decides when it is built, rebuilt and shown. A profile comes
 * from a JSON manifest or, when that is not wanted or fails to load, from DemoDataFactory. The
 * stored settings are the source of truth: setters write them, and their change signals lead back
 * here to updatePersona(). Profile, persona, source and the loaded and pending flags change
 * together under m_mutex, and profileChanged goes out after the lock is released, so a slot can
 * call profile() at once. Demo documents exist on disk for built-in profiles while the gate,
 * isDemoMode(), is open.
 */
#include "Demo/DemoDataService.h"
#include "Files/SafeFile.h"
#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"

#include "Demo/DemoAssetLoader.h"
#include "Demo/DemoDataFactory.h"
#include "Demo/DemoDataValidator.h"
#include "Demo/VirtualDemoDataGenerator.h"
#include "Format/ByteFormat.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <QThread>

namespace kv {

namespace {

// Handed to the factory as its `day`, so ages in built-in profiles are real days.
constexpr double secondsPerDay = 86'400;

// Reads the setting afresh at each call. Text that names no persona, including an empty one, gives
// the logic creator.
DemoPersona storedPersona()
{
    const QString raw = Settings::shared().demoPersonaRaw();
    return demoPersonaFromRaw(raw).value_or(DemoPersona::logicCreator);
}

void writeDesktopFile(const QString& name, const QString& text)
{
    // Replaced whole: a link at the name is never written through.
    SafeFile::replaceWhole(Paths::join(Paths::desktop(), name), text.toUtf8());
}

// Sixty independent draws. generateDouble() lies in [0, 1), so `low` can occur and `high` cannot.
// Each call gives a new series.
QList<double> uniformSeries(double low, double high)
{
    QList<double> values;
    values.reserve(60);
    for (int i = 0; i < 60; ++i)
        values.append(low + QRandomGenerator::global()->generateDouble() * (high - low));
    return values;
}

} // namespace

QString DemoDataService::rawValue(DataSource source)
{
    return source == DataSource::json ? QStringLiteral("JSON Manifest") : builtInShortName + QStringLiteral(" (Fallback)");
}

// Built at first use by whichever thread gets here first; the language makes other callers wait
// until the constructor is done.
DemoDataService& DemoDataService::shared()
{
    static DemoDataService instance;
    return instance;
}

// The move to the main thread must come first: it is allowed from the thread the object lives in,
// which here is the constructing one, and the timer below runs its callback in the object's
// thread. What follows reads the stored choice, may build a profile, and then connects the signals
// that keep it current.
DemoDataService::DemoDataService()
{
    // First use may come from a worker; signals and observers belong on the
    // main thread, which outlives every worker.
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());

    m_persona = storedPersona();
    // With the manifest preference stored the profile is built at start, as
    // the console tells; otherwise only once demo data is first shown (the
    // built-in profile writes demo documents then).
    if (UserDefaults::standard().contains(SettingsKeys::useJSONDemoData) && useJSONDemoData()) {
        // Asked once, so that the build and the validation below act on the same answer.
        const bool showing = isDemoMode();
        {
            // initialiseProfile() takes no lock itself and relies on its caller to hold this one.
            QMutexLocker lock(&m_mutex);
            initialiseProfile(showing);
        }
        if (showing)
            QTimer::singleShot(0, this, [this] { DemoDataValidator().validate(profile(), activePersona()); });
    }
    // The gate's changes are heard through demoModeChanged, as every screen
    // hears them; a marketing flag that leaves the gate as it was only
    // changes the badge.
    connect(this, &DemoDataService::marketingModeChanged, this, &DemoDataService::gateMayHaveChanged);
    // This connection only forwards the signal. It is made before the rebuilding one, and Qt calls
    // slots in connection order, so on direct delivery listeners hear of the new preference before
    // the profile has changed.
    connect(&Settings::shared(), &Settings::useJSONDemoDataChanged, this, &DemoDataService::useJSONDemoDataChanged);
    // Every door to the persona and the manifest preference writes Settings
    // alone; the profile follows from here, once per change.
    connect(&Settings::shared(), &Settings::demoPersonaRawChanged, this, &DemoDataService::storedChoiceChanged);
    connect(&Settings::shared(), &Settings::useJSONDemoDataChanged, this, &DemoDataService::storedChoiceChanged);
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this,
                                                    [this](const QVariant&) { gateMayHaveChanged(); });

    // Documents left behind by a run that ended while demo data was shown.
    if (!isDemoMode())
        RealDemoDataGenerator::removeRealFiles();
}

// The gate for demo data. Marketing mode opens it by itself, whatever type is stored; otherwise
// any type but off does.
bool DemoDataService::isDemoMode()
{
    if (DemoBadge::isMarketingMode())
        return true;
    return demoModeType() != DemoModeType::off;
}

// Unknown stored text counts as off, so a damaged setting leads to real data and not to demo data.
DemoModeType DemoDataService::demoModeType()
{
    const QString raw = Settings::shared().demoModeTypeRaw();
    return demoModeTypeFromRaw(raw).value_or(DemoModeType::off);
}

// Does the work put off until demo data is shown: builds the profile, or adds the documents to one
// built while the gate was closed. With the gate closed it does nothing. It is const because
// getters call it, which is why the state it fills can be changed from const methods.
void DemoDataService::ensureReady() const
{
    if (!isDemoMode())
        return;
    bool changed = false;
    // Copies taken under the lock let the validation run after it is released, on a profile and
    // persona that belong together.
    std::optional<std::pair<DemoProfile, DemoPersona>> toValidate;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_loaded) {
            // Passing true writes the documents as part of a built-in build, so the other branch
            // is not needed in the same call.
            initialiseProfile(true);
            toValidate.emplace(m_profile, m_persona);
            changed = true;
        } else if (m_documentsPending) {
            m_profile.farsiftItems = RealDemoDataGenerator::ensureRealFilesExist();
            m_documentsPending = false;
            changed = true;
        }
    }
    if (toValidate)
        DemoDataValidator().validate(toValidate->first, toValidate->second);
    // The cast is needed since a signal is not a const method. A slot that calls profile() comes
    // back into ensureReady(), but by then the profile is loaded and nothing is pending, so no
    // second signal follows.
    if (changed)
        emit const_cast<DemoDataService*>(this)->profileChanged();
}

// The first build; the caller must hold m_mutex. `showing` says whether the gate is open and so
// whether documents may be written. The persona is read again here, so a choice made since
// construction counts.
void DemoDataService::initialiseProfile(bool showing) const
{
    m_persona = storedPersona();
    DemoProfile built;
    DataSource source = DataSource::builtIn;
    // A preference never written means built-in here, although the setting
    // itself (and so every later persona switch) defaults to true: only a
    // stored true loads the manifest.
    if (UserDefaults::standard().contains(SettingsKeys::useJSONDemoData) && useJSONDemoData()) {
        Console::line(QStringLiteral("📊 Init: JSON preference enabled - attempting load..."));
        if (auto loaded = DemoAssetLoader::shared().loadDemoProfile(jsonId(m_persona))) {
            built = std::move(*loaded);
            source = DataSource::json;
            Console::line(QStringLiteral("✅ Init: Loaded from JSON manifest"));
        } else {
            Console::line(QStringLiteral("⚠️ Init: JSON load failed - keeping ") + builtInShortName +
                          QStringLiteral(" profile"));
        }
    }
    // Covers both ways to get here without a manifest: the preference was not set, or the load
    // failed and left `source` untouched.
    if (source == DataSource::builtIn)
        built = DemoDataFactory::createProfile(m_persona, QDateTime::currentDateTimeUtc(), secondsPerDay, showing);
    m_profile = std::move(built);
    m_source = source;
    m_loaded = true;
    // Pending means a built-in profile still lacks its documents. A manifest profile is never
    // marked, so ensureReady() leaves its farsiftItems alone.
    m_documentsPending = source == DataSource::builtIn && !showing;
}

// Runs on any hint that the gate moved, even if it did not, so each step must stand being
// repeated. Opening hands over to ensureReady(); closing removes the documents and empties their
// list.
void DemoDataService::gateMayHaveChanged()
{
    emit demoStateChanged();
    if (isDemoMode()) {
        ensureReady();
        return;
    }
    bool changed = false;
    {
        // ensureReady() creates the documents under the same lock, so its writing and this removal
        // cannot overlap.
        QMutexLocker lock(&m_mutex);
        // Real data again: the documents must not turn up in a real search.
        RealDemoDataGenerator::removeRealFiles();
        // The files are removed in any case, but the profile is touched only if it is built-in and
        // still lists them. Marking them pending makes ensureReady() bring them back at the next
        // opening; a second call finds the mark and sends no signal.
        if (m_loaded && m_source == DataSource::builtIn && !m_documentsPending) {
            m_profile.farsiftItems.clear();
            m_documentsPending = true;
            changed = true;
        }
    }
    if (changed)
        emit profileChanged();
}

// Returns a copy, so callers can work on it without the lock. ensureReady() locks by itself and
// therefore runs before the lock is taken here. With the gate closed it builds nothing, and the
// result may be an empty profile.
DemoProfile DemoDataService::profile() const
{
    ensureReady();
    QMutexLocker lock(&m_mutex);
    return m_profile;
}

// Marks the profile as loaded so that the first build does not overwrite it, and clears the
// pending mark so that ensureReady() does not replace its farsiftItems while the gate stays open.
void DemoDataService::setProfile(DemoProfile profile)
{
    {
        QMutexLocker lock(&m_mutex);
        m_profile = std::move(profile);
        m_loaded = true;
        m_documentsPending = false;
    }
    emit profileChanged();
}

// Tells the source of the profile as it stands, without starting a build. hasProfile() and
// activePersona() work the same way.
DemoDataService::DataSource DemoDataService::activeDataSource() const
{
    QMutexLocker lock(&m_mutex);
    return m_source;
}

bool DemoDataService::hasProfile() const
{
    QMutexLocker lock(&m_mutex);
    return m_loaded;
}

DemoPersona DemoDataService::activePersona() const
{
    QMutexLocker lock(&m_mutex);
    return m_persona;
}

bool DemoDataService::useJSONDemoData() const
{
    return Settings::shared().useJSONDemoData();
}

// An unchanged value is skipped only if the key is stored. A preference never written reads as
// true by default, yet initialiseProfile() asks for a stored one, so setting true for the first
// time must still go through.
void DemoDataService::setUseJSONDemoData(bool on)
{
    if (UserDefaults::standard().contains(SettingsKeys::useJSONDemoData) && useJSONDemoData() == on)
        return;
    Settings::shared().setUseJSONDemoData(on);
}

// Serves both settings signals: updatePersona() reads the manifest preference itself, so the
// persona is all it needs to be given.
void DemoDataService::storedChoiceChanged()
{
    // Before the first build there is nothing to switch: the first build
    // reads the stored choice.
    if (hasProfile())
        updatePersona(storedPersona());
}

// Rebuilds for a persona whether or not the gate is open. The slow part, loading or generating,
// runs without the lock, so other threads can go on reading the old profile until the swap.
void DemoDataService::updatePersona(DemoPersona persona)
{
    const bool useJson = useJSONDemoData();
    // rawValue needs its namespace here, because the member of the same name, which takes a
    // DataSource, hides it inside the class.
    Console::line(QStringLiteral("DemoDataService: Switching persona to %1 (source: %2)")
                      .arg(kv::rawValue(persona), useJson ? QStringLiteral("JSON") : builtInShortName));
    // Documents are written only while demo data is shown; a profile built
    // with the gate closed gets them when it opens.
    const bool showing = isDemoMode();
    const auto builtIn = [&] {
        return DemoDataFactory::createProfile(persona, QDateTime::currentDateTimeUtc(), secondsPerDay, showing);
    };

    DemoProfile built;
    DataSource source = DataSource::builtIn;
    if (useJson) {
        Console::line(QStringLiteral("📊 JSON mode enabled - attempting JSON load..."));
        if (auto loaded = DemoAssetLoader::shared().loadDemoProfile(jsonId(persona))) {
            built = std::move(*loaded);
            source = DataSource::json;
            Console::line(QStringLiteral("✅ Loaded from JSON manifest"));
        } else {
            built = builtIn();
            Console::line(QStringLiteral("⚠️ JSON load failed - using ") + builtInShortName + QStringLiteral(" profile"));
        }
        writeDesktopReports(source == DataSource::json, built);
    } else {
        built = builtIn();
    }

    {
        // The five fields change under one lock, so a reader such as demoMachine() cannot pair the
        // new persona with the old profile.
        QMutexLocker lock(&m_mutex);
        m_profile = built;
        m_source = source;
        m_persona = persona;
        m_loaded = true;
        m_documentsPending = source == DataSource::builtIn && !showing;
    }
    emit profileChanged();
    // Sent once the new state is in place. This object observes the notification too, so it also
    // leads to gateMayHaveChanged().
    NotificationCenter::defaultCenter().post(Notifications::demoModeChanged);
    if (isDemoMode())
        DemoDataValidator().validate(profile(), persona);
}

// Called in manifest mode alone, after a good load as well as after a fallback. One file tells the
// outcome, with a different name for each; the plain listing is written either way.
void DemoDataService::writeDesktopReports(bool loadedFromJson, const DemoProfile& profile) const
{
    // The offset is fixed text, which holds because the time is taken in UTC.
    const QString date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss '+0000'"));
    QStringList reportLines;
    QStringList listingLines;
    for (const DemoFile& f : profile.rootFileSystem) {
        // Decimal gigabytes with two places: 4'200'000'000 becomes 4.20.
        const QString gb = QString::asprintf("%.2f", double(f.size) / 1e9);
        reportLines << f.name + QStringLiteral(" - ") + gb + QStringLiteral(" GB");
        listingLines << f.name + QStringLiteral(" [") + gb + QStringLiteral(" GB]");
    }
    const QString files = QStringLiteral("\n\nFiles:\n") + reportLines.join(QLatin1Char('\n'));
    if (loadedFromJson) {
        writeDesktopFile(QStringLiteral("JSON_LOADED_SUCCESS.txt"), QStringLiteral("✅ JSON DATA LOADED AT ") + date + files);
    } else {
        const QString name = builtInShortName.toUpper();
        writeDesktopFile(name + QStringLiteral("_FALLBACK_USED.txt"),
                         QStringLiteral("⚠️ ") + name + QStringLiteral(" FALLBACK AT ") + date + files);
    }
    writeDesktopFile(QStringLiteral("Kestrelvault_Loaded_Files.txt"), listingLines.join(QLatin1Char('\n')));
}

// Works on one copy, so the figures agree with each other. The built-in logic creator gives 245 −
// 230.5 = 14.5 GB free and 9.55 GB added to the cache from its five candidates. The trash size is
// the same for every persona.
DiskInfo DemoDataService::demoDiskInfo() const
{
    const DemoProfile p = profile();
    DiskInfo info;
    info.totalSpace = p.internalDrive.totalSpace;
    info.usedSpace = p.internalDrive.usedSpace;
    info.freeSpace = info.totalSpace - info.usedSpace;
    info.trashSize = 1'500'000'000;
    for (const DemoFile& f : p.cleanupCandidates)
        info.cacheSize += f.size;
    return info;
}

qint64 DemoDataService::demoTotalSavings() const
{
    qint64 total = 0;
    // The loop keeps the temporary profile alive because it binds directly to a data member of it.
    // Behind a getter that returns a reference, the copy would be gone before the first step.
    for (const DemoLink& l : profile().activeTetherfolds)
        total += l.size;
    return total;
}

// The first external drive stands for all of them. A profile without one gives a general name
// here, and demoExternalDriveFree() gives 0.
QString DemoDataService::demoExternalDriveName() const
{
    const DemoProfile p = profile();
    return p.externalDrives.isEmpty() ? QStringLiteral("External Drive") : p.externalDrives.first().name;
}

qint64 DemoDataService::demoExternalDriveFree() const
{
    const DemoProfile p = profile();
    return p.externalDrives.isEmpty() ? 0 : p.externalDrives.first().freeSpace();
}

QList<DemoDataService::SwipeFile> DemoDataService::demoSwipeFiles() const
{
    QList<SwipeFile> out;
    // Keeps entries above 1 GB, exactly 1 GB excluded, and drops the overhead entry by its exact
    // name. Of the built-in logic creator's ten entries, the 95 MB podcast falls out and nine
    // remain.
    for (const DemoFile& f : profile().rootFileSystem)
        if (f.size > 1'000'000'000 && f.name != QLatin1String("Sys_Overhead"))
            out.append(SwipeFile{f.name, f.path, f.size, f.dateModified, f.thumbnail});
    return out;
}

// The CPU range is centred on 45, the value of demoCPUUsage(), so chart and figure fit together.
QList<double> DemoDataService::demoCPUHistory() { return uniformSeries(25, 65); }
QList<double> DemoDataService::demoMemoryHistory() { return uniformSeries(35, 50); }

DemoDataService::Memory DemoDataService::demoMemory()
{
    // 12 GB in use of 32, split as a busy creator's machine splits it.
    return Memory{32'000'000'000, 7'400'000'000, 3'100'000'000, 1'500'000'000};
}

QString DemoDataService::demoUptime() { return QStringLiteral("3d 12h"); }

double DemoDataService::demoCPUUsage() { return 45; }

// Varies around fixed centres so that repeated samples move a little: CPU from 42 to just under
// 48, GPU from 27 to just under 37. Memory does not vary and comes from demoMemory().
DemoDataService::PerformanceSample DemoDataService::demoPerformanceSample()
{
    const Memory mem = demoMemory();
    PerformanceSample s;
    s.memoryUsed = mem.used();
    s.memoryTotal = mem.total;
    s.memoryUsage = double(mem.used()) / double(mem.total) * 100.0;
    QRandomGenerator* rng = QRandomGenerator::global();
    s.cpuUsage = demoCPUUsage() + rng->generateDouble() * 6.0 - 3.0;
    s.gpuUsage = 32.0 + rng->generateDouble() * 10.0 - 5.0;
    return s;
}

// Independent of the profile, so it is the same for every persona.
DemoDataService::LinkedDrive DemoDataService::demoBackupDrive()
{
    return LinkedDrive{DemoDrive{QStringLiteral("Backup HDD"), 4'000'000'000'000, 1'600'000'000'000, {}}, 156};
}

DemoDataService::Machine DemoDataService::demoMachine() const
{
    // The profile as it stands, never built here: these facts are read
    // while screens draw, and a build tells of itself (profileChanged).
    DemoProfile p;
    DemoPersona persona;
    {
        // Profile and persona are copied under one lock so that they match.
        QMutexLocker lock(&m_mutex);
        p = m_profile;
        persona = m_persona;
    }
    Machine m;
    m.model = macModel(persona);
    m.chip = demoChip(persona);
    m.memory = ByteFormat::file(demoMemory().total);
    m.serial = QStringLiteral("KVDEMO0001");
    // Before the first build the profile has no drive name, so the built-in one stands in.
    m.startupDisk = p.internalDrive.name.isEmpty() ? QStringLiteral("Startup Disk") : p.internalDrive.name;
    m.osName = QStringLiteral("Ubuntu 24.04 LTS");
    m.kernel = QStringLiteral("linux 6.8.0");
    return m;
}

// Plays an action on the drive figures only; no file is touched and rootFileSystem keeps its
// entries. Moving 4.2 GB in the logic creator's profile takes the internal drive from 230.5 to
// 226.3 GB used and the external one from 300 to 304.2. The next persona switch builds fresh
// figures.
void DemoDataService::simulateAction(qint64 bytes, FlickdeckAction action)
{
    ensureReady();
    {
        QMutexLocker lock(&m_mutex);
        DemoProfile p = m_profile;
        if (action == FlickdeckAction::trash || action == FlickdeckAction::tetherfold) {
            const qint64 used = p.internalDrive.usedSpace - bytes;
            // Used space never drops below zero: removing 5 GB from 3 GB gives 0.
            p.internalDrive.usedSpace = used < 1 ? 0 : used;
        }
        if (action == FlickdeckAction::tetherfold && !p.externalDrives.isEmpty())
            p.externalDrives.first().usedSpace += bytes;
        m_profile = std::move(p);
    }
    emit profileChanged();
}

// The value is stored before the notification goes out, because observers read the mode back from
// Settings. The text is not checked here; demoModeType() reads an unknown one as off.
void DemoDataService::setDemoModeType(const QString& raw)
{
    Settings::shared().setDemoModeTypeRaw(raw);
    NotificationCenter::defaultCenter().post(Notifications::demoModeChanged);
}

} // namespace kv
