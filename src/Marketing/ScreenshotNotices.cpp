#include "Marketing/ScreenshotService.h"

#include "Platform/Console.h"
#include "Platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QWindow>

// What the user is told about saved captures, and the file manager that
// shows them.

namespace kv {

void ScreenshotService::setNotice(const QString& text, const QString& title, QWindow* window)
{
    if (m_notice == text && m_noticeTitle == title && m_noticeWindow == window)
        return;
    m_notice = text;
    m_noticeTitle = title;
    // A window closed since the user asked there can show nothing.
    m_noticeWindow = window && window->isVisible() ? window : nullptr;
    emit noticeChanged();
}

void ScreenshotService::revealCapture(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")).value()
        && Workspace::reveal(path))
        return;
    QPointer<ScreenshotService> self(this);
    // Where the user asked: an opener's failure comes later, whatever has the focus then.
    QPointer<QWindow> from = QGuiApplication::focusWindow();
    runOpener(QFileInfo(path).absolutePath(), [self, path, from](const QString& why) {
        Console::line(QStringLiteral("\u274c Could not show %1 in the file manager: %2").arg(path, why));
        if (self)
            self->setNotice(QStringLiteral("The screenshot was saved as \u201c%1\u201d in %2, but no file manager could "
                                           "be opened to show it.")
                                .arg(QFileInfo(path).fileName(), QFileInfo(path).absolutePath()),
                            QStringLiteral("Screenshot Saved"), from);
    });
}

void ScreenshotService::openFolder(const QString& folder)
{
    QPointer<ScreenshotService> self(this);
    QPointer<QWindow> from = QGuiApplication::focusWindow();
    runOpener(folder, [self, folder, from](const QString& why) {
        Console::line(QStringLiteral("\u274c Could not open %1 in the file manager: %2").arg(folder, why));
        if (self)
            self->setNotice(QStringLiteral("The files are in %1, but no file manager could be opened to show them.")
                                .arg(folder),
                            QStringLiteral("Files Saved"), from);
    });
}

void ScreenshotService::runOpener(const QString& folder, std::function<void(const QString& why)> failed)
{
    // The opener runs on its own: its messages are read here, and whether it
    // worked is known from its end. No parent, so the application quitting
    // never takes a file manager it started down with it.
    auto* opener = new QProcess;
    opener->setProgram(m_opener);
    opener->setArguments({folder});
    opener->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        failed(opener->errorString());
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            const QString said = QString::fromLocal8Bit(opener->readAll()).simplified();
            failed(said.isEmpty() ? QStringLiteral("the opener ended with status %1").arg(code) : said);
        }
        opener->deleteLater();
    });
    opener->start();
}

} // namespace kv
