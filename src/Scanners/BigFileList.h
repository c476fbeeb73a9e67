#pragma once

#include "Scanners/BigFileScan.h"

#include <QSet>
#include <QStringList>
#include <array>
#include <optional>

// The Big Files list: its five orders and the filters that turn the scan's
// result into the rows shown.
namespace kv {

enum class BigFileSortOrder { sizeDesc, sizeAsc, type, dateDesc, dateAsc };

inline constexpr std::array<BigFileSortOrder, 5> allBigFileSortOrders = {
    BigFileSortOrder::sizeDesc, BigFileSortOrder::sizeAsc, BigFileSortOrder::type, BigFileSortOrder::dateDesc,
    BigFileSortOrder::dateAsc,
};

// "Size (Largest)", "Size (Smallest)", "Type", "Date (Newest)", "Date (Oldest)".
QString rawValue(BigFileSortOrder order);
std::optional<BigFileSortOrder> bigFileSortOrderFromRaw(const QString& raw);

struct BigFileFilter {
    QString text;              // "*" is removed, not a wildcard
    bool exclude = false;      // hide the names that contain the text
    bool selectedOnly = false;
    bool hideLinked = true;
};

// The shown list: linked paths hidden (exact comparison), then the selection
// test, then the name test; then a stable sort, so equal keys keep the
// scan's order.
QList<BigFile> sortedBigFiles(const QList<BigFile>& files, const BigFileFilter& filter, const QSet<QUuid>& selected,
                              const QSet<QString>& linkedPaths, BigFileSortOrder order);

} // namespace kv
