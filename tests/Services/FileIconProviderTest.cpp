// File icons reach the screens through an asynchronous provider: the disk is
// read (stat, MIME sniffing, the icon theme) on a worker, never on the
// window's thread.
#include "App/QmlRegistration.h"
#include "Platform/PictureInput.h"
#include "Services/FileIcons.h"
#include "support/Fifo.h"
#include "support/OpenWatch.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(FileIconProvider, TheEnginesFileIconsLoadAsynchronously)
{
    QQmlEngine engine;
    kv::configureEngine(engine);
    QQmlImageProviderBase* provider = engine.imageProvider(QStringLiteral("fileicon"));
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->imageType(), QQmlImageProviderBase::ImageResponse);
}

TEST(FileIconProvider, AnswersEachKindOfRequestAtTheRequestedSize)
{
    kvtest::TempHome home;
    const QString file = home.writeFile("Documents/notes.txt", QByteArray("hello"));
    const QString folder = home.mkdir("Documents/Old Stuff");
    kv::FileIconProvider provider;
    for (const QString& id : {QString::fromUtf8(QUrl::toPercentEncoding(file)),
                              QString::fromUtf8(QUrl::toPercentEncoding(folder)),
                              QString::fromUtf8(QUrl::toPercentEncoding(home.path() + "/missing file")),
                              QStringLiteral("icon:application-x-executable")}) {
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize(48, 48)));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        ASSERT_TRUE(finished.wait(20000)) << id.toStdString();
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        ASSERT_TRUE(texture) << id.toStdString();
        // Drawn no larger than asked.
        EXPECT_GT(texture->image().width(), 0) << id.toStdString();
        EXPECT_LE(texture->image().width(), 48) << id.toStdString();
        EXPECT_TRUE(response->errorString().isEmpty());
    }
}

// Qt Quick connects to finished() only once the provider has handed the
// response over: a picture drawn before that must still be told.
TEST(FileIconProvider, APictureDrawnBeforeAnyoneListensIsStillTold)
{
    kvtest::TempHome home;
    const QString file = home.writeFile("Documents/notes.txt", QByteArray("hello"));
    std::unique_ptr<QQuickImageResponse> response;
    {
        kv::FileIconProvider provider;
        response.reset(provider.requestImageResponse(QString::fromUtf8(QUrl::toPercentEncoding(file)), QSize(48, 48)));
    } // the provider waits for its pool as it goes: the picture is drawn by now
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    ASSERT_TRUE(finished.wait(20000));
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    ASSERT_TRUE(texture);
    EXPECT_GT(texture->image().width(), 0);
}

namespace {

QByteArray png(QColor colour, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The icon theme may sit in the user's own icon folder, which anything the
// user runs can fill. Its icons are read as pictures of the user's: an SVG
// icon that names a named pipe, another picture or an external entity is
// drawn without opening any of them, a named pipe at an icon's name is passed
// over, and a plain icon still draws, scaled to the size asked for.
TEST(FileIconProvider, ThemeIconsOpenNothingTheyName)
{
    kvtest::TempHome home;
    kvtest::OpenWatch watch;
    const QString pipe = home.path() + "/pipe.png";
    ASSERT_TRUE(kvtest::makeFifo(pipe));
    watch.watchPipe(pipe);
    const QString red = home.writeFile("red.png", png(Qt::red, 40));
    watch.watchFile(red);
    const QByteArray p = QFile::encodeName(pipe), r = QFile::encodeName(red);

    const QString theme = home.mkdir(".local/share/icons/Hostile");
    home.writeFile(".local/share/icons/Hostile/index.theme",
                   "[Icon Theme]\nName=Hostile\nDirectories=16x16/apps,48x48/apps,scalable/apps\n\n"
                   "[16x16/apps]\nSize=16\nType=Fixed\n\n[48x48/apps]\nSize=48\nType=Fixed\n\n"
                   "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    const QString hostile = home.writeFile(
        ".local/share/icons/Hostile/scalable/apps/hostile-app.svg",
        "<!DOCTYPE svg [<!ENTITY a SYSTEM \"" + p + "\"><!ENTITY b SYSTEM \"" + r + "\">]>"
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="40" height="40">)"
        R"(<rect width="40" height="40" fill="white"/><text>&a;&b;</text>)"
        R"(<image width="40" height="40" href=")" + p + R"("/><image width="40" height="40" xlink:href=")" + r +
        R"("/></svg>)");
    home.mkdir(".local/share/icons/Hostile/48x48/apps");
    const QString pipedIcon = theme + "/48x48/apps/piped-app.png";
    ASSERT_TRUE(kvtest::makeFifo(pipedIcon));
    watch.watchPipe(pipedIcon);
    home.writeFile(".local/share/icons/Hostile/16x16/apps/plain-app.png", png(Qt::blue, 16));

    const QString previousTheme = QIcon::themeName();
    const QStringList previousPaths = QIcon::themeSearchPaths();
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeName(previousTheme);
        QIcon::setThemeSearchPaths(previousPaths);
    });
    QIcon::setThemeSearchPaths(QStringList{home.path() + "/.local/share/icons"} + previousPaths);
    QIcon::setThemeName("Hostile");

    const auto centre = [](const QImage& i) { return i.pixelColor(i.width() / 2, i.height() / 2); };
    // The symbols read their theme's SVG files through the same clean-up. (A
    // pipe given to it by name is looked at without waiting, which the watch
    // would take for an open: that one is only checked not to hold it.)
    EXPECT_TRUE(kvtest::withoutWaitingOnPipe(pipe, [&] { return kv::Svg::readDocument(pipe); }).isEmpty());
    EXPECT_FALSE(watch.run([&] { return kv::Svg::readDocument(hostile); }).isEmpty());

    const QImage drawn = watch.run([] { return kv::FileIcons::iconImage("icon:hostile-app", 32); });
    EXPECT_EQ(drawn.size(), QSize(32, 32));
    EXPECT_EQ(centre(drawn), QColor(Qt::white));

    const QImage passedOver = watch.run([] { return kv::FileIcons::iconImage("icon:piped-app", 32); });
    EXPECT_EQ(centre(passedOver).alpha(), 0);

    const QImage plain = watch.run([] { return kv::FileIcons::iconImage("icon:plain-app", 32); });
    EXPECT_EQ(plain.size(), QSize(32, 32));
    EXPECT_EQ(centre(plain), QColor(Qt::blue));

    EXPECT_TRUE(watch.opened().isEmpty()) << watch.opened().join(", ").toStdString();
}

} // namespace
