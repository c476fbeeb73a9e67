/*
 * Turns the scan's files into the ordered rows of the list, and maps each sort order to its text
 * and back. sortedBigFiles() filters into a new list and sorts that, so the input keeps its order.
 * Nothing is stored between calls.
 */
#include "Scanners/BigFileList.h"

#include "Scanners/FileTypes.h"

#include <algorithm>

namespace kv {

QString rawValue(BigFileSortOrder order)
{
    switch (order) {
    case BigFileSortOrder::sizeDesc: return QStringLiteral("Size (Largest)");
    case BigFileSortOrder::sizeAsc: return QStringLiteral("Size (Smallest)");
    case BigFileSortOrder::type: return QStringLiteral("Type");
    case BigFileSortOrder::dateDesc: return QStringLiteral("Date (Newest)");
    case BigFileSortOrder::dateAsc: return QStringLiteral("Date (Oldest)");
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn about
    // an order that has no text.
    return {};
}

std::optional<BigFileSortOrder> bigFileSortOrderFromRaw(const QString& raw)
{
    // Searching through rawValue() keeps both directions in step. The match is exact, so "type"
    // does not find "Type".
    for (BigFileSortOrder o : allBigFileSortOrders) {
        if (rawValue(o) == raw)
            return o;
    }
    return std::nullopt;
}

QList<BigFile> sortedBigFiles(const QList<BigFile>& files, const BigFileFilter& filter, const QSet<QUuid>& selected,
                              const QSet<QString>& linkedPaths, BigFileSortOrder order)
{
    QString pattern = filter.text;
    // "*.mp4" becomes ".mp4" and matches anywhere in the name; "*" alone becomes empty and
    // switches the name test off, even with exclude set.
    pattern.remove(QLatin1Char('*'));
    QList<BigFile> kept;
    for (const BigFile& f : files) {
        if (filter.hideLinked && linkedPaths.contains(f.path))
            continue;
        if (filter.selectedOnly && !selected.contains(f.id))
            continue;
        // One comparison serves both modes: without exclude a name lacking the text is skipped
        // (false == false), with it a name containing the text is (true == true).
        if (!pattern.isEmpty() && f.name.contains(pattern, Qt::CaseInsensitive) == filter.exclude)
            continue;
        kept << f;
    }
    switch (order) {
    case BigFileSortOrder::sizeDesc:
        std::stable_sort(kept.begin(), kept.end(), [](const BigFile& a, const BigFile& b) { return a.size > b.size; });
        break;
    case BigFileSortOrder::sizeAsc:
        std::stable_sort(kept.begin(), kept.end(), [](const BigFile& a, const BigFile& b) { return a.size < b.size; });
        break;
    case BigFileSortOrder::type: {
        // Labels are worked out once per file, not once per comparison.
        QList<std::pair<QString, BigFile>> labelled;
        labelled.reserve(kept.size());
        for (const BigFile& f : kept)
            labelled.append({BigFileTypes::fileTypeLabel(f.path), f});
        // Labels ascend, and within one label the larger file comes first.
        std::stable_sort(labelled.begin(), labelled.end(), [](const auto& a, const auto& b) {
            if (a.first == b.first)
                return a.second.size > b.second.size;
            return a.first < b.first;
        });
        kept.clear();
        for (auto& [label, f] : labelled)
            kept << std::move(f);
        break;
    }
    case BigFileSortOrder::dateDesc:
        std::stable_sort(kept.begin(), kept.end(),
                         [](const BigFile& a, const BigFile& b) { return a.modificationDate > b.modificationDate; });
        break;
    case BigFileSortOrder::dateAsc:
        std::stable_sort(kept.begin(), kept.end(),
                         [](const BigFile& a, const BigFile& b) { return a.modificationDate < b.modificationDate; });
        break;
    }
    return kept;
}

} // namespace kv
