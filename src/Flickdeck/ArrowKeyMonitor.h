#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace kv {

// Watches the application's key events while `active`, as a local event
// monitor does: the four arrow keys pressed or released in `window` are
// reported and consumed, whichever item has the focus; every other key
// passes on. A text field with the focus keeps its arrow keys.
class ArrowKeyMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit ArrowKeyMonitor(QObject* parent = nullptr) : QObject(parent) {}
    ~ArrowKeyMonitor() override;

    bool isActive() const { return m_active; }
    void setActive(bool on);
    QWindow* window() const { return m_window; }
    void setWindow(QWindow* w);

signals:
    void activeChanged();
    void windowChanged();
    // `key` is "left", "right", "up" or "down"; a held key repeats `pressed`.
    void pressed(const QString& key);
    void released(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();

    bool m_active = false;
    bool m_installed = false;
    QPointer<QWindow> m_window;
};

} // namespace kv
