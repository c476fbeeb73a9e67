// The window as a screen reader meets it: each screen, sheet and alert, with
// the user's own data and with the demo's, is walked Tab by Tab through Qt's
// accessibility interface, and every shown control is asked what it is.
// Each place is a case of its own; CTest runs every case again at 150 %
// (a 1920 x 1080 screen), in a window of 1280 x 720 there and of
// 1366 x 768 at 100 %.
#include "Apps/UninstallSheetModel.h"
#include "Controls/AccessibleItems.h"
#include "Demo/DemoDataService.h"
#include "Drives/DriveManager.h"
#include "Flickdeck/FlickdeckService.h"
#include "ImportantItems/FakeAuthenticator.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Models/Screens.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"
#include "Settings/TetherfoldConfigViewModel.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace {

QString describe(const QQuickItem* item)
{
    QString name = item->objectName();
    if (name.isEmpty())
        if (const QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QQuickItem*>(item)))
            name = a->text(QAccessible::Name);
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(item->metaObject()->className()), name);
}

// Whether a drawn choice is chosen: a segment, a sidebar row, a drive, a tick.
QVariant drawnChosen(const QQuickItem* item)
{
    for (const char* p : {"selected", "isSelected"})
        if (const QVariant v = item->property(p); v.isValid() && v.typeId() == QMetaType::Bool)
            return v;
    return {};
}

bool shownInWindow(const QQuickItem* item)
{
    for (const QQuickItem* p = item; p; p = p->parentItem())
        if (!p->isVisible() || p->opacity() <= 0)
            return false;
    return true;
}

// Whether `item` stands in its window's tree with every item around it
// shown (fading in from nothing counts as shown).
bool inWindow(const QQuickItem* item)
{
    const QQuickWindow* window = item->window();
    for (const QQuickItem* at = item; window && at; at = at->parentItem()) {
        if (!at->isVisible())
            return false;
        if (at == window->contentItem())
            return true;
    }
    return false;
}

// The open popups' frames, topmost last.
QList<QQuickItem*> openPopupItems(QQuickWindow* window)
{
    QList<QQuickItem*> popups;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->inherits("QQuickPopupItem") && item->isVisible())
            popups << item;
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(window->contentItem());
    return popups;
}

// Whether `item` is of the QML type `type` or built on one.
bool builtOn(const QObject* item, const char* type)
{
    const QByteArray prefix = QByteArray(type) + "_QML";
    for (const QMetaObject* m = item->metaObject(); m; m = m->superClass())
        if (QByteArray(m->className()).startsWith(prefix))
            return true;
    return false;
}

bool insideNamed(const QQuickItem* item, const char* name)
{
    for (const QQuickItem* p = item; p; p = p->parentItem())
        if (p->objectName() == QLatin1String(name))
            return true;
    return false;
}

// The role docs/controls.md gives a kind of control, by its type or name;
// NoRole for an item its table does not name.
QAccessible::Role documentedRole(const QQuickItem* item)
{
    const QString name = item->objectName();
    if (name.startsWith("segment_"))
        return insideNamed(item, "settingsTabs") ? QAccessible::PageTab : QAccessible::RadioButton;
    static const std::pair<const char*, QAccessible::Role> byType[] = {
        {"AppButton", QAccessible::Button},           {"SymbolButton", QAccessible::Button},
        {"AppPicker", QAccessible::ComboBox},         {"SidebarNavButton", QAccessible::PageTab},
        {"AppCheckBox", QAccessible::CheckBox},       {"AppSwitch", QAccessible::CheckBox},
        {"AppMenuItem", QAccessible::MenuItem},       {"DriveRow", QAccessible::RadioButton},
        {"DriveSelectionCard", QAccessible::RadioButton}, {"HandThumbnail", QAccessible::RadioButton},
        {"ScreenshotThumbnail", QAccessible::RadioButton}, {"DriveSelectorChip", QAccessible::CheckBox},
        {"KeywordChip", QAccessible::CheckBox},
    };
    for (const auto& [type, role] : byType)
        if (builtOn(item, type))
            return role;
    static const std::pair<const char*, QAccessible::Role> byName[] = {
        {"driveRow_", QAccessible::RadioButton},   {"personaCard_", QAccessible::RadioButton},
        {"swatch_", QAccessible::RadioButton},     {"devChip_", QAccessible::CheckBox},
        {"rowCheckbox", QAccessible::CheckBox},
    };
    for (const auto& [prefix, role] : byName)
        if (name.startsWith(QLatin1String(prefix)))
            return role;
    return QAccessible::NoRole;
}

// Whether a row is the current one of the list view it stands in; nothing
// for a row outside a view.
std::optional<bool> currentRowOfView(QQuickItem* item)
{
    for (QQuickItem* row = item; row && row->parentItem(); row = row->parentItem()) {
        QQuickItem* content = row->parentItem();
        QQuickItem* view = content->parentItem();
        if (view && view->inherits("QQuickItemView") && view->property("contentItem").value<QQuickItem*>() == content)
            return view->property("currentItem").value<QQuickItem*>() == row;
    }
    return std::nullopt;
}

// What a screen reader would hear wrong of what `item` is: the role the
// controls' table gives its kind, a picker's ticked entry, a list's current
// row, a scroll bar's range.
QStringList rolesThatDiffer(QQuickItem* item, QAccessibleInterface* a)
{
    QStringList problems;
    const QString what = describe(item);
    const QAccessible::Role r = a->role();
    const QAccessible::State s = a->state();
    if (const QVariant declared = item->property("accessibleRole"); declared.isValid() && declared.toInt() != r)
        problems << what + " declares role " + QString::number(declared.toInt()) + " but reads as " + QString::number(r);
    else if (const QAccessible::Role want = documentedRole(item); want != QAccessible::NoRole && want != r)
        problems << what + " reads as role " + QString::number(r) + ", not " + QString::number(want);
    if (r == QAccessible::Button && s.checked)
        problems << what + " reads as a push button that is checked: a choice is a radio button, a tick a check box";
    if (r == QAccessible::MenuItem && item->property("markable").toBool()
        && (!s.checkable || s.checked != item->property("marked").toBool()))
        problems << what + " does not say whether it is ticked";
    if (r == QAccessible::ListItem)
        if (const std::optional<bool> current = currentRowOfView(item); current && s.selected != *current)
            problems << what + (*current ? " is the current row but reads unselected" : " reads selected but is not the current row");
    if (item->inherits("QQuickScrollBar")) {
        QAccessibleValueInterface* v = a->valueInterface();
        if (r != QAccessible::ScrollBar || !v || v->minimumValue().toDouble() >= v->maximumValue().toDouble())
            problems << what + " is a scroll bar without a range";
    }
    return problems;
}

// What a screen reader would hear wrong from `item` and its state.
QStringList statesThatDiffer(QQuickItem* item, QAccessibleInterface* a)
{
    QStringList problems;
    const QString what = describe(item);
    const QAccessible::State s = a->state();
    problems << rolesThatDiffer(item, a);
    if (!item->isEnabled() && !s.disabled)
        problems << what + " is drawn disabled but reads enabled";
    if (a->role() == QAccessible::Slider) {
        QAccessibleValueInterface* v = a->valueInterface();
        if (!v || v->minimumValue().toDouble() >= v->maximumValue().toDouble())
            problems << what + " gives no range";
        else if (const QString text = v->currentValue().toString(); text.size() > 8)
            problems << what + " reads its value as " + text;
    }
    if ((item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput")) && item->property("readOnly").toBool()
        && s.editable)
        problems << what + " is read-only but reads editable";
    if (a->role() == QAccessible::TreeItem) {
        const bool folder = item->property("isDirectory").toBool();
        if (s.expandable != folder || (folder && s.expanded != item->property("isExpanded").toBool()))
            problems << what + " does not say whether it is open";
    }
    if (const QVariant chosen = drawnChosen(item); chosen.isValid() && item->activeFocusOnTab()) {
        const QAccessible::Role r = a->role();
        if (r != QAccessible::RadioButton && r != QAccessible::PageTab && r != QAccessible::CheckBox
            && r != QAccessible::ListItem && r != QAccessible::TreeItem)
            problems << what + " is a choice that reads as role " + QString::number(r);
        else if ((r == QAccessible::RadioButton || r == QAccessible::PageTab || r == QAccessible::CheckBox)
                 && s.checked != chosen.toBool())
            problems << what + " reads " + (s.checked ? "chosen" : "not chosen") + " against what is drawn";
    }
    // A row that ticks (the registry's) says whether it is ticked.
    if (const QVariant chosen = drawnChosen(item);
        chosen.isValid() && a->role() == QAccessible::ListItem && s.checkable && s.checked != chosen.toBool())
        problems << what + " reads " + (s.checked ? "ticked" : "not ticked") + " against what is drawn";
    if (a->role() == QAccessible::ComboBox) {
        const QString value = item->property("displayText").toString();
        if (!value.isEmpty() && a->text(QAccessible::Name).trimmed() == value.trimmed())
            problems << what + " is named by its value alone";
    }
    return problems;
}

// Whether a press anywhere in a 24 x 24 square around the middle of `item`
// hits it (its containment mask counted).
bool hitAroundItsMiddle(QQuickItem* item)
{
    if (item->width() >= 24 && item->height() >= 24)
        return true;
    const QPointF middle(item->width() / 2, item->height() / 2);
    for (qreal dx : {-11.5, 11.5})
        for (qreal dy : {-11.5, 11.5})
            if (!item->contains(middle + QPointF(dx, dy)))
                return false;
    return true;
}

// Whether Tab can stop anywhere shown below `root`.
bool hasStop(QQuickItem* root)
{
    for (QQuickItem* child : root->childItems())
        if (child->isVisible() && child->isEnabled()
            && ((child->activeFocusOnTab() && shownInWindow(child)) || hasStop(child)))
            return true;
    return false;
}

// A screen reader on the other end of Qt's accessibility events: each event
// is read the moment it comes, as a reader reads it (what the object is,
// its name and state, where it stands in the tree), and what it would hear
// wrong is kept. Nothing hidden says it shows, and an alert, a dialog or a
// result line that shows has its words from the start.
class ReaderOnTheLine {
public:
    ReaderOnTheLine()
    {
        current = this;
        QAccessible::installUpdateHandler(&ReaderOnTheLine::heard);
        switchPlatformOn(true);
    }
    ~ReaderOnTheLine()
    {
        switchPlatformOn(false);
        QAccessible::installUpdateHandler(nullptr);
        current = nullptr;
    }
    QStringList faults;
    int events = 0;

private:
    static inline ReaderOnTheLine* current = nullptr;

    // Qt sends its events only while the platform's accessibility says a
    // reader is on, which a platform bridge says once a reader asks (on this
    // desktop, the bus of its assistive technologies). The offscreen platform
    // has no bridge: its plain accessibility object is switched as a bridge
    // switches its own, through the entry points Qt Gui exports for bridges.
    static void switchPlatformOn(bool on)
    {
        void* gui = ::dlopen("libQt6Gui.so.6", RTLD_NOLOAD | RTLD_NOW);
        auto* integration = gui ? static_cast<void**>(::dlsym(gui, "_ZN22QGuiApplicationPrivate20platform_integrationE"))
                                : nullptr;
        auto accessibility = reinterpret_cast<void* (*)(const void*)>(
            gui ? ::dlsym(gui, "_ZNK20QPlatformIntegration13accessibilityEv") : nullptr);
        auto setActive = reinterpret_cast<void (*)(void*, bool)>(
            gui ? ::dlsym(gui, "_ZN22QPlatformAccessibility9setActiveEb") : nullptr);
        void* platform = integration && *integration && accessibility ? accessibility(*integration) : nullptr;
        ASSERT_TRUE(platform && setActive) << "Qt Gui offers no accessibility to switch on";
        setActive(platform, on);
        ASSERT_EQ(QAccessible::isActive(), on);
    }

    // Stands where the platform's bridge stands: it hears what the
    // application lets through to readers.
    static void heard(QAccessibleEvent* event)
    {
        if (!current || !kv::reachesReaders(event))
            return;
        ++current->events;
        QAccessibleInterface* a = event->accessibleInterface();
        if (!a || !a->isValid())
            return;
        // What a reader asks of every object it hears of.
        const QAccessible::Role role = a->role();
        const QString name = a->text(QAccessible::Name);
        a->text(QAccessible::Description);
        a->state();
        a->rect();
        int depth = 0;
        for (QAccessibleInterface* p = a->parent(); p && p->isValid() && depth < 200; p = p->parent())
            ++depth;
        for (int i = 0, n = std::min(a->childCount(), 50); i < n; ++i)
            if (QAccessibleInterface* c = a->child(i))
                c->text(QAccessible::Name);
        auto* item = qobject_cast<QQuickItem*>(event->object());
        if (!item)
            return;
        const QString what = QStringLiteral("%1 '%2' (%3)").arg(QString::fromLatin1(item->metaObject()->className()),
                                                               name, item->objectName());
        const bool announcing = role == QAccessible::AlertMessage || role == QAccessible::StatusBar
                                || role == QAccessible::Dialog;
        switch (event->type()) {
        case QAccessible::ObjectShow:
            // Qt hands the children of an item that goes to no parent, and
            // whatever was hidden only through its parent then says it
            // shows. (Fading in from nothing is showing.)
            if (!inWindow(item))
                current->faults << what + " says it shows while it is hidden or going";
            else if (announcing && name.trimmed().isEmpty())
                current->faults << what + " shows before it has its words";
            else if (announcing && !current->justShown.contains(item)) {
                // A reader that knew the object keeps the name it read
                // last until it hears the name change: a name that changes
                // as it shows comes too late.
                if (current->justShown.isEmpty())
                    QTimer::singleShot(0, [] {
                        if (current)
                            current->justShown.clear();
                    });
                current->justShown.insert(item);
            }
            break;
        case QAccessible::NameChanged:
            if (current->justShown.contains(item) && inWindow(item))
                current->faults << what + " shows before it has its words: its name changes as it shows";
            break;
        case QAccessible::Focus:
            current->focusHeard = item;
            if (name.trimmed().isEmpty() && role != QAccessible::List && role != QAccessible::Tree
                && role != QAccessible::Table)
                current->faults << "the focus goes to the unnamed " + what + " (role " + QString::number(role) + ")";
            break;
        case QAccessible::StateChanged:
            if (static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked) {
                // A reader reads the state the moment it hears of a change.
                Checks& heard = current->checks[item];
                heard.item = item;
                heard.values << bool(a->state().checked);
                heard.steps << current->step;
            }
            break;
        default:
            break;
        }
    }

public:
    // Each change of a choice or a tick is heard once, in order, and the
    // last one heard is what the control says now.
    struct Checks {
        QPointer<QQuickItem> item;
        QList<bool> values;
        QList<int> steps;
    };
    QHash<QQuickItem*, Checks> checks;
    // What the reader heard the focus go to last.
    QPointer<QQuickItem> focusHeard;
    // Where the reader believes the focus is, against where it is.
    QStringList focusHeardProblems(QQuickWindow* window, const QString& step) const
    {
        QQuickItem* focused = window->activeFocusItem();
        if (focused && focused != focusHeard)
            return {step + ": the focus is on " + describe(focused) + " but the reader last heard of "
                    + (focusHeard ? describe(focusHeard) : QStringLiteral("nothing"))};
        return {};
    }
    // The alerts and status lines that said they show in this turn.
    QSet<QQuickItem*> justShown;
    int step = 0;
    // Starts a new action: what follows is heard of it.
    void nextStep() { ++step; }
    QStringList checkedProblems() const
    {
        QStringList problems;
        for (const Checks& heard : checks) {
            if (!heard.item || !heard.item->window() || heard.values.isEmpty())
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(heard.item);
            const QString what = describe(heard.item);
            QStringList said;
            for (bool v : heard.values)
                said << (v ? "1" : "0");
            // A repeat, or a change taken back and made again within one
            // action (1, 0, 1 for one press).
            for (int i = 1; i < heard.values.size(); ++i)
                if (heard.values[i] == heard.values[i - 1]
                    || (i >= 2 && heard.steps[i] == heard.steps[i - 2])) {
                    problems << what + " was heard checked " + said.join(", ");
                    break;
                }
            if (a && a->isValid() && bool(a->state().checked) != heard.values.last())
                problems << what + " was heard checked " + said.join(", ") + " but is "
                                + (a->state().checked ? "checked" : "not checked");
        }
        return problems;
    }
};

class AccessibilityWalk;

// One place to walk: a screen, opened with the user's own data or the
// demo's, and what is opened on it (a sheet, an alert, the editor).
struct Place {
    std::string name;
    int tab = 0;
    bool demo = false;
    // Opens what the case walks once the screen shows: a popup, an item
    // laid over the window, or null when it could not be opened.
    std::function<QObject*(AccessibilityWalk&)> open;
    // A step of the setup wizard, shown in place of the screens.
    int wizardStep = -1;
    // Controls the round of Tabs must reach: an object name, or the start
    // of one ending in '_'. Drive rows count only where a drive could be
    // attached.
    QStringList reach = {};
    // The results and failures (object names) that the opening brought: a
    // screen reader hears each as an alert or a status line.
    QStringList announced = {};
    // Where the focus must be once the place is open, when not simply on a
    // named control of what is on top.
    QString focusOn = {};
    // Actions once the place is open (a choice or a tick changed, each heard
    // by a reader once, in order): what went wrong of them.
    std::function<QStringList(AccessibilityWalk&)> act = {};
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

class AccessibilityWalk : public kvtest::MainWindowTest, public testing::WithParamInterface<Place> {
public:
    // The popup called `name`, once it is open; null at the cap.
    QObject* openedPopup(const QString& name)
    {
        QObject* popup = nullptr;
        kvtest::waitUntil([&] { return (popup = find(name)) && popup->property("opened").toBool(); });
        return popup && popup->property("opened").toBool() ? popup : nullptr;
    }
    QObject* named(const QString& name, QObject* within = nullptr) { return find(name, within); }
    QQuickWindow* window() { return win; }
    // The finder's view model, once its screen is there, made to ask the
    // test's checker for the owner's password and to search the test's
    // home as its one drive.
    kv::ImportantItemsViewModel* finder()
    {
        QObject* view = nullptr;
        kvtest::waitUntil([&] { return (view = find("importantItemsView")) != nullptr; });
        auto* vm = view ? view->property("viewModel").value<kv::ImportantItemsViewModel*>() : nullptr;
        if (vm && !finderReady) {
            finderReady = true;
            vm->setAuthenticator(authenticator);
            vm->setDriveSource([home = home.path()] {
                return QList<kv::FinderDrive>{{"Macintosh HD", home, true, 500'000'000'000}};
            });
            vm->drives()->discoverDrives();
            vm->setDebounceInterval(50);
        }
        return vm;
    }
    // Asks for the owner's password, as the vault's consent button does.
    bool askFinderPassword() { return finder() && press("vaultConfirmButton"); }
    // The finder, unlocked with a password the checker lets in: the prompt
    // has gone and the vault has consent; null where that never came.
    kv::ImportantItemsViewModel* unlockFinder()
    {
        kv::ImportantItemsViewModel* vm = finder();
        if (!vm || !askFinderPassword() || !openedPopup("ownerPasswordPrompt"))
            return nullptr;
        find("ownerPasswordField")->setProperty("text", "correct horse");
        if (!press("ownerPasswordOK") || !kvtest::waitUntil([&] {
                return vm->vault()->hasCryptoConsent() && !find("ownerPasswordPrompt")->property("visible").toBool();
            }))
            return nullptr;
        return vm;
    }
    std::shared_ptr<kvtest::FakeAuthenticator> authenticator = std::make_shared<kvtest::FakeAuthenticator>();
    // The screen reader on the line, while a case listens.
    std::unique_ptr<ReaderOnTheLine> reader;
    bool finderReady = false;
    kvtest::TempHome& tempHome() { return home; }
    // A drive attached for the sheets that list drives; without a loop
    // device the sheet is walked with none.
    void attachDrive()
    {
        drive = std::make_unique<kvtest::LoopDrive>(QStringLiteral("Backup"));
        kv::DriveManager::shared().refreshDrives();
    }
    // Once the attached drive's row called `prefix` + what names it has
    // come: a sheet may list its drives after it opens.
    void waitForDriveRow(const QString& prefix, bool byPath)
    {
        if (drive && drive->ok())
            kvtest::waitUntil([&] { return find(prefix + (byPath ? drive->path() : QStringLiteral("Backup"))) != nullptr; });
    }
    // Presses the enabled button called `name` as the keyboard does: Tab
    // brings the focus to it and Return presses it; false when there is none.
    bool pressByKeyboard(const QString& name)
    {
        QQuickItem* button = nullptr;
        kvtest::waitUntil([&] {
            return (button = find<QQuickItem>(name)) && button->isEnabled() && shownInWindow(button);
        });
        if (!button || !button->isEnabled())
            return false;
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(win, Qt::Key_Return);
        kvtest::drainEvents();
        return true;
    }
    // Presses the enabled button called `name` as a click does; false when
    // there is none.
    bool press(const QString& name)
    {
        QObject* button = nullptr;
        kvtest::waitUntil([&] { return (button = find(name)) && button->property("enabled").toBool(); });
        if (!button || !button->property("enabled").toBool())
            return false;
        kvtest::press(button, name);
        return true;
    }

protected:
    std::unique_ptr<kvtest::LoopDrive> drive;

    void writeHomeFixture()
    {
        home.writeFile("Downloads/old-installer.iso", 3'000'000);
        home.writeFile(".cache/some-app/cache.bin", 200'000);
        home.writeFile("Pictures/beach.jpg", QByteArray(1'500'000, 'p'));
        home.writeFile("Downloads/beach.jpg", QByteArray(1'500'000, 'p'));
        home.writeFile(".local/share/Trash/files/old.bin", QByteArray(200'000, 't'));
        home.writeFile(".local/share/Trash/info/old.bin.trashinfo",
                       QByteArray("[Trash Info]\nPath=/tmp/old.bin\nDeletionDate=2026-01-01T10:00:00\n"));
    }
    // The object names of the stops the last round of Tabs met.
    QStringList stopNames;

public:
    QStringList focusInSight(const QString& step) { return focusInSightProblems(step); }

protected:
    // The focus after `step`: on an object a reader can name, drawn inside
    // the window and inside every clip around it (a scroller's, a sheet's).
    QStringList focusInSightProblems(const QString& step)
    {
        QQuickItem* focused = win->activeFocusItem();
        if (!focused || focused == win->contentItem())
            return {step + ": the focus is on nothing"};
        QQuickItem* heard = focused;
        if (focused->inherits("QQuickItemView"))
            if (auto* current = focused->property("currentItem").value<QQuickItem*>())
                heard = current;
        QStringList problems;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(heard);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            problems << step + ": the focus is on the unnamed " + describe(heard);
        const QRectF box = heard->mapRectToScene(QRectF(0, 0, heard->width(), heard->height()));
        QRectF sight(QPointF(0, 0), QSizeF(win->size()));
        for (QQuickItem* p = heard->parentItem(); p; p = p->parentItem())
            if (p->clip())
                sight &= p->mapRectToScene(p->clipRect());
        // Wholly in sight, or, for what is larger than its view, some of it.
        const bool fits = box.width() <= sight.width() + 1 && box.height() <= sight.height() + 1;
        const bool seen = fits ? sight.adjusted(-1, -1, 1, 1).contains(box) : sight.intersects(box);
        if (!shownInWindow(heard) || !seen)
            problems << step + QStringLiteral(": the focused %1 lies at %2,%3 %4x%5, outside %6,%7 %8x%9")
                                   .arg(describe(heard))
                                   .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                   .arg(sight.x()).arg(sight.y()).arg(sight.width()).arg(sight.height());
        return problems;
    }

    // Closes the popup on top as a person does, with Escape, or, where
    // Escape is not taken, as its own button would; false when it stays.
    bool closeTopPopup()
    {
        const QList<QQuickItem*> popups = openPopupItems(win);
        if (popups.isEmpty())
            return false;
        QPointer<QObject> popup = popups.last()->parent();
        QTest::keyClick(win, Qt::Key_Escape);
        const auto gone = [&] { return !popup || !popup->property("visible").toBool(); };
        if (!kvtest::waitUntil(gone, 3000) && popup)
            QMetaObject::invokeMethod(popup, "close");
        if (!kvtest::waitUntil(gone))
            return false;
        kvtest::drainEvents();
        return kvtest::waitForFrame(win);
    }

    // Every shown item below `root`: its state as read against what is drawn.
    QStringList stateProblems(QQuickItem* root)
    {
        QStringList problems;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible() || item->opacity() <= 0)
                return;
            if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item); a && a->isValid())
                problems << statesThatDiffer(item, a);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(root);
        return problems;
    }

    // A stop, or a button on the framed row of a list stop, that a press
    // misses close to its middle.
    QStringList targetProblems(QQuickItem* stop)
    {
        QList<QQuickItem*> targets;
        if (!stop->inherits("QQuickItemView"))
            targets << stop;
        else if (auto* row = stop->property("currentItem").value<QQuickItem*>()) {
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (!item->isVisible() || item->opacity() <= 0)
                    return;
                if (item->inherits("QQuickAbstractButton") && item->isEnabled())
                    targets << item;
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(row);
        }
        QStringList problems;
        for (QQuickItem* t : targets)
            if (!hitAroundItsMiddle(t))
                problems << describe(t) + QStringLiteral(" is hit only in %1x%2").arg(t->width()).arg(t->height());
        return problems;
    }

    // A list that the arrows walk shows the framed row's menu on Shift+F10,
    // and has the keyboard again once the menu closes. (A list whose rows'
    // buttons are Tab stops of their own is reached through them.)
    QStringList rowMenuProblems(QQuickItem* stop)
    {
        // Lists whose rows only choose something: no menu.
        static const QStringList choosing = {"sidebarList", "driveList", "screenList"};
        QQuickItem* list = stop->inherits("QQuickItemView") ? stop : nullptr;
        if (!list || choosing.contains(list->objectName()) || !list->property("currentItem").value<QQuickItem*>())
            return {};
        const int before = int(openPopupItems(win).size());
        QTest::keyClick(win, Qt::Key_F10, Qt::ShiftModifier);
        kvtest::drainEvents();
        if (openPopupItems(win).size() <= before)
            return {describe(list) + " shows no row menu on Shift+F10"};
        QTest::keyClick(win, Qt::Key_Escape);
        if (!kvtest::waitUntil([&] { return openPopupItems(win).size() <= before && win->activeFocusItem() == stop; }))
            return {describe(list) + "'s row menu does not give the keyboard back to " + describe(stop)};
        return {};
    }

    // Where the focus landed once the place opened: on a named control of
    // `top`, the thing shown on top.
    QStringList focusProblems(QQuickItem* top, const QString& focusOn)
    {
        // A sheet hands the focus on from its frame once it shows a control.
        kvtest::waitUntil([&] { return win->activeFocusItem() != top || !hasStop(top); });
        QQuickItem* focused = win->activeFocusItem();
        // A sheet that shows no control yet (a check in progress) is heard
        // by its name.
        if (focused == top && !hasStop(top))
            return {};
        if (!focused || focused == win->contentItem() || !top->isAncestorOf(focused))
            return {"the focus is on " + (focused ? describe(focused) : QStringLiteral("nothing")) + ", not in "
                    + describe(top)};
        if (!shownInWindow(focused))
            return {"the focus is on the hidden " + describe(focused)};
        if (!focusOn.isEmpty()) {
            auto* wanted = qobject_cast<QQuickItem*>(find(focusOn));
            for (QQuickItem* p = focused; p && p != wanted; p = p->parentItem())
                if (p->objectName() == focusOn)
                    wanted = p;
            if (!wanted || (focused != wanted && !wanted->isAncestorOf(focused)))
                return {"the focus is on " + describe(focused) + ", not on " + focusOn};
        }
        QQuickItem* heard = focused;
        if (focused->inherits("QQuickItemView"))
            if (auto* current = focused->property("currentItem").value<QQuickItem*>())
                heard = current;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(heard);
        const QAccessible::Role r = a ? a->role() : QAccessible::NoRole;
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty() || r == QAccessible::NoRole
            || r == QAccessible::Client || r == QAccessible::Pane || r == QAccessible::Dialog)
            return {"the focus lands on the unnamed " + describe(heard)};
        return {};
    }

    // Each named result or failure is in the tree as an alert or a status
    // line, or holds the focus.
    QStringList announcementProblems(const QStringList& names)
    {
        QStringList problems;
        const QStringList heard = kvtest::heardAnnouncements(win);
        for (const QString& name : names) {
            auto* item = find<QQuickItem>(name);
            const QString text = item ? item->property("text").toString() : QString();
            if (!item || !shownInWindow(item) || text.isEmpty()) {
                problems << name + " is not shown";
                continue;
            }
            QQuickItem* focused = win->activeFocusItem();
            if (!heard.contains(text) && focused != item)
                problems << "\"" + text + "\" (" + name + ") appears and no screen reader hears it";
            // It covers no control: neither its words nor a bubble drawn
            // just around them.
            QQuickItem* drawn = item;
            if (QQuickItem* p = item->parentItem();
                p && p->width() <= item->width() + 40 && p->height() <= item->height() + 40)
                drawn = p;
            const QRectF box = drawn->mapRectToScene(QRectF(0, 0, drawn->width(), drawn->height()));
            // Among what is drawn with it: its sheet, or the window without
            // the popups over it.
            QQuickItem* layer = win->contentItem();
            for (QQuickItem* p = item; p; p = p->parentItem())
                if (p->inherits("QQuickPopupItem"))
                    layer = p;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* other) {
                if (!other->isVisible() || other->opacity() <= 0 || other == drawn)
                    return;
                if (other->activeFocusOnTab() && other->isEnabled() && shownInWindow(other)) {
                    const QRectF at = other->mapRectToScene(QRectF(0, 0, other->width(), other->height()));
                    if (at.intersects(box) && !at.intersected(box).isEmpty())
                        problems << "\"" + text + "\" (" + name + ") covers " + describe(other)
                                        + QStringLiteral(": %1,%2 %3x%4 over %5,%6 %7x%8")
                                              .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                              .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
                }
                for (QQuickItem* child : other->childItems())
                    if (!child->inherits("QQuickPopupItem") || child == layer)
                        walk(child);
            };
            walk(layer);
        }
        return problems;
    }

    // One round of Tabs from where the focus is: what each stop says. With
    // `layer` (a sheet's frame, the editor), every stop lies inside it.
    QStringList tabProblems(QQuickItem* layer)
    {
        QStringList problems;
        QSet<QQuickItem*> seen;
        const QRectF windowBox(QPointF(0, 0), QSizeF(win->size()));
        QQuickItem* focused = win->activeFocusItem();
        if (!focused || focused == win->contentItem() || (layer && !layer->isAncestorOf(focused))) {
            QTest::keyClick(win, Qt::Key_Tab);
            focused = win->activeFocusItem();
        }
        for (int i = 0; i < 400 && focused && !seen.contains(focused); ++i) {
            seen.insert(focused);
            stopNames << focused->objectName();
            // A list is one stop; a screen reader hears its current row.
            QQuickItem* heard = focused;
            if (focused->inherits("QQuickItemView"))
                if (auto* current = focused->property("currentItem").value<QQuickItem*>())
                    heard = current;
            const QString what = describe(heard);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(heard);
            if (!a || !a->isValid()) {
                problems << what + " is not accessible";
            } else {
                const QAccessible::Role r = a->role();
                if (a->text(QAccessible::Name).trimmed().isEmpty() && !heard->inherits("QQuickItemView"))
                    problems << what + " has no name";
                if (r == QAccessible::NoRole || r == QAccessible::Client || r == QAccessible::Pane
                    || r == QAccessible::Dialog)
                    problems << what + " has no role that says what it is";
                problems << statesThatDiffer(heard, a);
            }
            // Content that grows above the stop meanwhile (a live figure's
            // alert) moves it, and the scroller brings it back at its next
            // turn: what counts is where it comes to rest.
            const auto boxOf = [focused] {
                return focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            };
            kvtest::waitUntil([&] { return shownInWindow(focused) && windowBox.intersects(boxOf()); }, 2000);
            const QRectF box = boxOf();
            if (!shownInWindow(focused) || !windowBox.intersects(box))
                problems << describe(focused) + QStringLiteral(" is a stop outside the window, at %1,%2 %3x%4")
                                                    .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
            if (layer && !layer->isAncestorOf(focused))
                problems << describe(focused) + " is a stop behind " + describe(layer);
            problems << targetProblems(focused);
            problems << rowMenuProblems(focused);
            QTest::keyClick(win, Qt::Key_Tab);
            kvtest::drainEvents();
            QQuickItem* next = win->activeFocusItem();
            // A text field that takes Tab as text is left by Ctrl+Tab.
            if (next == focused && focused->property("readOnly").toBool())
                problems << describe(focused) + " keeps Tab";
            focused = next;
        }
        return problems;
    }

    // The window over the fixture home, on the wizard's step or past the
    // setup, at the size the walk is run at.
    void openWindowFor(const Place& place)
    {
        writeHomeFixture();
        if (place.wizardStep >= 0) {
            kv::UserDefaults::standard().setValue("wizardCurrentStep", place.wizardStep);
            open(false);
            ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("wizardStepLoader")));
        } else {
            open();
        }
        const bool at150 = win->devicePixelRatio() > 1.25;
        win->resize(at150 ? QSize(1280, 720) : QSize(1366, 768));
    }
};

TEST_P(AccessibilityWalk, EveryStopSaysWhatItIs)
{
    const Place& place = GetParam();
    ASSERT_NO_FATAL_FAILURE(openWindowFor(place));
    const bool at150 = win->devicePixelRatio() > 1.25;
    if (place.demo)
        kv::DemoDataService::shared().setDemoModeType("silicon");
    if (place.wizardStep < 0) {
        content->setProperty("selectedTab", place.tab);
        ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    }
    QObject* opened = place.open ? place.open(*this) : nullptr;
    if (place.open)
        ASSERT_TRUE(opened) << place.name << " did not open";
    QQuickItem* layer = qobject_cast<QQuickItem*>(opened);
    if (opened && !layer)
        layer = qvariant_cast<QQuickItem*>(opened->property("contentItem"))->parentItem();
    // The finder's start picture breathes and floats for as long as it is
    // in sight: held where it is, so that the rest can be seen to rest.
    std::function<void(QQuickItem*)> hold = [&](QQuickItem* at) {
        if (at->objectName() == QLatin1String("zeroStateView"))
            for (const char* motion : {"zeroStateBreath", "zeroStateFloat"})
                if (QObject* animation = at->findChild<QObject*>(QLatin1String(motion)))
                    animation->setProperty("paused", true);
        for (QQuickItem* child : at->childItems())
            hold(child);
    };
    hold(win->contentItem());
    if (layer)
        ASSERT_TRUE(kvtest::waitForStill(layer));
    // What the place looks like, for whoever reads a failure.
    if (qEnvironmentVariableIsSet("KV_SHOT_DIR"))
        kvtest::saveShot(win->grabWindow(), QString::fromStdString("walk-" + place.name) + (at150 ? "-150" : ""));
    // As when a screen reader starts now: every control made so far tells it.
    QAccessible::setActive(true);

    QStringList problems;
    problems << announcementProblems(place.announced);
    // A menu keeps the focus on itself and lights its entries.
    const bool menu = layer && layer->parent() && layer->parent()->inherits("QQuickMenu");
    if (layer && (!menu || !place.focusOn.isEmpty()) && (layer->inherits("QQuickPopupItem") || !place.focusOn.isEmpty()))
        problems << focusProblems(layer, place.focusOn);
    for (QQuickItem* dialog : openPopupItems(win)) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dialog);
        if (a && a->role() == QAccessible::PopupMenu)
            continue;
        if (!a || a->role() != QAccessible::Dialog || a->text(QAccessible::Name).trimmed().isEmpty())
            problems << describe(dialog) + " is an unnamed dialog";
    }
    problems << stateProblems(layer ? layer : win->contentItem());
    problems << tabProblems(layer);
    if (!drive || drive->ok())
        for (const QString& control : place.reach)
            if (std::none_of(stopNames.begin(), stopNames.end(), [&](const QString& stop) {
                    return control.endsWith('_') ? stop.startsWith(control) : stop == control;
                }))
                problems << control + " is never reached by Tab";
    problems.removeDuplicates();
    EXPECT_EQ(problems, QStringList()) << place.name;

    QAccessible::setActive(false);
    kv::FlickdeckService::shared().reset();
    kv::PrivacyScreenshotKit::shared().discard();
    kv::DemoDataService::shared().setDemoModeType("off");
}

// The same places with a screen reader on from the start: each is opened,
// closed with Escape (and whatever stood below it), and its screen left, and
// after each step the focus is on a named control in sight; arrows on a
// button leave it in sight. What the reader heard meanwhile is judged too:
// nothing hidden or going says it shows, what shows has its words, the focus
// never goes to a nameless object, and each choice or tick changed by the
// place's actions is heard once, in order, ending on its state.
TEST_P(AccessibilityWalk, OpensAndClosesWithAReaderOn)
{
    const Place& place = GetParam();
    ASSERT_NO_FATAL_FAILURE(openWindowFor(place));
    reader = std::make_unique<ReaderOnTheLine>();
    // What the controls told the reader as it came is one step; choosing
    // the screen the next.
    reader->nextStep();
    if (place.demo)
        kv::DemoDataService::shared().setDemoModeType("silicon");
    if (place.wizardStep < 0) {
        content->setProperty("selectedTab", place.tab);
        // A live screen (Performance's figures, with a reader hearing each
        // change) need not come to rest: the places wait for what they use.
        ASSERT_TRUE(kvtest::waitForFrame(win));
        kvtest::drainEvents();
    }
    QStringList problems;
    reader->nextStep();
    QObject* opened = place.open ? place.open(*this) : nullptr;
    if (place.open)
        ASSERT_TRUE(opened) << place.name << " did not open";
    ASSERT_TRUE(kvtest::waitForFrame(win));
    problems << reader->checkedProblems();
    if (place.act) {
        reader->nextStep();
        problems << place.act(*this);
        kvtest::drainEvents();
        problems << reader->checkedProblems();
    }
    // A menu a click opened keeps the focus on itself, as the walk above
    // says, unless the place names the entry that takes it.
    if (opened && !opened->inherits("QQuickItem") && (!opened->inherits("QQuickMenu") || !place.focusOn.isEmpty()))
        problems << focusInSightProblems("opened");
    // Arrows on a button move nothing out of sight.
    const auto arrows = [&](const QString& step) {
        QQuickItem* focused = win->activeFocusItem();
        if (!focused || !focused->inherits("QQuickAbstractButton") || drawnChosen(focused).isValid()
            || focused->property("accessibleRole").isValid())
            return;
        // Far enough each way to scroll a settings page from end to end.
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down,
                                  Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) {
            QTest::keyClick(win, key);
            kvtest::waitForFrame(win);
            problems << focusInSightProblems(step + " and an arrow");
        }
    };
    for (int n = 0; n < 4 && !openPopupItems(win).isEmpty(); ++n) {
        const bool hadFocus = win->activeFocusItem() && win->activeFocusItem() != win->contentItem();
        reader->nextStep();
        if (!closeTopPopup()) {
            problems << "a popup stays open";
            break;
        }
        // The focus goes back to what held it; the test opened some places
        // with nothing focused, and there nothing is to be had back.
        if (hadFocus && win->activeFocusItem() && win->activeFocusItem() != win->contentItem()) {
            problems << focusInSightProblems("closed");
            arrows("closed");
        }
    }
    if (place.wizardStep < 0) {
        const int away = place.tab == kv::Screens::tab(kv::Screen::dashboard) ? kv::Screens::tab(kv::Screen::bigFiles)
                                                                              : kv::Screens::tab(kv::Screen::dashboard);
        problems << reader->checkedProblems();
        reader->nextStep();
        content->setProperty("selectedTab", away);
        EXPECT_TRUE(kvtest::waitForFrame(win));
        kvtest::drainEvents();
    }
    problems << reader->faults;
    problems.removeDuplicates();
    EXPECT_GT(reader->events, 0) << "the reader heard nothing";
    EXPECT_EQ(problems, QStringList()) << place.name;
    reader.reset();
    kv::FlickdeckService::shared().reset();
    kv::PrivacyScreenshotKit::shared().discard();
    kv::DemoDataService::shared().setDemoModeType("off");
}

QObject* settingsTab(AccessibilityWalk& w, int tab)
{
    if (!w.press("settingsButton"))
        return nullptr;
    QObject* sheet = w.openedPopup("settingsSheet");
    QObject* view = w.named("settingsView");
    if (!sheet || !view)
        return nullptr;
    view->setProperty("selectedTab", tab);
    kvtest::drainEvents();
    return sheet;
}

// A popup of the shown screen, opened as its own control opens it.
QObject* openNamed(AccessibilityWalk& w, const QString& name)
{
    QObject* popup = nullptr;
    kvtest::waitUntil([&] { return (popup = w.named(name)) != nullptr; });
    if (!popup)
        return nullptr;
    // An alert whose words its caller sets just before it opens.
    if (const QVariant title = popup->property("title"); title.isValid() && title.toString().isEmpty()) {
        popup->setProperty("title", "Move 2 Items to Trash?");
        popup->setProperty("message", "They stay in the Trash until it is emptied.");
    }
    QMetaObject::invokeMethod(popup, "open");
    return w.openedPopup(name);
}

// The screenshot kit's editor over the window, on a captured picture, once
// its overlay has faded in: until then nothing in it is a stop.
QObject* openEditor(AccessibilityWalk& w)
{
    kv::PrivacyScreenshotKit& kit = kv::PrivacyScreenshotKit::shared();
    QImage shot(800, 500, QImage::Format_ARGB32);
    shot.fill(Qt::darkCyan);
    kit.edit().setCapturedImage(shot);
    kit.setEditorOpen(true);
    QObject* editor = nullptr;
    kvtest::waitUntil([&] {
        QObject* overlay = w.named("screenshotEditorOverlay");
        return (editor = w.named("screenshotEditor")) != nullptr && overlay
               && overlay->property("opacity").toDouble() >= 1;
    });
    return editor;
}

std::vector<Place> places()
{
    std::vector<Place> all;
    for (const kv::ScreenEntry& e : kv::Screens::all()) {
        if (e.screen == kv::Screen::importantItemsCrypto)
            continue;
        for (bool demo : {false, true})
            all.push_back(Place{e.name.toStdString() + (demo ? "_demo" : "_own"), e.tab, demo, nullptr});
    }
    all.push_back(Place{"deepSearchLog", 0, false, [](AccessibilityWalk& w) -> QObject* {
        return w.press("deepSearchLogButton") ? w.openedPopup("deepSearchDebugSheet") : nullptr;
    }});
    const char* settingsTabs[] = {"settingsGeneral", "settingsStorage", "settingsAbout", "settingsAffiliate",
                                  "settingsDeveloper"};
    for (int tab = 0; tab < 5; ++tab)
        all.push_back(Place{settingsTabs[tab], 0, false, [tab](AccessibilityWalk& w) { return settingsTab(w, tab); }});
    // A switch flipped by Space and the sheet's tabs chosen by a click and by
    // Return: each change heard once.
    {
        Place p{"settingsChoices", 0, false, [](AccessibilityWalk& w) { return settingsTab(w, 0); }};
        p.act = [](AccessibilityWalk& w) -> QStringList {
            auto* toggle = qobject_cast<QQuickItem*>(w.named("enableViralJoystickSwitch"));
            auto* tabs = qobject_cast<QQuickItem*>(w.named("settingsTabs"));
            if (!toggle || !tabs)
                return {"no switch or tabs to press"};
            toggle->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(w.window(), Qt::Key_Space);
            w.reader->nextStep();
            QTest::keyClick(w.window(), Qt::Key_Return);
            w.reader->nextStep();
            auto* storage = qobject_cast<QQuickItem*>(w.named("segment_1", tabs));
            auto* about = qobject_cast<QQuickItem*>(w.named("segment_2", tabs));
            if (!storage || !about)
                return {"no tabs to choose"};
            QTest::mouseClick(w.window(), Qt::LeftButton, {},
                              storage->mapToScene(QPointF(storage->width() / 2, storage->height() / 2)).toPoint());
            w.reader->nextStep();
            about->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(w.window(), Qt::Key_Return);
            return kvtest::waitForFrame(w.window()) ? QStringList() : QStringList{"no frame"};
        };
        all.push_back(p);
    }
    // The marketing tab's screenshot gallery, with two pictures, and its
    // brand identity.
    for (int mode : {1, 2})
        all.push_back(Place{mode == 1 ? "settingsGallery" : "settingsBrandIdentity", 0, false,
                            [mode](AccessibilityWalk& w) -> QObject* {
                                const QString folder = w.tempHome().mkdir("Desktop/Kestrelvault_Marketing");
                                for (const char* name : {"01_Dashboard.png", "02_Farsift.png"}) {
                                    QImage shot(960, 540, QImage::Format_RGB32);
                                    shot.fill(Qt::darkBlue);
                                    shot.save(folder + "/" + name);
                                }
                                QObject* sheet = settingsTab(w, 3);
                                QObject* affiliate = nullptr;
                                kvtest::waitUntil([&] { return (affiliate = w.named("affiliateView")) != nullptr; });
                                if (!sheet || !affiliate)
                                    return nullptr;
                                affiliate->setProperty("viewMode", mode);
                                kvtest::drainEvents();
                                return sheet;
                            },
                            -1, mode == 1 ? QStringList{"zoomInButton"} : QStringList{}});
    // The uninstall sheet of the demo's first application that may go.
    all.push_back(Place{"uninstallSheet", kv::Screens::tab(kv::Screen::appManager), true,
                        [](AccessibilityWalk& w) -> QObject* {
                            return w.press("uninstallButton") ? w.openedPopup("uninstallSheetPopup") : nullptr;
                        }});
    all.push_back(Place{"screenshotEditor", 0, true, openEditor});
    // Two alerts: the sidebar's Empty of the Trash, and the registry's
    // restore of its selection.
    all.push_back(Place{"emptyTrashAlert", 0, false, [](AccessibilityWalk& w) -> QObject* {
        return w.press("emptyTrashButton") ? w.openedPopup("emptyTrashAlert") : nullptr;
    }});
    all.push_back(Place{"restoreItemsAlert", kv::Screens::tab(kv::Screen::linkRegistry), true,
                        [](AccessibilityWalk& w) -> QObject* {
                            return w.press("batchRestoreButton") ? w.openedPopup("batchRestoreConfirm") : nullptr;
                        }});
    // The sheets the last rounds never walked.
    all.push_back(Place{"swipeSheet", kv::Screens::tab(kv::Screen::systemHygiene), false,
                        [](AccessibilityWalk& w) -> QObject* {
                            kv::FlickdeckService::shared().loadDownloads();
                            QObject* sheet = w.openedPopup("swipeSheet");
                            kvtest::waitUntil([&] { return w.named("topCard") != nullptr; });
                            return sheet;
                        },
                        -1, {"topCard", "peekButton"}});
    all.push_back(Place{"moveAndLinkSheet", kv::Screens::tab(kv::Screen::linkRegistry), false,
                        [](AccessibilityWalk& w) -> QObject* {
                            w.attachDrive();
                            QObject* picker = w.named("linkFolderButton");
                            if (!picker)
                                return nullptr;
                            QMetaObject::invokeMethod(picker, "folderSelected",
                                                      Q_ARG(QString, w.tempHome().mkdir("Projects/Album")));
                            QObject* sheet = w.openedPopup("moveAndLinkSheet");
                            w.waitForDriveRow("driveRow_", false);
                            return sheet;
                        },
                        -1, {"driveRow_", "pathField", "moveButton"}});
    all.push_back(Place{"handCreatorSheet", 0, false, [](AccessibilityWalk& w) -> QObject* {
        kv::Settings::shared().setEnableViralJoystick(true);
        return settingsTab(w, 0) && w.press("createHandButton") ? w.openedPopup("handCreatorSheet") : nullptr;
    }, -1, {"handNameField", "slider_"}});
    all.push_back(Place{"recoverySheet", 0, false, [](AccessibilityWalk& w) -> QObject* {
        w.attachDrive();
        QObject* sheet = settingsTab(w, 1) && w.press("restoreLinksButton") ? w.openedPopup("recoverySheet") : nullptr;
        w.waitForDriveRow("recoveryDriveRow_", true);
        return sheet;
    }, -1, {"recoveryDriveRow_"}});
    {
        Place p{"linkRecovery", 0, false, [](AccessibilityWalk& w) -> QObject* {
                    w.attachDrive();
                    QObject* sheet = w.press("adoptDriveLink") ? w.openedPopup("adoptionSheet") : nullptr;
                    w.waitForDriveRow("recoveryDriveRow_", true);
                    return sheet;
                }};
        p.wizardStep = 4;
        p.reach = {"recoveryDriveRow_"};
        all.push_back(p);
    }
    all.push_back(Place{"renameSheet", kv::Screens::tab(kv::Screen::bigFiles), false,
                        [](AccessibilityWalk& w) -> QObject* {
                            const QString file = w.tempHome().writeFile("Big/a.bin", 100);
                            QMetaObject::invokeMethod(w.named("bigFileScannerView"), "startRename",
                                                      Q_ARG(QVariant, "id"), Q_ARG(QVariant, file));
                            return w.openedPopup("renameSheet");
                        }});
    all.push_back(Place{"taskManagerSheet", kv::Screens::tab(kv::Screen::performance), false,
                        [](AccessibilityWalk& w) -> QObject* {
                            w.named("performanceView")->setProperty("showTaskManager", true);
                            QObject* sheet = w.openedPopup("taskManagerSheet");
                            kvtest::waitUntil([&] { return w.named("processRow") != nullptr; });
                            return sheet;
                        }});
    // Sheets and alerts opened where they stand, as their buttons open them.
    const struct {
        const char* name;
        kv::Screen screen;
        bool demo;
        int settings; // the settings sheet's tab it stands in, or -1
    } popups[] = {
        {"linkSettingsSheet", kv::Screen::linkRegistry, false, -1},
        {"thresholdSheet", kv::Screen::performance, false, -1},
        {"ignoredDuplicatesSheet", kv::Screen::duplicates, false, -1},
        {"ravaVozuvSettingsSheet", kv::Screen::systemHygiene, false, -1},
        {"keywordManagerSheet", kv::Screen::importantItems, true, -1},
        {"privacyNoticeSheet", kv::Screen::dashboard, false, -1},
        {"updateCheckSheet", kv::Screen::dashboard, false, 2},
        {"resetWizardAlert", kv::Screen::dashboard, false, 0},
        {"revertConfirmation", kv::Screen::dashboard, false, 1},
        {"cleanupConfirmDialog", kv::Screen::systemJunk, true, -1},
        {"batchTrashAlert", kv::Screen::bigFiles, true, -1},
        {"duplicateTrashAlert", kv::Screen::duplicates, true, -1},
        {"explorerTrashConfirm", kv::Screen::diskExplorer, false, -1},
        {"corralConfirmation", kv::Screen::systemHygiene, false, -1},
        {"developerFilesAlert", kv::Screen::dashboard, false, 0},
        {"migrationSheet", kv::Screen::dashboard, false, 1},
        {"aiSettingsSheet", kv::Screen::dashboard, false, 3},
        {"comparisonBuilderSheet", kv::Screen::dashboard, false, 3},
        {"screenSelectorSheet", kv::Screen::dashboard, false, 3},
        {"exportFormatSheet", kv::Screen::dashboard, false, 3},
        {"drillDownSheet", kv::Screen::diskBreakdown, true, -1},
    };
    for (const auto& p : popups) {
        const QString name = QString::fromLatin1(p.name);
        const int settings = p.settings;
        all.push_back(Place{p.name, kv::Screens::tab(p.screen), p.demo, [name, settings](AccessibilityWalk& w) -> QObject* {
                                if (settings >= 0 && !settingsTab(w, settings))
                                    return nullptr;
                                return openNamed(w, name);
                            }});
    }
    // Every step of the setup wizard.
    const char* steps[] = {"wizardWelcome", "wizardPersona", "wizardLegal", "wizardPermissions", "wizardTetherfold",
                           "wizardStorageMapping", "wizardTidyloom", "wizardSmartRename", "wizardFlickdeck",
                           "wizardComplete"};
    for (int step = 0; step < 10; ++step) {
        Place p{steps[step], 0, false, nullptr};
        p.wizardStep = step;
        all.push_back(p);
    }
    // The finder's password prompt, the finder once it opened (its pickers
    // and drive chips), a picker's menu with its ticked entry, and the
    // setup's drive cards.
    all.push_back(Place{"finderPasswordPrompt", kv::Screens::tab(kv::Screen::importantItems), false,
                        [](AccessibilityWalk& w) -> QObject* {
                            return w.askFinderPassword() ? w.openedPopup("ownerPasswordPrompt") : nullptr;
                        }});
    all.push_back(Place{"finderUnlocked", kv::Screens::tab(kv::Screen::importantItems), false,
                        [](AccessibilityWalk& w) -> QObject* {
                            if (!w.unlockFinder())
                                return nullptr;
                            QObject* chip = nullptr;
                            kvtest::waitUntil([&] {
                                return !w.named("privacyConsentOverlay")->property("visible").toBool()
                                       && (chip = w.named("driveChip_" + w.tempHome().path())) != nullptr;
                            });
                            // The whole window is walked: what opened is the screen.
                            return chip ? w.named("contentView") : nullptr;
                        },
                        -1, {"smartCategoryMenu", "ageFilterMenu"}});
    all.push_back(Place{"pickerMenu", kv::Screens::tab(kv::Screen::linkRegistry), false,
                        [](AccessibilityWalk& w) -> QObject* {
                            QObject* picker = w.named("sortPicker");
                            if (!picker || !w.press("sortPicker"))
                                return nullptr;
                            auto* menu = picker->property("menu").value<QObject*>();
                            kvtest::waitUntil([&] { return menu && menu->property("opened").toBool(); });
                            return menu && menu->property("opened").toBool() ? menu : nullptr;
                        }});
    {
        Place p{"wizardTetherfoldDrives", 0, false, [](AccessibilityWalk& w) -> QObject* {
                    QObject* step = w.named("tetherfoldStep");
                    auto* vm = step ? step->findChild<kv::TetherfoldConfigViewModel*>() : nullptr;
                    if (!vm)
                        return nullptr;
                    kv::Settings::shared().setTetherfoldTarget("/media/u/B");
                    vm->setVolumeSource([] {
                        QList<kv::DriveScan::VolumeFacts> out;
                        for (const char* n : {"A", "B"})
                            out << kv::DriveScan::VolumeFacts{QStringLiteral("/media/u/") + n, QString(n), true,
                                                               4'000'000'000, 3'000'000'000, false};
                        return out;
                    });
                    vm->scanForDrives();
                    kvtest::waitUntil([&] { return !vm->isScanning() && w.named("driveCard_B") != nullptr; });
                    return w.named("driveCard_B") ? step : nullptr;
                }};
        p.wizardStep = 4;
        p.reach = {"driveCard_"};
        // Up and Down choose the card before and after.
        p.act = [](AccessibilityWalk& w) -> QStringList {
            auto* card = qobject_cast<QQuickItem*>(w.named("driveCard_B"));
            if (!card)
                return {"no drive card"};
            card->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(w.window(), Qt::Key_Up);
            w.reader->nextStep();
            QTest::keyClick(w.window(), Qt::Key_Down);
            return kvtest::waitForFrame(w.window()) ? QStringList() : QStringList{"no frame"};
        };
        all.push_back(p);
    }
    // The editor's picture, reached by Tab like every control of the editor.
    all.push_back(Place{"screenshotEditorPicture", 0, true, openEditor, -1, {"editorPicture"}});
    // Results and failures after an action, and where the focus lands.
    {
        Place p{"moveFailed", kv::Screens::tab(kv::Screen::linkRegistry), false, [](AccessibilityWalk& w) -> QObject* {
                    const QString album = w.tempHome().mkdir("Projects/Album");
                    QMetaObject::invokeMethod(w.named("linkFolderButton"), "folderSelected", Q_ARG(QString, album));
                    QObject* sheet = w.openedPopup("moveAndLinkSheet");
                    QObject* vm = nullptr;
                    for (QObject* o : sheet ? sheet->findChildren<QObject*>() : QList<QObject*>())
                        if (o->inherits("kv::MoveAndLinkSheetModel"))
                            vm = o;
                    if (!vm)
                        return nullptr;
                    vm->setProperty("customPath", w.tempHome().mkdir("Offload"));
                    // Gone before it could be moved: the move fails.
                    QDir(album).removeRecursively();
                    if (!w.press("moveButton"))
                        return nullptr;
                    kvtest::waitUntil([&] { return !vm->property("error").toString().isEmpty(); });
                    return sheet;
                }};
        p.announced = {"sheetErrorText"};
        all.push_back(p);
    }
    {
        Place p{"swipeTrashFailed", kv::Screens::tab(kv::Screen::systemHygiene), false,
                [](AccessibilityWalk& w) -> QObject* {
                    kv::FlickdeckService& game = kv::FlickdeckService::shared();
                    game.loadDownloads();
                    QObject* sheet = w.openedPopup("swipeSheet");
                    kvtest::waitUntil([&] { return w.named("topCard") != nullptr && game.queueCount() > 0; });
                    const QVariantMap top = game.topCard();
                    QFile::remove(top.value("path").toString());
                    game.performActionOn("trash", top.value("id").toString());
                    kvtest::waitUntil([&] { return game.lastActionFeedback().startsWith("Trash failed"); });
                    return sheet;
                }};
        p.announced = {"feedbackText"};
        all.push_back(p);
    }
    {
        Place p{"uninstallFailed", kv::Screens::tab(kv::Screen::appManager), false, [](AccessibilityWalk& w) -> QObject* {
                    QObject* view = w.named("appManagerView");
                    QObject* popup = w.named("uninstallSheetPopup");
                    if (!view || !popup)
                        return nullptr;
                    view->setProperty("selectedAppId", "suite");
                    QMetaObject::invokeMethod(popup, "open");
                    kv::UninstallSheetModel* sheet = nullptr;
                    kvtest::waitUntil([&] {
                        return (sheet = qobject_cast<kv::UninstallSheetModel*>(w.named("uninstallSheetModel"))) != nullptr;
                    });
                    if (!sheet)
                        return nullptr;
                    // Once the sheet has shown the application it opened with.
                    kvtest::drainEvents();
                    // A folder only the administrator may remove.
                    kv::Apps::AppInfo suite;
                    suite.name = "Suite";
                    suite.path = w.tempHome().mkdir("opt/suite");
                    suite.executables = {suite.path + "/"};
                    suite.size = 1'500'000;
                    suite.requiresAdminToDelete = true;
                    sheet->open(suite);
                    kvtest::waitUntil([&] { return !sheet->isAnalyzing(); });
                    if (!w.press("adminDeleteButton"))
                        return nullptr;
                    kvtest::waitUntil([&] { return !sheet->errorMessage().isEmpty() && !sheet->isBusy(); });
                    return w.openedPopup("uninstallSheetPopup");
                }};
        p.announced = {"errorMessage"};
        all.push_back(p);
    }
    // The finder's password prompt, after a wrong password.
    {
        Place p{"finderUnlockFailed", kv::Screens::tab(kv::Screen::importantItems), false,
                [](AccessibilityWalk& w) -> QObject* {
                    kv::ImportantItemsViewModel* vm = w.finder();
                    if (!vm || !w.askFinderPassword())
                        return nullptr;
                    QObject* prompt = w.openedPopup("ownerPasswordPrompt");
                    QObject* field = w.named("ownerPasswordField");
                    if (!prompt || !field)
                        return nullptr;
                    w.authenticator->outcome = kvtest::FakeAuthenticator::Outcome::failure;
                    field->setProperty("text", "wrong horse");
                    if (!w.press("ownerPasswordOK"))
                        return nullptr;
                    kvtest::waitUntil([&] { return w.authenticator->pending == 0 && !vm->vault()->property("authenticationError").toString().isEmpty(); });
                    return prompt;
                }};
        p.announced = {"ownerPasswordError"};
        all.push_back(p);
    }
    // The finder once unlocked, with its results: Return on a file and
    // Return in the search field leave the keyboard where it was.
    for (const bool inField : {false, true}) {
        Place p{inField ? "finderSearchReturn" : "finderResultReturn", kv::Screens::tab(kv::Screen::importantItems), false,
                [inField](AccessibilityWalk& w) -> QObject* {
                    w.tempHome().writeFile("Desktop/wallet backup.txt", QByteArray("seed phrase: abandon ability able about"));
                    w.tempHome().writeFile("Documents/passport scan.txt", QByteArray("PASSPORT United States of America"));
                    kv::ImportantItemsViewModel* vm = w.unlockFinder();
                    if (!vm)
                        return nullptr;
                    QQuickWindow* win = w.window();
                    if (inField) {
                        // A search in the field before any results: Return runs it.
                        vm->setDebounceInterval(600'000);
                        vm->setUserQuery("wallet");
                        auto* field = qobject_cast<QQuickItem*>(w.named("finderSearchField"));
                        field->forceActiveFocus(Qt::TabFocusReason);
                        QTest::keyClick(win, Qt::Key_Return);
                        kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); });
                        kvtest::drainEvents();
                        return win->contentItem();
                    }
                    if (!w.press("scanNowButton") || !kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }))
                        return nullptr;
                    auto* list = qobject_cast<QQuickItem*>(w.named("resultListView"));
                    if (!list || !kvtest::waitUntil([&] { return list->property("count").toInt() > 0; }))
                        return nullptr;
                    {
                        list->forceActiveFocus(Qt::TabFocusReason);
                        // The first file's row.
                        for (int i = 0; i < list->property("count").toInt(); ++i) {
                            list->setProperty("currentIndex", i);
                            auto* row = list->property("currentItem").value<QQuickItem*>();
                            if (row && row->property("kind").toString() == "file")
                                break;
                        }
                    }
                    QTest::keyClick(win, Qt::Key_Return);
                    kvtest::drainEvents();
                    kvtest::waitUntil([&] { return !vm->isScanning(); });
                    return win->contentItem();
                }};
        p.focusOn = inField ? "finderSearchField" : "resultListView";
        all.push_back(p);
    }
    // The finder's search, typed into the moment the vault lets the owner
    // in: the first key unticks every keyword while the vault still covers
    // the header.
    {
        Place p{"finderSearchTyped", kv::Screens::tab(kv::Screen::importantItems), false,
                [](AccessibilityWalk& w) -> QObject* {
                    kv::ImportantItemsViewModel* vm = w.unlockFinder();
                    if (!vm)
                        return nullptr;
                    QQuickWindow* win = w.window();
                    auto* field = qobject_cast<QQuickItem*>(w.named("finderSearchField"));
                    field->forceActiveFocus(Qt::TabFocusReason);
                    QTest::keyClick(win, Qt::Key_W);
                    if (!kvtest::waitForFrame(win) || vm->userQuery() != "w")
                        return nullptr;
                    return win->contentItem();
                }};
        p.focusOn = "finderSearchField";
        all.push_back(p);
    }
    // Link Recovery opened from the keyboard: Escape gives the keyboard back
    // to "Restore Tetherfold™ Links", which the arrows then never scroll away.
    all.push_back(Place{"recoverySheetByKeyboard", 0, false, [](AccessibilityWalk& w) -> QObject* {
        return settingsTab(w, 1) && w.pressByKeyboard("restoreLinksButton") ? w.openedPopup("recoverySheet") : nullptr;
    }});
    // The capture button's menu, pressed as a click or a screen reader
    // presses it: its first entry holds the focus.
    {
        Place p{"captureMenu", 0, false, [](AccessibilityWalk& w) -> QObject* {
                    kv::PrivacyScreenshotKit::shared().setEnabled(true);
                    return w.press("inAppCaptureButton") ? w.openedPopup("captureMenu") : nullptr;
                }};
        p.focusOn = "captureAppWindowItem";
        all.push_back(p);
    }
    // The capture button by keys alone: a named Tab stop whose menu opens on
    // its first entry, here and on the swipe screen.
    {
        Place p{"captureButtonStop", 0, false, [](AccessibilityWalk& w) -> QObject* {
                    kv::PrivacyScreenshotKit::shared().setEnabled(true);
                    QObject* button = nullptr;
                    kvtest::waitUntil([&] { return (button = w.named("inAppCaptureButton")) != nullptr; });
                    return button ? w.window()->contentItem() : nullptr;
                }};
        p.reach = {"inAppCaptureButton"};
        all.push_back(p);
        Place keys{"captureMenuByKeyboard", 0, false, [](AccessibilityWalk& w) -> QObject* {
                       kv::PrivacyScreenshotKit::shared().setEnabled(true);
                       return w.pressByKeyboard("inAppCaptureButton") ? w.openedPopup("captureMenu") : nullptr;
                   }};
        keys.focusOn = "captureAppWindowItem";
        all.push_back(keys);
        Place swipe{"swipeCaptureMenu", kv::Screens::tab(kv::Screen::systemHygiene), false,
                    [](AccessibilityWalk& w) -> QObject* {
                        kv::FlickdeckService::shared().loadDownloads();
                        if (!w.openedPopup("swipeSheet") || !w.pressByKeyboard("flickdeckCaptureButton"))
                            return nullptr;
                        return w.openedPopup("flickdeckCaptureMenu");
                    }};
        swipe.focusOn = "captureScreenItem";
        all.push_back(swipe);
    }
    // "Scan Now" pressed from the keyboard goes as the scan starts; the
    // keyboard then goes on at the results.
    {
        Place p{"finderScanByKeyboard", kv::Screens::tab(kv::Screen::importantItems), false,
                [](AccessibilityWalk& w) -> QObject* {
                    w.tempHome().writeFile("Documents/passport scan.txt", QByteArray("PASSPORT United States of America"));
                    kv::ImportantItemsViewModel* vm = w.unlockFinder();
                    if (!vm || !w.pressByKeyboard("scanNowButton"))
                        return nullptr;
                    auto* list = qobject_cast<QQuickItem*>(w.named("resultListView"));
                    if (!kvtest::waitUntil([&] {
                            return !vm->isScanning() && (list = qobject_cast<QQuickItem*>(w.named("resultListView")))
                                   && list->property("count").toInt() > 0;
                        }))
                        return nullptr;
                    kvtest::drainEvents();
                    return w.window()->contentItem();
                }};
        p.focusOn = "resultListView";
        all.push_back(p);
    }
    // The sidebar, whose rows run past its end: they fade out towards it,
    // and Tab to its last row brings that row wholly in sight.
    {
        Place p{"sidebarEnd", 0, false, [](AccessibilityWalk& w) -> QObject* { return w.window()->contentItem(); }};
        p.act = [](AccessibilityWalk& w) -> QStringList {
            auto* list = qobject_cast<QQuickItem*>(w.named("sidebarList"));
            auto* more = qobject_cast<QQuickItem*>(w.named("sidebarMoreBelow"));
            if (!list)
                return {"no sidebar"};
            QStringList problems;
            // (The list's last 50 points are room, not rows.)
            if (list->property("contentHeight").toDouble() - 50 > list->height() && (!more || !shownInWindow(more)))
                problems << "the sidebar's rows run past its end and nothing shows that they scroll";
            QQuickItem* last = nullptr;
            for (int tag = 0; QQuickItem* row = qobject_cast<QQuickItem*>(w.named("sidebarRow_" + QString::number(tag))); ++tag)
                if (row->isEnabled())
                    last = row;
            if (!last)
                return problems << "no sidebar row";
            // Tab from the row before it, as a person goes down the rows.
            QQuickItem* before = last->nextItemInFocusChain(false);
            before->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(w.window(), Qt::Key_Tab);
            kvtest::waitForFrame(w.window());
            return problems << w.focusInSight("Tab to the sidebar's last row");
        };
        all.push_back(p);
    }
    // A row's own button in the App Manager, reached as a person reaches it
    // (Tab to the list, Tab to the framed row's button): Shift+Tab from it,
    // and its row's menu opened by the Menu key and closed with Escape, each
    // leave the keyboard on a named control in sight, where the reader heard
    // it go.
    {
        Place p{"appRowButtonKeys", kv::Screens::tab(kv::Screen::appManager), true,
                [](AccessibilityWalk& w) -> QObject* { return w.window()->contentItem(); }};
        p.act = [](AccessibilityWalk& w) -> QStringList {
            QQuickWindow* win = w.window();
            auto* list = qobject_cast<QQuickItem*>(w.named("appList"));
            if (!list || !kvtest::waitUntil([&] { return list->isVisible() && list->property("count").toInt() > 0; }))
                return {"no application rows"};
            // The framed row is one that may go: its button is enabled.
            list->forceActiveFocus(Qt::TabFocusReason);
            const int count = list->property("count").toInt();
            for (int i = 0; i < count; ++i) {
                list->setProperty("currentIndex", i);
                auto* row = list->property("currentItem").value<QQuickItem*>();
                if (row && row->property("canUninstall").toBool())
                    break;
            }
            kvtest::waitForFrame(win);
            const auto toButton = [&] {
                QTest::keyClick(win, Qt::Key_Tab);
                kvtest::waitForFrame(win);
                QQuickItem* f = win->activeFocusItem();
                return f && f->objectName() == QLatin1String("uninstallButton");
            };
            if (!toButton())
                return {"Tab from the list does not reach the framed row's button"};
            QStringList problems;
            QTest::keyClick(win, Qt::Key_Tab, Qt::ShiftModifier);
            kvtest::waitForFrame(win);
            kvtest::drainEvents();
            problems << w.focusInSight("Shift+Tab from a row's button");
            problems << w.reader->focusHeardProblems(win, "Shift+Tab from a row's button");
            list->forceActiveFocus(Qt::TabFocusReason);
            if (!toButton())
                return problems << "Tab from the list does not reach the framed row's button again";
            QTest::keyClick(win, Qt::Key_Menu);
            QObject* menu = w.openedPopup("appRowMenu");
            if (!menu)
                return problems << "the Menu key on a row's button shows no menu";
            QTest::keyClick(win, Qt::Key_Escape);
            kvtest::waitUntil([&] { return !menu->property("visible").toBool(); });
            kvtest::waitForFrame(win);
            kvtest::drainEvents();
            problems << w.focusInSight("Menu and Escape on a row's button");
            problems << w.reader->focusHeardProblems(win, "Menu and Escape on a row's button");
            return problems;
        };
        all.push_back(p);
    }
    // Each list's row menu, opened by Shift+F10 and closed with Escape: the
    // keyboard is back on the list's framed row, and the reader heard it go
    // there.
    const struct {
        const char* place;
        kv::Screen screen;
        const char* list;
    } rowMenus[] = {
        {"appRowMenuClosed", kv::Screen::appManager, "appList"},
        {"bigFileRowMenuClosed", kv::Screen::bigFiles, "bigFileList"},
        {"junkRowMenuClosed", kv::Screen::systemJunk, "cleanupResultList"},
    };
    for (const auto& m : rowMenus) {
        Place p{m.place, kv::Screens::tab(m.screen), true,
                [](AccessibilityWalk& w) -> QObject* { return w.window()->contentItem(); }};
        p.act = [name = QString::fromLatin1(m.list)](AccessibilityWalk& w) -> QStringList {
            QQuickWindow* win = w.window();
            QQuickItem* list = nullptr;
            if (!kvtest::waitUntil([&] {
                    list = qobject_cast<QQuickItem*>(w.named(name));
                    return list && list->isVisible() && list->property("count").toInt() > 0;
                }))
                return {name + " shows no rows"};
            list->forceActiveFocus(Qt::TabFocusReason);
            kvtest::waitForFrame(win);
            const int before = int(openPopupItems(win).size());
            QTest::keyClick(win, Qt::Key_F10, Qt::ShiftModifier);
            if (!kvtest::waitUntil([&] { return openPopupItems(win).size() > before; }))
                return {name + " shows no row menu on Shift+F10"};
            QTest::keyClick(win, Qt::Key_Escape);
            kvtest::waitUntil([&] { return openPopupItems(win).size() <= before; });
            kvtest::waitForFrame(win);
            kvtest::drainEvents();
            return w.focusInSight("Shift+F10 and Escape on " + name)
                   << w.reader->focusHeardProblems(win, "Shift+F10 and Escape on " + name);
        };
        all.push_back(p);
    }
    // The settings sheet opened a second time.
    all.push_back(Place{"settingsReopened", 0, false, [](AccessibilityWalk& w) -> QObject* {
        QObject* sheet = settingsTab(w, 0);
        if (!sheet)
            return nullptr;
        QTest::keyClick(w.window(), Qt::Key_Escape);
        if (!kvtest::waitUntil([&] { return !sheet->property("visible").toBool(); }))
            return nullptr;
        return settingsTab(w, 0);
    }});
    // "Screenshots Generated!" closed with Escape: the keyboard is back in
    // the settings sheet, on the button that started the run.
    all.push_back(Place{"screenshotsGeneratedClosed", 0, false, [](AccessibilityWalk& w) -> QObject* {
        QObject* sheet = settingsTab(w, 3);
        QObject* affiliate = nullptr;
        kvtest::waitUntil([&] { return (affiliate = w.named("affiliateView")) != nullptr; });
        if (!sheet || !affiliate)
            return nullptr;
        affiliate->setProperty("viewMode", 1);
        auto* start = qobject_cast<QQuickItem*>(w.named("generateScreenshotsNowButton"));
        if (!start || !kvtest::waitUntil([&] { return start->isVisible(); }))
            return nullptr;
        start->forceActiveFocus(Qt::TabFocusReason);
        kv::NotificationCenter::defaultCenter().post(kv::Notifications::screenshotsCompleted);
        QObject* alert = w.openedPopup("screenshotsGeneratedAlert");
        if (!alert)
            return nullptr;
        QTest::keyClick(w.window(), Qt::Key_Escape);
        if (!kvtest::waitUntil([&] { return !alert->property("visible").toBool(); }))
            return nullptr;
        return sheet;
    }});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Each, AccessibilityWalk, testing::ValuesIn(places()),
                         [](const testing::TestParamInfo<Place>& info) { return info.param.name; });

} // namespace
