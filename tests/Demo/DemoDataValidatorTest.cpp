#include "Demo/DemoDataFactory.h"
#include "Demo/DemoDataValidator.h"
#include "DemoTestSupport.h"
#include "support/TempHome.h"

using namespace kv;

namespace {

TEST(DemoDataValidator, ChecklistOfBuiltInPersona)
{
    kvtest::TempHome home;
    const DemoProfile p = DemoDataFactory::createLogicCreatorProfile(QDateTime::currentDateTimeUtc(), 86400);
    demotest::StdoutCapture out;
    DemoDataValidator().validate(p, DemoPersona::logicCreator);
    EXPECT_EQ(out.take(), QStringLiteral("\n🔍 --- DEMO DATA VALIDATION CHECKLIST (Logic Pro Creator) ---\n"
                                         "✅ Quick Clean Sum: 9.55 GB (Target: Matches Dashboard)\n"
                                         "❌ Tetherfold Items: 2 (Target: 5)\n"
                                         "⚠️ Duplicates Reclaimable: 0.00 GB (Target: ~8 GB)\n"
                                         "⚠️ Installed Apps: 4 (Target: 8-12)\n"
                                         "✅ Farsift Items: 4 (Target: >0)\n"
                                         "   ✅ All items have valid name and path\n"
                                         "✅ Canonical Paths: No real user paths detected.\n"
                                         "ℹ️ Usage Percent: 94.1% (Internal Drive)\n") +
                             QString(50, '-') + "\n\n");
}

// Each line's mark at and around its target.
TEST(DemoDataValidator, MarksTable)
{
    kvtest::TempHome home;
    const auto linksLine = [](int n) {
        DemoProfile p;
        p.internalDrive.totalSpace = 1;
        p.activeTetherfolds.resize(n);
        return DemoDataValidator().checklist(p, DemoPersona::gamer)[2];
    };
    EXPECT_EQ(linksLine(5), "✅ Tetherfold Items: 5 (Target: 5)");
    EXPECT_EQ(linksLine(4), "❌ Tetherfold Items: 4 (Target: 5)");
    EXPECT_EQ(linksLine(6), "❌ Tetherfold Items: 6 (Target: 5)");

    DemoProfile p;
    p.internalDrive = {"HD", 200, 50, "internal"};
    p.installedApps.resize(13);
    p.duplications = {DemoDuplicateGroup{"a", 1, 2, 7'000'000'000}};
    p.farsiftItems = {DemoFarsiftItem{"a", "A", "/a", "k", 1, {}}, DemoFarsiftItem{"b", "B", "", "k", 1, {}}};
    p.rootFileSystem.append(DemoFile{});
    p.rootFileSystem.last().path = home.path() + "/Movies/real.mov";
    const QStringList lines = DemoDataValidator().checklist(p, DemoPersona::gamer);
    EXPECT_EQ(lines[0], "\n🔍 --- DEMO DATA VALIDATION CHECKLIST (Student Gamer) ---");
    EXPECT_EQ(lines[1], "❌ Quick Clean Sum: 0.00 GB (Target: Matches Dashboard)");
    EXPECT_EQ(lines[3], "✅ Duplicates Reclaimable: 7.00 GB (Target: ~8 GB)");
    EXPECT_EQ(lines[4], "✅ Installed Apps: 13 (Target: 8-12)");
    EXPECT_EQ(lines[5], "✅ Farsift Items: 2 (Target: >0)");
    EXPECT_EQ(lines[6], "   ❌ Found 1 items with missing name or path");
    EXPECT_EQ(lines[7], "❌ Canonical Paths: Found 1 items with real user path (e.g. " + home.path() + "/Movies/real.mov)");
    EXPECT_EQ(lines[8], "ℹ️ Usage Percent: 25.0% (Internal Drive)");

    // No found items: a warning and no line about their names.
    p.farsiftItems.clear();
    const QStringList without = DemoDataValidator().checklist(p, DemoPersona::gamer);
    EXPECT_EQ(without[5], "⚠️ Farsift Items: 0 (Target: >0)");
    EXPECT_TRUE(without[6].startsWith("❌ Canonical Paths"));
}

} // namespace
