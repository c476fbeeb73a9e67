#pragma once

#include "Linking/LinkedFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace kv {

// The orders offered by the link registry's "Sort" picker, in picker order.
enum class LinkSortOrder { status, sizeDesc, sizeAsc, dateDesc, dateAsc, nameAsc, nameDesc };

inline constexpr std::array<LinkSortOrder, 7> allLinkSortOrders = {
    LinkSortOrder::status,  LinkSortOrder::sizeDesc, LinkSortOrder::sizeAsc,  LinkSortOrder::dateDesc,
    LinkSortOrder::dateAsc, LinkSortOrder::nameAsc,  LinkSortOrder::nameDesc,
};

QString rawValue(LinkSortOrder order);
std::optional<LinkSortOrder> linkSortOrderFromRaw(const QString& raw);

namespace LinkSearch {

// Rows that pass the search text, in their given order. Terms are separated
// by plain spaces and matched case-blind against the file name or the
// original path; a term starting with "-" excludes the rows that contain
// the rest of it.
QList<LinkedFile> filter(const QList<LinkedFile>& rows, const QString& searchText);

// A stable sort by `order`; `isHealthy` is asked for the status order.
QList<LinkedFile> sort(QList<LinkedFile> rows, LinkSortOrder order,
                       const std::function<bool(const LinkedFile&)>& isHealthy);

// Saved search terms are stored joined by ",": empty pieces are dropped,
// pieces are not trimmed.
QStringList savedTerms(const QString& stored);
// Unsaves `term` when saved (every copy of it), saves it at the end otherwise.
QString toggleTerm(const QString& stored, const QString& term);
QString removeTerm(const QString& stored, const QString& term);
bool isTermSaved(const QString& stored, const QString& term);

} // namespace LinkSearch

} // namespace kv
