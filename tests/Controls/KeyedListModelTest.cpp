// The keyed list touches only the rows that came, went or changed, so a
// view over it keeps its place when the whole list is handed in again.
#include "Controls/KeyedListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QVariantList rows(std::initializer_list<std::pair<int, const char*>> list)
{
    QVariantList out;
    for (const auto& [pid, name] : list)
        out << QVariantMap{{"pid", pid}, {"name", QString::fromUtf8(name)}};
    return out;
}

QStringList names(const kv::KeyedListModel& m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.data(m.index(i), Qt::UserRole).toMap().value("name").toString();
    return out;
}

TEST(KeyedListModel, RefreshTouchesOnlyWhatChanged)
{
    kv::KeyedListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setKeyRole("pid");
    m.setRows(rows({{10, "a"}, {20, "b"}, {30, "c"}, {40, "d"}}));

    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&m, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

    // The same list again: nothing moves.
    m.setRows(rows({{10, "a"}, {20, "b"}, {30, "c"}, {40, "d"}}));
    EXPECT_EQ(removed.size() + inserted.size() + moved.size() + changed.size(), 0);

    // A force-quit process leaves, one is renamed, another arrives, two swap.
    m.setRows(rows({{10, "a"}, {40, "d"}, {30, "c2"}, {50, "e"}}));
    EXPECT_EQ(names(m), (QStringList{"a", "d", "c2", "e"}));
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(changed.size(), 1);

    // Keys listed twice keep the list the length it was given.
    m.setRows(rows({{10, "a"}, {10, "a"}}));
    EXPECT_EQ(m.rowCount(), 2);
    m.setRows({});
    EXPECT_EQ(m.rowCount(), 0);
}

} // namespace
