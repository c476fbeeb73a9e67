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
#include "support/ScreenRender.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    kvtest::ScreenRender::offscreenUnlessChosen();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: render_screen <out.png> [ViewName] [--tab N] [--setup-done] "
                             "[--width W] [--height H] [--wait MS]\n");
        return 2;
    }
    const QString out = args.at(1);
    QString view;
    int tab = -1, width = 1280, height = 720, waitMs = 1500;
    kvtest::ScreenRender::Launch launch;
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
            launch.demo = args.at(++i);
        else if (a == QLatin1String("--set") && i + 1 < args.size()) {
            const QString kv = args.at(++i);
            const qsizetype eq = kv.indexOf(QLatin1Char('='));
            if (eq > 0)
                sets.append({kv.left(eq), kv.mid(eq + 1)});
        } else if (a == QLatin1String("--setup-done"))
            launch.setupDone = true;
        else
            view = a;
    }

    kvtest::ScreenRender render(launch);
    QQuickWindow* window =
        view.isEmpty() ? render.openMainWindow() : render.openView(view, sets, QSize(width, height));
    if (!window)
        return 1;
    window->resize(width, height);
    if (tab >= 0)
        kvtest::ScreenRender::showTab(window, tab);
    window->show();

    int rc = 0;
    QTimer::singleShot(waitMs, &app, [&] {
        rc = kvtest::ScreenRender::save(window, out) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return rc;
}
