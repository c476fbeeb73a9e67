// Renders one QML view of the application, or the whole main window, offscreen
// to a PNG so that a person can look at what a screen shows.
//
//   render_screen <output.png> [ViewName] [--tab N] [--setup-done] [--demo silicon|intel]
//                 [--width W] [--height H] [--wait MS] [--set name=value ...]
//
// --set gives the view a property: JSON when the value parses as JSON
// (lists, objects, numbers), else the text itself; e.g.
//   render_screen pane.png FilePreviewPane --set url=file:///tmp/a.pdf --set 'matchedReasons=["tax"]'
//
// Without ViewName the main window (Main.qml) is rendered. HOME and the XDG
// folders are used as set in the environment.
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Demo/DemoDataService.h"
#include "Platform/UserDefaults.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: render_screen <out.png> [ViewName] [--tab N] [--setup-done] "
                             "[--width W] [--height H] [--wait MS]\n");
        return 2;
    }
    const QString out = args.at(1);
    QString view;
    int tab = -1, width = 1280, height = 720, waitMs = 1500;
    bool setupDone = false;
    QString demo;
    QList<QPair<QString, QString>> sets;
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--tab") && i + 1 < args.size())
            tab = args.at(++i).toInt();
        else if (a == QLatin1String("--width") && i + 1 < args.size())
            width = args.at(++i).toInt();
        else if (a == QLatin1String("--height") && i + 1 < args.size())
            height = args.at(++i).toInt();
        else if (a == QLatin1String("--wait") && i + 1 < args.size())
            waitMs = args.at(++i).toInt();
        else if (a == QLatin1String("--demo") && i + 1 < args.size())
            demo = args.at(++i);
        else if (a == QLatin1String("--set") && i + 1 < args.size()) {
            const QString kv = args.at(++i);
            const qsizetype eq = kv.indexOf(QLatin1Char('='));
            if (eq > 0)
                sets.append({kv.left(eq), kv.mid(eq + 1)});
        } else if (a == QLatin1String("--setup-done"))
            setupDone = true;
        else
            view = a;
    }

    kv::prepareLaunch();
    if (setupDone)
        kv::UserDefaults::standard().setValue(QStringLiteral("hasCompletedSetup"), true);
    if (!demo.isEmpty())
        kv::DemoDataService::shared().setDemoModeType(demo);
    kv::registerQmlTypes();

    QQmlEngine engine;
    kv::configureEngine(engine);
    QQuickWindow* window = nullptr;
    if (view.isEmpty()) {
        QQmlComponent main(&engine, QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
        QObject* obj = main.create();
        if (!obj) {
            std::fprintf(stderr, "%s\n", qPrintable(main.errorString()));
            return 1;
        }
        window = qobject_cast<QQuickWindow*>(obj);
    } else {
        QQmlComponent comp(&engine);
        comp.setData(QStringLiteral("import QtQuick\nimport Kestrelvault\n%1 {}\n").arg(view).toUtf8(), QUrl());
        QObject* obj = comp.create();
        auto* item = qobject_cast<QQuickItem*>(obj);
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(comp.errorString()));
            return 1;
        }
        for (const auto& [name, value] : sets) {
            QJsonParseError error{};
            const QJsonDocument json = QJsonDocument::fromJson("[" + value.toUtf8() + "]", &error);
            const QVariant v = error.error == QJsonParseError::NoError ? json.array().first().toVariant() : QVariant(value);
            item->setProperty(name.toUtf8().constData(), v);
        }
        window = new QQuickWindow;
        window->setColor(Qt::black);
        item->setParentItem(window->contentItem());
        item->setSize(QSizeF(width, height));
    }
    if (!window)
        return 1;
    window->resize(width, height);
    if (tab >= 0) {
        if (QObject* content = window->findChild<QObject*>(QStringLiteral("contentView")))
            content->setProperty("selectedTab", tab);
    }
    window->show();

    int rc = 0;
    QTimer::singleShot(waitMs, &app, [&] {
        const QImage image = window->grabWindow();
        if (image.isNull() || !image.save(out)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(out));
            rc = 1;
        }
        app.quit();
    });
    app.exec();
    return rc;
}
