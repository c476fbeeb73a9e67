#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every screen the window can show loads without a QML error or warning.
TEST(QmlSmoke, MainWindowShowsEveryTabWithoutWarnings)
{
    kvtest::TempHome home;
    kv::prepareLaunch();
    kv::UserDefaults::standard().setValue("hasCompletedSetup", true);
    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    kvtest::qmlWarnings().clear();
    auto previous = qInstallMessageHandler(kvtest::captureQmlWarnings);

    QQmlComponent main(&engine, QUrl("qrc:/Kestrelvault/src/App/Main.qml"));
    std::unique_ptr<QObject> window(main.create());
    ASSERT_TRUE(window) << main.errorString().toStdString();
    QObject* content = window->findChild<QObject*>("contentView");
    ASSERT_TRUE(content);
    for (int tab = -1; tab <= 16; ++tab) {
        content->setProperty("selectedTab", tab);
        QTest::qWait(20);
    }
    content->setProperty("selectedTab", 0);
    kv::UserDefaults::standard().setValue("hasCompletedSetup", false);
    QTest::qWait(20);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join("\n").toStdString();
}

} // namespace
