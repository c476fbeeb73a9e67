// Renders one QML view of the application, or the whole main window, offscreen
// to a PNG so that a person can look at what a screen shows.
//
//   render_screen <output.png> [ViewName] [--tab N] [--setup-done] [--demo silicon|intel]
//                 [--width W] [--height H] [--wait MS] [--set name=value ...]
//                 [--press Name] [--until Name] [--feedback Text] [--no-drives]
//
// --press clicks the button of that objectName once it is there; --until
// waits for an item of that objectName before the --wait; --feedback puts a
// text in the swipe review's toast.
//
// --no-drives lists only the root file system, whatever the machine has
// mounted (for tests that run the screens over a home of their own).
//
// --set gives the view a property: JSON when the value parses as JSON
// (lists, objects, numbers), else the text itself; e.g.
//   render_screen pane.png FilePreviewPane --set url=file:///tmp/a.pdf --set 'matchedReasons=["tax"]'
//
// Without ViewName the main window (Main.qml) is rendered. HOME and the XDG
// folders are used as set in the environment.
#include "Flickdeck/FlickdeckService.h"
#include "Platform/MountVisibility.h"
#include "support/ScreenRender.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace {

QObject* findNamed(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    if (QObject* child = item->findChild<QObject*>(name))
        return child;
    for (QQuickItem* child : item->childItems())
        if (QObject* found = findNamed(child, name))
            return found;
    return nullptr;
}

} // namespace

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
    QString press, until, feedback;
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
        } else if (a == QLatin1String("--press") && i + 1 < args.size())
            press = args.at(++i);
        else if (a == QLatin1String("--until") && i + 1 < args.size())
            until = args.at(++i);
        else if (a == QLatin1String("--feedback") && i + 1 < args.size())
            feedback = args.at(++i);
        else if (a == QLatin1String("--setup-done"))
            launch.setupDone = true;
        else if (a == QLatin1String("--no-drives"))
            kv::MountVisibility::install([](const QString& mountPoint) { return mountPoint == QLatin1String("/"); });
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
    const auto finish = [&] {
        QTimer::singleShot(waitMs, &app, [&] {
            rc = kvtest::ScreenRender::save(window, out) ? 0 : 1;
            app.quit();
        });
    };
    if (press.isEmpty() && until.isEmpty() && feedback.isEmpty()) {
        finish();
    } else {
        // Each step waits for what it needs to be there; whoever runs this
        // bounds the whole.
        auto* poll = new QTimer(&app);
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, &app, [&, poll] {
            if (!feedback.isEmpty()) {
                kv::FlickdeckService::shared().setLastActionFeedback(feedback);
                feedback.clear();
            }
            if (!press.isEmpty()) {
                if (QObject* button = findNamed(window->contentItem(), press)) {
                    QMetaObject::invokeMethod(button, "clicked");
                    press.clear();
                }
                return;
            }
            if (until.isEmpty() || findNamed(window->contentItem(), until)) {
                poll->stop();
                finish();
            }
        });
        poll->start();
    }
    app.exec();
    return rc;
}
