/*
 * Holds the text and list logic behind searching, ordering and remembering search terms for linked
 * files, with no state of its own. Rows pass through filter, which drops those that miss the
 * search text, and through sort, which orders what it is given; both return a new list and leave
 * the caller's alone. Sort orders convert to and from display texts. Saved terms live in one
 * comma-separated string: the term functions take it and return a new one, so the caller has to
 * store the result.
 */
#include "Linking/LinkSearch.h"

#include "Format/TextOrder.h"

#include <QHash>
#include <algorithm>

namespace kv {

// The text doubles as the key that linkSortOrderFromRaw looks up, so rewording one makes strings
// kept in the old wording unreadable.
QString rawValue(LinkSortOrder order)
{
    switch (order) {
    case LinkSortOrder::status: return QStringLiteral("Status (Healthy First)");
    case LinkSortOrder::sizeDesc: return QStringLiteral("Size (Largest)");
    case LinkSortOrder::sizeAsc: return QStringLiteral("Size (Smallest)");
    case LinkSortOrder::dateDesc: return QStringLiteral("Date Linked (Newest)");
    case LinkSortOrder::dateAsc: return QStringLiteral("Date Linked (Oldest)");
    case LinkSortOrder::nameAsc: return QStringLiteral("Name (A-Z)");
    case LinkSortOrder::nameDesc: return QStringLiteral("Name (Z-A)");
    }
    return {};
}

// The match is exact, case included. An order missing from allLinkSortOrders is never found, even
// if rawValue has a text for it.
std::optional<LinkSortOrder> linkSortOrderFromRaw(const QString& raw)
{
    for (LinkSortOrder o : allLinkSortOrders)
        if (rawValue(o) == raw)
            return o;
    return std::nullopt;
}

namespace LinkSearch {

namespace {

// Canonically equivalent texts compare equal.
QString canonical(const QString& s) { return s.normalized(QString::NormalizationForm_C); }

} // namespace

// Terms match as plain substrings of the name or the path, ignoring case. For "report -old" a row
// needs "report" in either one and "old" in neither. Text made only of spaces yields no terms, so
// every row passes.
QList<LinkedFile> filter(const QList<LinkedFile>& rows, const QString& searchText)
{
    if (searchText.isEmpty())
        return rows;
    QStringList include, exclude;
    for (const QString& term : searchText.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (term.startsWith(QLatin1Char('-')))
            exclude << term.mid(1);
        else
            include << term;
    }
    QList<LinkedFile> out;
    for (const LinkedFile& f : rows) {
        const QString name = f.fileName.toLower();
        const QString path = f.originalPath.toLower();
        auto occurs = [&](const QString& term) { return name.contains(term) || path.contains(term); };
        const bool allIncluded = std::all_of(include.begin(), include.end(), occurs);
        // An empty exclusion term (a lone "-") occurs in nothing.
        const bool noneExcluded = std::none_of(exclude.begin(), exclude.end(), [&](const QString& t) {
            return !t.isEmpty() && occurs(t);
        });
        if (allIncluded && noneExcluded)
            out << f;
    }
    return out;
}

// The health callback runs for the status order only. In the size and date orders, rows that tie
// keep their incoming order.
QList<LinkedFile> sort(QList<LinkedFile> rows, LinkSortOrder order,
                       const std::function<bool(const LinkedFile&)>& isHealthy)
{
    switch (order) {
    case LinkSortOrder::status: {
        // Health is read once per row for this pass: it is a disk access.
        QHash<QUuid, bool> health;
        for (const LinkedFile& f : rows)
            health.insert(f.id, isHealthy(f));
        // Comparing stored answers also keeps the order consistent if the disk changes midway,
        // which stable_sort relies on.
        std::stable_sort(rows.begin(), rows.end(), [&](const LinkedFile& a, const LinkedFile& b) {
            const bool ha = health.value(a.id), hb = health.value(b.id);
            if (ha != hb)
                return !ha && hb;
            return a.dateLinked > b.dateLinked;
        });
        break;
    }
    case LinkSortOrder::sizeDesc:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const LinkedFile& a, const LinkedFile& b) { return a.fileSize > b.fileSize; });
        break;
    case LinkSortOrder::sizeAsc:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const LinkedFile& a, const LinkedFile& b) { return a.fileSize < b.fileSize; });
        break;
    case LinkSortOrder::dateDesc:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const LinkedFile& a, const LinkedFile& b) { return a.dateLinked > b.dateLinked; });
        break;
    case LinkSortOrder::dateAsc:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const LinkedFile& a, const LinkedFile& b) { return a.dateLinked < b.dateLinked; });
        break;
    case LinkSortOrder::nameAsc:
    case LinkSortOrder::nameDesc: {
        TextOrder::sortByText(rows, [](const LinkedFile& f) { return f.fileName.toLower(); },
                              order == LinkSortOrder::nameAsc ? TextOrder::Direction::ascending
                                                              : TextOrder::Direction::descending);
        break;
    }
    }
    return rows;
}

// Skipping empty parts makes an empty string give no terms instead of one empty term.
QStringList savedTerms(const QString& stored) { return stored.split(QLatin1Char(','), Qt::SkipEmptyParts); }

// An accented letter matches whether stored as one character or as letter plus accent, but case
// still counts.
bool isTermSaved(const QString& stored, const QString& term)
{
    const QString t = canonical(term);
    const QStringList terms = savedTerms(stored);
    return std::any_of(terms.begin(), terms.end(), [&](const QString& s) { return canonical(s) == t; });
}

QString removeTerm(const QString& stored, const QString& term)
{
    const QString t = canonical(term);
    QStringList terms = savedTerms(stored);
    terms.removeIf([&](const QString& s) { return canonical(s) == t; });
    return terms.join(QLatin1Char(','));
}

// With "a,b" stored, toggling "c" gives "a,b,c" and toggling "a" gives "b".
QString toggleTerm(const QString& stored, const QString& term)
{
    if (isTermSaved(stored, term))
        return removeTerm(stored, term);
    QStringList terms = savedTerms(stored);
    terms << term;
    return terms.join(QLatin1Char(','));
}

} // namespace LinkSearch

} // namespace kv
