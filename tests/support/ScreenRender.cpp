/*
 * Sets up the application's settings, QML types and engine once, then builds windows on that
 * engine and saves what they show as images. The constructor does all the set-up, so both ways of
 * opening a window can rely on a configured engine. Windows come back as raw pointers that nothing
 * here deletes, and they use this object's engine, so they are to be used while it lives. Failures
 * are printed to standard error and returned as null or false.
 */
#include "support/ScreenRender.h"

#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Demo/DemoDataService.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace kvtest {

// The style, the launch's own set-up and the types come before the engine.
ScreenRender::ScreenRender(const Launch& launch)
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    kv::prepareLaunch();
    // Only true is ever written: with setupDone false, a value already stored in the settings
    // stays as it is.
    if (launch.setupDone)
        kv::UserDefaults::standard().setValue(kv::SettingsKeys::hasCompletedSetup, true);
    if (!launch.demo.isEmpty())
        kv::DemoDataService::shared().setDemoModeType(launch.demo);
    kv::registerQmlTypes();
    m_engine = std::make_unique<QQmlEngine>();
    kv::configureEngine(*m_engine);
}

// Defined here, where QQmlEngine is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
ScreenRender::~ScreenRender() = default;

void ScreenRender::offscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QQuickWindow* ScreenRender::openMainWindow()
{
    QQmlComponent main(m_engine.get(), QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
    auto* window = qobject_cast<QQuickWindow*>(main.create());
    if (!window)
        std::fprintf(stderr, "%s\n", qPrintable(main.errorString()));
    return window;
}

QQuickWindow* ScreenRender::openView(const QString& view, const QList<QPair<QString, QString>>& properties, QSize size)
{
    QQmlComponent comp(m_engine.get());
    comp.setData(QStringLiteral("import QtQuick\nimport Kestrelvault\n%1 {}\n").arg(view).toUtf8(), QUrl());
    auto* item = qobject_cast<QQuickItem*>(comp.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(comp.errorString()));
        return nullptr;
    }
    for (const auto& [name, value] : properties) {
        QJsonParseError error{};
        // The brackets let a bare value parse as a one-element array: 3 becomes [3] and yields the
        // number 3, while Hello fails to parse and is set as text.
        const QJsonDocument json = QJsonDocument::fromJson("[" + value.toUtf8() + "]", &error);
        const QVariant v = error.error == QJsonParseError::NoError ? json.array().first().toVariant() : QVariant(value);
        item->setProperty(name.toUtf8().constData(), v);
    }
    auto* window = new QQuickWindow;
    window->setColor(Qt::black);
    // Only the visual parent is set here, which is what makes the window draw the item.
    item->setParentItem(window->contentItem());
    item->setSize(QSizeF(size));
    window->resize(size);
    return window;
}

void ScreenRender::showTab(QQuickWindow* window, int tab)
{
    // The view is looked up by its objectName; a window without one is left unchanged.
    if (QObject* content = window->findChild<QObject*>(QStringLiteral("contentView")))
        content->setProperty("selectedTab", tab);
}

bool ScreenRender::save(QQuickWindow* window, const QString& path)
{
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace kvtest
