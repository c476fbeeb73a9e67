/*
 * Builds real folders in a temporary home and checks that a summary counts the visible entries in
 * full but lists at most twenty.
 */
#include "ImportantItems/FolderSummary.h"
#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kv;

TEST(FolderSummary, CountsVisibleEntriesAndShowsTwenty)
{
    kvtest::TempHome home;
    for (int n : {20, 21}) {
        const QString folder = home.mkdir(QStringLiteral("f%1").arg(n));
        // For n = 21 this makes 20 files; the subfolder below is the 21st visible entry, and the
        // hidden file must not make it 22.
        for (int i = 0; i < n - 1; ++i)
            home.writeFile(QStringLiteral("f%1/file%2.txt").arg(n).arg(i), 10);
        home.mkdir(QStringLiteral("f%1/sub").arg(n));
        home.writeFile(QStringLiteral("f%1/.hidden").arg(n), 1);
        const FolderSummary::Summary s = FolderSummary::read(folder);
        EXPECT_EQ(s.count, n);
        EXPECT_EQ(s.first.size(), 20);
        // At n = 21 one entry is left out, and these checks hold whichever it is.
        for (const FolderSummary::Entry& e : s.first) {
            EXPECT_EQ(e.isDir, e.name == QLatin1String("sub"));
            EXPECT_EQ(e.size, e.isDir ? 0 : 10);
        }
    }
    const QString hiddenOnly = home.mkdir("hidden");
    home.writeFile("hidden/.secret", 1);
    EXPECT_EQ(FolderSummary::read(hiddenOnly).count, 0);
    // A folder that does not exist reads as an empty one.
    EXPECT_EQ(FolderSummary::read(home.path() + "/missing").count, 0);
}
