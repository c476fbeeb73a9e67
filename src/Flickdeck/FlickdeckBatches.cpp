/*
 * Builds card lists from a folder, the hygiene search, Downloads, hand-picked paths or demo data.
 * The two folder walks go through walkForCards, which offers each file that passes its tests to a
 * callback, and that callback applies the filter and fills the card with cardFromWalk. The other
 * sources loop over a list they are given and fill the fields themselves. A list is sorted as a
 * whole before it is returned, so a cap applied during a walk keeps the first files found, while
 * one applied after the sort keeps the largest.
 */
#include "Flickdeck/FlickdeckBatches.h"

#include "Files/FileWalker.h"
#include "Format/FileKinds.h"
#include "Platform/FileDates.h"
#include "Platform/PackageFolders.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <functional>

namespace kv::FlickdeckBatches {

namespace {

// Whether a queue counts a file as one a card can show.
bool viewableOn(const QString& path, FileKinds::Use queue)
{
    return FileKinds::kindOf(path, queue) != FileKinds::Kind::None;
}

void sortLargestFirst(QList<FlickdeckFile>& cards)
{
    // The stable sort leaves files of equal size in the order their source gave them.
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
    // A time of zero or less counts as unknown: the modification date then becomes `now`, while
    // the access date below is left unset.
    f.dateModified = e.modifiedSecs > 0 ? fromSecs(e.modifiedSecs) : now;
    f.dateCreated = FileDates::creationDate(path).value_or(now);
    if (e.accessedSecs > 0)
        f.dateAccessed = fromSecs(e.accessedSecs);
    // Device and inode come from the walk itself, so the card is tied to the file that was seen
    // and not just to its path.
    f.listed = ListedItem::capture(path, e.device, e.inode);
    return f;
}

// Walks `folder` for a batch's cards: the regular files below it larger
// than `minSize` that `card` makes a card of, until there are `cap`.
// `descend` (called on the walker's threads) keeps the walk out of folders.
using CardOf = std::function<std::optional<FlickdeckFile>(const QString& path, const WalkEntry& e)>;
QList<FlickdeckFile> walkForCards(const QString& folder, qint64 minSize, qsizetype cap, const CardOf& card,
                                  std::function<bool(const WalkEntry&)> descend = {})
{
    QList<FlickdeckFile> cards;
    // Atomic because it is shared with the walk, which reads it through `cancel`. `cards` has no
    // lock, so this relies on `visit` being called for one entry at a time.
    std::atomic<bool> stop = false;
    WalkOptions o;
    o.skipHidden = true;
    o.entryPaths = false;
    o.cancel = &stop;
    o.shouldDescend = std::move(descend);
    o.visit = [&](const WalkEntry& e) {
        // Entries may still arrive after the cap was reached, so `stop` is tested here too. Depth
        // 0 is the start of the walk, not something below it. The size limit is exclusive: with
        // minSize 100000, a file of 100000 bytes is left out and one of 100001 goes on.
        if (stop.load() || e.depth == 0 || !e.isRegular || e.logicalSize <= minSize)
            return;
        std::optional<FlickdeckFile> f = card(e.filePath(), e);
        if (!f)
            return;
        cards << std::move(*f);
        if (cards.size() >= cap)
            stop = true;
    };
    // The callbacks hold references to `cards` and `stop` in this frame, so the walk must be
    // finished with them when it returns.
    FileWalker::walk(folder, o);
    return cards;
}

} // namespace

QList<FlickdeckFile> folderCards(const QString& folder, bool viewableOnly, const Filter& filter)
{
    // Taken once, so that all cards lacking a date fall back on the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const ProtectedPaths& protectedPaths = filter.protectedPaths;
    // Package contents, the sort folders and the link folders are never
    // offered, nor anything under a system path.
    const auto descend = [&protectedPaths](const WalkEntry& e) {
        if (PackageFolders::isPackageName(e.name))
            return false;
        if (e.name == QByteArrayView("Sorted") || e.name == QByteArrayView("Tetherfold"))
            return false;
        return !protectedPaths.covers(e.filePath());
    };
    const auto card = [&](const QString& path, const WalkEntry& e) -> std::optional<FlickdeckFile> {
        if (!filter.excluded.isEmpty() && filter.excluded.contains(path))
            return std::nullopt;
        // `descend` compares single folder names met on the way down. Testing the full path also
        // catches a walk that was started inside such a folder, as in /data/Sorted/Pictures.
        if (path.contains(QLatin1String("/Sorted/")) || path.contains(QLatin1String("/Tetherfold/")))
            return std::nullopt;
        // Worked out even when it does not decide, because the card carries the answer.
        const bool viewable = viewableOn(path, FileKinds::CardViewable);
        if (viewableOnly && !viewable)
            return std::nullopt;
        if (protectedPaths.covers(path))
            return std::nullopt;
        FlickdeckFile f = cardFromWalk(path, e, now);
        f.isViewable = viewable;
        f.isManaged = filter.linked.contains(path);
        return f;
    };
    // The walk stops at 50 accepted files, so these are the first 50 it met, not the 50 largest of
    // the folder.
    QList<FlickdeckFile> cards = walkForCards(folder, minFileSize, maxQueueSize, card, descend);
    sortLargestFirst(cards);
    return cards;
}

QList<FlickdeckFile> hygieneCards(const QList<ScatteredFile>& files, const Filter& filter)
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<FlickdeckFile> cards;
    for (const ScatteredFile& s : files) {
        if (s.path.contains(QLatin1String("/Sorted/")) || filter.protectedPaths.covers(s.path))
            continue;
        if (!filter.excluded.isEmpty() && filter.excluded.contains(s.path))
            continue;
        // A file gone since the search would only fail every decision.
        const QFileInfo info(s.path);
        // exists() follows a link and is false when its target is missing; the second test keeps
        // such a broken link as a card.
        if (!info.exists() && !info.isSymLink())
            continue;
        FlickdeckFile f;
        f.path = s.path;
        f.name = s.name.isEmpty() ? info.fileName() : s.name;
        f.size = s.size;
        const QDateTime modified = info.lastModified();
        f.dateModified = modified.isValid() ? modified : now;
        // Falls back on the modification date, not directly on `now` as the walked cards do.
        f.dateCreated = FileDates::creationDate(s.path).value_or(f.dateModified);
        const QDateTime read = info.lastRead();
        if (read.isValid())
            f.dateAccessed = read;
        f.isViewable = viewableOn(s.path, FileKinds::CardViewable);
        f.isManaged = filter.linked.contains(s.path);
        f.matchedReason = s.matchedReason();
        // The file the search listed, not whatever stands at its path now.
        f.listed = s.listed.isKnown() ? s.listed : ListedItem::capture(s.path);
        cards << f;
    }
    sortLargestFirst(cards);
    // Cut after the sort, so the smallest go: of 620 files, the 120 smallest are dropped.
    if (cards.size() > maxLoadedCards)
        cards.resize(maxLoadedCards);
    return cards;
}

QList<FlickdeckFile> downloadsCards(const QString& folder, const Filter& filter, const AppLocations& where,
                                    const CommandRunner& runner)
{
    const QDateTime now = QDateTime::currentDateTime();
    const auto card = [&](const QString& path, const WalkEntry& e) -> std::optional<FlickdeckFile> {
        if (!filter.excluded.isEmpty() && filter.excluded.contains(path))
            return std::nullopt;
        if (path.contains(QLatin1String("/Sorted/")) || filter.protectedPaths.covers(path))
            return std::nullopt;
        FlickdeckFile f = cardFromWalk(path, e, now);
        f.isViewable = viewableOn(path, FileKinds::DownloadsViewable);
        f.isManaged = filter.linked.contains(path);
        return f;
    };
    // The size limit is 10000 bytes here, a tenth of the folder batch's. No `descend` is passed,
    // so files under a Sorted folder are turned away one by one in `card`.
    QList<FlickdeckFile> cards = walkForCards(folder, 10000, maxLoadedCards, card);
    // The installed applications are read only when an installer is
    // there to be matched: the scan reads package lists and runs tools.
    FlickdeckRules::InstalledAppNames installed;
    if (std::any_of(cards.cbegin(), cards.cend(),
                    [](const FlickdeckFile& f) { return FlickdeckRules::isInstaller(f.name); }))
        installed = FlickdeckRules::InstalledAppNames(InstalledApps::scan(where, runner, {}));
    // Runs after the scan because a hint may depend on `installed`, which stays empty when no
    // installer was found. A file without a creation date got the same `now`, so its age comes out
    // as zero.
    for (FlickdeckFile& f : cards)
        f.smartHint = FlickdeckRules::smartHint(f.path, f.dateCreated, now, installed);
    sortLargestFirst(cards);
    return cards;
}

// Neither `excluded` nor a minimum size is applied: a file picked by hand is offered even if it
// was reviewed before. A path given twice makes two cards.
QList<FlickdeckFile> manualCards(const QStringList& paths, const Filter& filter)
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<FlickdeckFile> cards;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // isFile() follows links, so a link to a regular file has to be ruled out separately.
        if (!info.isFile() || info.isSymLink() || filter.protectedPaths.covers(path))
            continue;
        FlickdeckFile f;
        f.path = path;
        f.name = info.fileName();
        f.size = info.size();
        f.dateModified = info.lastModified().isValid() ? info.lastModified() : now;
        f.dateCreated = FileDates::creationDate(path).value_or(now);
        if (info.lastRead().isValid())
            f.dateAccessed = info.lastRead();
        f.isViewable = viewableOn(path, FileKinds::CardViewable);
        f.isManaged = filter.linked.contains(path);
        f.listed = ListedItem::capture(path);
        cards << f;
    }
    sortLargestFirst(cards);
    return cards;
}

// Works from the given entries alone, without looking at the disk, and leaves `listed` and
// `isManaged` at their defaults.
QList<FlickdeckFile> demoCards(const QList<DemoDataService::SwipeFile>& files)
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<FlickdeckFile> cards;
    for (const DemoDataService::SwipeFile& s : files) {
        FlickdeckFile f;
        f.path = s.path;
        f.name = s.name;
        f.size = s.size;
        f.dateModified = s.date;
        // 2592000 seconds are 30 days before the file's own date; the access date below is 86400
        // seconds, one day, before now.
        f.dateCreated = s.date.addSecs(-2592000);
        f.dateAccessed = now.addSecs(-86400);
        // Lower-cased first, so that "PHOTO.JPG" matches ".jpg" as well.
        const QString lower = s.name.toLower();
        f.isViewable =
            lower.endsWith(".jpg") || lower.endsWith(".png") || lower.endsWith(".pdf") || lower.endsWith(".mov");
        f.thumbnail = s.thumbnail;
        cards << f;
    }
    sortLargestFirst(cards);
    return cards;
}

} // namespace kv::FlickdeckBatches
