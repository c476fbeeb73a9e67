// The finder in the main window, as a new user meets it: the vault first,
// the owner's password, a scan of a small home, the results grouped and
// masked in crypto mode and revealed again (set KV_SHOT_DIR to keep the
// pictures).
#include "Hygiene/RavaVozuvService.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "ImportantItems/FakeAuthenticator.h"
#include "ImportantItems/PreviewFixtures.h"
#include "support/QmlTestSupport.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QGuiApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <functional>
#include <cmath>

namespace {

// Returns once the window has drawn a frame after this call.
bool frameDrawn(QQuickWindow* window)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(10000);
}

using Outcome = kv::OwnerAuthenticator::Outcome;

class FinderScreenTest : public kvtest::MainWindowTest {
protected:
    std::shared_ptr<kvtest::FakeAuthenticator> auth = std::make_shared<kvtest::FakeAuthenticator>();
    kv::ImportantItemsViewModel* vm = nullptr;
    QQuickItem* view = nullptr;

    void SetUp() override { kv::RavaVozuvService::shared().reset(); }
    void TearDown() override
    {
        kv::RavaVozuvService::shared().reset();
        MainWindowTest::TearDown();
    }
    void showFinder(int tab)
    {
        content->setProperty("selectedTab", tab);
        kvtest::drainEvents();
        view = find<QQuickItem>("importantItemsView");
        ASSERT_TRUE(view);
        vm = view->property("viewModel").value<kv::ImportantItemsViewModel*>();
        ASSERT_TRUE(vm);
        vm->setAuthenticator(auth);
        vm->setDriveSource([] { return QList<kv::FinderDrive>{{"Macintosh HD", "/", true, 500'000'000'000}}; });
        vm->drives()->discoverDrives();
        vm->setDebounceInterval(50);
    }
    QQuickWindow* win() { return quickWindow(); }
    bool visible(const QString& name) const
    {
        auto* item = find<QQuickItem>(name);
        return item && item->isVisible();
    }
    void typeInto(const QString& name, const QString& text)
    {
        auto* field = find<QQuickItem>(name);
        ASSERT_TRUE(field);
        field->forceActiveFocus();
        for (const QChar c : text)
            QTest::keyClick(win(), c.toLatin1());
        kvtest::drainEvents();
    }
    void unlock()
    {
        click("vaultConfirmButton");
        ASSERT_TRUE(kvtest::waitUntil([&] { return vm->vault()->isPasswordPromptShown(); }));
        ASSERT_TRUE(kvtest::waitUntil([&] { return find("ownerPasswordPrompt")->property("opened").toBool(); }));
        typeInto("ownerPasswordField", "correct horse");
        click("ownerPasswordOK");
        ASSERT_TRUE(kvtest::waitUntil([&] { return vm->vault()->hasCryptoConsent(); }));
        ASSERT_TRUE(kvtest::waitUntil([&] { return !visible("privacyConsentOverlay"); }));
    }
    // Every text the window shows right now.
    QStringList shownTexts()
    {
        QStringList out;
        for (QQuickItem* t : kvtest::visibleTexts(win()->contentItem()))
            out << t->property("text").toString();
        return out;
    }
    // Unreadable texts of the finder, or of one part of it (a popup's contents).
    QStringList problems(const QString& shot, const QStringList& mayElide = {}, const QString& part = {})
    {
        QQuickItem* root = view;
        if (QObject* o = part.isEmpty() ? nullptr : find(part)) {
            auto* popupContent = qvariant_cast<QQuickItem*>(o->property("contentItem"));
            root = popupContent ? popupContent->parentItem() : qobject_cast<QQuickItem*>(o);
        }
        if (!kvtest::waitForTextsAtRest(root))
            return {QStringLiteral("still moving: ") + shot};
        const QImage image = win()->grabWindow();
        kvtest::saveShot(image, shot);
        return kvtest::unreadableTexts(root, image, mayElide, 4.5, true);
    }
    // Clicks the result row that shows `name`, where it rests: the results'
    // header takes its height over the first frames and moves the list down.
    void clickResult(const QString& name)
    {
        ASSERT_TRUE(kvtest::waitForTextsAtRest(win()->contentItem()));
        QQuickItem* row = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] {
            for (QQuickItem* t : kvtest::visibleTexts(win()->contentItem()))
                if (t->objectName() == "rowName" && t->property("text") == name)
                    row = t;
            return row != nullptr;
        })) << name.toStdString();
        QTest::mouseClick(win(), Qt::LeftButton, {}, row->mapToScene(QPointF(5, row->height() / 2)).toPoint());
    }
    void writeHome()
    {
        kvtest::writePdf(home.mkdir("Documents") + "/passport_scan.pdf", {{"PASSPORT", "United States of America"}});
        kvtest::writeDocx(home.path() + "/Documents/Tax Return 2023.docx", {"Form 1040", "Refund"});
        home.writeFile("Desktop/wallet backup.txt", QByteArray("seed phrase: abandon ability able about"));
    }
};

TEST_F(FinderScreenTest, VaultStaysShutWithoutTheOwner)
{
    load();
    showFinder(15);
    EXPECT_TRUE(visible("privacyConsentOverlay"));
    EXPECT_EQ(problems("finder-vault", {}, "privacyConsentOverlay"), QStringList());
    // The start picture's endless motions stand still behind the vault.
    auto* zero = find<QQuickItem>("zeroStateView");
    ASSERT_TRUE(zero);
    EXPECT_FALSE(zero->isVisible());
    EXPECT_FALSE(zero->property("animating").toBool());

    // Nothing to check the password with: no prompt, the vault says why.
    auth->reason = "This system has no PAM configuration for \"login\", so your password cannot be checked.";
    click("vaultConfirmButton");
    EXPECT_FALSE(vm->vault()->isPasswordPromptShown());
    EXPECT_TRUE(visible("vaultUnavailableText"));
    EXPECT_TRUE(shownTexts().contains(auth->reason));
    EXPECT_TRUE(visible("privacyConsentOverlay"));

    // A wrong password keeps it shut and says so in the prompt.
    auth->reason.clear();
    auth->outcome = Outcome::failure;
    click("vaultConfirmButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("ownerPasswordPrompt")->property("opened").toBool(); }));
    typeInto("ownerPasswordField", "wrong");
    EXPECT_EQ(problems("finder-password-prompt", {}, "ownerPasswordPrompt"), QStringList());
    click("ownerPasswordOK");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->vault()->authenticationError().isEmpty(); }));
    EXPECT_EQ(auth->lastPassword, "wrong");
    // The error line shows a turn after its words are set (a reader hears
    // it with them).
    EXPECT_TRUE(kvtest::waitUntil([&] { return visible("ownerPasswordError"); }));
    EXPECT_TRUE(find("ownerPasswordField")->property("text").toString().isEmpty());
    click("ownerPasswordCancel");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find("ownerPasswordPrompt")->property("visible").toBool(); }));
    EXPECT_FALSE(vm->vault()->hasCryptoConsent());
    EXPECT_TRUE(visible("privacyConsentOverlay"));

    // Both buttons stand the default 16 around their titles.
    for (const char* name : {"vaultLogOutButton", "vaultConfirmButton"}) {
        auto* button = find<QQuickItem>(name);
        auto* title = qvariant_cast<QQuickItem*>(button->property("contentItem"));
        ASSERT_TRUE(title);
        EXPECT_EQ(button->height() - title->height(), 32.0) << name;
        EXPECT_EQ(title->mapToItem(button, QPointF(0, 0)), QPointF(16, 16)) << name;
    }

    // "LOG OUT" leaves for the dashboard.
    click("vaultLogOutButton");
    EXPECT_EQ(content->property("selectedTab").toInt(), 0);
}

// The vault's statement and "LOG OUT" are the platform's gray as given: on
// the card and the button over the vault's black it reads at 5.9:1 and 5.3:1.
TEST_F(FinderScreenTest, TheVaultsGrayTextsAreDrawnAsGiven)
{
    load();
    showFinder(13);
    ASSERT_TRUE(visible("privacyConsentOverlay"));
    ASSERT_TRUE(kvtest::waitForTextsAtRest(find<QQuickItem>("privacyConsentOverlay")));
    const QImage image = win()->grabWindow();
    kvtest::saveShot(image, "finder-vault-grays");
    const qreal dpr = win()->devicePixelRatio();
    const QColor gray("#8E8E93");
    for (const char* name : {"vaultStatement", "vaultLogOutTitle"}) {
        SCOPED_TRACE(name);
        auto* label = find<QQuickItem>(name);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->property("color").value<QColor>().name(), gray.name());
        const QRectF box = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        const kvtest::TextColours drawn = kvtest::textColours(
            image, QRect((box.topLeft() * dpr).toPoint(), (box.bottomRight() * dpr).toPoint()));
        EXPECT_GE(kvtest::contrastRatio(gray, drawn.background), 5) << drawn.background.name().toStdString();
        EXPECT_LE(drawn.ink.red(), gray.red() + 1) << drawn.ink.name().toStdString();
        EXPECT_GE(kvtest::contrastRatio(drawn.ink, drawn.background), 4.5) << drawn.ink.name().toStdString();
    }
}

TEST_F(FinderScreenTest, ScanOfAHomeFindsMasksAndReveals)
{
    writeHome();
    load();
    showFinder(13);
    unlock();
    EXPECT_FALSE(visible("privacyConsentOverlay"));
    EXPECT_TRUE(visible("zeroStateView"));
    EXPECT_TRUE(find("zeroStateView")->property("animating").toBool());
    // The keyword chips keep to columns of 70 points: the longer keywords are cut short.
    EXPECT_EQ(problems("finder-start", {"birth certificate", "social security"}), QStringList());

    click("scanNowButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 20000));
    EXPECT_TRUE(visible("resultArea"));
    EXPECT_TRUE(visible("detailPane"));
    EXPECT_TRUE(visible("emptyPreviewPlaceholder"));
    const QStringList names = {"passport_scan.pdf", "Tax Return 2023.docx"};
    EXPECT_EQ(problems("finder-results", names), QStringList());
    QStringList texts = shownTexts();
    for (const QString& n : names)
        EXPECT_TRUE(texts.contains(n)) << n.toStdString();
    EXPECT_TRUE(texts.contains("Results (2)"));

    // A click on a row shows the file in the detail pane.
    ASSERT_NO_FATAL_FAILURE(clickResult("passport_scan.pdf"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return visible("filePreviewPane"); }));
    EXPECT_EQ(vm->selectedFile()->name, "passport_scan.pdf");
    ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("filePreviewPane")));
    kvtest::saveShot(win()->grabWindow(), "finder-selected");

    // Crypto mode finds the wallet backup; the eye masks its name everywhere in the list.
    // It takes the place of the scan "None" left waiting. That wait is held
    // far longer than the test runs: a short one could fall due on a busy
    // machine before crypto mode is entered, and the engine ignores a scan
    // asked for while one runs, so crypto mode's scan never came.
    vm->setDebounceInterval(600'000);
    click("compactClearAll");
    ASSERT_TRUE(vm->isDebouncing());
    vm->toggleCryptoMode();
    vm->setDebounceInterval(50);   // restarts crypto mode's own wait
    ASSERT_TRUE(kvtest::waitUntil(
        [&] { return !vm->isDebouncing() && !vm->isScanning() && vm->results()->resultCount() == 1; }, 20000));
    const QString log = kv::RavaVozuvService::shared().debugLog();
    EXPECT_TRUE(log.contains(", Deep: true")) << log.toStdString();
    vm->vault()->toggleMask();
    ASSERT_TRUE(kvtest::waitUntil([&] { return shownTexts().contains("wal*****.txt"); }));
    texts = shownTexts();
    EXPECT_TRUE(texts.contains("wal*****.txt"));
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const QString& t) { return t.contains("wallet backup"); }))
        << texts.join(" | ").toStdString();
    EXPECT_EQ(problems("finder-crypto-masked"), QStringList());
    // The masked row still drags out as the file, its preview under the real name.
    QObject* drag = find("rowDragHandler");
    ASSERT_TRUE(drag);
    EXPECT_TRUE(drag->property("enabled").toBool());
    EXPECT_EQ(find("rowDragPreviewText")->property("text").toString(), "wallet backup.txt");
    vm->vault()->toggleMask();
    EXPECT_TRUE(kvtest::waitUntil([&] { return shownTexts().contains("wallet backup.txt"); }));
    EXPECT_TRUE(find("rowDragHandler")->property("enabled").toBool());

    // The keyword manager opens from the compact header and reads in place.
    click("compactManageKeywords");
    QObject* sheet = find("keywordManagerSheet");
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    ASSERT_TRUE(kvtest::waitForStill(qvariant_cast<QQuickItem*>(sheet->property("contentItem"))->parentItem()));
    const QImage image = win()->grabWindow();
    kvtest::saveShot(image, "finder-keyword-manager");
    // Each row's trash circle keeps its 8 points from the row's end.
    const auto right = [](QQuickItem* i) { return i->mapToScene(QPointF(i->width(), 0)).x(); };
    EXPECT_EQ(right(find<QQuickItem>("keywordRow_tax return")) - right(find<QQuickItem>("deleteKeyword_tax return")), 8.0);
    // The add area meets the dividers above and below it with no margin of
    // its own, and the first row follows the list's title at once.
    const auto top = [](QQuickItem* i) { return i->mapToScene(QPointF(0, 0)).y(); };
    const auto bottom = [](QQuickItem* i) { return i->mapToScene(QPointF(0, i->height())).y(); };
    auto* header = find<QQuickItem>("keywordManagerHeader");
    auto* addArea = find<QQuickItem>("keywordAddArea");
    auto* list = find<QQuickItem>("keywordManagerList");
    auto* listTitle = find<QQuickItem>("keywordListTitle");
    ASSERT_TRUE(header && addArea && list && listTitle);
    EXPECT_EQ(top(addArea) - bottom(header), 1.0);
    EXPECT_EQ(top(list) - bottom(addArea), 1.0);
    EXPECT_EQ(top(listTitle) - top(list), 0.0);
    EXPECT_EQ(listTitle->height() - listTitle->property("contentHeight").toReal(), 16.0) << "16 above the title, none below";
    qreal firstRow = 1e9;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName().startsWith("keywordRow_") && item->isVisible())
            firstRow = std::min(firstRow, top(item));
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(list);
    EXPECT_EQ(firstRow - bottom(listTitle), 0.0);
    auto* sheetContent = qvariant_cast<QQuickItem*>(sheet->property("contentItem"));
    EXPECT_EQ(kvtest::unreadableTexts(sheetContent->parentItem(), image, {}, 4.5, true), QStringList());
    click("keywordManagerDone");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet->property("visible").toBool(); }));
    EXPECT_FALSE(vm->keywordManager()->showingKeywordManager());

    // Leaving crypto mode locks the vault again at once.
    vm->toggleCryptoMode();
    EXPECT_TRUE(visible("privacyConsentOverlay"));
    EXPECT_EQ(find("privacyConsentOverlay")->property("opacity").toReal(), 1.0);
}

// Reached with Tab, the result list answers Return and Space on the framed
// row as a click does: the file is selected and the detail pane shows it.
// Dragging a result row out starts the drag once, without a binding loop,
// also when the pointer is let go while the drag starts.
// Past the vault the start picture breathes and floats, and it stands still
// whenever the window is hidden or another window has the keyboard.
TEST_F(FinderScreenTest, StartPictureMovesOnlyInAnActiveWindow)
{
    load();
    showFinder(13);
    unlock();
    auto* zero = find<QQuickItem>("zeroStateView");
    ASSERT_TRUE(zero);
    ASSERT_TRUE(kvtest::waitUntil([&] { return win()->isActive(); }));
    EXPECT_TRUE(zero->property("animating").toBool());
    const qreal first = zero->property("floatOffset").toReal();
    EXPECT_TRUE(kvtest::waitUntil([&] { return zero->property("floatOffset").toReal() != first; }))
        << "the picture does not float";
    // A continuous motion passes through the values between whole quarter
    // points and hundredths of breath, not from step to step.
    const auto between = [](qreal v, qreal unit) { return std::abs(v / unit - std::round(v / unit)) > 0.01; };
    EXPECT_TRUE(kvtest::waitUntil([&] { return between(zero->property("floatOffset").toReal(), 0.25); }))
        << "the float moves in steps";
    EXPECT_TRUE(kvtest::waitUntil([&] {
        const qreal b = zero->property("breatheAmount").toReal();
        return b > 1.0 && between(b, 0.005);
    })) << "the breath moves in steps";
    const qreal offset = zero->property("floatOffset").toReal(), breath = zero->property("breatheAmount").toReal();
    EXPECT_TRUE(offset >= -10 && offset <= 0) << offset;
    EXPECT_TRUE(breath >= 1.0 && breath <= 1.05) << breath;

    QWindow other;
    other.resize(100, 100);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(kvtest::waitUntil([&] { return other.isActive(); }));
    EXPECT_FALSE(zero->property("animating").toBool()) << "moving behind another window";
    const qreal still = zero->property("floatOffset").toReal();
    QTest::qWait(300);   // proves that nothing happens: a paused motion keeps its place
    EXPECT_EQ(zero->property("floatOffset").toReal(), still);
    other.close();
    win()->requestActivate();
    ASSERT_TRUE(kvtest::waitUntil([&] { return win()->isActive(); }));
    EXPECT_TRUE(zero->property("animating").toBool());

    win()->hide();
    EXPECT_FALSE(zero->property("animating").toBool()) << "moving in a hidden window";
    win()->show();
    EXPECT_TRUE(kvtest::waitUntil([&] { return win()->isActive(); }));
}

TEST_F(FinderScreenTest, DraggingARowStartsItsDragWithoutABindingLoop)
{
    writeHome();
    load();
    showFinder(13);
    unlock();
    click("scanNowButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 20000));
    // Pressed where the row rests: the results' header takes its height over
    // the first frames and moves the list down.
    ASSERT_TRUE(kvtest::waitForTextsAtRest(win()->contentItem()));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (row = find<QQuickItem>("importantFileRow")) != nullptr && row->width() > 0; }));
    QObject* drag = kvtest::dragAttachedTo(qobject_cast<QQuickItem*>(kvtest::findByName(row, "rowDragProxy")));
    ASSERT_TRUE(drag);
    const QPoint from = row->mapToScene(QPointF(20, row->height() / 2)).toPoint();
    EXPECT_EQ(kvtest::dragLettingGoAsItStarts(win(), drag, from), 1)
        << "pressed at y " << from.y() << ", the row's middle now at y "
        << row->mapToScene(QPointF(20, row->height() / 2)).y();
    // The fixture fails on the QML warning ("Binding loop detected") as well.
}

TEST_F(FinderScreenTest, ReturnAndSpaceSelectTheFramedRow)
{
    writeHome();
    load();
    showFinder(13);
    unlock();
    click("scanNowButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 20000));
    auto* list = find<QQuickItem>("resultListView");
    ASSERT_TRUE(list);
    // A list hands the focus on to its current row.
    ASSERT_TRUE(kvtest::tabTo(win(), [list](QQuickItem* f) { return f == list || list->isAncestorOf(f); }, 80));
    auto current = [&](const char* role) {
        auto* line = qvariant_cast<QQuickItem*>(list->property("currentItem"));
        return line ? line->property(role).toString() : QString();
    };
    for (int i = 0; i < 5 && current("kind") != "file"; ++i)
        QTest::keyClick(win(), Qt::Key_Down);
    ASSERT_EQ(current("kind"), "file");
    const QString first = current("name");
    // A screen reader hears the framed row by its name.
    QAccessibleInterface* focus = QAccessible::queryAccessibleInterface(win())->focusChild();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->object(), list->property("currentItem").value<QObject*>());
    EXPECT_EQ(focus->role(), QAccessible::ListItem);
    EXPECT_EQ(focus->text(QAccessible::Name), first);
    QTest::keyClick(win(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->selectedFile() && vm->selectedFile()->name == first; }));
    EXPECT_TRUE(kvtest::waitUntil([&] { return visible("filePreviewPane"); }));

    QTest::keyClick(win(), Qt::Key_Down);
    ASSERT_EQ(current("kind"), "file");
    const QString second = current("name");
    ASSERT_NE(second, first);
    QTest::keyClick(win(), Qt::Key_Space);
    EXPECT_TRUE(kvtest::waitUntil([&] { return vm->selectedFile() && vm->selectedFile()->name == second; }));
}

// The text of a chosen row answers Ctrl+G and Shift+Ctrl+G at once. Chosen
// by a click, it takes the keyboard; chosen from the list by Return, it
// leaves the keyboard on the list, where the arrows walk on, and still
// answers them.
TEST_F(FinderScreenTest, TheChosenRowsViewerAnswersItsKeys)
{
    home.writeFile("Documents/passport notes.txt", "passport one\npassport two\npassport three\n");
    home.writeFile("Documents/passport copy.txt", "passport one\npassport two\n");
    load();
    showFinder(13);
    unlock();
    click("scanNowButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 20000));
    vm->setPreviewActiveKeyword("passport");
    const auto shownText = [&](const QString& name, int hits) -> QQuickItem* {
        auto* text = find<QQuickItem>("navigableTextView");
        return vm->selectedFile() && vm->selectedFile()->name == name && text
                       && text->property("matchCount").toInt() == hits ? text : nullptr;
    };
    const auto ctrlG = [&](bool shift = false) {
        QTest::keyClick(win(), Qt::Key_G, shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    };

    ASSERT_NO_FATAL_FAILURE(clickResult("passport notes.txt"));
    QQuickItem* text = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (text = shownText("passport notes.txt", 3)) != nullptr; }));
    auto* area = text->findChild<QQuickItem*>("navigableTextArea");
    ASSERT_TRUE(area);
    EXPECT_TRUE(kvtest::waitUntil([&] { return area->hasActiveFocus(); }, 5000)) << "the text did not take the keyboard";
    ctrlG();
    EXPECT_EQ(text->property("currentMatchIndex").toInt(), 1);
    ctrlG(true);
    ctrlG(true);
    EXPECT_EQ(text->property("currentMatchIndex").toInt(), 2);

    auto* list = find<QQuickItem>("resultListView");
    ASSERT_TRUE(list);
    ASSERT_TRUE(kvtest::tabTo(win(), [list](QQuickItem* f) { return f == list || list->isAncestorOf(f); }, 80));
    const auto current = [&] {
        auto* line = qvariant_cast<QQuickItem*>(list->property("currentItem"));
        return line ? line->property("name").toString() : QString();
    };
    for (int i = 0; i < 8 && current() != "passport copy.txt"; ++i)
        QTest::keyClick(win(), i < 4 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(current(), "passport copy.txt");
    QTest::keyClick(win(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return (text = shownText("passport copy.txt", 2)) != nullptr; }));
    auto* taker = text->findChild<QObject*>("keyboardTaker");
    ASSERT_TRUE(taker);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !taker->property("pending").toBool(); }));
    kvtest::drainEvents();
    EXPECT_TRUE(list->hasActiveFocus()) << "the viewer took the keyboard from the list";
    ctrlG();
    EXPECT_EQ(text->property("currentMatchIndex").toInt(), 1);
    const int framed = list->property("currentIndex").toInt();
    QTest::keyClick(win(), Qt::Key_Down);
    if (list->property("currentIndex").toInt() == framed)
        QTest::keyClick(win(), Qt::Key_Up);  // it was the last row
    EXPECT_NE(list->property("currentIndex").toInt(), framed) << "the arrows left the list";
}

TEST_F(FinderScreenTest, CompactHeaderKeepsToItsColumnWhileTheSearchHasText)
{
    writeHome();
    load();
    win()->resize(1280, 746);
    showFinder(13);
    unlock();
    click("scanNowButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 20000));
    // The search field's clear button must not push the header over the detail pane.
    typeInto("finderSearchField", "invoice");
    auto* area = find<QQuickItem>("resultArea");
    ASSERT_TRUE(area);
    ASSERT_TRUE(kvtest::waitForStill(area));
    const qreal right = area->mapToScene({area->width(), 0}).x();
    int checked = 0;
    for (QQuickItem* part : view->findChildren<QQuickItem*>()) {
        static const QStringList names = {"newScanButton", "finderSearchCapsule", "ageFilterMenu", "smartCategoryMenu"};
        if (!part->isVisible() || !names.contains(part->objectName()))
            continue;
        ++checked;
        EXPECT_LE(part->mapToScene({part->width(), 0}).x(), right + 0.5) << part->objectName().toStdString();
    }
    EXPECT_EQ(checked, 4);
}

// Both headers keep their insets at the window's narrowest width and at a
// common laptop's: the full header's card starts at the column's edge with
// its contents 16 points in; the compact header's title block keeps its
// 120 points, so the search field starts 132 points after the title.
TEST_F(FinderScreenTest, HeadersKeepTheirInsetsAtEveryWidth)
{
    writeHome();
    load();
    showFinder(13);
    unlock();
    auto* header = find<QQuickItem>("finderHeader");
    auto* panel = find<QQuickItem>("fullHeaderPanel");
    auto* title = find<QQuickItem>("finderTitle");
    ASSERT_TRUE(header && panel && title);
    const auto at = [](QQuickItem* item) { return item->mapToScene({0, 0}); };
    const auto str = [](QPointF p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()).toStdString(); };
    const QList<QSize> sizes = {{1280, 720}, {1366, 768}};
    for (const QSize size : sizes) {
        win()->resize(size);
        ASSERT_TRUE(kvtest::waitForStill(panel));
        EXPECT_EQ(str(at(panel)), str(at(header))) << "at " << size.width();
        EXPECT_EQ(str(at(title) - at(panel)), str({16, 16})) << "at " << size.width();
        // The keyword controls keep 16 points between the drawn switch and the divider.
        auto* track = find<QQuickItem>("deepEngineSwitch")->property("indicator").value<QQuickItem*>();
        const QRectF drawn = track->mapRectToScene(track->boundingRect());
        EXPECT_NEAR(at(find<QQuickItem>("deepEngineDivider")).x() - drawn.right(), 16.0, 1.0) << "at " << size.width();
        // "Done" stands beside the header's card, clear of it and of the
        // drive chips at its right end.
        auto* done = find<QQuickItem>("finderDoneButton");
        ASSERT_TRUE(done && done->isVisible());
        const QRectF doneBox = done->mapRectToScene(done->boundingRect());
        const QRectF card = panel->mapRectToScene(panel->boundingRect());
        EXPECT_LE(card.right(), doneBox.left() - 8) << "at " << size.width() << ": the card reaches " << card.right()
                                                     << ", Done starts at " << doneBox.left();
        auto* chip = find<QQuickItem>("driveChip_/");
        ASSERT_TRUE(chip);
        EXPECT_FALSE(chip->mapRectToScene(chip->boundingRect()).intersects(doneBox)) << "at " << size.width();
        kvtest::saveShot(win()->grabWindow(), QStringLiteral("finder-full-%1").arg(size.width()));
    }
    click("scanNowButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 20000));
    auto* block = find<QQuickItem>("compactTitleBlock");
    QQuickItem* capsule = nullptr;   // the compact header's; the full one's is hidden
    for (QQuickItem* item : view->findChildren<QQuickItem*>("finderSearchCapsule"))
        if (item->isVisible())
            capsule = item;
    ASSERT_TRUE(block && capsule);
    for (const QSize size : sizes) {
        win()->resize(size);
        ASSERT_TRUE(kvtest::waitForStill(capsule));
        EXPECT_EQ(block->width(), 120.0) << "at " << size.width();
        EXPECT_EQ(at(capsule).x() - at(block).x(), 132.0) << "at " << size.width();
        kvtest::saveShot(win()->grabWindow(), QStringLiteral("finder-compact-%1").arg(size.width()));
    }
}

// A search with thousands of results makes rows only for what is in sight:
// when the results show, with a group opened, and when the finder is shown
// again after another screen (it starts over, hiding the results the
// engine still holds). Making a row per result froze the window for a
// minute and took gigabytes; making every row's texts froze it for seconds.
TEST_F(FinderScreenTest, BigResultListMakesOnlyTheRowsInSight)
{
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i)
        home.writeFile(QStringLiteral("Documents/scans%1/passport %2.txt").arg(i / 500).arg(i), QByteArray());
    load();
    showFinder(13);
    unlock();
    // Every line the shown list has made since it was made.
    const auto linesMade = [&] {
        QObject* list = find("finderResultList");
        return list ? list->property("linesMade").toInt() : 0;
    };
    // File rows whose texts the model has made: only those a view asked for.
    const auto textsMade = [&] { return vm->results()->model()->textsMade(); };
    const auto searchAndOpenTheGroup = [&] {
        click("scanNowButton");
        ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 60000));
        ASSERT_EQ(vm->results()->resultCount(), kFiles);
        vm->results()->toggleGroup("passport");
        ASSERT_EQ(vm->results()->model()->rowCount(), kFiles + 1);
        ASSERT_TRUE(frameDrawn(win()));
    };

    // Every keyword: one group of all the results, opened.
    searchAndOpenTheGroup();
    EXPECT_GT(linesMade(), 5);
    EXPECT_LT(linesMade(), 150);
    EXPECT_GT(textsMade(), 5);
    EXPECT_LT(textsMade(), 150);

    // A typed search: every result an individual item from the start.
    click("newScanButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->showResults(); }));
    vm->setUserQuery("passport");
    vm->submitSearch();
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 60000));
    ASSERT_EQ(vm->results()->model()->rowCount(), kFiles);
    ASSERT_TRUE(frameDrawn(win()));
    EXPECT_GT(linesMade(), 5);
    EXPECT_LT(linesMade(), 150);
    EXPECT_LT(textsMade(), 300);

    // The dashboard and back: the finder starts over with its results
    // hidden while the engine still holds them.
    content->setProperty("selectedTab", 0);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find("importantItemsView"); }));
    showFinder(13);
    ASSERT_TRUE(frameDrawn(win()));
    EXPECT_FALSE(vm->showResults());
    EXPECT_LT(linesMade(), 150);
    searchAndOpenTheGroup();
    EXPECT_GT(linesMade(), 5);
    EXPECT_LT(linesMade(), 150);
    EXPECT_GT(textsMade(), 5);
    EXPECT_LT(textsMade(), 150);
}

// On a window shorter than the screens' usual minimum (a 1366 x 768 screen)
// the finder lays itself out in the height it has: the page never scrolls
// as a whole, so nothing (a move of the focus after "New Scan") can slide it
// up under the window's top edge and cut "Done" in half.
TEST_F(FinderScreenTest, NewScanKeepsThePageInPlaceOnAShortWindow)
{
    writeHome();
    load();
    win()->resize(1280, 680);
    showFinder(13);
    unlock();
    auto* scroller = find<QQuickItem>("screenScroller");
    auto* done = find<QQuickItem>("finderDoneButton");
    ASSERT_TRUE(scroller && done);
    const qreal doneTop = done->mapToItem(scroller, {0, 0}).y();
    // By the mouse, as a person presses them: a pressed button takes the focus.
    const auto mouseClick = [&](const char* name) {
        auto* button = find<QQuickItem>(name);
        ASSERT_TRUE(button && button->isVisible()) << name;
        QTest::mouseClick(win(), Qt::LeftButton, {},
                          button->mapToScene({button->width() / 2, button->height() / 2}).toPoint());
    };
    mouseClick("scanNowButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 20000));
    ASSERT_TRUE(kvtest::waitForStill(view));
    mouseClick("newScanButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->showResults(); }));
    ASSERT_TRUE(kvtest::waitUntilSteady(win(), [&] {
        return QVariant(QVariantList{scroller->property("contentY"), done->mapToItem(scroller, {0, 0}).y()});
    }));
    kvtest::saveShot(win()->grabWindow(), "finder-after-new-scan");
    EXPECT_FALSE(scroller->property("interactive").toBool());
    EXPECT_EQ(scroller->property("contentY").toReal(), 0.0);
    EXPECT_EQ(done->mapToItem(scroller, {0, 0}).y(), doneTop);
    EXPECT_GE(done->mapToItem(scroller, {0, 0}).y(), 0.0);
}

// The text viewer stays drawn in its frame when the detail pane scrolls
// under the wheel: the frame's top half keeps its light text pixels. Under
// Xvfb (QT_QPA_PLATFORM=xcb) it runs with OpenGL, or with the software
// renderer when QT_QUICK_BACKEND=software.
TEST_F(FinderScreenTest, TextViewerStaysDrawnWhileThePaneScrolls)
{
    // Long enough (over 10,000 characters) that the text item draws only
    // the blocks it finds in sight.
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += "passport number line " + QByteArray::number(i) + " ==================\n";
    home.writeFile("Documents/passport notes.txt", text);
    load();
    // Short enough that the pane, its preview at its least, still scrolls.
    window->setProperty("roomHeight", 660);
    win()->resize(1366, 660);
    win()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win()));
    showFinder(13);
    unlock();
    click("scanNowButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(clickResult("passport notes.txt"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return visible("navigableTextArea"); }, 10000));
    ASSERT_TRUE(kvtest::waitForStill(view));
    auto* frame = find<QQuickItem>("previewFrame");
    auto* name = find<QQuickItem>("fileName");
    ASSERT_TRUE(frame && name);
    // Light pixels (the text) in the top half of the frame where it stands now.
    auto lightPixels = [&](const QImage& image) {
        const QRectF r = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height() / 2));
        const qreal dpr = image.devicePixelRatio();
        int n = 0;
        for (int y = int(r.top() * dpr); y < int(r.bottom() * dpr); ++y)
            for (int x = int(r.left() * dpr); x < int(r.right() * dpr); ++x)
                n += qGray(image.pixel(x, y)) > 150;
        return n;
    };
    const QImage before = win()->grabWindow();
    kvtest::saveShot(before, "finder-text-viewer-top");
    const int atTop = lightPixels(before);
    ASSERT_GT(atTop, 500);
    const qreal frameTop = frame->mapToScene({0, 0}).y();
    for (int click = 0; click < 3; ++click) {
        const QPointF at = name->mapToScene({name->width() / 2, name->height() / 2});
        QWheelEvent wheel(at, win()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(win(), &wheel);
        ASSERT_TRUE(kvtest::waitForFrame(win()));
    }
    ASSERT_TRUE(kvtest::waitUntil([&] { return frame->mapToScene({0, 0}).y() < frameTop - 4; }));
    ASSERT_TRUE(kvtest::waitUntilSteady(win(), [&] { return frame->mapToScene({0, 0}).y(); }));
    const QImage after = win()->grabWindow();
    kvtest::saveShot(after, "finder-text-viewer-scrolled");
    EXPECT_GT(lightPixels(after), atTop / 2) << "scrolled by " << frameTop - frame->mapToScene({0, 0}).y();
}

// At 1366 x 768 (and as high as a framed window leaves) the detail pane's
// facts, dates and folder lie above its Open and file manager buttons: the
// preview gives up height for them.
TEST_F(FinderScreenTest, DetailPaneShowsItsDatesAboveTheButtons)
{
    writeHome();
    load();
    win()->resize(1366, 768);
    win()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win()));
    showFinder(13);
    unlock();
    click("scanNowButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(clickResult("passport_scan.pdf"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return visible("createdCell") && visible("modifiedCell"); }, 10000));
    auto* scroll = find<QQuickItem>("paneScroll");
    auto* open = find<QQuickItem>("openButton");
    ASSERT_TRUE(scroll && open);
    for (const int height : {768, 743}) {
        SCOPED_TRACE(height);
        win()->resize(1366, height);
        ASSERT_TRUE(kvtest::waitForStill(view));
        kvtest::saveShot(win()->grabWindow(), QStringLiteral("finder-pane-%1").arg(height));
        const qreal seenTo = std::min(scroll->mapToScene({0, scroll->height()}).y(), open->mapToScene({0, 0}).y());
        for (const char* name : {"createdCell", "modifiedCell", "locationBlock"}) {
            auto* cell = find<QQuickItem>(name);
            ASSERT_TRUE(cell) << name;
            EXPECT_LE(cell->mapToScene({0, cell->height()}).y(), seenTo + 0.5) << name << " is cut off";
        }
        EXPECT_GE(find<QQuickItem>("previewFrame")->height(), 200);
    }
}

} // namespace

// By keyboard alone: the header's buttons, chips, pickers and search field
// each show the focus ring when Tab reaches them; Return presses a button,
// ticks a chip and opens a picker.
TEST_F(FinderScreenTest, HeaderControlsShowTheRingAndAnswerReturn)
{
    load();
    win()->show();
    win()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win()));
    showFinder(13);
    // Ticking a chip starts a scan, and a finished scan swaps this header for
    // the results' compact one: no scan runs while the keys walk the header.
    vm->setScanStarter([](const kv::ImportantItemsViewModel::ScanRequest&) {});
    unlock();
    ASSERT_TRUE(kvtest::waitForFrame(win()));
    QStringList visited;   // where the Tabs went, for a failure's message
    auto tabTo = [&](const QString& name) { return kvtest::tabTo(win(), name, 150, &visited); };
    QQuickItem* refresh = tabTo("refreshDrivesButton");
    ASSERT_TRUE(refresh);
    EXPECT_TRUE(kvtest::focusRingShown(refresh));
    QSignalSpy refreshed(refresh, SIGNAL(clicked()));
    QTest::keyClick(win(), Qt::Key_Return);
    EXPECT_EQ(refreshed.count(), 1);

    QQuickItem* drive = tabTo("driveChip_/");
    ASSERT_TRUE(drive);
    EXPECT_TRUE(kvtest::focusRingShown(drive));
    // A tick rebuilds the chips: the chip is looked up again by its name.
    auto selected = [&](const QString& name) { return find<QQuickItem>(name)->property("selected").toBool(); };
    const bool driveWas = drive->property("selected").toBool();
    QTest::keyClick(win(), Qt::Key_Return);
    EXPECT_TRUE(kvtest::waitUntil([&] { return selected("driveChip_/") != driveWas; }));

    for (const char* name : {"smartCategoryMenu", "ageFilterMenu"}) {
        QQuickItem* picker = tabTo(name);
        ASSERT_TRUE(picker) << name;
        EXPECT_TRUE(kvtest::focusRingShown(picker)) << name;
        QTest::keyClick(win(), Qt::Key_Return);
        QObject* menu = picker->property("menu").value<QObject*>();
        ASSERT_TRUE(menu);
        EXPECT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); })) << name;
        QTest::keyClick(win(), Qt::Key_Escape);
        ASSERT_TRUE(kvtest::waitUntil([&] { return !menu->property("visible").toBool(); }));
        picker->forceActiveFocus(Qt::TabFocusReason);
    }

    QQuickItem* chip =
        kvtest::tabTo(win(), [](QQuickItem* f) { return f->objectName().startsWith("keywordChip_"); });
    ASSERT_TRUE(chip);
    EXPECT_TRUE(kvtest::focusRingShown(chip));
    kvtest::saveShot(win()->grabWindow(), "focus-finder-keyword-chip");
    const QString chipName = chip->objectName();
    const bool chipWas = chip->property("selected").toBool();
    QTest::keyClick(win(), Qt::Key_Return);
    EXPECT_TRUE(kvtest::waitUntil([&] { return selected(chipName) != chipWas; }));

    QQuickItem* field = tabTo("finderSearchField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(kvtest::focusRingShown(field));
    QQuickItem* scan = tabTo("scanNowButton");
    ASSERT_TRUE(scan) << visited.mid(0, 30).join(", ").toStdString();
    EXPECT_TRUE(kvtest::focusRingShown(scan));
    kvtest::saveShot(win()->grabWindow(), "focus-finder-scan-now");
    QSignalSpy scanned(scan, SIGNAL(clicked()));
    QTest::keyClick(win(), Qt::Key_Return);
    EXPECT_EQ(scanned.count(), 1);
}

TEST_F(FinderScreenTest, KeywordChipsStayInsideTheirRowAtEveryWindowWidth)
{
    load();
    showFinder(13);
    unlock();
    auto* grid = find<QQuickItem>("keywordChipGrid");
    ASSERT_TRUE(grid);
    for (int width : {1280, 1366, 1440, 1600, 1920}) {
        win()->resize(width, 900);
        ASSERT_TRUE(kvtest::waitForStill(grid));
        const qreal right = grid->mapToScene({grid->width(), 0}).x();
        int chips = 0;
        for (QQuickItem* text : kvtest::visibleTexts(grid)) {
            QQuickItem* chip = text->parentItem();
            if (!chip || !chip->objectName().startsWith("keywordChip_"))
                continue;
            ++chips;
            EXPECT_LE(chip->mapToScene({chip->width(), 0}).x(), right + 0.5)
                << chip->objectName().toStdString() << " is cut off at a window " << width << " wide";
        }
        EXPECT_GT(chips, 0);
        // As many columns of at least 70 points (8 apart) as the row holds.
        auto* chipGrid = grid->findChild<QQuickItem*>(QString(), Qt::FindChildrenRecursively);
        for (QQuickItem* item : grid->findChildren<QQuickItem*>())
            if (item->property("columns").isValid())
                chipGrid = item;
        ASSERT_TRUE(chipGrid);
        EXPECT_EQ(chipGrid->property("columns").toInt(), int((chipGrid->width() + 8) / 78)) << "at " << width;
        kvtest::saveShot(win()->grabWindow(), QStringLiteral("finder-chips-%1").arg(width));
    }
}

// The first key typed into the search right after the password unticks
// every keyword while the vault still covers the header, and the keyword
// chips are made anew there: the header is then laid out around the new ones
// (Qt's GridLayout measured the freed chips and the window died).
TEST_F(FinderScreenTest, FirstKeyTypedRightAfterUnlockingSearches)
{
    open();
    win()->resize(1366, 768);
    showFinder(13);
    click("vaultConfirmButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("ownerPasswordPrompt")->property("opened").toBool(); }));
    find("ownerPasswordField")->setProperty("text", "correct horse");
    click("ownerPasswordOK");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->vault()->hasCryptoConsent(); }));
    ASSERT_TRUE(kvtest::waitForFrame(win()));
    QSignalSpy chips(vm, SIGNAL(keywordChipsChanged()));
    typeInto("finderSearchField", "w");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !visible("privacyConsentOverlay"); }));
    ASSERT_TRUE(kvtest::waitForFrame(win()));
    EXPECT_EQ(vm->userQuery(), "w");
    EXPECT_EQ(chips.count(), 1);
    for (QObject* chip : view->findChildren<QObject*>())
        if (chip->objectName().startsWith("keywordChip_"))
            EXPECT_FALSE(chip->property("selected").toBool()) << chip->objectName().toStdString();
}
