#include "Flickdeck/ArrowKeyMonitor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace kv {

namespace {

QString arrowName(int key)
{
    switch (key) {
    case Qt::Key_Left: return QStringLiteral("left");
    case Qt::Key_Right: return QStringLiteral("right");
    case Qt::Key_Up: return QStringLiteral("up");
    case Qt::Key_Down: return QStringLiteral("down");
    default: return {};
    }
}

bool textHasFocus()
{
    const QObject* focus = QGuiApplication::focusObject();
    return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
}

} // namespace

ArrowKeyMonitor::~ArrowKeyMonitor()
{
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
}

void ArrowKeyMonitor::setActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    sync();
    emit activeChanged();
}

void ArrowKeyMonitor::setWindow(QWindow* w)
{
    if (w == m_window)
        return;
    m_window = w;
    emit windowChanged();
}

QQuickItem* ArrowKeyMonitor::consumeWithin() const
{
    return m_within;
}

void ArrowKeyMonitor::setConsumeWithin(QQuickItem* item)
{
    if (item == m_within)
        return;
    m_within = item;
    emit consumeWithinChanged();
}

bool ArrowKeyMonitor::consumes() const
{
    if (!m_within)
        return true;
    auto* focus = qobject_cast<QQuickItem*>(QGuiApplication::focusObject());
    return !focus || focus == m_within || m_within->isAncestorOf(focus);
}

void ArrowKeyMonitor::sync()
{
    // Installed only while active, so nothing is watched once the view is gone.
    if (m_active && !m_installed && qApp) {
        qApp->installEventFilter(this);
        m_installed = true;
    } else if (!m_active && m_installed) {
        qApp->removeEventFilter(this);
        m_installed = false;
    }
}

bool ArrowKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // The window receives each key event first; the items it hands it on to
    // are not watched again. The shortcut check goes to the focused item.
    if (!m_window || (type == QEvent::ShortcutOverride ? QGuiApplication::focusWindow() != m_window : watched != m_window))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString name = arrowName(key->key());
    if (name.isEmpty() || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || textHasFocus())
        return false;
    const bool consume = consumes();
    if (type == QEvent::ShortcutOverride) {
        // Keeps an arrow shortcut elsewhere in the window from taking the key first.
        if (consume)
            event->accept();
        return consume;
    }
    if (type == QEvent::KeyPress)
        emit pressed(name);
    else if (!key->isAutoRepeat())
        emit released(name);
    return consume;
}

} // namespace kv
