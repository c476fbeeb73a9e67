#include "Affiliate/AffiliateAIService.h"
#include "Marketing/MarketingRun.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Marketing/ScreenshotService.h"
#include "Marketing/ScreenshotTarget.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Workspace.h"
#include "support/DisplayWithWindowManager.h"
#include "support/LocalServer.h"
#include "support/LoopDrive.h"
#include "support/PostSpy.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using AffiliateViewQml = kvtest::QmlViewTest;

// The header's Generate and Export All open the marketing kit's own sheets;
// the selector's Generate starts the run, and a finished export is reported.
TEST_F(AffiliateViewQml, HeaderOpensTheMarketingSheetsAndReportsTheExport)
{
    home.mkdir("Desktop/Kestrelvault_Marketing");
    QImage shot(64, 36, QImage::Format_RGB32);
    shot.fill(Qt::darkBlue);
    ASSERT_TRUE(shot.save(home.path() + "/Desktop/Kestrelvault_Marketing/01_Dashboard.png"));
    kvtest::PostSpy trigger(kv::Notifications::triggerMarketingScreenshots);
    QQuickItem* view = show("AffiliateView { privacyKit: PrivacyScreenshotKit; screenshotService: ScreenshotService }",
                                    QSizeF(1100, 640));
    ASSERT_TRUE(view);

    click("exportAllButton");
    QObject* exportSheet = find("exportFormatSheet");
    ASSERT_TRUE(exportSheet);
    EXPECT_TRUE(kvtest::waitUntil([&] { return exportSheet->property("opened").toBool(); }));
    auto* exportTitle = qobject_cast<QQuickItem*>(find("exportSheetTitle"));
    ASSERT_TRUE(exportTitle);
    const qreal exportTitleHeight = exportTitle->height();
    // The destination chooser counts the ticked formats in its message and
    // answers with "Export".
    click("format_JPEG (1x)");
    click("chooseFolderExportButton");
    QObject* destination = find("exportFolderPicker");
    ASSERT_TRUE(destination);
    EXPECT_TRUE(kvtest::waitUntil([&] { return destination->property("opened").toBool(); }));
    EXPECT_EQ(kvtest::findByName(destination, "folderPickerTitle")->property("text").toString(),
              "Choose Export Destination");
    EXPECT_EQ(kvtest::findByName(destination, "folderPickerMessage")->property("text").toString(),
              "Exporting 2 format(s)");
    EXPECT_EQ(kvtest::findByName(destination, "folderPickerAccept")->property("text").toString(), "Export");
    QMetaObject::invokeMethod(destination, "close");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !destination->property("visible").toBool(); }));
    QMetaObject::invokeMethod(exportSheet, "close");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !exportSheet->property("visible").toBool(); }));

    // The portal's own checkbox reads on the dark portal, in the settings
    // window's colour.
    window.setColor(QColor("#1E1E1E"));
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    const QImage portal = window.grabWindow();
    EXPECT_EQ(kvtest::unreadableTexts(view, portal, {}, 4.5, true), QStringList());

    click("generateScreenshotsButton");
    QObject* selector = find("screenSelectorSheet");
    ASSERT_TRUE(selector);
    EXPECT_TRUE(kvtest::waitUntil([&] { return selector->property("opened").toBool(); }));
    // The sheet keeps its 1000 × 650 points: over this window, 640 high like
    // the settings window, it opens in a window of its own, wholly inside it.
    auto* selectorWindow = qobject_cast<QQuickWindow*>(find("screenSelectorWindow"));
    ASSERT_TRUE(selectorWindow);
    EXPECT_TRUE(selectorWindow->isVisible());
    auto* sheetItem = selector->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(sheetItem);
    EXPECT_EQ(sheetItem->window(), selectorWindow);
    EXPECT_GE(selector->property("width").toDouble(), 1000);
    EXPECT_GE(selector->property("height").toDouble(), 650);
    EXPECT_GE(selectorWindow->height(), selector->property("height").toDouble());
    EXPECT_GE(selectorWindow->width(), selector->property("width").toDouble());
    // Both sheets head themselves in the same second-level title.
    auto* selectorTitle = qobject_cast<QQuickItem*>(kvtest::findByName(sheetItem, "screenSelectorTitle"));
    ASSERT_TRUE(selectorTitle);
    EXPECT_EQ(exportTitleHeight, selectorTitle->height());
    // Every text of the sheet reads, "Add Screen Labels" among them.
    ASSERT_TRUE(kvtest::waitForStill(sheetItem));
    auto* sheetContent = sheetItem;
    const QImage sheetShot = selectorWindow->grabWindow();
    kvtest::saveShot(sheetShot, "screen_selector_sheet");
    EXPECT_EQ(kvtest::unreadableTexts(sheetContent, sheetShot, {}, 4.5, true), QStringList());

    // A row opened before the sheet closed is collapsed when it opens again.
    const auto subLines = [&] { return kvtest::findByName(sheetItem, "subCheck_farsift_results"); };
    EXPECT_FALSE(subLines());
    kvtest::press(kvtest::findByName(sheetItem, "expand_farsift"), "expand_farsift");
    EXPECT_TRUE(kvtest::waitUntil([&] { return subLines() != nullptr; }));
    click("cancelButton");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !selector->property("visible").toBool(); }));
    click("generateScreenshotsButton");
    EXPECT_TRUE(kvtest::waitUntil([&] { return selector->property("opened").toBool(); }));
    EXPECT_FALSE(subLines());

    click("generateButton");
    EXPECT_EQ(trigger.count(), 1);
    EXPECT_TRUE(kvtest::waitUntil([&] { return !selector->property("visible").toBool(); }));
    EXPECT_TRUE(kvtest::waitUntil([&] { return !selectorWindow->isVisible(); }));
    EXPECT_EQ(find("generateScreenshotsButton")->property("text").toString(), "Generating...");
    EXPECT_FALSE(find("exportAllButton")->property("enabled").toBool());

    // The sheet's export ends: its message reaches the portal's alert.
    exportSheet->setProperty("lastExportPath", home.path() + "/Exports");
    QMetaObject::invokeMethod(exportSheet, "exportFinished", Q_ARG(QString, QStringLiteral("Found 1 source files.")));
    QObject* alert = find("exportCompleteAlert");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->property("shown").toBool());
    EXPECT_EQ(alert->property("message").toString(), "Found 1 source files.");

    // The run's end clears the header's progress.
    kv::NotificationCenter::defaultCenter().post(kv::Notifications::screenshotsCompleted);
    EXPECT_EQ(find("generateScreenshotsButton")->property("text").toString(), "Generate Screenshots");
}

// The persona picker is 420 wide in the settings window's 1100 as on a
// wider screen, and the header's controls end at its trailing padding.
TEST_F(AffiliateViewQml, HeaderKeepsThePickerAndEndsAtTheTrailingPadding)
{
    QQuickItem* view = show("AffiliateView {}", QSizeF(1100, 640));
    ASSERT_TRUE(view);
    auto* picker = qobject_cast<QQuickItem*>(find("personaPicker"));
    auto* last = qobject_cast<QQuickItem*>(find("openMarketingFolderButton"));
    ASSERT_TRUE(picker && last);
    for (const qreal width : {1100.0, 1366.0}) {
        window.resize(int(width), 640);
        view->setWidth(width);
        ASSERT_TRUE(kvtest::waitForStill(view));
        const QRectF lastBox = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        EXPECT_DOUBLE_EQ(picker->width(), 420) << "at " << width;
        EXPECT_NEAR(lastBox.right(), width - 16, 0.5) << "at " << width;
        // The title, its caption wrapped where need be, ends before the picker.
        auto* title = qobject_cast<QQuickItem*>(find("portalTitle"));
        ASSERT_TRUE(title);
        const QRectF titleBox = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
        const QRectF pickerBox = picker->mapRectToScene(QRectF(0, 0, picker->width(), picker->height()));
        EXPECT_LE(titleBox.right(), pickerBox.left() - 8) << "at " << width;
    }
}

// The first tool section starts right under the divider below the modes:
// the sections are padded at the sides and below only.
TEST_F(AffiliateViewQml, TheFirstToolSectionStartsAtTheDivider)
{
    QQuickItem* view = show("AffiliateView {}", QSizeF(1100, 640));
    ASSERT_TRUE(view);
    auto* divider = qobject_cast<QQuickItem*>(find("portalModeDivider"));
    auto* section = qobject_cast<QQuickItem*>(find("comparisonSection"));
    ASSERT_TRUE(divider && section);
    ASSERT_TRUE(kvtest::waitForStill(view));
    const qreal dividerBottom = divider->mapToScene(QPointF(0, divider->height())).y();
    const QPointF sectionTopLeft = section->mapToScene(QPointF(0, 0));
    EXPECT_NEAR(sectionTopLeft.y(), dividerBottom, 0.5);
    EXPECT_NEAR(sectionTopLeft.x(), 16, 0.5);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The competitor menu's button reads name, space, chevrons at its far end;
// its menu holds the four presets, a divider and "Custom...".
TEST_F(AffiliateViewQml, CompetitorMenuHoldsFourPresetsAndEndsWithItsChevrons)
{
    auto& ai = kv::AffiliateAIService::shared();
    const QString provider = ai.providerRaw();
    ai.setProvider(kv::AIProvider::Hosted);
    QQuickItem* view = show("AffiliateView { viewMode: 0; privacyKit: PrivacyScreenshotKit; screenshotService: ScreenshotService }",
                            QSizeF(1100, 640));
    ASSERT_TRUE(view);
    auto* button = qobject_cast<QQuickItem*>(find("aiCompetitorMenu"));
    ASSERT_TRUE(button);
    auto* title = qobject_cast<QQuickItem*>(kvtest::findByName(button, "buttonTitle"));
    auto* chevrons = qobject_cast<QQuickItem*>(kvtest::findByName(button, "trailingSymbol"));
    ASSERT_TRUE(title && chevrons);
    EXPECT_TRUE(chevrons->isVisible());
    EXPECT_EQ(title->property("text").toString(), "BleachBit");
    EXPECT_NEAR(title->mapToItem(button, QPointF(0, 0)).x(), button->property("leftPadding").toReal(), 1);
    EXPECT_NEAR(chevrons->mapToItem(button, QPointF(chevrons->width(), 0)).x(),
                button->width() - button->property("rightPadding").toReal(), 1);

    click("aiCompetitorMenu");
    QObject* menu = find("aiCompetitorList");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(kv::AffiliateAIService::competitorPresets(),
              QStringList({"BleachBit", "Stacer", "Disk Usage Analyzer", "Filelight"}));
    EXPECT_EQ(menu->property("count").toInt(), 6);
    QMetaObject::invokeMethod(menu, "close");
    ai.setProviderRaw(provider);
}

// The gallery shows the chosen screenshot in the kit's preview: zoom, copy
// and the menu whose "Save As..." takes a typed path, a name under "~/", and
// says when the place is read-only.
TEST_F(AffiliateViewQml, GalleryPreviewZoomsCopiesAndSavesAs)
{
    const QString folder = home.mkdir("Desktop/Kestrelvault_Marketing");
    for (const auto& [name, colour] : {std::pair{"01_Dashboard.png", Qt::darkBlue}, std::pair{"02_Farsift.png", Qt::darkRed}}) {
        QImage shot(1920, 1080, QImage::Format_RGB32);
        shot.fill(colour);
        ASSERT_TRUE(shot.save(folder + "/" + name));
    }
    QQuickItem* view = show("AffiliateView { viewMode: 1; privacyKit: PrivacyScreenshotKit; screenshotService: ScreenshotService }",
                            QSizeF(1100, 640));
    ASSERT_TRUE(view);
    QObject* preview = find("screenshotPreview");
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->property("visible").toBool());
    EXPECT_EQ(preview->property("path").toString(), folder + "/01_Dashboard.png");

    // Fit on first showing; the steps of a quarter; 100 %; back to Fit.
    QObject* zoom = find("zoomText");
    ASSERT_TRUE(zoom);
    const double fit = preview->property("fitScale").toDouble();
    EXPECT_GT(fit, 0.1);
    EXPECT_LT(fit, 1.0);
    const auto percent = [](double s) { return QString::number(int(s * 100 + 1e-9)) + "%"; };
    EXPECT_EQ(zoom->property("text").toString(), percent(fit));
    click("zoomInButton");
    EXPECT_EQ(zoom->property("text").toString(), percent(fit + 0.25));
    click("zoomOutButton");
    click("zoomOutButton");
    EXPECT_EQ(zoom->property("text").toString(), percent(std::max(fit - 0.25, 0.25)));
    click("actualSizeButton");
    EXPECT_EQ(zoom->property("text").toString(), "100%");
    click("fitButton");
    EXPECT_EQ(zoom->property("text").toString(), percent(fit));

    // A thumbnail's name stands centred under its picture.
    auto* thumb = qobject_cast<QQuickItem*>(find("screenshotThumbnail_0"));
    ASSERT_TRUE(thumb);
    auto* thumbImage = qobject_cast<QQuickItem*>(kvtest::findByName(thumb, "screenshotThumbnailImage"));
    auto* thumbName = qobject_cast<QQuickItem*>(kvtest::findByName(thumb, "screenshotThumbnailName"));
    ASSERT_TRUE(thumbImage && thumbName);
    const auto centreX = [&](QQuickItem* i) { return i->mapToItem(thumb, QPointF(i->width() / 2, 0)).x(); };
    EXPECT_LT(thumbName->width(), thumbImage->width());
    EXPECT_NEAR(centreX(thumbName), centreX(thumbImage), 1.0);

    // A thumbnail chooses what the preview shows; Copy puts its picture on the clipboard.
    click("screenshotThumbnail_1");
    EXPECT_EQ(preview->property("path").toString(), folder + "/02_Farsift.png");
    QGuiApplication::clipboard()->clear();
    click("copyImageButton");
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(1920, 1080));
    EXPECT_EQ(QColor(copied.pixel(10, 10)), QColor(Qt::darkRed));

    // The arrows choose the picture they frame, and Shift+F10 opens its menu.
    auto* list = qobject_cast<QQuickItem*>(find("screenshotList"));
    ASSERT_TRUE(list);
    list->forceActiveFocus(Qt::TabFocusReason);
    list->setProperty("currentIndex", 1);
    QTest::keyClick(&window, Qt::Key_Up);
    EXPECT_EQ(preview->property("path").toString(), folder + "/01_Dashboard.png");
    QObject* keyMenu = find("previewContextMenu");
    QTest::keyClick(&window, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(kvtest::waitUntil([&] { return keyMenu->property("opened").toBool(); }));
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !keyMenu->property("visible").toBool() && list->hasActiveFocus(); }));
    QTest::keyClick(&window, Qt::Key_Down);
    EXPECT_EQ(preview->property("path").toString(), folder + "/02_Farsift.png");

    // The picture's menu, opened by a right click.
    auto* picture = qobject_cast<QQuickItem*>(find("previewImage"));
    ASSERT_TRUE(picture);
    QObject* menu = find("previewContextMenu");
    ASSERT_TRUE(menu);
    QTest::mouseClick(&window, Qt::RightButton, {}, picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2)).toPoint());
    ASSERT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); }));
    QStringList entries;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        entries << (entry ? entry->property("text").toString() : QString());
    }
    EXPECT_EQ(entries, QStringList({"Save As...", "Copy Image", "", "Open in Image Viewer",
                                    "Reveal in " + kv::Workspace::fileManagerName()}));

    QObject* dialog = find("saveAsDialog");
    ASSERT_TRUE(dialog);
    const auto saveAs = [&](const QString& typed) {
        QMetaObject::invokeMethod(menu, "close");
        kvtest::press(find("saveAsItem"), "Save As...");
        EXPECT_TRUE(kvtest::waitUntil([&] { return dialog->property("opened").toBool(); }));
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : typed)
            QTest::keyClick(&window, c.toLatin1());
        QTest::keyClick(&window, Qt::Key_Return);
        kvtest::drainEvents();
    };
    home.mkdir("Pictures");
    saveAs("~/Pictures/for the blog");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(bytesOf(home.path() + "/Pictures/for the blog.png"), bytesOf(folder + "/02_Farsift.png"));

    const QString whole = home.mkdir("Exports") + "/whole.png";
    saveAs(whole);
    EXPECT_TRUE(kvtest::waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(bytesOf(whole), bytesOf(folder + "/02_Farsift.png"));

    // A read-only place: said, nothing written.
    const QString locked = home.mkdir("Locked");
    std::unique_ptr<kvtest::TmpfsMount> readOnly;
    if (::geteuid() == 0) {
        readOnly = std::make_unique<kvtest::TmpfsMount>(QStringLiteral("1m"), QStringLiteral("ro"), locked);
        if (!readOnly->ok())
            GTEST_SKIP() << "no read-only file system to save into";
    } else {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    saveAs(locked + "/copy");
    const QString said = find("saveFileProblem")->property("text").toString();
    QObject* failed = find("saveAsFailedAlert");
    EXPECT_TRUE(said.contains("read-only") || (failed && failed->property("opened").toBool()))
        << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(locked + "/copy.png"));
    kvtest::saveShot(window.grabWindow(), "gallery_save_as_read_only");
    QMetaObject::invokeMethod(dialog, "close");
    if (!readOnly)
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class PortalCapture : public kvtest::MainWindowTest {
protected:
    kv::PrivacyScreenshotKit& kit = kv::PrivacyScreenshotKit::shared();
    QQuickWindow* settings = nullptr;

    void SetUp() override { kit.capture().setDelayScale(0.05); }
    void TearDown() override
    {
        kit.discard();
        kit.capture().setShowPrivacyNotice(false);
        kit.setEnabled(false);
        kit.capture().setDelayScale(1.0);
        MainWindowTest::TearDown();
    }
    // The settings window on its "Affiliate" tab, the privacy tool switched on.
    QObject* openPortal()
    {
        QMetaObject::invokeMethod(window.get(), "openSettings");
        settings = qobject_cast<QQuickWindow*>(find("settingsWindow"));
        EXPECT_TRUE(settings && QTest::qWaitForWindowExposed(settings));
        if (!settings)
            return nullptr;
        find("settingsView", settings)->setProperty("selectedTab", 3);
        QObject* toggle = nullptr;
        EXPECT_TRUE(kvtest::waitUntil([&] { return (toggle = find("privacyToolSwitch", settings)) != nullptr; }));
        QObject* capture = find("privacyCaptureButton", settings);
        // Switched off, the tool offers no capture at all.
        if (!kit.isEnabled()) {
            EXPECT_FALSE(capture && capture->property("visible").toBool());
            kit.setEnabled(true);
        }
        EXPECT_TRUE(kvtest::waitUntil([&] { return capture && capture->property("visible").toBool(); }));
        return capture;
    }
};

// The portal's "Capture" lives in the settings window, the notice and the
// editor in the main window: the settings window gives way to them, and the
// editor holds the main window's picture.
TEST_F(PortalCapture, NoticeAndEditorComeForwardWithTheMainWindowsPicture)
{
    load();
    QObject* capture = openPortal();
    ASSERT_TRUE(capture);
    kvtest::press(capture, "Capture");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !settings->isVisible(); })) << "the settings window stays in front";
    EXPECT_TRUE(kit.capture().showPrivacyNotice());
    QObject* notice = find("privacyNoticeSheet");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(kvtest::waitUntil([&] { return notice->property("opened").toBool(); }));

    // Ticked with the pointer, as a person does, so the notice stays away after this.
    auto* dontShow = find<QQuickItem>("dontShowAgainCheckBox");
    ASSERT_TRUE(dontShow);
    QTest::mouseClick(quickWindow(), Qt::LeftButton, {},
                      dontShow->mapToScene(QPointF(12, dontShow->height() / 2)).toPoint());
    EXPECT_TRUE(kvtest::waitUntil([&] { return dontShow->property("checked").toBool(); }));
    click("continueCaptureButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return kit.isEditorOpen(); }));
    const QSize expected = (QSizeF(quickWindow()->size()) * quickWindow()->devicePixelRatio()).toSize();
    EXPECT_EQ(kit.edit().capturedImage().size(), expected);
    QObject* overlay = find("screenshotEditorOverlay");
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(kvtest::waitUntil([&] { return overlay->property("opacity").toDouble() == 1.0; }));
    kvtest::saveShot(quickWindow()->grabWindow(), "portal_capture_editor");

    // Once the notice is confirmed, Capture goes straight to the editor.
    kit.discard();
    capture = openPortal();
    ASSERT_TRUE(capture);
    kvtest::press(capture, "Capture");
    EXPECT_TRUE(kvtest::waitUntil([&] { return !settings->isVisible(); }));
    EXPECT_TRUE(kvtest::waitUntil([&] { return kit.isEditorOpen(); }));
    EXPECT_FALSE(kit.capture().showPrivacyNotice());
}

// A run started from the portal in the settings window: the window gives way
// to the run; opened during it, the portal's header shows the run; at its
// end the settings come back on the portal with the alert of the run.
class PortalRun : public kvtest::MainWindowTest {
protected:
    kv::MarketingRun& run = kv::MarketingRun::shared();
    kv::ScreenshotService& service = kv::ScreenshotService::shared();
    QStringList captured;

    void SetUp() override
    {
        run.setWaitScale(0.1);
        run.setCapture([this](QQuickWindow*, const QString& name, const QString&, const std::function<void()>& done) {
            captured << name;
            done();
        });
        service.deselectAll();
        service.setTargetEnabled(4, true); // the dashboard
    }
    void TearDown() override
    {
        run.cancel();
        run.setCapture({});
        run.setWaitScale(1.0);
        service.setTargets(kv::ScreenshotTarget::allTargets());
        MainWindowTest::TearDown();
    }
};

// The screen shown when the run starts comes back as it was: Big Files with
// the files it found, the explorer at the folder it showed.
TEST_F(PortalRun, TheScreenShownBeforeTheRunComesBackAsItWas)
{
    {
        QFile big(home.path() + "/Movies/holiday.mov");
        ASSERT_TRUE(QDir().mkpath(home.path() + "/Movies"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(150'000'000));   // sparse: no real 150 MB
    }
    const QString projects = home.mkdir("Projects/Kept");
    load();
    const auto runOnce = [&] {
        ASSERT_TRUE(run.start(content));
        ASSERT_TRUE(kvtest::waitUntil([&] { return !run.isRunning(); }, 20000));
        content->setProperty("showSettings", false);
    };

    content->setProperty("selectedTab", 2);
    QObject* bigFiles = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (bigFiles = find("bigFileViewModel")) != nullptr; }));
    QMetaObject::invokeMethod(bigFiles, "startScan");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !bigFiles->property("isScanning").toBool() && bigFiles->property("hasFiles").toBool(); }));
    const QString count = bigFiles->property("countText").toString();
    runOnce();
    ASSERT_EQ(content->property("selectedTab").toInt(), 2);
    QObject* after = find("bigFileViewModel");
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->property("hasScanned").toBool()) << "Big Files says it has not scanned";
    EXPECT_TRUE(after->property("hasFiles").toBool());
    EXPECT_EQ(after->property("countText").toString(), count);

    content->setProperty("selectedTab", 8);
    QObject* explorer = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (explorer = find("diskExplorerViewModel")) != nullptr; }));
    QMetaObject::invokeMethod(explorer, "chooseFolder", Q_ARG(QString, projects));
    ASSERT_EQ(explorer->property("selectedFolder").toString(), projects);
    runOnce();
    ASSERT_EQ(content->property("selectedTab").toInt(), 8);
    explorer = find("diskExplorerViewModel");
    ASSERT_TRUE(explorer);
    EXPECT_TRUE(kvtest::waitUntil([&] { return explorer->property("selectedFolder").toString() == projects; }))
        << explorer->property("selectedFolder").toString().toStdString();
}

TEST_F(PortalRun, TheEndOfARunShowsItsAlertOnThePortal)
{
    load();
    QMetaObject::invokeMethod(window.get(), "openSettings");
    auto* settings = qobject_cast<QQuickWindow*>(find("settingsWindow"));
    ASSERT_TRUE(settings && QTest::qWaitForWindowExposed(settings));
    find("settingsView", settings)->setProperty("selectedTab", 3);
    QObject* generate = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (generate = find("generateScreenshotsButton", settings)) != nullptr; }));
    kvtest::press(generate, "Generate Screenshots");
    QObject* selector = find("screenSelectorSheet", settings);
    ASSERT_TRUE(selector);
    ASSERT_TRUE(kvtest::waitUntil([&] { return selector->property("opened").toBool(); }));
    kvtest::press(find("generateButton", settings), "Generate 1 Screenshots");
    ASSERT_TRUE(run.isRunning());
    EXPECT_TRUE(kvtest::waitUntil([&] { return !settings->isVisible(); }));

    // The settings opened during the run: the portal's header follows it.
    content->setProperty("showSettings", true);
    QObject* sheetView = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (sheetView = find("settingsView", content)) != nullptr; }));
    EXPECT_EQ(sheetView->property("selectedTab").toInt(), 0) << "the settings open on General";
    sheetView->setProperty("selectedTab", 3);
    QObject* header = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (header = find("generateScreenshotsButton", content)) != nullptr; }));
    EXPECT_EQ(header->property("text").toString(), "Generating...");
    EXPECT_FALSE(header->property("enabled").toBool());
    content->setProperty("showSettings", false);

    // The end: the settings sheet again, on the portal, with the run's alert.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !run.isRunning(); }, 20000));
    EXPECT_EQ(captured, QStringList{"01_Dashboard"});
    EXPECT_TRUE(content->property("showSettings").toBool());
    QObject* alert = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (alert = find("screenshotsGeneratedAlert", content)) != nullptr; }));
    EXPECT_TRUE(alert->property("shown").toBool());
    EXPECT_EQ(alert->property("message").toString(),
              QString::fromUtf8("\u2705 Screenshots saved to Desktop/Kestrelvault_Marketing/"));
    EXPECT_EQ(find("settingsView", content)->property("selectedTab").toInt(), 3);
    EXPECT_EQ(find("generateScreenshotsButton", content)->property("text").toString(), "Generate Screenshots");
    kvtest::saveShot(quickWindow()->grabWindow(), "portal_run_completed");

    // "Open Folder" where no file manager can open: said in a dialog, not
    // only on standard error.
    const QString opener = home.writeFile("bin/opener", QByteArray("#!/bin/sh\n"
                                                                     "echo 'opener: no method available' >&2\n"
                                                                     "exit 3\n"));
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    service.clearNotice();
    service.setOpener(opener);
    kvtest::press(find("alertAcceptButton", alert), "Open Folder");
    QObject* notice = find("captureNoticeAlert");
    ASSERT_TRUE(notice);
    const bool told = kvtest::waitUntil([&] { return notice->property("shown").toBool(); });
    service.setOpener("/usr/bin/xdg-open");
    ASSERT_TRUE(told);
    EXPECT_TRUE(notice->property("message").toString().contains(service.marketingFolderPath()))
        << notice->property("message").toString().toStdString();
    EXPECT_EQ(notice->property("title").toString(), "Files Saved");
    kvtest::saveShot(quickWindow()->grabWindow(), "portal_run_folder_not_opened");
    service.clearNotice();

    // Once shown, the settings open on General again.
    const QPointer<QObject> shownBefore = find("settingsView", content);
    content->setProperty("showSettings", false);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !shownBefore; }));   // the closed sheet's view is gone
    content->setProperty("showSettings", true);
    ASSERT_TRUE(kvtest::waitUntil([&] { return (sheetView = find("settingsView", content)) != nullptr; }));
    EXPECT_EQ(sheetView->property("selectedTab").toInt(), 0);
    content->setProperty("showSettings", false);
}

// A folder the file manager could not open is told over the window the
// user asked in: the settings window's portal, or the main window (it used
// to come up on the main window, behind the settings window).
using OpenFolderNotice = kvtest::MainWindowTest;
TEST_F(OpenFolderNotice, ComesUpOverTheWindowTheUserActedIn)
{
    open();
    kv::ScreenshotService& service = kv::ScreenshotService::shared();
    const QString opener = home.writeFile("bin/opener", QByteArray("#!/bin/sh\nexit 3\n"));
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    service.setOpener(opener);
    QMetaObject::invokeMethod(window.get(), "openSettings");
    auto* settings = find<QQuickWindow>("settingsWindow");
    ASSERT_TRUE(settings && QTest::qWaitForWindowExposed(settings));
    find("settingsView", settings)->setProperty("selectedTab", 3);
    QObject* inMain = find("captureNoticeAlert");
    QObject* inSettings = find("settingsCaptureNoticeAlert", settings);
    ASSERT_TRUE(inMain && inSettings);
    const struct {
        QQuickWindow* actedIn;
        QObject* shows;
        QObject* staysClosed;
    } cases[] = {{settings, inSettings, inMain}, {win, inMain, inSettings}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actedIn->objectName().toStdString());
        c.actedIn->requestActivate();
        ASSERT_TRUE(kvtest::waitUntil([&] { return QGuiApplication::focusWindow() == c.actedIn; }));
        service.openFolder(home.path());
        ASSERT_TRUE(kvtest::waitUntil([&] { return c.shows->property("opened").toBool(); }));
        EXPECT_FALSE(c.staysClosed->property("visible").toBool());
        EXPECT_EQ(c.shows->property("title").toString(), "Files Saved");
        service.clearNotice();
        ASSERT_TRUE(kvtest::waitUntil([&] { return !c.shows->property("visible").toBool(); }));
    }
    service.setOpener("/usr/bin/xdg-open");
}

// The copywriter's results, shown after "Generate Viral Copy" in the
// settings sheet below its scrolled part, are drawn inside the sheet: none
// of them shows past its bottom edge, and scrolling to the end of the page
// shows them whole.
class CopywriterInSettings : public kvtest::MainWindowTest {
protected:
    // Opens the settings sheet on its marketing tab and waits until it is at
    // rest with its "Generate Viral Copy" button there.
    void openCopywriter()
    {
        content->setProperty("showSettings", true);
        sheet = find("settingsSheet");
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
        QObject* view = find("settingsView");
        ASSERT_TRUE(view);
        view->setProperty("selectedTab", 3);
        ASSERT_TRUE(kvtest::waitUntil([&] { return (generate = find("aiGenerateButton")) != nullptr; }));
        ASSERT_TRUE(kvtest::waitForStill(sheet));
    }
    QObject* sheet = nullptr;
    QObject* generate = nullptr;
};

TEST_F(CopywriterInSettings, GeneratedCopyStaysInsideTheSheet)
{
    kv::AffiliateAIService& ai = kv::AffiliateAIService::shared();
    ai.setProvider(kv::AIProvider::Hosted);
    const int delay = ai.hostedDelayMs;
    ai.hostedDelayMs = 10;
    open();
    win->resize(1366, 768);
    ASSERT_NO_FATAL_FAILURE(openCopywriter());
    const QImage before = win->grabWindow();
    kvtest::press(generate, "Generate Viral Copy");
    auto* results = find<QQuickItem>("aiResults");
    auto* text = find<QQuickItem>("aiResultText");
    ASSERT_TRUE(results && text);
    ASSERT_TRUE(kvtest::waitUntil([&] { return results->isVisible(); }));
    ASSERT_TRUE(text->property("text").toString().startsWith("[Limited API Mode]"));
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    kvtest::saveShot(win->grabWindow(), "copywriter-results");

    auto* panel = sheet->property("contentItem").value<QQuickItem*>();
    auto* mode = find<QQuickItem>("webToolsMode");
    ASSERT_TRUE(panel && mode);
    auto* flick = mode->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(flick && flick->inherits("QQuickFlickable"));
    const QRectF sheetBox = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    const QRectF viewBox = flick->mapRectToScene(QRectF(0, 0, flick->width(), flick->height()));
    EXPECT_LE(viewBox.bottom(), sheetBox.bottom() + 0.5);
    // Below the sheet the window looks as it did before: nothing of the
    // results is drawn there.
    const QImage after = win->grabWindow();
    const qreal dpr = qreal(after.width()) / win->width();
    const QRect below = QRectF(QPointF(viewBox.left(), sheetBox.bottom() + 2) * dpr,
                               QPointF(viewBox.right(), win->height()) * dpr).toAlignedRect();
    ASSERT_GT(below.height(), 10) << "no room below the sheet to look at";
    const QImage was = before.copy(below).convertToFormat(QImage::Format_RGB32);
    const QImage is = after.copy(below).convertToFormat(QImage::Format_RGB32);
    int changed = 0;
    for (int y = 0; y < is.height(); ++y)
        for (int x = 0; x < is.width(); ++x)
            changed += is.pixel(x, y) != was.pixel(x, y);
    EXPECT_EQ(changed, 0) << "pixels drawn below the sheet's bottom edge";
    // The view holds the results: at its end they are in sight, whole.
    const QRectF inContent = results->mapRectToItem(flick->property("contentItem").value<QQuickItem*>(),
                                                    QRectF(0, 0, results->width(), results->height()));
    EXPECT_GE(flick->property("contentHeight").toReal() + 0.5, inContent.bottom());
    flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toReal() - flick->height()));
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    const QRectF shown = results->mapRectToScene(QRectF(0, 0, results->width(), results->height()));
    EXPECT_LE(shown.bottom(), viewBox.bottom() + 0.5);
    EXPECT_GE(shown.top(), viewBox.top() - 0.5);
    kvtest::saveShot(win->grabWindow(), "copywriter-results-scrolled");
    ai.hostedDelayMs = delay;
    content->setProperty("showSettings", false);
}

// A server that refuses with a 404 and no body: the failure shows where the
// user looks, at 1366 × 768 and at 1920 × 1080 at 150 %. The results land in
// sight (the page scrolls to them) with the reason in them and a note that
// the request failed; the results take the focus. The button is clicked
// as it shows at the page's foot before any scrolling.
TEST_F(CopywriterInSettings, AFailureShowsInTheResultsInSight)
{
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        kvtest::rerunInChild({{"QT_SCALE_FACTOR", "1.5"}});
        if (HasFailure())
            return;
    }
    kvtest::LocalServer server;
    server.response = kvtest::LocalServer::reply(404, "", "Not Found");
    kv::AffiliateAIService& ai = kv::AffiliateAIService::shared();
    ai.setProvider(kv::AIProvider::Custom);
    ai.setEndpointURL(server.url());
    open();
    win->resize(win->devicePixelRatio() > 1.25 ? QSize(1280, 720) : QSize(1366, 768));
    ASSERT_NO_FATAL_FAILURE(openCopywriter());
    auto* mode = find<QQuickItem>("webToolsMode");
    ASSERT_TRUE(mode);
    auto* flick = mode->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(flick);
    // The page scrolled so that only the button's top shows at its foot, as
    // a user meets it before scrolling: a click there generates (the page's
    // unseen sideways bar lay over it and took the click).
    auto* button = qobject_cast<QQuickItem*>(generate);
    ASSERT_TRUE(button);
    const qreal buttonTop = button->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
    flick->setProperty("contentY", buttonTop - flick->height() + 8);
    ASSERT_TRUE(kvtest::waitForStill(flick));
    const QPointF foot = flick->mapToScene(QPointF(button->mapToItem(flick, QPointF(button->width() / 2, 0)).x(), flick->height() - 4));
    ASSERT_TRUE(button->contains(button->mapFromScene(foot))) << "the button's top is at the page's foot";
    QTest::mouseClick(win, Qt::LeftButton, {}, foot.toPoint());
    auto* results = find<QQuickItem>("aiResults");
    auto* text = find<QQuickItem>("aiResultText");
    auto* note = find<QQuickItem>("aiFailureNote");
    ASSERT_TRUE(results && text && note);
    ASSERT_TRUE(kvtest::waitUntil([&] { return results->isVisible() && note->isVisible(); }))
        << "a click on the button at the page's foot generated nothing";
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(text->property("text").toString(),
              "Error parsing response: The server answered with HTTP status 404 (Not Found) and no explanation. "
              "Check the endpoint and model in your AI settings.");
    ASSERT_TRUE(kvtest::waitUntil([&] { return text->hasActiveFocus(); }));
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    ASSERT_TRUE(kvtest::waitForStill(flick));
    const QRectF viewBox = flick->mapRectToScene(QRectF(0, 0, flick->width(), flick->height()));
    const QRectF noteBox = note->mapRectToScene(QRectF(0, 0, note->width(), note->height()));
    const QRectF textBox = text->mapRectToScene(QRectF(0, 0, text->width(), std::min<qreal>(text->height(), 40)));
    const QRectF sceneBox(QPointF(0, 0), win->size());
    for (const auto& [what, box] : {std::pair{"the failure note", noteBox}, std::pair{"the reason", textBox}}) {
        EXPECT_TRUE(viewBox.contains(box) && sceneBox.contains(box))
            << what << " at " << box.top() << "–" << box.bottom() << ", the page shows " << viewBox.top() << "–"
            << viewBox.bottom() << " (scale " << win->devicePixelRatio() << ")";
    }
    // The reason is drawn in the box: light text on its dark fill (it was
    // left blank at 150 %).
    const QImage shot = win->grabWindow();
    kvtest::saveShot(shot, QStringLiteral("copywriter-failure-%1").arg(win->width()));
    const qreal dpr = qreal(shot.width()) / win->width();
    const QRect firstLine = QRectF(textBox.topLeft() * dpr, QSizeF(std::min<qreal>(textBox.width(), 400), 30) * dpr).toRect();
    int lit = 0;
    for (int y = firstLine.top(); y <= firstLine.bottom(); ++y)
        for (int x = firstLine.left(); x <= firstLine.right(); ++x)
            lit += qGray(shot.pixel(x, y)) > 170;
    EXPECT_GT(lit, 100) << "no text drawn in the results box at scale " << dpr;
    content->setProperty("showSettings", false);
    ai.setEndpointURL(QString());
}

// A sheet of the settings window gives the keys back when it closes: after
// the comparison builder closes with Escape, Escape (and, the next time,
// Ctrl+W) closes the settings window.
using SettingsKeys = kvtest::MainWindowTest;

TEST_F(SettingsKeys, EscapeAndCloseKeepWorkingAfterASheetCloses)
{
    load();
    auto* settings = qobject_cast<QQuickWindow*>(find("settingsWindow"));
    ASSERT_TRUE(settings);
    for (const QKeyCombination& closeKeys : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        QMetaObject::invokeMethod(window.get(), "openSettings");
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        QObject* view = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] { return (view = find("settingsView", settings)) != nullptr; }));
        view->setProperty("selectedTab", 3);
        QObject* open = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] { return (open = find("openBuilderButton", settings)) != nullptr; }));
        kvtest::press(open, "Open Builder");
        QObject* builder = find("comparisonBuilderSheet", settings);
        ASSERT_TRUE(builder);
        ASSERT_TRUE(kvtest::waitUntil([&] { return builder->property("opened").toBool(); }));
        QTest::keyClick(settings, Qt::Key_Escape);
        ASSERT_TRUE(kvtest::waitUntil([&] { return !builder->property("visible").toBool(); }));
        EXPECT_TRUE(settings->isVisible());

        QTest::keyClick(settings, closeKeys.key(), closeKeys.keyboardModifiers());
        EXPECT_TRUE(kvtest::waitUntil([&] { return !settings->isVisible(); }, 20000))
            << QKeySequence(closeKeys).toString().toStdString() << " did nothing";
    }
}

} // namespace
