#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Marketing/ScreenshotService.h"
#include "Platform/NotificationCenter.h"
#include "Services/SystemSpecsService.h"
#include "support/QmlTestSupport.h"

#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

class CapturePicture : public kvtest::MainWindowTest {
protected:
    void TearDown() override
    {
        PrivacyScreenshotKit::shared().setEnabled(false);
        DemoBadge::setMarketingMode(false);
        NotificationCenter::defaultCenter().post(Notifications::demoModeChanged);
        MainWindowTest::TearDown();
    }
};

// The kit's camera button floats over the window, but a picture the
// marketing kit takes of the window never shows it; afterwards it is back.
TEST_F(CapturePicture, TheCaptureButtonIsNeverInTheMarketingPictures)
{
    load();
    PrivacyScreenshotKit::shared().setEnabled(true);
    auto* button = find<QQuickItem>("inAppCaptureButton");
    ASSERT_TRUE(button);
    ASSERT_TRUE(kvtest::waitUntil([&] { return button->isVisible() && button->opacity() == 1.0; }));
    QTest::qWait(100);
    const double dpr = quickWindow()->devicePixelRatio();
    // A point of the button's face beside its glyph.
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2 - 17)) * dpr;
    // The face in the accent blue, whatever the edge's smoothing does to it.
    const auto onFace = [](QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 90; };

    const QImage before = quickWindow()->grabWindow();
    ASSERT_TRUE(before.rect().contains(centre.toPoint()));
    ASSERT_TRUE(onFace(before.pixel(centre.toPoint()))) << "the button is where the test looks";

    const QImage picture = ScreenshotService::grabWindow(quickWindow());
    ASSERT_FALSE(picture.isNull());
    EXPECT_FALSE(onFace(picture.pixel(centre.toPoint()))) << "the button is in the picture";
    EXPECT_TRUE(kvtest::waitUntil([&] { return button->opacity() == 1.0 && button->isEnabled(); }));
}

// In demo data, as the scripted run shows it, the dashboard names the demo
// disk beside the demo figures, not the computer's own disk.
TEST_F(CapturePicture, TheDashboardNamesTheDemoDiskInDemoData)
{
    load();
    SystemSpecsService::shared().publish({}, "Real Disk", "Debian");
    const auto diskLine = [&]() -> QString {
        for (QQuickItem* text : kvtest::visibleTexts(quickWindow()->contentItem()))
            if (text->property("text").toString().startsWith("Startup Disk: "))
                return text->property("text").toString();
        return {};
    };
    ASSERT_TRUE(kvtest::waitUntil([&] { return diskLine() == "Startup Disk: Real Disk"; })) << diskLine().toStdString();

    DemoBadge::setMarketingMode(true);
    NotificationCenter::defaultCenter().post(Notifications::demoModeChanged);
    const QString demoDisk = DemoDataService::shared().profile().internalDrive.name;
    ASSERT_FALSE(demoDisk.isEmpty());
    EXPECT_TRUE(kvtest::waitUntil([&] { return diskLine() == "Startup Disk: " + demoDisk; })) << diskLine().toStdString();
}

// A one-off capture whose file manager cannot be opened: the opener's
// complaints stay off the terminal and the user is told where the file is.
TEST_F(CapturePicture, AFileManagerThatCannotOpenIsToldNotPrinted)
{
    load();
    const QString opener = home.writeFile("bin/opener", QByteArray("#!/bin/sh\n"
                                                                     "echo 'opener: no method available' >&2\n"
                                                                     "echo 'opener: line two' >&2\n"
                                                                     "exit 3\n"));
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScreenshotService& service = ScreenshotService::shared();
    service.clearNotice();
    service.setOpener(opener);
    testing::internal::CaptureStderr();
    service.captureCurrentScreen();
    QObject* alert = find("captureNoticeAlert");
    ASSERT_TRUE(alert);
    const bool told = kvtest::waitUntil([&] { return alert->property("shown").toBool(); }, 10000);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    service.setOpener("/usr/bin/xdg-open");
    ASSERT_TRUE(told);
    const QString message = alert->property("message").toString();
    EXPECT_TRUE(message.contains(home.path() + "/Desktop/Kestrelvault_Marketing")) << message.toStdString();
    EXPECT_TRUE(message.contains("KVT_")) << message.toStdString();
    EXPECT_EQ(stderrText.find("no method available"), std::string::npos) << stderrText;
    service.clearNotice();

    // An opener that cannot even start is told the same way.
    service.setOpener(home.path() + "/bin/missing");
    service.revealCapture(home.path() + "/Desktop/Kestrelvault_Marketing/shot.png");
    EXPECT_TRUE(kvtest::waitUntil([&] { return service.notice().contains("shot.png"); }));
    service.setOpener("/usr/bin/xdg-open");
    service.clearNotice();
}

} // namespace
