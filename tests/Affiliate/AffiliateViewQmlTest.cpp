#include "Platform/NotificationCenter.h"
#include "support/PostSpy.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using AffiliateViewQml = kvtest::QmlViewTest;

// The header's Generate and Export All open the marketing kit's own sheets;
// the selector's Generate starts the run, and a finished export is reported.
TEST_F(AffiliateViewQml, HeaderOpensTheMarketingSheetsAndReportsTheExport)
{
    home.mkdir("Desktop/Kestrelvault_Marketing");
    QImage shot(64, 36, QImage::Format_RGB32);
    shot.fill(Qt::darkBlue);
    ASSERT_TRUE(shot.save(home.path() + "/Desktop/Kestrelvault_Marketing/01_Dashboard.png"));
    kvtest::PostSpy trigger(kv::Notifications::triggerMarketingScreenshots);
    QQuickItem* view = show("AffiliateView { privacyKit: PrivacyScreenshotKit; screenshotService: ScreenshotService }",
                                    QSizeF(1100, 640));
    ASSERT_TRUE(view);

    click("exportAllButton");
    QObject* exportSheet = find("exportFormatSheet");
    ASSERT_TRUE(exportSheet);
    EXPECT_TRUE(kvtest::waitUntil([&] { return exportSheet->property("opened").toBool(); }));
    QMetaObject::invokeMethod(exportSheet, "close");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !exportSheet->property("visible").toBool(); }));

    click("generateScreenshotsButton");
    QObject* selector = find("screenSelectorSheet");
    ASSERT_TRUE(selector);
    EXPECT_TRUE(kvtest::waitUntil([&] { return selector->property("opened").toBool(); }));
    click("generateButton");
    EXPECT_EQ(trigger.count(), 1);
    EXPECT_TRUE(kvtest::waitUntil([&] { return !selector->property("visible").toBool(); }));
    EXPECT_EQ(find("generateScreenshotsButton")->property("text").toString(), "Generating...");
    EXPECT_FALSE(find("exportAllButton")->property("enabled").toBool());

    // The sheet's export ends: its message reaches the portal's alert.
    exportSheet->setProperty("lastExportPath", home.path() + "/Exports");
    QMetaObject::invokeMethod(exportSheet, "exportFinished", Q_ARG(QString, QStringLiteral("Found 1 source files.")));
    QObject* alert = find("exportCompleteAlert");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->property("shown").toBool());
    EXPECT_EQ(alert->property("message").toString(), "Found 1 source files.");
}

} // namespace
