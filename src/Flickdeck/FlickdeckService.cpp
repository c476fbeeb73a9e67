#include "Flickdeck/FlickdeckService.h"

#include "Demo/DemoDataService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Format/ByteFormat.h"
#include "Platform/Console.h"
#include "Format/DateText.h"
#include "Platform/FileDates.h"
#include "Files/FileWalker.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PackageFolders.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"
#include "Files/TreeCopy.h"
#include "Platform/UserDefaults.h"
#include "Platform/SystemSound.h"
#include "Platform/Volumes.h"
#include "Services/SessionStatsService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kv {

namespace {

const QSet<QString>& viewableExtensions()
{
    static const QSet<QString> set = {"jpg", "jpeg", "png", "heic", "gif", "webp", "pdf", "mp4", "mov", "avi", "mkv"};
    return set;
}

const QSet<QString>& downloadsViewableExtensions()
{
    static const QSet<QString> set = [] {
        QSet<QString> s = viewableExtensions();
        s << QStringLiteral("dmg") << QStringLiteral("zip");
        return s;
    }();
    return set;
}

QString lowerSuffix(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? path.mid(dot + 1).toLower() : QString();
}

void sortLargestFirst(QList<FlickdeckFile>& cards)
{
    std::stable_sort(cards.begin(), cards.end(),
                     [](const FlickdeckFile& a, const FlickdeckFile& b) { return a.size > b.size; });
}

QDateTime fromSecs(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs); }

// A card's fields from what the walker saw of one file.
FlickdeckFile cardFromWalk(const QString& path, const WalkEntry& e, const QDateTime& now)
{
    FlickdeckFile f;
    f.path = path;
    f.name = QFileInfo(path).fileName();
    f.size = e.logicalSize;
    f.dateModified = e.modifiedSecs > 0 ? fromSecs(e.modifiedSecs) : now;
    f.dateCreated = FileDates::creationDate(path).value_or(now);
    if (e.accessedSecs > 0)
        f.dateAccessed = fromSecs(e.accessedSecs);
    return f;
}

// Moves a file to a place where nothing stands yet, also across drives
// (copied, verified, then the original removed). Fails with errno; EEXIST
// when the place is taken.
Result<void, int> moveNoReplace(const QString& from, const QString& to)
{
    const Result<void, int> renamed = TreeCopy::renameNoReplace(from, to);
    if (renamed.ok() || renamed.error() != EXDEV)
        return renamed;
    if (TreeCopy::entryExists(to))
        return Result<void, int>::failure(EEXIST);
    if (!TreeCopy::copy(from, to).ok())
        return Result<void, int>::failure(EIO);
    if (!TreeCopy::verify(from, to).ok() || ::unlink(Paths::toNative(from).constData()) != 0) {
        const int err = errno ? errno : EIO;
        TreeCopy::removeTree(to);
        return Result<void, int>::failure(err);
    }
    return Result<void, int>::success();
}

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace

FlickdeckService& FlickdeckService::shared()
{
    static FlickdeckService instance;
    return instance;
}

FlickdeckService::FlickdeckService(QObject* parent) : QObject(parent)
{
    loadReviewedFiles();
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this,
                                                    [this](const QVariant&) { onDemoModeChanged(); });
}

void FlickdeckService::playSound(const QString& name) { SystemSound::play(name); }

// --- state ---------------------------------------------------------------

QVariantMap FlickdeckService::cardAt(int index) const
{
    if (index < 0 || index >= m_queue.size())
        return {};
    const FlickdeckFile& f = m_queue[index];
    QVariantMap m;
    m[QStringLiteral("id")] = f.id.toString(QUuid::WithoutBraces);
    m[QStringLiteral("path")] = f.path;
    m[QStringLiteral("name")] = f.name;
    m[QStringLiteral("size")] = double(f.size);
    m[QStringLiteral("sizeText")] = ByteFormat::file(f.size);
    m[QStringLiteral("folder")] = QFileInfo(f.path).absolutePath();
    m[QStringLiteral("extension")] = lowerSuffix(f.path);
    m[QStringLiteral("fileAge")] = f.fileAge();
    m[QStringLiteral("createdText")] =
        QStringLiteral("Created: ") + DateText::date(f.dateCreated, DateText::DateStyle::Medium);
    m[QStringLiteral("secondDateText")] =
        f.dateAccessed ? QStringLiteral("Last Opened: ") + DateText::date(*f.dateAccessed, DateText::DateStyle::Medium)
                       : QStringLiteral("Modified: ") + DateText::date(f.dateModified, DateText::DateStyle::Medium);
    m[QStringLiteral("isViewable")] = f.isViewable;
    m[QStringLiteral("isManaged")] = f.isManaged;
    m[QStringLiteral("matchedReason")] = f.matchedReason.value_or(QString());
    m[QStringLiteral("thumbnail")] = f.thumbnail.value_or(QString());
    m[QStringLiteral("hasThumbnail")] = f.thumbnail.has_value();
    m[QStringLiteral("smartHint")] = f.smartHint.value_or(QString());
    return m;
}

QString FlickdeckService::remainingSizeText() const
{
    qint64 total = 0;
    for (const FlickdeckFile& f : m_queue)
        total += f.size;
    return ByteFormat::file(total) + QStringLiteral(" left");
}

QString FlickdeckService::batchSizeText() const { return ByteFormat::file(m_batchSize); }

QString FlickdeckService::currentSourceName() const
{
    return m_source == QueueSource::systemHygiene ? QStringLiteral("systemHygiene")
           : m_source == QueueSource::manual      ? QStringLiteral("manual")
                                                  : QStringLiteral("flickdeck");
}

void FlickdeckService::setBellsAndWhistles(bool on)
{
    if (on == m_bells)
        return;
    m_bells = on;
    emit flagsChanged();
}

void FlickdeckService::setVoiceFeedbackEnabled(bool on)
{
    if (on == m_voice)
        return;
    m_voice = on;
    emit flagsChanged();
}

void FlickdeckService::setShowReviewedFiles(bool on)
{
    if (on == m_showReviewed)
        return;
    m_showReviewed = on;
    emit flagsChanged();
}

void FlickdeckService::setDemoForceVictory(bool on)
{
    const bool changed = on != m_demoForceVictory;
    m_demoForceVictory = on;
    if (changed)
        emit demoForceVictoryChanged();
    if (on)
        populateCongruentDemoStats();
}

void FlickdeckService::setLastActionFeedback(const QString& text)
{
    if (text == m_feedback)
        return;
    m_feedback = text;
    emit feedbackChanged();
}

void FlickdeckService::setScanning(bool on)
{
    if (on == m_isScanning)
        return;
    m_isScanning = on;
    emit isScanningChanged();
}

void FlickdeckService::setStats(const SessionStats& s)
{
    if (s == m_stats)
        return;
    m_stats = s;
    emit statsChanged();
}

void FlickdeckService::setQueue(QList<FlickdeckFile> q)
{
    m_queue = std::move(q);
    emit queueChanged();
}

void FlickdeckService::insertFront(const FlickdeckFile& f)
{
    for (const FlickdeckFile& q : std::as_const(m_queue))
        if (q.id == f.id)
            return;
    m_queue.prepend(f);
    emit queueChanged();
}

std::optional<FlickdeckFile> FlickdeckService::queuedFile(const QString& fileId) const
{
    const QUuid id(fileId);
    for (const FlickdeckFile& f : m_queue)
        if (f.id == id)
            return f;
    return std::nullopt;
}

// --- reviewed files --------------------------------------------------------

void FlickdeckService::markReviewed(const QString& path, bool reviewed)
{
    const bool changed = reviewed ? !m_reviewed.contains(path) : m_reviewed.remove(path);
    if (reviewed)
        m_reviewed.insert(path);
    if (!changed)
        return;
    saveReviewedFiles();
    emit reviewedFilesChanged();
}

void FlickdeckService::saveReviewedFiles()
{
    QStringList list(m_reviewed.begin(), m_reviewed.end());
    list.sort();
    UserDefaults::standard().setValue(reviewedKey, list);
}

void FlickdeckService::loadReviewedFiles()
{
    const QVariant v = UserDefaults::standard().value(reviewedKey);
    // Only a list whose every element is text is taken.
    if (!v.isValid() || (v.typeId() != QMetaType::QStringList && v.typeId() != QMetaType::QVariantList &&
                         v.typeId() != QMetaType::QString))
        return;
    QSet<QString> set;
    if (v.typeId() == QMetaType::QString) {
        set.insert(v.toString());
    } else {
        for (const QVariant& e : v.toList()) {
            if (e.typeId() != QMetaType::QString)
                return;
            set.insert(e.toString());
        }
    }
    m_reviewed = set;
    emit reviewedFilesChanged();
}

// --- batches ---------------------------------------------------------------

void FlickdeckService::clearSession()
{
    ++m_generation;  // a batch still loading is dropped when it lands
    setQueue({});
    if (!m_undo.isEmpty()) {
        m_undo.clear();
        emit undoStackChanged();
    }
    setStats({});
    setLastActionFeedback({});
}

void FlickdeckService::startBatch(QueueSource source)
{
    m_source = source;
    setScanning(true);
    clearSession();
}

void FlickdeckService::publishLater(QPointer<FlickdeckService> self, quint64 generation, QList<FlickdeckFile> cards,
                                    std::function<void()> done)
{
    QMetaObject::invokeMethod(qApp, [self, generation, cards = std::move(cards), done = std::move(done)] {
        if (self)
            self->publish(generation, cards, done);
    }, Qt::QueuedConnection);
}

void FlickdeckService::publish(quint64 generation, QList<FlickdeckFile> cards, const std::function<void()>& done)
{
    if (generation != m_generation)
        return;  // a later batch replaced this one
    m_totalCount = int(cards.size());
    m_batchSize = 0;
    for (const FlickdeckFile& c : std::as_const(cards))
        m_batchSize += c.size;
    setQueue(std::move(cards));
    setScanning(false);
    if (done)
        done();
}

void FlickdeckService::reset()
{
    clearSession();
    setScanning(false);
}

void FlickdeckService::scanForFiles(const QString& folder, bool viewableOnly, bool includeReviewed,
                                    const std::function<void()>& done)
{
    startBatch(QueueSource::flickdeck);
    const quint64 generation = m_generation;
    QPointer<FlickdeckService> self(this);

    if (DemoDataService::isDemoMode()) {
        QTimer::singleShot(500, this, [self, generation, done] {
            if (!self)
                return;
            const QDateTime now = QDateTime::currentDateTime();
            QList<FlickdeckFile> cards;
            for (const DemoDataService::SwipeFile& s : DemoDataService::shared().demoSwipeFiles()) {
                FlickdeckFile f;
                f.path = s.path;
                f.name = s.name;
                f.size = s.size;
                f.dateModified = s.date;
                f.dateCreated = s.date.addSecs(-2592000);
                f.dateAccessed = now.addSecs(-86400);
                const QString lower = s.name.toLower();
                f.isViewable = lower.endsWith(".jpg") || lower.endsWith(".png") || lower.endsWith(".pdf") ||
                               lower.endsWith(".mov");
                f.thumbnail = s.thumbnail;
                cards << f;
            }
            sortLargestFirst(cards);
            if (generation != self->m_generation)
                return;
            const qint64 keepBatchSize = self->m_batchSize;
            self->publish(generation, cards, done);
            self->m_batchSize = keepBatchSize;  // the demo batch leaves it as it was
            emit self->queueChanged();
        });
        return;
    }

    const QSet<QString> excluded = (includeReviewed || m_showReviewed) ? QSet<QString>{} : m_reviewed;
    const QSet<QString> linked = LinkService::shared().linkedOriginalPaths();
    (void)QtConcurrent::run([self, folder, viewableOnly, excluded, linked, generation, done] {
        const QDateTime now = QDateTime::currentDateTime();
        QList<FlickdeckFile> cards;
        std::atomic<bool> stop = false;
        WalkOptions o;
        o.skipHidden = true;
        o.entryPaths = false;
        o.cancel = &stop;
        // Package contents, the sort folders and the link folders are never
        // offered, nor anything under a system path.
        o.shouldDescend = [](const WalkEntry& e) {
            if (PackageFolders::isPackageName(e.name))
                return false;
            if (e.name == QByteArrayView("Sorted") || e.name == QByteArrayView("Tetherfold"))
                return false;
            return FlickdeckRules::isSafeToDelete(e.filePath());
        };
        o.visit = [&](const WalkEntry& e) {
            if (stop.load() || e.depth == 0 || !e.isRegular || e.logicalSize <= minFileSize)
                return;
            const QString path = e.filePath();
            if (!excluded.isEmpty() && excluded.contains(path))
                return;
            if (path.contains(QLatin1String("/Sorted/")) || path.contains(QLatin1String("/Tetherfold/")))
                return;
            const bool viewable = viewableExtensions().contains(lowerSuffix(path));
            if (viewableOnly && !viewable)
                return;
            if (!FlickdeckRules::isSafeToDelete(path))
                return;
            FlickdeckFile f = cardFromWalk(path, e, now);
            f.isViewable = viewable;
            f.isManaged = linked.contains(path);
            cards << f;
            if (cards.size() >= maxQueueSize)
                stop = true;
        };
        FileWalker::walk(folder, o);
        sortLargestFirst(cards);
        publishLater(self, generation, cards, done);
    });
}

void FlickdeckService::loadRavaVozuvQueue(const QList<ScatteredFile>& files, const std::function<void()>& done)
{
    startBatch(QueueSource::systemHygiene);
    const QSet<QString> linked = LinkService::shared().linkedOriginalPaths();
    const QSet<QString> reviewed = m_showReviewed ? QSet<QString>{} : m_reviewed;
    const quint64 generation = m_generation;
    QPointer<FlickdeckService> self(this);
    (void)QtConcurrent::run([self, files, linked, reviewed, generation, done] {
        static const QStringList systemPrefixes = {"/System", "/Library", "/bin", "/sbin", "/usr", "/private"};
        const QString homeLibrary = Paths::home() + QStringLiteral("/Library");
        const QDateTime now = QDateTime::currentDateTime();
        QList<FlickdeckFile> cards;
        for (const ScatteredFile& s : files) {
            if (std::any_of(systemPrefixes.begin(), systemPrefixes.end(),
                            [&](const QString& p) { return s.path.startsWith(p); }))
                continue;
            if (s.path.startsWith(homeLibrary) || s.path.contains(QLatin1String("/Sorted/")))
                continue;
            if (!reviewed.isEmpty() && reviewed.contains(s.path))
                continue;
            // A file gone since the search would only fail every decision.
            const QFileInfo info(s.path);
            if (!info.exists() && !info.isSymLink())
                continue;
            FlickdeckFile f;
            f.path = s.path;
            f.name = s.name.isEmpty() ? info.fileName() : s.name;
            f.size = s.size;
            const QDateTime modified = info.lastModified();
            f.dateModified = modified.isValid() ? modified : now;
            f.dateCreated = FileDates::creationDate(s.path).value_or(f.dateModified);
            const QDateTime read = info.lastRead();
            if (read.isValid())
                f.dateAccessed = read;
            f.isViewable = viewableExtensions().contains(lowerSuffix(s.path));
            f.isManaged = linked.contains(s.path);
            f.matchedReason = s.matchedReason();
            cards << f;
        }
        sortLargestFirst(cards);
        if (cards.size() > maxLoadedCards)
            cards.resize(maxLoadedCards);
        publishLater(self, generation, cards, done);
    });
}

void FlickdeckService::loadDownloadsQueue(const QString& folder, const std::function<void()>& done)
{
    startBatch(QueueSource::flickdeck);
    const QSet<QString> linked = LinkService::shared().linkedOriginalPaths();
    const QSet<QString> reviewed = m_showReviewed ? QSet<QString>{} : m_reviewed;
    const quint64 generation = m_generation;
    const QString systemApps = systemApplicationsFolder;
    QPointer<FlickdeckService> self(this);
    (void)QtConcurrent::run([self, folder, linked, reviewed, generation, done, systemApps] {
        const QDateTime now = QDateTime::currentDateTime();
        const QString home = Paths::home();
        QList<FlickdeckFile> cards;
        std::atomic<bool> stop = false;
        WalkOptions o;
        o.skipHidden = true;
        o.entryPaths = false;
        o.cancel = &stop;
        o.visit = [&](const WalkEntry& e) {
            if (stop.load() || e.depth == 0 || !e.isRegular || e.logicalSize <= 10000)
                return;
            const QString path = e.filePath();
            if (!reviewed.isEmpty() && reviewed.contains(path))
                return;
            if (path.contains(QLatin1String("/Sorted/")) || !FlickdeckRules::isSafeToDelete(path))
                return;
            FlickdeckFile f = cardFromWalk(path, e, now);
            f.isViewable = downloadsViewableExtensions().contains(lowerSuffix(path));
            f.isManaged = linked.contains(path);
            f.smartHint = FlickdeckRules::smartHint(path, f.dateCreated, now, systemApps, home);
            cards << f;
            if (cards.size() >= maxLoadedCards)
                stop = true;
        };
        FileWalker::walk(folder, o);
        sortLargestFirst(cards);
        publishLater(self, generation, cards, done);
    });
}

void FlickdeckService::loadManualQueue(const QStringList& paths, const std::function<void()>& done)
{
    startBatch(QueueSource::manual);
    const QSet<QString> linked = LinkService::shared().linkedOriginalPaths();
    const quint64 generation = m_generation;
    QPointer<FlickdeckService> self(this);
    (void)QtConcurrent::run([self, paths, linked, generation, done] {
        const QDateTime now = QDateTime::currentDateTime();
        QList<FlickdeckFile> cards;
        for (const QString& path : paths) {
            const QFileInfo info(path);
            if (!info.isFile() || info.isSymLink() || !FlickdeckRules::isSafeToDelete(path))
                continue;
            FlickdeckFile f;
            f.path = path;
            f.name = info.fileName();
            f.size = info.size();
            f.dateModified = info.lastModified().isValid() ? info.lastModified() : now;
            f.dateCreated = FileDates::creationDate(path).value_or(now);
            if (info.lastRead().isValid())
                f.dateAccessed = info.lastRead();
            f.isViewable = viewableExtensions().contains(lowerSuffix(path));
            f.isManaged = linked.contains(path);
            cards << f;
        }
        sortLargestFirst(cards);
        publishLater(self, generation, cards, done);
    });
}

void FlickdeckService::loadRavaVozuvCategory(const QString& category)
{
    const std::optional<RavaVozuvCategory> c = ravaVozuvCategoryFromRaw(category);
    const QList<ScatteredFile> files = c ? RavaVozuvService::shared().foundFiles().value(*c) : QList<ScatteredFile>{};
    if (files.isEmpty())
        return;
    loadRavaVozuvQueue(files, [this] { emit queueLoaded(); });
}

void FlickdeckService::loadDownloads()
{
    loadDownloadsQueue(Paths::downloads(), [this] { emit queueLoaded(); });
}

// --- decisions -------------------------------------------------------------

void FlickdeckService::pushHistory(HistoryItem item)
{
    m_undo.append(std::move(item));
    while (m_undo.size() > maxUndo)
        m_undo.removeFirst();
    emit undoStackChanged();
}

void FlickdeckService::removeHistory(const QUuid& fileId)
{
    for (qsizetype i = m_undo.size() - 1; i >= 0; --i) {
        if (m_undo[i].file.id == fileId) {
            m_undo.removeAt(i);
            emit undoStackChanged();
            return;
        }
    }
}

void FlickdeckService::restoreAppState(const HistoryItem& item)
{
    markReviewed(item.file.path, false);
    insertFront(item.file);
}

void FlickdeckService::decisionFailed(const FlickdeckFile& file, const QString& message)
{
    markReviewed(file.path, false);
    insertFront(file);
    setLastActionFeedback(message);
}

void FlickdeckService::playFeedback(FlickdeckAction a)
{
    if (!m_bells)
        return;
    // Haptic patterns have no counterpart on this platform; the sound stays.
    switch (a) {
    case FlickdeckAction::keep: playSound(QStringLiteral("Tink")); break;
    case FlickdeckAction::trash: playSound(QStringLiteral("Basso")); break;
    case FlickdeckAction::tetherfold: playSound(QStringLiteral("Glass")); break;
    case FlickdeckAction::tidyloom: playSound(QStringLiteral("Morse")); break;
    }
}

bool FlickdeckService::performActionOn(const QString& action, const QString& fileId)
{
    const std::optional<FlickdeckAction> a = actionFromName(action);
    const std::optional<FlickdeckFile> f = queuedFile(fileId);
    if (!a || !f)
        return false;
    performAction(*a, *f);
    return true;
}

void FlickdeckService::performAction(FlickdeckAction action, FlickdeckFile file)
{
    const bool demo = DemoDataService::isDemoMode();
    if (!demo && action == FlickdeckAction::tetherfold &&
        (file.isManaged || QFileInfo(file.path).isSymLink() ||
         LinkService::shared().linkedOriginalPaths().contains(file.path))) {
        // A file already linked elsewhere is never linked again.
        setLastActionFeedback(QStringLiteral("⚠️ Already Tetherfold'd"));
        return;
    }
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].id == file.id) {
            m_queue.removeAt(i);
            emit queueChanged();
            break;
        }
    }
    markReviewed(file.path, true);
    playFeedback(action);

    if (demo) {
        performDemo(action, file);
        return;
    }

    SessionStats s = m_stats;
    switch (action) {
    case FlickdeckAction::keep:
        ++s.kept;
        setStats(s);
        setLastActionFeedback({});
        pushHistory({file, action, std::nullopt, false});
        break;
    case FlickdeckAction::trash: {
        const Result<QString, QString> r = Trash::moveToTrash(file.path);
        if (!r.ok()) {
            Console::line(QStringLiteral("Trash failed: ") + r.error());
            decisionFailed(file, QStringLiteral("Trash failed: ") + r.error());
            return;
        }
        SessionStatsService::shared().recordFileTrashed(file.size);
        NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
        ++s.trashed;
        s.sizeReclaimed += file.size;
        setStats(s);
        setLastActionFeedback(QStringLiteral("Moved to Trash"));
        pushHistory({file, action, r.value(), false});
        break;
    }
    case FlickdeckAction::tetherfold:
        pushHistory({file, action, std::nullopt, true});
        startLink(file);
        break;
    case FlickdeckAction::tidyloom: {
        QString failure;
        const std::optional<QString> moved = tidyloomFile(file, &failure);
        if (!moved) {
            decisionFailed(file, failure);
            return;
        }
        ++s.sorted;
        setStats(s);
        pushHistory({file, action, *moved, false});
        break;
    }
    }
    checkBatchDone();
}

void FlickdeckService::checkBatchDone()
{
    const SessionStats& s = m_stats;
    if (m_queue.isEmpty() && !m_isScanning && m_pendingLinks == 0 && s.kept + s.trashed + s.tetherfolded + s.sorted > 0)
        emit levelComplete();
}

void FlickdeckService::performDemo(FlickdeckAction action, const FlickdeckFile& file)
{
    DemoDataService::shared().simulateAction(file.size, action);
    SessionStats s = m_stats;
    switch (action) {
    case FlickdeckAction::trash:
        ++s.trashed;
        s.sizeReclaimed += file.size;
        setLastActionFeedback(QStringLiteral("Moved to Trash"));
        break;
    case FlickdeckAction::tetherfold: {
        ++s.tetherfolded;
        s.sizeReclaimed += file.size;
        const DemoProfile p = DemoDataService::shared().profile();
        setLastActionFeedback(QStringLiteral("Linked to ") +
                              (p.externalDrives.isEmpty() ? QStringLiteral("External Drive") : p.externalDrives.first().name));
        break;
    }
    case FlickdeckAction::tidyloom:
        ++s.sorted;
        setLastActionFeedback(QStringLiteral("Sorted to Documents"));
        break;
    case FlickdeckAction::keep:
        ++s.kept;
        setLastActionFeedback({});
        break;
    }
    setStats(s);
    playFeedback(action);
    pushHistory({file, action, std::nullopt, false});
    checkBatchDone();
}

void FlickdeckService::startLink(const FlickdeckFile& file)
{
    const QString target = UserDefaults::standard().string(QStringLiteral("tetherfoldTarget")).trimmed();
    QString warning;
    QString volume;
    if (target.isEmpty()) {
        warning = QStringLiteral("⚠️ No Tetherfold target configured. Go to Settings → Storage.");
    } else {
        const QString clean = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
        const std::optional<MountedVolume> v = Volumes::volumeFor(clean);
        const bool unmounted = Volumes::isUnderDriveMountFolder(clean + QLatin1Char('/')) && (!v || v->isRoot);
        if (unmounted || !QFileInfo(clean).isDir() || !QFileInfo(clean).isWritable())
            warning = QStringLiteral("⚠️ Tetherfold target drive not mounted");
        else if (v && !v->isRoot)
            volume = v->mountPoint;
    }
    const QString destination = warning.isEmpty() ? LinkService::shared().suggestedDestination(file.path, target) : QString();
    if (warning.isEmpty() && destination.isEmpty())
        warning = QStringLiteral("⚠️ Tetherfold target drive not mounted");
    QPointer<FlickdeckService> self(this);
    if (!warning.isEmpty()) {
        setLastActionFeedback(warning);
        removeHistory(file.id);
        markReviewed(file.path, false);
        QTimer::singleShot(0, this, [self, file] {
            if (!self)
                return;
            self->decisionFailed(file, QStringLiteral("❌ No external drive"));
        });
        return;
    }
    ++m_pendingLinks;
    const quint64 generation = m_generation;
    LinkService::shared().moveAndLink(file.path, destination, volume, this,
                                      [self, file, generation](const Result<LinkedFile, LinkError>& r) {
        if (!self)
            return;
        --self->m_pendingLinks;
        if (!r.ok()) {
            self->removeHistory(file.id);
            if (generation == self->m_generation)
                self->decisionFailed(file, QStringLiteral("❌ ") + r.error().message());
            else
                self->markReviewed(file.path, false);
            return;
        }
        for (HistoryItem& h : self->m_undo)
            if (h.file.id == file.id)
                h.pending = false;
        emit self->undoStackChanged();
        if (generation != self->m_generation)
            return;  // the batch was closed meanwhile: its counters are gone
        SessionStats s = self->m_stats;
        ++s.tetherfolded;
        s.sizeReclaimed += file.size;
        self->setStats(s);
        self->setLastActionFeedback(QStringLiteral("Linked to ") + r.value().destinationPath);
        self->checkBatchDone();
    });
}

std::optional<QString> FlickdeckService::tidyloomFile(const FlickdeckFile& file, QString* failure)
{
    if (file.isManaged || QFileInfo(file.path).isSymLink()) {
        *failure = QStringLiteral("⚠️ Skipped (Tetherfold file)");
        return std::nullopt;
    }
    const FlickdeckRules::SortDestination d = FlickdeckRules::sortDestination(file.name);
    if (d.folder.isEmpty()) {
        *failure = QStringLiteral("Skipped (code file)");
        return std::nullopt;
    }
    const QString folder = d.folder;
    QDir().mkpath(folder);
    const QString name = QFileInfo(file.path).fileName();
    // Never over an existing file: the next free numbered name instead.
    for (int n = 1; n < 10000; ++n) {
        const QString to = Paths::join(folder, Trash::numberedName(name, false, n));
        const Result<void, int> r = moveNoReplace(file.path, to);
        if (r.ok()) {
            setLastActionFeedback(QStringLiteral("Sorted to ") + d.baseName);
            NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
            return to;
        }
        if (r.error() != EEXIST) {
            *failure = QStringLiteral("Sort failed: ") + errnoText(r.error());
            return std::nullopt;
        }
    }
    *failure = QStringLiteral("Sort failed: no free name in ") + folder;
    return std::nullopt;
}

void FlickdeckService::ignoreCurrentItem()
{
    if (m_queue.isEmpty())
        return;
    const FlickdeckFile f = m_queue.first();
    RavaVozuvService::shared().ignorePath(f.path, f.matchedReason.value_or(QStringLiteral("Unknown")));
    m_queue.removeFirst();
    emit queueChanged();
    SessionStats s = m_stats;
    ++s.kept;
    setStats(s);
    setLastActionFeedback(f.matchedReason ? QStringLiteral("Excluded for '") + *f.matchedReason + QLatin1Char('\'')
                                          : QStringLiteral("Excluded from Future Scans"));
    playSound(QStringLiteral("bottle"));
    checkBatchDone();
}

void FlickdeckService::undoLastAction()
{
    if (m_undo.isEmpty())
        return;
    const HistoryItem item = m_undo.last();
    if (item.pending) {
        setLastActionFeedback(QStringLiteral("⏳ Still linking — undo once it has finished"));
        return;
    }
    SessionStats s = m_stats;
    const auto lower = [](int& v) { v = std::max(0, v - 1); };
    const auto done = [this, item](const SessionStats& stats) {
        removeHistory(item.file.id);
        setStats(stats);
        restoreAppState(item);
        setLastActionFeedback(QStringLiteral("Undid ") + actionName(item.action));
        playSound(QStringLiteral("Funk"));
    };

    switch (item.action) {
    case FlickdeckAction::keep:
        lower(s.kept);
        done(s);
        return;
    case FlickdeckAction::trash:
    case FlickdeckAction::tidyloom:
        if (item.resultingPath) {
            const Result<void, int> back = item.action == FlickdeckAction::trash
                                               ? Trash::putBack(*item.resultingPath, item.file.path)
                                               : moveNoReplace(*item.resultingPath, item.file.path);
            if (!back.ok()) {
                const QString where = item.action == FlickdeckAction::trash ? QStringLiteral("the Trash")
                                                                            : QFileInfo(*item.resultingPath).absolutePath();
                setLastActionFeedback(
                    back.error() == EEXIST
                        ? QStringLiteral("Cannot undo: %1 is taken by another file. %2 stays in %3.")
                              .arg(item.file.path, item.file.name, where)
                        : QStringLiteral("Cannot undo: %1 (%2 stays in %3)").arg(errnoText(back.error()), item.file.name, where));
                return;
            }
            NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
        }
        if (item.action == FlickdeckAction::trash) {
            lower(s.trashed);
            s.sizeReclaimed = std::max<qint64>(0, s.sizeReclaimed - item.file.size);
        } else {
            lower(s.sorted);
        }
        done(s);
        return;
    case FlickdeckAction::tetherfold: {
        if (DemoDataService::isDemoMode()) {
            lower(s.tetherfolded);
            s.sizeReclaimed = std::max<qint64>(0, s.sizeReclaimed - item.file.size);
            done(s);
            return;
        }
        std::optional<LinkedFile> row;
        for (const LinkedFile& l : LinkService::shared().linkedFiles())
            if (l.originalPath == item.file.path) {
                row = l;
                break;
            }
        if (!row) {
            Console::line(QStringLiteral("Could not find linked file in registry for undo."));
            done(s);
            return;
        }
        m_undo.last().pending = true;
        QPointer<FlickdeckService> self(this);
        const quint64 generation = m_generation;
        LinkService::shared().restore(*row, true, this, [self, item, generation](const Result<void, QString>& r) {
            if (!self)
                return;
            for (HistoryItem& h : self->m_undo)
                if (h.file.id == item.file.id)
                    h.pending = false;
            if (!r.ok()) {
                emit self->undoStackChanged();
                self->setLastActionFeedback(QStringLiteral("Cannot undo: ") + r.error());
                return;
            }
            self->removeHistory(item.file.id);
            if (generation != self->m_generation)
                return;
            SessionStats st = self->m_stats;
            st.tetherfolded = std::max(0, st.tetherfolded - 1);
            st.sizeReclaimed = std::max<qint64>(0, st.sizeReclaimed - item.file.size);
            self->setStats(st);
            self->restoreAppState(item);
            self->setLastActionFeedback(QStringLiteral("Restored from External Drive"));
            self->playSound(QStringLiteral("Funk"));
        });
        return;
    }
    }
}

// --- demo ------------------------------------------------------------------

void FlickdeckService::populateCongruentDemoStats()
{
    if (!DemoDataService::isDemoMode())
        return;
    setQueue({});
    SessionStats s;
    const QList<DemoDataService::SwipeFile> files = DemoDataService::shared().demoSwipeFiles();
    for (int i = 0; i < files.size(); ++i) {
        if (i % 5 == 0) {
            ++s.kept;
        } else if (i % 3 == 0) {
            ++s.tetherfolded;
        } else {
            ++s.trashed;
            s.sizeReclaimed += files[i].size;
        }
    }
    setStats(s);
    Console::line(QStringLiteral("Demo: Populated congruent stats for victory screen. Reclaimed: ") +
                  ByteFormat::file(s.sizeReclaimed));
}

void FlickdeckService::onDemoModeChanged()
{
    if (DemoDataService::isDemoMode())
        return;
    ++m_generation;  // a demo batch still on its way is dropped
    setQueue({});
    setScanning(false);
    setStats({});
    setLastActionFeedback({});
}

} // namespace kv
