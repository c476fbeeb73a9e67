// File icons reach the screens through an asynchronous provider: the disk is
// read (stat, MIME sniffing, the icon theme) on a worker, never on the
// window's thread.
#include "App/QmlRegistration.h"
#include "Services/FileIcons.h"
#include "support/TempHome.h"

#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QSignalSpy>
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
        // A theme without that size gives its nearest smaller one.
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

} // namespace
