#include "Platform/UserDefaults.h"
#include "support/TempHome.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(UserDefaults, TypedReadersFallBackOnMissingOrUndecodable)
{
    kvtest::TempHome home;
    auto& d = kv::UserDefaults::standard();
    EXPECT_TRUE(d.boolean("hasCompletedSetup", true));
    d.setValue("hasCompletedSetup", false);
    EXPECT_FALSE(d.boolean("hasCompletedSetup", true));
    d.setValue("wizardCurrentStep", QString("not a number"));
    EXPECT_EQ(d.integer("wizardCurrentStep", 7), 7);
    d.setValue("flag", QString("maybe"));
    EXPECT_TRUE(d.boolean("flag", true));
    EXPECT_EQ(d.string("missing", "off"), QString("off"));
}

TEST(UserDefaults, PersistsPerHomeAndNotifiesOnlyOnChange)
{
    kvtest::TempHome home;
    auto& d = kv::UserDefaults::standard();
    QSignalSpy spy(&d, &kv::UserDefaults::valueChanged);
    d.setValue("demoModeTypeRaw", QString("silicon"));
    d.setValue("demoModeTypeRaw", QString("silicon"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(QFile::exists(kv::UserDefaults::filePath()));
    EXPECT_TRUE(kv::UserDefaults::filePath().startsWith(home.path()));
    {
        kvtest::TempHome other;
        EXPECT_EQ(d.string("demoModeTypeRaw", "off"), QString("off"));
    }
    EXPECT_EQ(d.string("demoModeTypeRaw", "off"), QString("silicon"));
}

} // namespace
