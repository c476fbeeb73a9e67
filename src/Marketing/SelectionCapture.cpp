/*
 * Gets a picture of an area the user picks and hands the path of a temporary PNG to a callback.
 * The desktop portal is tried first; without one, an X11 session gets a selection window over a
 * grab of the screen, and elsewhere the callback receives an empty path. Both routes save through
 * the same exclusive file writer. Each request object gives up its callback before using it, so a
 * second ending does nothing, and then deletes itself.
 */
#include "Marketing/SelectionCapture.h"

#include "Marketing/MarketingImages.h"
#include "Platform/SysError.h"
#include "Platform/Console.h"
#include "Platform/Thumbnails.h"
#include "Platform/UniqueFd.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kv::SelectionCapture {

namespace {

using Done = std::function<void(const QString&)>;

// A full-screen window over a grab of the screen: drag to choose, Escape to cancel.
class SelectionOverlay : public QRasterWindow {
public:
    // The window covers the screen's whole geometry, so window positions map onto the grab with
    // one factor per axis. The window manager is bypassed, which is why start() also requests
    // activation: Escape needs keyboard focus.
    SelectionOverlay(QScreen* screen, QImage shot, Done done) : m_shot(std::move(shot)), m_done(std::move(done))
    {
        setScreen(screen);
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
        setGeometry(screen->geometry());
        setCursor(Qt::CrossCursor);
        setTitle(QStringLiteral("Capture Selection"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Paints the grab, darkens all of it, then redraws the selected part undimmed from the
        // same pixels. With a grab 3840 wide in a window 1920 wide, sx is 2, so a selection at x
        // 100 and 300 wide reads 600 pixels from x 200.
        QPainter p(this);
        p.drawImage(QRect(QPoint(0, 0), size()), m_shot);
        p.fillRect(QRect(QPoint(0, 0), size()), QColor(0, 0, 0, 90));
        if (m_dragging) {
            const QRect sel = selection();
            const double sx = double(m_shot.width()) / std::max(1, width());
            const double sy = double(m_shot.height()) / std::max(1, height());
            p.drawImage(sel, m_shot, QRectF(sel.x() * sx, sel.y() * sy, sel.width() * sx, sel.height() * sy));
            p.setPen(QPen(Qt::white, 1, Qt::DashLine));
            // A one-pixel outline reaches one pixel past the rectangle's right and bottom, so the
            // rectangle is shrunk to keep the dashes inside the selection.
            p.drawRect(sel.adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        m_start = m_end = e->position().toPoint();
        m_dragging = true;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!m_dragging)
            return;
        m_end = e->position().toPoint();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_dragging)
            return;
        m_end = e->position().toPoint();
        const QRect sel = selection();
        // A click or a tiny slip is not a selection: the overlay stays up and waits for another
        // drag.
        if (sel.width() < 2 || sel.height() < 2) {
            m_dragging = false;
            update();
            return;
        }
        const double sx = double(m_shot.width()) / std::max(1, width());
        const double sy = double(m_shot.height()) / std::max(1, height());
        // Crops the untouched grab, not the window's contents, so neither the dimming nor the
        // dashed outline gets into the picture.
        QImage crop = m_shot.copy(QRectF(sel.x() * sx, sel.y() * sy, sel.width() * sx, sel.height() * sy).toRect());
        // The picture keeps its point size: pixels over the screen's density.
        crop.setDevicePixelRatio(sx);
        finish(crop);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape)
            finish({});
    }

private:
    // Normalizing lets the user drag up or left as well. Both corner points belong to the
    // rectangle, so a click without movement measures 1 × 1, not 0 × 0.
    QRect selection() const { return QRect(m_start, m_end).normalized(); }
    // Ends the selection for both outcomes; a null image means cancelled. A failed write is logged
    // and then reported with the same empty path as a cancel.
    void finish(const QImage& image)
    {
        if (!m_done)
            return;
        // A moved-from std::function has no guaranteed state, so the member is cleared explicitly
        // for the check above to work on a second call.
        Done done = std::move(m_done);
        m_done = nullptr;
        hide();
        QString path;
        if (!image.isNull()) {
            auto written = writeTemporary(image);
            if (written)
                path = written.value();
            else
                Console::line(QStringLiteral("❌ ") + written.error());
        }
        deleteLater();
        // The callback runs on a later turn of the event loop, tied to the application and holding
        // copies, so it does not depend on the overlay still existing.
        QTimer::singleShot(0, qApp, [done, path] { done(path); });
    }

    QImage m_shot;
    Done m_done;
    QPoint m_start, m_end;
    bool m_dragging = false;
};

// Asks whether the portal's name has an owner on the session bus right now. A failed query yields
// false, which sends start() on to the next route.
bool portalAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()
           && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")).value();
}

// Receives the portal's Response signal for one request.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    explicit PortalRequest(Done done) : m_done(std::move(done)) {}
    Done m_done;
public slots:
    // The parameter types must match the SLOT() string in startPortal(), because that connection
    // is resolved by text at run time.
    void response(uint code, const QVariantMap& results)
    {
        finish(fromPortalResponse(code, results));
    }
    // Reached from the Response signal or from a failed call, whichever comes first. The callback
    // runs directly here, while deleteLater() keeps the object alive until control is back in the
    // event loop.
    void finish(const QString& path)
    {
        if (!m_done)
            return;
        Done done = std::move(m_done);
        m_done = nullptr;
        deleteLater();
        done(path);
    }
};

// The request's object path is worked out in advance, so the signal is connected before the call
// goes out and a quick answer cannot be missed. A bus name ":1.42" becomes "1_42" in that path.
// The token uses the UUID form without dashes, since object paths do not allow them.
void startPortal(Done done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = QStringLiteral("kv") + QUuid::createUuid().toString(QUuid::Id128);
    const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    auto* request = new PortalRequest(std::move(done));
    bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), handle, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"), request, SLOT(response(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("interactive"), true}, {QStringLiteral("handle_token"), token}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request);
    // Only an error ends the request here. A successful reply just means that the request was
    // accepted; the picture's address comes with the Response signal.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, request, [request](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            Console::line(QStringLiteral("❌ Screenshot portal: ") + w->error().message());
            request->finish({});
        }
    });
}

} // namespace

// Only makes up a name; nothing is reserved until writeTemporary() creates the file.
QString temporaryPath()
{
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("psk_screenshot_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                  + QStringLiteral(".png"));
}

Result<QString, QString> writeTemporary(const QImage& image)
{
    // Encoding comes before the file is created, so an encoding error leaves nothing on disk.
    auto bytes = MarketingImages::encode(image, "png");
    if (!bytes)
        return Result<QString, QString>::failure(bytes.error());
    const QString path = temporaryPath();
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes an existing path, even a symbolic link, an error instead of overwriting it. No
    // other name is tried.
    UniqueFd file(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const int fd = file.get();
    if (fd < 0)
        return Result<QString, QString>::failure(sysError(errno));
    const QByteArray& b = bytes.value();
    qint64 done = 0;
    // write() may take only part of the data or be interrupted by a signal, so the loop continues
    // from the count already written.
    while (done < b.size()) {
        const ssize_t w = ::write(fd, b.constData() + done, size_t(b.size() - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // errno is saved first because closing and unlinking may change it. The partial file
            // is removed so that no truncated PNG stays behind.
            const int err = errno;
            file.reset();
            ::unlink(native.constData());
            return Result<QString, QString>::failure(sysError(err));
        }
        done += w;
    }
    return Result<QString, QString>::success(path);
}

QString fromPortalResponse(uint code, const QVariantMap& results)
{
    // A missing "uri" gives an empty address, which is not a local file and so ends like a cancel.
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (code != 0 || !uri.isLocalFile())
        return {};
    // The portal's file stays where the portal put it; ours is a copy the
    // kit reads and removes.
    const QImage image = Thumbnails::picture(uri.toLocalFile());
    if (image.isNull())
        return {};
    auto written = writeTemporary(image);
    if (!written) {
        Console::line(QStringLiteral("\u274c ") + written.error());
        return {};
    }
    return written.value();
}

// The callback is moved only on paths that return, so it is still intact for the fallback at the
// end. Once the portal is chosen, a later portal error does not lead to the overlay.
void start(Done done)
{
    if (portalAvailable()) {
        startPortal(std::move(done));
        return;
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QScreen* screen = QGuiApplication::primaryScreen();
        // Grabbed before the overlay is shown, so the overlay is not in its own picture.
        QImage shot = screen ? screen->grabWindow(0).toImage() : QImage();
        if (!shot.isNull()) {
            auto* overlay = new SelectionOverlay(screen, shot, std::move(done));
            overlay->show();
            overlay->requestActivate();
            return;
        }
    }
    Console::line(QStringLiteral("❌ Area capture is not available on this desktop"));
    // Deferred so that the callback does not run inside start(), before the caller has finished
    // its own setup.
    QTimer::singleShot(0, qApp, [done] { done({}); });
}

} // namespace kv::SelectionCapture

#include "SelectionCapture.moc"
