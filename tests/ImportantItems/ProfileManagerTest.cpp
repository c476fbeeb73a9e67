/*
 * Drives the profile manager through the user defaults. One test saves a profile, reads it back
 * and then plants JSON strings of its own; the other sets profiles and asks for the excluded paths
 * and the minimum size per category. A fresh manager is built after each planted string, so the
 * result comes from the store and not from an earlier manager's memory.
 */
#include "ImportantItems/ImportantItemsProfileManager.h"
#include "Platform/UserDefaults.h"
#include "support/Printers.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using kv::ImportantItemsProfile;
using kv::ImportantItemsProfileManager;

// Reads the raw string past the manager, so a test can tell what is stored from what the manager
// makes of it.
QString stored() { return kv::UserDefaults::standard().string(ImportantItemsProfileManager::storageKey); }

TEST(ImportantItemsProfile, StoredJsonAndWhatCannotBeRead)
{
    kvtest::TempHome home;
    // The four leading flags alternate, so two neighbours swapped in encoding or decoding would
    // break the comparison.
    const ImportantItemsProfile full{true, false, true, false, {"Logic Pro", "Figma"}, true};
    auto& store = kv::UserDefaults::standard();

    // A change is stored at once, and a new manager starts from it.
    ImportantItemsProfileManager first;
    first.setProfile(full);
    EXPECT_EQ(ImportantItemsProfileManager::decode(stored().toUtf8()), full);
    EXPECT_EQ(ImportantItemsProfileManager().profile(), full);

    const struct {
        const char* what;
        const char* json;
    } unreadable[] = {
        {"not JSON", "{isDeveloper"},
        {"an array", "[]"},
        {"customApps missing",
         R"({"isMusicProducer":true,"isVideoEditor":false,"isDeveloper":true,"isPhotographer":false,"hasCompletedSetup":true})"},
        {"a flag as text",
         R"({"isMusicProducer":"yes","isVideoEditor":false,"isDeveloper":true,"isPhotographer":false,"customApps":[],"hasCompletedSetup":true})"},
        {"an app that is no text",
         R"({"isMusicProducer":true,"isVideoEditor":false,"isDeveloper":true,"isPhotographer":false,"customApps":[1],"hasCompletedSetup":true})"},
    };
    for (const auto& c : unreadable) {
        store.setValue(ImportantItemsProfileManager::storageKey, QString::fromUtf8(c.json));
        // One bad field discards the whole profile: in "a flag as text" isDeveloper is a valid
        // true, yet the defaults are expected.
        EXPECT_EQ(ImportantItemsProfileManager().profile(), ImportantItemsProfile{}) << c.what;
        // Reading alone writes nothing back.
        EXPECT_EQ(stored(), QString::fromUtf8(c.json)) << c.what;
    }
    // Extra keys and any key order are fine.
    store.setValue(ImportantItemsProfileManager::storageKey,
                   R"({"hasCompletedSetup":true,"customApps":["X"],"isPhotographer":true,"isDeveloper":false,"isVideoEditor":false,"isMusicProducer":false,"extra":1})");
    EXPECT_EQ(ImportantItemsProfileManager().profile().customApps, QStringList({"X"}));
}

TEST(ImportantItemsProfile, SearchTuning)
{
    kvtest::TempHome home;
    ImportantItemsProfileManager m;
    EXPECT_EQ(m.excludedPaths().size(), 15);

    m.setProfile({false, false, true, false, {}, false});
    const QStringList developer = m.excludedPaths();
    // The developer flag takes four entries off the default 15, among them the build and
    // node_modules folders checked below.
    EXPECT_EQ(developer.size(), 11);
    EXPECT_TRUE(developer.contains("/CapCut/"));
    EXPECT_FALSE(developer.contains("/build/"));
    EXPECT_FALSE(developer.contains("/node_modules/"));

    // The flag matters for "Audio": 2 MiB normally, 100 KiB for a music producer. "IMAGES" gives 1
    // MiB but "Photos / Images" 50 KiB, so the two names must not be treated as one category.
    const struct {
        const char* category;
        bool musicProducer;
        qint64 bytes;
    } sizes[] = {
        {"Audio", true, 102'400},        {"Audio", false, 2'097'152},  {"Movies / Videos", false, 52'428'800},
        {"Photos / Images", false, 51'200}, {"IMAGES", false, 1'048'576}, {"Archive / Zipped", false, 10'485'760},
        {"Documents", false, 102'400},   {"Songs", false, 2'097'152},  {"other", false, 51'200},
    };
    for (const auto& c : sizes) {
        m.setProfile({c.musicProducer, false, false, false, {}, false});
        EXPECT_EQ(m.minimumSize(c.category), c.bytes) << c.category;
    }
}

} // namespace
