#include "Marketing/PrivacyScreenshotKit.h"
#include "Platform/NotificationCenter.h"
#include "support/PostSpy.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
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

    // The portal's own checkbox reads on the dark portal, in the settings
    // window's colour.
    window.setColor(QColor("#1E1E1E"));
    QTest::qWait(50);
    const QImage portal = window.grabWindow();
    EXPECT_EQ(kvtest::unreadableTexts(view, portal, {}, 4.5, true), QStringList());

    click("generateScreenshotsButton");
    QObject* selector = find("screenSelectorSheet");
    ASSERT_TRUE(selector);
    EXPECT_TRUE(kvtest::waitUntil([&] { return selector->property("opened").toBool(); }));
    // Every text of the sheet reads, "Add Screen Labels" among them.
    QTest::qWait(300);
    auto* sheetContent = selector->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(sheetContent);
    const QImage sheetShot = window.grabWindow();
    kvtest::saveShot(sheetShot, "screen_selector_sheet");
    EXPECT_EQ(kvtest::unreadableTexts(sheetContent, sheetShot, {}, 4.5, true), QStringList());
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

class PortalCapture : public kvtest::MainWindowTest {
protected:
    kv::PrivacyScreenshotKit& kit = kv::PrivacyScreenshotKit::shared();
    QQuickWindow* settings = nullptr;

    void SetUp() override { kit.setDelayScale(0.05); }
    void TearDown() override
    {
        kit.discard();
        kit.setShowPrivacyNotice(false);
        kit.setEnabled(false);
        kit.setDelayScale(1.0);
        MainWindowTest::TearDown();
    }
    // The settings window on its "Affiliate" tab, the privacy tool switched on.
    QObject* openPortal()
    {
        QMetaObject::invokeMethod(window.get(), "openSettings");
        settings = qobject_cast<QQuickWindow*>(find("settingsWindow"));
        EXPECT_TRUE(settings && QTest::qWaitForWindowExposed(settings));
        if (!settings)
            return nullptr;
        find("settingsView", settings)->setProperty("selectedTab", 3);
        QObject* toggle = nullptr;
        EXPECT_TRUE(kvtest::waitUntil([&] { return (toggle = find("privacyToolSwitch", settings)) != nullptr; }));
        if (!kit.isEnabled())
            kit.setEnabled(true);
        QObject* capture = find("privacyCaptureButton", settings);
        EXPECT_TRUE(kvtest::waitUntil([&] { return capture && capture->property("visible").toBool(); }));
        return capture;
    }
};

// The portal's "Capture" lives in the settings window, the notice and the
// editor in the main window: the settings window gives way to them, and the
// editor holds the main window's picture.
TEST_F(PortalCapture, NoticeAndEditorComeForwardWithTheMainWindowsPicture)
{
    load();
    QObject* capture = openPortal();
    ASSERT_TRUE(capture);
    kvtest::press(capture, "Capture");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !settings->isVisible(); })) << "the settings window stays in front";
    EXPECT_TRUE(kit.showPrivacyNotice());
    QObject* notice = find("privacyNoticeSheet");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(kvtest::waitUntil([&] { return notice->property("opened").toBool(); }));

    // Ticked with the pointer, as a person does, so the notice stays away after this.
    auto* dontShow = find<QQuickItem>("dontShowAgainCheckBox");
    ASSERT_TRUE(dontShow);
    QTest::mouseClick(quickWindow(), Qt::LeftButton, {},
                      dontShow->mapToScene(QPointF(12, dontShow->height() / 2)).toPoint());
    EXPECT_TRUE(kvtest::waitUntil([&] { return dontShow->property("checked").toBool(); }));
    click("continueCaptureButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return kit.isEditorOpen(); }));
    const QSize expected = (QSizeF(quickWindow()->size()) * quickWindow()->devicePixelRatio()).toSize();
    EXPECT_EQ(kit.capturedImage().size(), expected);
    QObject* overlay = find("screenshotEditorOverlay");
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(kvtest::waitUntil([&] { return overlay->property("opacity").toDouble() == 1.0; }));
    kvtest::saveShot(quickWindow()->grabWindow(), "portal_capture_editor");

    // Once the notice is confirmed, Capture goes straight to the editor.
    kit.discard();
    capture = openPortal();
    ASSERT_TRUE(capture);
    kvtest::press(capture, "Capture");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !settings->isVisible(); }));
    EXPECT_TRUE(kvtest::waitUntil([&] { return kit.isEditorOpen(); }));
    EXPECT_FALSE(kit.showPrivacyNotice());
}

} // namespace
