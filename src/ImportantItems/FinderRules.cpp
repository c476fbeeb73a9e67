/*
 * Decides which found files the finder lists, how they are ordered and grouped, and which tags and
 * extensions go with them. A search's results pass through filteredResults(), which drops, merges
 * and sorts them; groupedIndices() then divides that list among the keywords by position. Keywords
 * and reasons are compared in lower case through one shared match rule, so filtering and grouping
 * agree on what a keyword accounts for. The functions keep no state between calls apart from
 * constant tables, so the same input and the same clock value in FilterState give the same list as
 * long as the application's own folders stay put.
 */
#include "ImportantItems/FinderRules.h"

#include "Format/FileKinds.h"
#include "Format/TextOrder.h"
#include "Hygiene/RavaVozuvClassifier.h"
#include "Platform/DebugLogger.h"
#include "Platform/PrivateFiles.h"

#include <QDir>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QVarLengthArray>
#include <algorithm>
#include <numeric>
#include <vector>

namespace kv::Finder {

QString rawValue(SmartCategory c)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // here when a category is added. The empty text below the switch is for a value outside the
    // enum.
    switch (c) {
    case SmartCategory::everything: return QStringLiteral("Everything");
    case SmartCategory::documents: return QStringLiteral("Documents");
    case SmartCategory::presentations: return QStringLiteral("Presentations");
    case SmartCategory::images: return QStringLiteral("Images");
    case SmartCategory::media: return QStringLiteral("Media");
    case SmartCategory::archives: return QStringLiteral("Archives");
    case SmartCategory::developer: return QStringLiteral("Developer");
    case SmartCategory::custom: return QStringLiteral("Custom...");
    }
    return {};
}

QString symbol(SmartCategory c)
{
    switch (c) {
    case SmartCategory::everything: return QStringLiteral("globe");
    case SmartCategory::documents: return QStringLiteral("doc.text");
    case SmartCategory::presentations: return QStringLiteral("chart.bar.doc.horizontal");
    case SmartCategory::images: return QStringLiteral("photo");
    case SmartCategory::media: return QStringLiteral("film");
    case SmartCategory::archives: return QStringLiteral("archivebox");
    case SmartCategory::developer: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case SmartCategory::custom: return QStringLiteral("plus.magnifyingglass");
    }
    return {};
}

QString rawValue(AgeFilter a)
{
    switch (a) {
    case AgeFilter::anyTime: return QStringLiteral("Any Time");
    case AgeFilter::last7Days: return QStringLiteral("Last 7 Days");
    case AgeFilter::last30Days: return QStringLiteral("Last 30 Days");
    case AgeFilter::last6Months: return QStringLiteral("Last 6 Months");
    case AgeFilter::lastYear: return QStringLiteral("Last Year");
    }
    return {};
}

QString symbol(AgeFilter a)
{
    switch (a) {
    case AgeFilter::anyTime: return QStringLiteral("clock");
    case AgeFilter::last7Days: return QStringLiteral("calendar.badge.clock");
    case AgeFilter::last30Days: return QStringLiteral("calendar");
    case AgeFilter::last6Months: return QStringLiteral("calendar.badge.minus");
    case AgeFilter::lastYear: return QStringLiteral("calendar.circle");
    }
    return {};
}

std::optional<QDateTime> cutoffDate(AgeFilter a, const QDateTime& now)
{
    switch (a) {
    case AgeFilter::anyTime: return std::nullopt;
    case AgeFilter::last7Days: return now.addDays(-7);
    case AgeFilter::last30Days: return now.addDays(-30);
    // addMonths() falls back to the month's last day when the day does not exist: six months
    // before 31 August is 28 or 29 February.
    case AgeFilter::last6Months: return now.addMonths(-6);
    case AgeFilter::lastYear: return now.addYears(-1);
    }
    return std::nullopt;
}

namespace {

// The texts come out in the set's own iteration order, which displayedReasons() relies on to pair
// each keyword with its lower-case form.
QStringList lowered(const QSet<QString>& texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString& t : texts)
        out << t.toLower();
    return out;
}

QStringList lowered(const QStringList& texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString& t : texts)
        out << t.toLower();
    return out;
}

// A result's reasons lower-cased; most results have a few, kept off the heap.
using LoweredReasons = QVarLengthArray<QString, 4>;
LoweredReasons loweredReasons(const QSet<QString>& reasons)
{
    LoweredReasons out;
    for (const QString& r : reasons)
        out.append(r.toLower());
    return out;
}

// The keyword match rule on texts already lower-cased (done once per list,
// not once per pair: the list is refiltered on every keystroke).
template <typename Texts>
bool loweredMatch(const QString& keyword, const Texts& reasons)
{
    // Matching runs both ways: the keyword "social security" accounts for the reason "social", and
    // the keyword "tax" for "tax return". An empty text on either side matches, since every string
    // contains the empty one.
    return std::any_of(reasons.begin(), reasons.end(),
                       [&](const QString& r) { return r.contains(keyword) || keyword.contains(r); });
}

} // namespace

bool keywordMatches(const QString& keyword, const QSet<QString>& reasons)
{
    return loweredMatch(keyword.toLower(), lowered(reasons));
}

namespace {

// System and project noise. A name that holds a keyword the user ticked
// (Drivers_License.pdf for "license") is the user's document, not noise,
// unless the name is that system file itself (LICENSE, README.md). Typed
// text does not count: it only narrows what the noise rule left.
bool isNoise(const QString& name, const QStringList& ticked)
{
    // Dot files and the "~$" files that Office keeps beside an open document are noise even when
    // their name holds a ticked keyword, so this comes before the keyword exception.
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1String("~$")))
        return true;
    const QString lower = name.toLower();
    // The patterns a lower-case name can hold, without those that hold
    // another (license-mit holds license): the same answer, fewer searches.
    static const QStringList searched = [] {
        QStringList out;
        for (const QString& p : noisePatterns())
            if (p == p.toLower() && !out.contains(p))
                out << p;
        out.removeIf([&](const QString& p) {
            return std::any_of(out.begin(), out.end(), [&](const QString& q) { return q != p && p.contains(q); });
        });
        return out;
    }();
    if (std::none_of(searched.begin(), searched.end(), [&](const QString& p) { return lower.contains(p); }))
        return false;
    const QStringList& patterns = noisePatterns();
    // The part before the first dot decides: LICENSE.md gives "license", which is itself a
    // pattern, so it is noise even with "license" ticked. Drivers_License.pdf gives
    // "drivers_license" and goes on to the keyword test.
    if (patterns.contains(lower.section(QLatin1Char('.'), 0, 0)))
        return true;
    // With nothing ticked this is true and the name is noise. Empty keywords are passed over
    // because every name contains the empty text, and one of them would spare every file. The
    // caller must pass the keywords in lower case.
    return std::none_of(ticked.begin(), ticked.end(),
                        [&](const QString& k) { return !k.isEmpty() && lower.contains(k); });
}

} // namespace

QString normalisedExtension(const QString& typed)
{
    return typed.toLower().remove(QLatin1Char('.'));
}

// Works in three steps: keep() judges each record by itself, the survivors are sorted by position
// without copying, and only then are records copied and those of one path merged.
QList<ScatteredFile> filteredResults(const QList<ScatteredFile>& important, const FilterState& state)
{
    const QString query = state.userQuery.toLower();
    const QStringList keywords = lowered(state.selectedKeywords);
    // Reasons are lower-cased only for a typed text or ticked keywords.
    const bool needsReasons = !query.isEmpty() || !keywords.isEmpty();
    const QStringList& extensions = categoryExtensions(state.smartCategory);
    const QString customWanted = normalisedExtension(state.customExtension);
    // Compared as instants: comparing local date-times converts both on every call.
    const std::optional<QDateTime> cutoffDateTime = cutoffDate(state.ageFilter, state.now);
    const std::optional<qint64> cutoff =
        cutoffDateTime ? std::optional<qint64>(cutoffDateTime->toMSecsSinceEpoch()) : std::nullopt;

    // The application's own log and folders are never the user's documents,
    // though the log names what it found. The folders are cleaned once here,
    // each result's path once below.
    const QString ownLog = DebugLogger::logPath();
    QStringList ownFolders, ownPrefixes;
    for (const QString& own : PrivateFiles::ownFolders()) {
        ownFolders << QDir::cleanPath(own);
        // The closing slash keeps a folder named Vault from claiming its neighbour Vault2. The
        // root already ends in one, and a second would give "//", which no cleaned path starts
        // with.
        ownPrefixes << (ownFolders.last() == QLatin1String("/") ? QStringLiteral("/") : ownFolders.last() + QLatin1Char('/'));
    }
    const auto isOwn = [&](const QString& path) {
        // The log is compared as the exact text of its path, before any cleaning; the folder tests
        // below use the cleaned path.
        if (path == ownLog)
            return true;
        const QString p = QDir::cleanPath(path);
        for (qsizetype i = 0; i < ownFolders.size(); ++i)
            if (p == ownFolders[i] || p.startsWith(ownPrefixes[i]))
                return true;
        return false;
    };

    const auto keep = [&](const ScatteredFile& f) {
        if (isOwn(f.path))
            return false;
        if (state.hideSystemFiles && isNoise(f.name, keywords))
            return false;
        if (needsReasons) {
            const LoweredReasons reasons = loweredReasons(f.matchedReasons);
            // Typed text matches one way only, unlike a ticked keyword: "pass" finds the reason
            // "passport", but "passport scan" does not.
            if (!query.isEmpty() && !f.name.toLower().contains(query) &&
                std::none_of(reasons.begin(), reasons.end(), [&](const QString& r) { return r.contains(query); }))
                return false;
            if (!keywords.isEmpty() && std::none_of(keywords.begin(), keywords.end(),
                                                    [&](const QString& k) { return loweredMatch(k, reasons); }))
                return false;
        }
        if (state.smartCategory != SmartCategory::everything) {
            const QString ext = FileKinds::extension(f.path);
            // While the custom extension is still empty the category holds nothing back, so the
            // list does not go blank before the user has typed.
            if (state.smartCategory == SmartCategory::custom) {
                if (!state.customExtension.isEmpty() && ext != customWanted)
                    return false;
            } else if (!extensions.contains(ext)) {
                return false;
            }
        }
        if (cutoff) {
            // The creation date stands in only when there is no modification date. A file with
            // neither fails any age limit, and one dated exactly at the cutoff stays.
            const std::optional<QDateTime> date = f.modificationDate ? f.modificationDate : f.creationDate;
            if (!date || date->toMSecsSinceEpoch() < *cutoff)
                return false;
        }
        return true;
    };

    // Chosen by index, so each kept record is copied once, at the end.
    std::vector<qsizetype> kept;           // the first record of each path
    std::vector<std::pair<qsizetype, qsizetype>> again;  // (place in kept, record) of a path found again
    QHash<QString, qsizetype> placeOfPath;
    placeOfPath.reserve(important.size());
    for (qsizetype i = 0; i < important.size(); ++i) {
        const ScatteredFile& f = important[i];
        if (!keep(f))
            continue;
        // Records are filtered before they are joined, so one that failed keep() adds no reasons
        // or snippets to another record of the same path.
        const auto it = placeOfPath.constFind(f.path);
        if (it == placeOfPath.constEnd()) {
            placeOfPath.insert(f.path, qsizetype(kept.size()));
            kept.push_back(i);
        } else {
            again.emplace_back(*it, i);
        }
    }
    // Holds places in kept, not in important. With kept = {4, 7} and record 7 having the lower
    // sortIndex, order becomes {1, 0}.
    std::vector<qsizetype> order(kept.size());
    std::iota(order.begin(), order.end(), 0);
    const auto bySortIndex = [&](qsizetype a, qsizetype b) {
        return important[kept[a]].sortIndex < important[kept[b]].sortIndex;
    };
    const bool inOrder = std::is_sorted(order.begin(), order.end(), bySortIndex);
    // Stable, so records with equal sortIndex stay in the order they were found.
    if (!inOrder)
        std::stable_sort(order.begin(), order.end(), bySortIndex);

    // Everything kept as it was (a search's whole result, unfiltered): the
    // list is shared, not copied.
    if (inOrder && again.empty() && qsizetype(kept.size()) == important.size())
        return important;

    QList<ScatteredFile> merged;
    merged.reserve(qsizetype(order.size()));
    // Maps a place in kept to its place in merged, because sorting may have moved it. In the
    // example of order {1, 0}, place 1 lands at 0 and place 0 at 1.
    std::vector<qsizetype> placeInMerged(kept.size());
    for (const qsizetype place : order) {
        placeInMerged[size_t(place)] = merged.size();
        merged << important[kept[size_t(place)]];
    }
    // Records of one path merge into the first, in the order they were found.
    for (const auto& [place, record] : again) {
        const ScatteredFile& f = important[record];
        // The reference holds because merged no longer grows in this loop. The first record's
        // sortIndex is left alone, so merging does not disturb the order.
        ScatteredFile& first = merged[placeInMerged[size_t(place)]];
        first.matchedReasons.unite(f.matchedReasons);
        // The larger count is taken, not the sum: 3 and 5 give 5. For snippets, a key the first
        // record already has keeps its text.
        first.matchCount = std::max(first.matchCount, f.matchCount);
        for (auto s = f.matchSnippets.begin(); s != f.matchSnippets.end(); ++s)
            if (!first.matchSnippets.contains(s.key()))
                first.matchSnippets.insert(s.key(), s.value());
    }
    return merged;
}

namespace {

// Expects a character that isDigit() accepts. ASCII digits take the quick subtraction, and digits
// of other scripts go through the Unicode lookup.
int digitOf(QChar c) { return c.unicode() < 128 ? c.unicode() - '0' : c.digitValue(); }

} // namespace

bool nameLessThan(QStringView a, QStringView b)
{
    // Digit runs compare by value, everything else ignoring case; our own
    // rule, since the collator ignores the numeric mode in the C locale.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Comes before the test for equal characters, as digit runs must be taken whole. For
        // File19 and File103, stepping over the shared 1 would leave 9 against 03 and wrongly put
        // File103 first.
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            qsizetype si = i, sj = j;
            // Leading zeros are skipped, but the last digit always stays, so "000" counts as 0 and
            // not as an empty run.
            while (si + 1 < ei && digitOf(a[si]) == 0)
                ++si;
            while (sj + 1 < ej && digitOf(b[sj]) == 0)
                ++sj;
            // Without leading zeros the longer run is the larger number, and equal lengths are
            // settled by the first differing digit. Nothing is converted to an integer, so a run
            // of any length cannot overflow.
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            for (qsizetype k = 0; k < ei - si; ++k)
                if (digitOf(a[si + k]) != digitOf(b[sj + k]))
                    return digitOf(a[si + k]) < digitOf(b[sj + k]);
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] == b[j]) {  // most names share a long start
            ++i;
            ++j;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    // At least one name is used up here, so the one with nothing left comes first: "Report" before
    // "Report 2".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // File01 and file1 get this far as equals; the plain comparison gives different names a
    // definite order, so sorting does not depend on how they arrived.
    return a < b;  // names equal but for case or leading zeros: a fixed order
}

GroupedIndices groupedIndices(const QList<ScatteredFile>& filtered, const QStringList& keywords)
{
    GroupedIndices out;
    const QStringList lowerKeywords = lowered(keywords);
    // One bucket for each keyword, at the same index as in keywords and lowerKeywords.
    QList<QList<qsizetype>> buckets(keywords.size());
    out.orphans.reserve(keywords.isEmpty() ? filtered.size() : 0);
    for (qsizetype i = 0; i < filtered.size(); ++i) {
        if (lowerKeywords.isEmpty()) {
            out.orphans << i;
            continue;
        }
        const LoweredReasons reasons = loweredReasons(filtered[i].matchedReasons);
        // The first matching keyword takes the file, so a result that fits both "passport" and
        // "license" appears once, under whichever the caller listed earlier.
        const auto k = std::find_if(lowerKeywords.begin(), lowerKeywords.end(),
                                    [&](const QString& keyword) { return loweredMatch(keyword, reasons); });
        if (k == lowerKeywords.end())
            out.orphans << i;
        else
            buckets[k - lowerKeywords.begin()] << i;
    }
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        QList<qsizetype>& bucket = buckets[i];
        // Ten results go to the individual items, eleven make a group. Appending whole buckets
        // leaves the individual items out of sortIndex order until the sort at the end.
        if (bucket.size() < kGroupThreshold) {
            out.orphans << bucket;
            continue;
        }
        // Sorted side by side with the names' texts: one step to each name.
        std::vector<std::pair<QStringView, qsizetype>> named;
        // The views point into the names held by filtered, which must stay unchanged while they
        // are in use.
        named.reserve(size_t(bucket.size()));
        for (const qsizetype place : std::as_const(bucket))
            named.emplace_back(filtered[place].name, place);
        const auto byName = [](const auto& a, const auto& b) { return nameLessThan(a.first, b.first); };
        if (!std::is_sorted(named.begin(), named.end(), byName))
            std::stable_sort(named.begin(), named.end(), byName);
        for (qsizetype k = 0; k < bucket.size(); ++k)
            bucket[k] = named[size_t(k)].second;
        out.groups << GroupedIndices::Group{keywords[i], std::move(bucket)};
    }
    TextOrder::sortByText(out.groups, [](const GroupedIndices::Group& g) -> const QString& { return g.id; });
    const auto bySortIndex = [&](qsizetype a, qsizetype b) { return filtered[a].sortIndex < filtered[b].sortIndex; };
    // Puts files from the dissolved buckets back among those that matched no keyword, in the order
    // of the filtered list.
    if (!std::is_sorted(out.orphans.begin(), out.orphans.end(), bySortIndex))
        std::stable_sort(out.orphans.begin(), out.orphans.end(), bySortIndex);
    return out;
}

GroupedStructure groupedStructure(const QList<ScatteredFile>& filtered, const QStringList& keywords)
{
    // The positions are valid only for this same filtered list; the loops below copy the files
    // they stand for.
    const GroupedIndices indices = groupedIndices(filtered, keywords);
    GroupedStructure out;
    for (const GroupedIndices::Group& g : indices.groups) {
        FileGroup group{g.id, {}};
        for (const qsizetype i : g.files)
            group.files << filtered[i];
        out.groups << group;
    }
    for (const qsizetype i : indices.orphans)
        out.orphans << filtered[i];
    return out;
}

QStringList displayedReasons(const ScatteredFile& file, const QString& searchContext,
                             const QSet<QString>& activeKeywords)
{
    return displayedReasons(file, searchContext, activeKeywords, lowered(activeKeywords));
}

// loweredKeywords must have one entry for each active keyword, in that set's iteration order,
// because the two are walked side by side with no length check. Making it once spares the work of
// lowering the keywords again for each row.
QStringList displayedReasons(const ScatteredFile& file, const QString& searchContext,
                             const QSet<QString>& activeKeywords, const QStringList& loweredKeywords)
{
    if (!searchContext.isEmpty())
        return {capitalizedKeyword(searchContext)};
    QStringList tags;
    if (!activeKeywords.isEmpty()) {
        const QStringList reasons = lowered(file.matchedReasons);
        qsizetype i = 0;
        for (auto k = activeKeywords.begin(); k != activeKeywords.end(); ++k, ++i) {
            const QString& lower = loweredKeywords[i];
            // Narrower than the filter's rule: the reason must contain the keyword. A file kept
            // because the keyword contains its reason gets no tag here and falls through to its
            // own matched reason.
            if (std::any_of(reasons.begin(), reasons.end(), [&](const QString& r) { return r.contains(lower); }))
                tags << capitalizedKeyword(*k);
        }
    }
    if (!tags.isEmpty()) {
        TextOrder::sortTexts(tags);
        // Runs after capitalising, so keywords that end up with the same spelling show as one tag.
        tags.removeDuplicates();
        return tags;
    }
    if (const std::optional<QString> reason = file.matchedReason())
        return {*reason};
    return {};
}

QStringList savedExtensions(const QString& stored)
{
    // Empty pieces vanish: "pdf,,docx" gives two entries, and an empty text gives none.
    return stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString savedExtensionsAfterSubmit(const QString& stored, const QString& extension)
{
    QStringList list = savedExtensions(stored);
    // The comparison is exact, so "PDF" and "pdf" count as two entries. An extension already
    // listed keeps its place and is not moved to the front.
    if (extension.isEmpty() || list.contains(extension))
        return stored;
    list.prepend(extension);
    // New entries go in front, so it is the one at the back that drops out when an eleventh
    // arrives.
    return list.mid(0, 10).join(QLatin1Char(','));
}

QString savedExtensionsWithDeveloperPack(const QString& stored)
{
    QStringList list = savedExtensions(stored);
    // The limit of ten is not applied here: a full list can grow past it, and the next new
    // extension submitted cuts it back to ten.
    for (const QString& ext : developerPack())
        if (!list.contains(ext))
            list << ext;
    return list.join(QLatin1Char(','));
}

std::optional<QStringList> allowedExtensions(SmartCategory category, const QString& customExtension,
                                             const QSet<QString>& activeDeveloperExtensions)
{
    if (category == SmartCategory::custom) {
        // No value means the scan is not restricted, which differs from an empty list.
        if (customExtension.isEmpty())
            return std::nullopt;
        return QStringList{normalisedExtension(customExtension)};
    }
    if (category == SmartCategory::developer) {
        QStringList active;
        // Walking the fixed list gives a steady order and leaves out any active entry that is not
        // a developer kind.
        for (const QString& ext : developerExtensions())
            if (activeDeveloperExtensions.contains(ext))
                active << ext;
        // With no chip active the scan covers every developer kind, not none.
        return active.isEmpty() ? developerExtensions() : active;
    }
    // The other categories do not restrict the scan; filteredResults() narrows their results
    // afterwards.
    return std::nullopt;
}

} // namespace kv::Finder
