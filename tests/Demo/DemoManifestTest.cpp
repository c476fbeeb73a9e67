#include "Platform/DebugLogger.h"
#include "Demo/DemoManifest.h"
#include "DemoTestSupport.h"
#include "support/TempHome.h"

#include <QJsonArray>

using namespace kv;
using demotest::minimalManifest;
using demotest::toJson;

namespace {

QJsonValue parse(const char* json) { return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0); }

QJsonObject with(const char* key, const char* json)
{
    QJsonObject m = minimalManifest();
    m.insert(QLatin1String(key), parse(json));
    return m;
}

TEST(DemoManifest, MinimalManifestLoadsWithEmptyLists)
{
    const auto r = DemoManifest::decode(toJson(minimalManifest()));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    const DemoManifest& m = r.value();
    EXPECT_EQ(m.persona.name, "Student Gamer");
    EXPECT_EQ(m.hardware.internalDrive.totalSpaceGB, 494);
    EXPECT_TRUE(m.hardware.externalDrives.isEmpty());
    EXPECT_TRUE(m.files.isEmpty());
    EXPECT_TRUE(m.farsiftItems.isEmpty());
    EXPECT_TRUE(m.swipeCardOrder.isEmpty());
    EXPECT_FALSE(m.virtualDataGeneration.has_value());
}

// Which manifests decode and which are refused whole.
TEST(DemoManifest, StrictnessTable)
{
    const char* file = R"({"name": "A", "path": "/a", "category": "video", "isFolder": false})";
    struct Case {
        const char* what;
        const char* key;
        QString json;
        bool ok;
    };
    const QList<Case> cases = {
        {"null list is empty", "files", "null", true},
        {"object for a list", "files", "{}", false},
        {"good file", "files", QStringLiteral("[%1]").arg(file), true},
        {"file without isFolder", "files", R"([{"name": "A", "path": "/a", "category": "video"}])", false},
        {"file with string size", "files",
         R"([{"name": "A", "path": "/a", "category": "x", "isFolder": true, "sizeGB": "5"}])", false},
        {"file with fractional daysOld", "files",
         R"([{"name": "A", "path": "/a", "category": "x", "isFolder": true, "daysOld": 1.5}])", false},
        {"file with integral daysOld as 2.0", "files",
         R"([{"name": "A", "path": "/a", "category": "x", "isFolder": true, "daysOld": 2.0}])", true},
        {"sample row missing a key still fails", "files",
         R"([{"sample": true, "path": "/a", "category": "x", "isFolder": true}])", false},
        {"sample as a string", "files",
         R"([{"sample": "yes", "name": "A", "path": "/a", "category": "x", "isFolder": true}])", false},
        {"unknown keys are ignored", "files",
         R"([{"_comment": "hi", "extra": [1, {}], "name": "A", "path": "/a", "category": "x", "isFolder": true}])", true},
        {"size too large for bytes", "files",
         R"([{"name": "A", "path": "/a", "category": "x", "isFolder": true, "sizeGB": 1e12}])", false},
        {"link without sizeGB", "tetherfolds", R"([{"name": "L", "originPath": "/a", "targetPath": "/b"}])", false},
        {"good link", "tetherfolds", R"([{"name": "L", "originPath": "/a", "targetPath": "/b", "sizeGB": 1}])", true},
        {"app without daysUnused", "installedApps", R"([{"name": "App", "sizeGB": 1}])", false},
        {"good app", "installedApps", R"([{"name": "App", "daysUnused": 3}])", true},
        {"cleanup without path", "cleanupCandidates", R"([{"name": "C"}])", false},
        {"duplicate with count as text", "duplicates", R"([{"filename": "f", "sizePerFileMB": 1, "count": "2"}])", false},
        {"duplicate with locations", "duplicates",
         R"([{"filename": "f", "sizePerFileMB": 1, "count": 2, "locations": ["/a", "/b"]}])", true},
        {"swipe order with a number", "swipeCardOrder", R"(["A", 3])", false},
        {"virtual generation missing a key", "virtualDataGeneration",
         R"({"enabled": true, "categories": [], "heroItemsPerCategory": 1})", false},
        {"virtual generation null is absent", "virtualDataGeneration", "null", true},
        {"found items as object are ignored", "farsiftItems", "{}", true},
        {"found items as number are ignored", "farsiftItems", "3", true},
    };
    for (const Case& c : cases) {
        QJsonObject m = minimalManifest();
        m.insert(QLatin1String(c.key), parse(c.json.toUtf8().constData()));
        EXPECT_EQ(DemoManifest::decode(toJson(m)).ok(), c.ok) << c.what;
    }
}

TEST(DemoManifest, RequiredTopLevelAndRecordKeys)
{
    for (const char* key : {"persona", "hardware", "networkStats"}) {
        QJsonObject m = minimalManifest();
        m.remove(QLatin1String(key));
        EXPECT_FALSE(DemoManifest::decode(toJson(m)).ok()) << key;
        m.insert(QLatin1String(key), QJsonValue::Null);
        EXPECT_FALSE(DemoManifest::decode(toJson(m)).ok()) << key << " null";
    }
    QJsonObject noIcon = minimalManifest();
    QJsonObject persona = noIcon["persona"].toObject();
    persona.remove("icon");
    noIcon["persona"] = persona;
    EXPECT_FALSE(DemoManifest::decode(toJson(noIcon)).ok());

    QJsonObject noExternal = minimalManifest();
    QJsonObject hardware = noExternal["hardware"].toObject();
    hardware.remove("externalDrives");
    noExternal["hardware"] = hardware;
    EXPECT_FALSE(DemoManifest::decode(toJson(noExternal)).ok());

    EXPECT_FALSE(DemoManifest::decode("[1, 2]").ok());
    EXPECT_FALSE(DemoManifest::decode("{\"persona\": ").ok());
}

// The first size key present decides, even at 0; decimal units; rounding to
// the nearest byte so that 8.2 GB is not one byte short.
TEST(DemoManifest, FileSizesTable)
{
    struct Case {
        const char* sizes;
        qint64 bytes;
    };
    const QList<Case> cases = {
        {R"("sizeGB": 0, "sizeMB": 500)", 0},
        {R"("sizeMB": 500)", 500'000'000},
        {R"("sizeKB": 0.5)", 500},
        {"", 0},
        {R"("sizeGB": 8.2)", 8'200'000'000},
        {R"("sizeGB": 1.15)", 1'150'000'000},
        {R"("sizeMB": 0.0000015)", 2},
        {R"("sizeMB": 1.1, "sizeKB": 7)", 1'100'000},
    };
    for (const Case& c : cases) {
        QString entry = QStringLiteral(R"({"name": "A", "path": "/a", "category": "x", "isFolder": false)");
        if (*c.sizes)
            entry += QStringLiteral(", ") + QString::fromUtf8(c.sizes);
        entry += QLatin1Char('}');
        const auto r = DemoManifest::decode(toJson(with("files", ("[" + entry + "]").toUtf8().constData())));
        ASSERT_TRUE(r.ok()) << c.sizes << r.error().toStdString();
        EXPECT_EQ(r.value().files.first().sizeBytes(), c.bytes) << c.sizes;
    }

    const auto apps = DemoManifest::decode(toJson(with("installedApps", R"([{"name": "A", "sizeMB": 850.5, "daysUnused": 0}])")));
    ASSERT_TRUE(apps.ok());
    EXPECT_EQ(apps.value().installedApps.first().sizeBytes(), 850'500'000);
    const auto links = DemoManifest::decode(
        toJson(with("tetherfolds", R"([{"name": "L", "originPath": "/a", "targetPath": "/b", "sizeGB": 4.1}])")));
    ASSERT_TRUE(links.ok());
    EXPECT_EQ(links.value().tetherfolds.first().sizeBytes(), 4'100'000'000);
}

TEST(DemoManifest, CategoryTextsAreLowerCasedThenMatched)
{
    const QList<std::pair<const char*, DemoFileCategory>> cases = {
        {"Video", DemoFileCategory::video},      {"Documents", DemoFileCategory::documents},
        {"videos", DemoFileCategory::other},     {"document", DemoFileCategory::other},
        {"AUDIO", DemoFileCategory::audio},      {"apps", DemoFileCategory::apps},
        {"Logs", DemoFileCategory::logs},        {"developer", DemoFileCategory::developer},
        {"system", DemoFileCategory::system},    {"archives", DemoFileCategory::archives},
        {"images", DemoFileCategory::images},    {"trash", DemoFileCategory::other},
        {"Trash Bin", DemoFileCategory::other},  {"", DemoFileCategory::other},
    };
    for (const auto& [text, category] : cases)
        EXPECT_EQ(manifestCategory(QString::fromUtf8(text)), category) << text;
}

// One bad found item is logged and skipped; the others keep their order.
TEST(DemoManifest, FoundItemsAreReadLeniently)
{
    kvtest::TempHome home;
    home.mkdir("Desktop");
    const auto r = DemoManifest::decode(toJson(with("farsiftItems", R"([
        {"name": "a.pdf", "displayName": "A", "path": "/a.pdf", "keyword": "tax", "sizeKB": 12},
        {"name": "b.pdf", "displayName": "B", "path": "/b.pdf"},
        {"name": "c.pdf", "displayName": "C", "path": "/c.pdf", "keyword": "lease", "sizeMB": 2, "sizeKB": 9}
    ])")));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    const auto& items = r.value().farsiftItems;
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, "a.pdf");
    EXPECT_EQ(items[0].sizeBytes(), 12'000);
    EXPECT_EQ(items[1].name, "c.pdf");
    EXPECT_EQ(items[1].sizeBytes(), 2'000'000);

    const QStringList log = QString::fromUtf8(demotest::readAll(DebugLogger::logPath())).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith('['));
    EXPECT_TRUE(log[0].contains("] AssetLoader: Failed to decode farsiftItem: ")) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains("keyword"));
}

} // namespace
