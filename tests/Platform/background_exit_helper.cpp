// A second process for BackgroundAtExit: it leaves work running on the global
// pool, on a WorkerPool of its own and on a picture provider's pool (which Qt
// Quick keeps beyond its engine), and returns from main as the application
// does. Each piece of work holds on until the application begins to go (or
// is gone), then prints whether the application object still stood:
//
//   <pool>: ended while the application stood
//   <pool>: ended after the application was gone
//
// With "admin <program> <arguments…>" it instead runs the program as the
// administrator removal runs pkexec, on the global pool, and quits as the
// application does when a line arrives on its standard input.

#include "Platform/AdminRemoval.h"
#include "Platform/Background.h"
#include "Platform/Thumbnails.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>

namespace {

std::function<void()> holdOn(const char* pool)
{
    return [pool] {
        while (QCoreApplication::instance() && !kv::applicationGoing())
            QThread::msleep(1);
        const bool stood = QCoreApplication::instance() && !QCoreApplication::closingDown();
        std::printf("%s: %s\n", pool, stood ? "ended while the application stood" : "ended after the application was gone");
        std::fflush(stdout);
    };
}

class HoldingProvider : public kv::PooledImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString&, const QSize&) override
    {
        return start([work = holdOn("a picture provider's pool")] {
            work();
            return QImage();
        });
    }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("admin")) {
        kv::runInBackground(
            &app, [program = args.at(2), rest = args.mid(3)] { return kv::AdminRemoval::runAsAdministrator(program, rest); },
            [](const kv::ProcessResult&) {});
        QSocketNotifier quit(0, QSocketNotifier::Read);
        QObject::connect(&quit, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        return app.exec();
    }
    QObject receiver;
    kv::runInBackground(&receiver, holdOn("the global pool"), [] {});
    // Neither is ever deleted, as Qt Quick keeps a provider, and its pool,
    // while a response is out.
    auto* own = new kv::WorkerPool;
    kv::runInBackground(*own, holdOn("a pool of its own"));
    auto* provider = new HoldingProvider;
    provider->requestImageResponse(QStringLiteral("x"), QSize());
    return 0;
}
