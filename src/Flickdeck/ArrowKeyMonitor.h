#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

class QQuickItem;

namespace kv {

// Watches the application's key events while `active`, as a local event
// monitor does: the four arrow keys pressed or released in `window` are
// reported and consumed, whichever item has the focus; every other key
// passes on. A text field with the focus keeps its arrow keys. With
// `consumeWithin` set, an arrow is consumed only while the focus is inside
// that item (or nowhere): elsewhere (the sidebar) it is reported and passes
// on, so the keyboard can always leave the view.
class ArrowKeyMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QQuickItem* consumeWithin READ consumeWithin WRITE setConsumeWithin NOTIFY consumeWithinChanged)
public:
    explicit ArrowKeyMonitor(QObject* parent = nullptr) : QObject(parent) {}
    ~ArrowKeyMonitor() override;

    bool isActive() const { return m_active; }
    void setActive(bool on);
    QWindow* window() const { return m_window; }
    void setWindow(QWindow* w);
    QQuickItem* consumeWithin() const;
    void setConsumeWithin(QQuickItem* item);

signals:
    void activeChanged();
    void windowChanged();
    void consumeWithinChanged();
    // `key` is "left", "right", "up" or "down"; a held key repeats `pressed`.
    void pressed(const QString& key);
    void released(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    bool consumes() const;

    bool m_active = false;
    bool m_installed = false;
    QPointer<QWindow> m_window;
    QPointer<QQuickItem> m_within;
};

} // namespace kv
