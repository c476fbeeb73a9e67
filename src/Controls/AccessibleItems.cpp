#include "Controls/AccessibleItems.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kv {
namespace {

// Qt Quick's own interface for an item, asked for while ours is being built.
bool buildingInner = false;

// A popup's frame is named by the popup's `title` (a sheet's heading), which
// Qt Quick does not watch: this tells screen readers each time it changes,
// or a reader that read the frame once would go on saying an earlier sheet's
// title when the same popup shows another one.
class TitleWatcher : public QObject {
    Q_OBJECT
public:
    static void watch(QQuickItem* frame)
    {
        QObject* popup = frame->parent();
        const QMetaObject* meta = popup ? popup->metaObject() : nullptr;
        const int title = meta ? meta->indexOfProperty("title") : -1;
        if (title < 0 || !meta->property(title).hasNotifySignal() || frame->findChild<TitleWatcher*>())
            return;
        auto* watcher = new TitleWatcher(frame);
        QObject::connect(popup, meta->property(title).notifySignal(), watcher,
                         watcher->metaObject()->method(watcher->metaObject()->indexOfSlot("titleChanged()")));
    }

public slots:
    void titleChanged()
    {
        QAccessibleEvent event(parent(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }

private:
    explicit TitleWatcher(QObject* frame) : QObject(frame) {}
};

class AccessibleItem : public QAccessibleInterface, public QAccessibleValueInterface {
public:
    AccessibleItem(QQuickItem* item, QAccessibleInterface* inner)
        : m_item(item), m_inner(inner), m_innerId(QAccessible::uniqueId(inner))
    {
    }
    // The inner interface stays in Qt's cache under its own id; it goes with ours.
    ~AccessibleItem() override { QAccessible::deleteAccessibleInterface(m_innerId); }

    bool isValid() const override { return m_item && m_inner->isValid(); }
    QObject* object() const override { return m_item; }
    QWindow* window() const override { return m_inner->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return m_inner->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return m_inner->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_inner->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_inner->parent(); }
    QAccessibleInterface* child(int index) const override { return m_inner->child(index); }
    int childCount() const override { return m_inner->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return m_inner->indexOfChild(child); }
    void setText(QAccessible::Text t, const QString& text) override { m_inner->setText(t, text); }
    QRect rect() const override { return m_inner->rect(); }
    // Qt Quick 6.4 puts a control's own role over its `Accessible.role`
    // whenever a screen reader starts, so a control that draws something
    // else (a choice, a chip, a picker) declares it in `accessibleRole`.
    QAccessible::Role role() const override
    {
        if (m_item)
            if (const QVariant declared = m_item->property("accessibleRole"); declared.isValid())
                return static_cast<QAccessible::Role>(declared.toInt());
        return m_inner->role();
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = m_inner->text(t);
        // A popup's frame is its dialog; the popup holds the title.
        if (t == QAccessible::Name && text.isEmpty() && m_item && m_item->inherits("QQuickPopupItem") && m_item->parent())
            text = m_item->parent()->property("title").toString();
        // A button (a switch, a check box) is named by its title when it
        // declares nothing else: Qt Quick names it only when it was made
        // after a screen reader started.
        if (t == QAccessible::Name && text.isEmpty() && isButton())
            text = m_item->property("text").toString();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = m_inner->state();
        if (!m_item)
            return s;
        if (!m_item->isEnabled()) {
            s.disabled = true;
            s.focusable = false;
        }
        if (const QVariant expanded = m_item->property("accessibleExpanded"); expanded.isValid()) {
            const bool expandable = m_item->property("accessibleExpandable").toBool();
            s.expandable = expandable;
            s.expanded = expandable && expanded.toBool();
            s.collapsed = expandable && !expanded.toBool();
        }
        const QAccessible::Role r = role();
        // A button drawn as a choice, a tab or a tick says its own checked
        // state, which Qt Quick copies to the screen reader's side only while
        // one runs, and not at all for a button made before it started. It
        // is checkable, whatever the button says (a choice never flips on a
        // click of its own).
        if (r == QAccessible::RadioButton || r == QAccessible::CheckBox || r == QAccessible::PageTab) {
            if (r != QAccessible::PageTab)
                s.checkable = true;
            if (isButton())
                s.checked = m_item->property("checked").toBool();
        }
        // A tab is heard as the selected one of its list.
        if (r == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = s.selected || s.checked;
        }
        // A picker's entry with the mark drawn before it.
        if (r == QAccessible::MenuItem && m_item->property("markable").toBool()) {
            s.checkable = true;
            s.checked = m_item->property("marked").toBool();
        }
        // A row of a list says which one is the list's current row.
        if (r == QAccessible::ListItem) {
            s.selectable = true;
            if (const std::optional<bool> current = currentInView())
                s.selected = *current;
        }
        if (m_item->property("readOnly").toBool()) {
            s.readOnly = true;
            s.editable = false;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface && (ranged() || scrollBar()))
            return static_cast<QAccessibleValueInterface*>(this);
        return m_inner->interface_cast(t);
    }

    // Qt Quick asks a slider for the range of the old controls
    // (minimumValue, maximumValue), which ours do not have: 0 to 0. A
    // scroll bar has none at all; it reads as the share of its way scrolled,
    // 0 to 100.
    QVariant currentValue() const override
    {
        if (scrollBar()) {
            const double travel = 1.0 - m_item->property("size").toDouble();
            return travel > 0 ? std::round(m_item->property("position").toDouble() / travel * 100) : 0.0;
        }
        return rounded(m_item->property("value").toDouble());
    }
    void setCurrentValue(const QVariant& value) override
    {
        if (scrollBar()) {
            const double travel = std::max(0.0, 1.0 - m_item->property("size").toDouble());
            m_item->setProperty("position", std::clamp(value.toDouble(), 0.0, 100.0) / 100 * travel);
            return;
        }
        m_item->setProperty("value", value);
    }
    QVariant maximumValue() const override { return scrollBar() ? QVariant(100.0) : m_item->property("to"); }
    QVariant minimumValue() const override { return scrollBar() ? QVariant(0.0) : m_item->property("from"); }
    QVariant minimumStepSize() const override
    {
        return scrollBar() ? QVariant(1.0) : m_item->property("stepSize");
    }

private:
    bool isButton() const { return m_item && m_item->inherits("QQuickAbstractButton"); }
    bool scrollBar() const { return m_item && m_item->inherits("QQuickScrollBar"); }
    // Whether the row is the current one of the list view it stands in;
    // nothing for a row outside a view.
    std::optional<bool> currentInView() const
    {
        for (QQuickItem* row = m_item; row && row->parentItem(); row = row->parentItem()) {
            QQuickItem* content = row->parentItem();
            QQuickItem* view = content->parentItem();
            if (view && view->inherits("QQuickItemView")
                && view->property("contentItem").value<QQuickItem*>() == content)
                return view->property("currentItem").value<QQuickItem*>() == row;
        }
        return std::nullopt;
    }
    bool ranged() const
    {
        return m_item && m_item->property("from").isValid() && m_item->property("to").isValid()
               && m_item->property("value").isValid();
    }
    // To the step's decimals (two without a step): 0.8, never 0.7999999999999999.
    double rounded(double value) const
    {
        const double step = std::abs(m_item->property("stepSize").toDouble());
        int decimals = 2;
        if (step > 0) {
            decimals = 0;
            for (double s = step; decimals < 6 && std::abs(s - std::round(s)) > 1e-9; s *= 10)
                ++decimals;
        }
        const double scale = std::pow(10.0, decimals);
        return std::round(value * scale) / scale;
    }

    QPointer<QQuickItem> m_item;
    QAccessibleInterface* m_inner;
    QAccessible::Id m_innerId;
};

QAccessibleInterface* accessibleItemFactory(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || buildingInner)
        return nullptr;
    buildingInner = true;
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(object);
    buildingInner = false;
    if (!inner)
        return nullptr;
    if (item->inherits("QQuickPopupItem"))
        TitleWatcher::watch(item);
    return new AccessibleItem(item, inner);
}

// Hands an event on to the platform's screen reader bridge, past this
// handler, which Qt calls in place of the bridge while it is installed.
void toReaders(QAccessibleEvent* event)
{
    if (!reachesReaders(event))
        return;
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(toReaders);
}

} // namespace

bool reachesReaders(const QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Focus) {
        // A holder the focus passes through on its way to a control (a
        // sheet's content, a screen as the control that had the focus is
        // disabled): a reader would name a nameless panel.
        QAccessibleInterface* a = event->accessibleInterface();
        const QAccessible::Role r = a ? a->role() : QAccessible::NoRole;
        return !a || !a->text(QAccessible::Name).trimmed().isEmpty()
               || (r != QAccessible::Client && r != QAccessible::Pane && r != QAccessible::Grouping
                   && r != QAccessible::NoRole);
    }
    if (event->type() != QAccessible::ObjectShow)
        return true;
    auto* item = qobject_cast<QQuickItem*>(event->object());
    if (!item)
        return true;
    QQuickWindow* window = item->window();
    for (QQuickItem* at = item; window && at; at = at->parentItem()) {
        if (!at->isVisible())
            return false;
        if (at == window->contentItem())
            return true;
    }
    return false;
}

void installAccessibleItems()
{
    // Installing twice is a no-op; the newest factory is asked first.
    QAccessible::installFactory(accessibleItemFactory);
    QAccessible::installUpdateHandler(toReaders);
    // A window that gets the keyboard back (a preview window or a dialog of
    // its own closed) tells readers where its focus is: Qt Quick says so
    // only when the focus moves inside a window.
    static bool watching = false;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && !watching) {
        watching = true;
        QObject::connect(app, &QGuiApplication::focusWindowChanged, app, [](QWindow* window) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            QQuickItem* focused = quick ? quick->activeFocusItem() : nullptr;
            if (focused && focused != quick->contentItem() && QAccessible::isActive()) {
                QAccessibleEvent event(focused, QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            }
        });
    }
}

} // namespace kv

#include "AccessibleItems.moc"
