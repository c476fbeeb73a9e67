#include "Marketing/FloatingCaptureWindowController.h"

#include "Controls/QmlPlatform.h"
#include "Controls/SymbolIcons.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Platform/Console.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>

namespace kv {

namespace {

const QSize panelSize(60, 60);

// The panel's commands open in a window of their own beside it (the panel is
// too small to hold them). Like any popover it goes away on a press anywhere
// else: while it shows it holds the pointer, and a press outside closes it.
class PopoverCloser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window)
            return false;
        switch (event->type()) {
        case QEvent::Expose:
            if (window->isExposed())
                window->setMouseGrabEnabled(true);
            break;
        case QEvent::Hide:
            window->setMouseGrabEnabled(false);
            break;
        case QEvent::MouseButtonPress: {
            const QPointF at = static_cast<QMouseEvent*>(event)->position();
            if (!QRectF(QPointF(), window->size()).contains(at)) {
                window->hide();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }
};

QString rectText(const QRect& r)
{
    QString text;
    QDebug(&text).nospace() << r;
    return text;
}

} // namespace

FloatingCaptureWindowController& FloatingCaptureWindowController::shared()
{
    static FloatingCaptureWindowController instance;
    return instance;
}

FloatingCaptureWindowController::FloatingCaptureWindowController(QObject* parent) : QObject(parent) {}

FloatingCaptureWindowController::~FloatingCaptureWindowController()
{
    // The shared instance outlives the application object; a window can only
    // go while that still exists.
    if (m_window && QCoreApplication::instance())
        delete m_window.data();
}

QQuickWindow* FloatingCaptureWindowController::floatingWindow() const { return m_window.data(); }

QRect FloatingCaptureWindowController::initialFrame(const QScreen* screen)
{
    if (!screen)
        return QRect(QPoint(100, 100), panelSize);
    // Qt counts y downwards: the panel's bottom edge sits 100 px above the
    // bottom of the available area, its left edge 80 px in from the right.
    const QRect area = screen->availableGeometry();
    return QRect(QPoint(area.x() + area.width() - 80, area.y() + area.height() - 100 - panelSize.height()), panelSize);
}

void FloatingCaptureWindowController::show()
{
    QTimer::singleShot(0, this, [this] { showOnMainThread(); });
}

void FloatingCaptureWindowController::hide()
{
    QTimer::singleShot(0, this, [this] {
        if (m_window)
            m_window->hide();
    });
}

void FloatingCaptureWindowController::toggle()
{
    if (m_window && m_window->isVisible())
        hide();
    else
        show();
}

void FloatingCaptureWindowController::showOnMainThread()
{
    if (!m_window)
        createWindow();
    if (!m_window)
        return;
    // Shown and raised, but never activated: the panel must not take the
    // keyboard from the program the user is working in.
    m_window->show();
    m_window->raise();
    Console::line(QStringLiteral("[PrivacyScreenshotKit] Floating button shown at: ") + rectText(m_window->geometry()));
}

QQmlEngine* FloatingCaptureWindowController::engineForPanel()
{
    if (m_engine)
        return m_engine;
    if (QQuickWindow* main = PrivacyKitCapture::mainWindow())
        if (QQmlEngine* engine = qmlEngine(main))
            return engine;
    if (!m_ownEngine) {
        m_ownEngine = new QQmlEngine(this);
        m_ownEngine->addImportPath(QStringLiteral("qrc:/"));
        m_ownEngine->addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
        useAppToolTip(*m_ownEngine);
    }
    return m_ownEngine;
}

void FloatingCaptureWindowController::createWindow()
{
    auto* view = new QQuickView(engineForPanel(), nullptr);
    view->setObjectName(QStringLiteral("floatingCaptureWindow"));
    view->setTitle(QStringLiteral("Privacy Capture"));
    view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    // Only the round button shows; the corners stay see-through.
    QSurfaceFormat format = view->format();
    format.setAlphaBufferSize(8);
    view->setFormat(format);
    view->setColor(Qt::transparent);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setGeometry(initialFrame(QGuiApplication::primaryScreen()));
    view->setMinimumSize(panelSize);
    view->setMaximumSize(panelSize);
    view->setSource(QUrl(QStringLiteral("qrc:/Kestrelvault/src/Marketing/FloatingCaptureButtonContent.qml")));
    if (view->status() != QQuickView::Ready || !view->rootObject()) {
        QStringList why;
        for (const QQmlError& e : view->errors())
            why << e.toString();
        Console::line(QStringLiteral("[PrivacyScreenshotKit] Floating window could not be made: ") + why.join(QStringLiteral("; ")));
        delete view;
        return;
    }
    QObject* content = view->rootObject();
    connect(content, SIGNAL(hideRequested()), this, SLOT(hide()));
    if (auto* popover = content->findChild<QWindow*>(QStringLiteral("floatingCaptureMenu")))
        popover->installEventFilter(new PopoverCloser(popover));

    delete m_window.data();
    m_window = view;
    // The panel goes while its engine still exists: the application's
    // engine is torn down after the event loop ends, before this object.
    connect(qApp, &QCoreApplication::aboutToQuit, view, [view] { delete view; });
    Console::line(QStringLiteral("[PrivacyScreenshotKit] Floating window created"));
}

} // namespace kv
