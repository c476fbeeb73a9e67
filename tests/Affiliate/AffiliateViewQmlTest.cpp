#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Platform/NotificationCenter.h"
#include "support/PostSpy.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class AffiliateViewQml : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* view = nullptr;
    QtMessageHandler previous = nullptr;

    void SetUp() override
    {
        kv::prepareLaunch();
        kv::registerQmlTypes();
        kv::configureEngine(engine);
        kvtest::qmlWarnings().clear();
        previous = qInstallMessageHandler(kvtest::captureQmlWarnings);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join("\n").toStdString();
    }
    void show()
    {
        QQmlComponent comp(&engine);
        comp.setData("import QtQuick\nimport Kestrelvault\nimport Kestrelvault.Core\n"
                     "AffiliateView { privacyKit: PrivacyScreenshotKit; screenshotService: ScreenshotService }",
                     QUrl());
        view = qobject_cast<QQuickItem*>(comp.create());
        ASSERT_TRUE(view) << comp.errorString().toStdString();
        window.resize(1100, 640);
        view->setParentItem(window.contentItem());
        view->setParent(&window);
        view->setSize(QSizeF(1100, 640));
        window.show();
        QTest::qWait(50);
    }
    QObject* find(const QString& name) const { return kvtest::findByName(view, name); }
    void click(const QString& name)
    {
        QObject* o = find(name);
        ASSERT_TRUE(o) << name.toStdString();
        ASSERT_TRUE(o->property("enabled").toBool()) << name.toStdString() << " is disabled";
        ASSERT_TRUE(QMetaObject::invokeMethod(o, "clicked"));
        QTest::qWait(30);
    }
};

// The header's Generate and Export All open the marketing kit's own sheets;
// the selector's Generate starts the run, and a finished export is reported.
TEST_F(AffiliateViewQml, HeaderOpensTheMarketingSheetsAndReportsTheExport)
{
    home.mkdir("Desktop/Kestrelvault_Marketing");
    QImage shot(64, 36, QImage::Format_RGB32);
    shot.fill(Qt::darkBlue);
    ASSERT_TRUE(shot.save(home.path() + "/Desktop/Kestrelvault_Marketing/01_Dashboard.png"));
    kvtest::PostSpy trigger(kv::Notifications::triggerMarketingScreenshots);
    show();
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
