#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Platform/Paths.h"
#include "Services/QuickLookPreview.h"
#include "PreviewFixtures.h"
#include "support/Fifo.h"
#include "support/HeicFixture.h"
#include "support/OpenWatch.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"
#include "support/VideoFixture.h"

#include <QAccessible>
#include <QRandomGenerator>
#include <QMediaPlayer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// Saves what the window shows when KV_RENDER_DIR names a folder.
void grab(QQuickWindow& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("KV_RENDER_DIR");
    if (!dir.isEmpty())
        window.grabWindow().save(dir + "/" + name + ".png");
}

class PreviewViewsQml : public ::testing::Test {
protected:
    // A Quick Look window, as the application makes it; null, with a
    // failure, when it cannot be made.
    std::unique_ptr<QObject> makeQuickLookWindow()
    {
        QQmlComponent comp(&engine);
        comp.setData("import QtQuick\nimport Kestrelvault\nQuickLookWindow {}\n", QUrl());
        std::unique_ptr<QObject> panel(comp.create());
        EXPECT_TRUE(panel && qobject_cast<QQuickWindow*>(panel.get())) << comp.errorString().toStdString();
        return panel;
    }
    void SetUp() override
    {
        kv::prepareLaunch();
        kv::chooseMediaBackend();
        kv::registerQmlTypes();
        kv::configureEngine(engine);
        kvtest::qmlWarnings().clear();
        previous = qInstallMessageHandler(kvtest::captureQmlWarnings);
        window.setColor(Qt::black);
        window.resize(900, 800);
        window.show();
    }
    void TearDown() override
    {
        item.reset();
        qInstallMessageHandler(previous);
    }
    QQuickItem* load(const QString& type, const QVariantMap& props)
    {
        QQmlComponent comp(&engine);
        comp.setData(QStringLiteral("import QtQuick\nimport Kestrelvault\n%1 {}\n").arg(type).toUtf8(), QUrl());
        item.reset(qobject_cast<QQuickItem*>(comp.createWithInitialProperties(props)));
        if (!item) {
            ADD_FAILURE() << comp.errorString().toStdString();
            return nullptr;
        }
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(window.width(), window.height()));
        return item.get();
    }
    template <typename T = QObject>
    T* find(const char* name) const
    {
        return item ? item->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    kvtest::TempHome home;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
    QtMessageHandler previous = nullptr;
};

QString url(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

} // namespace

// The pane picks its viewer per kind, lists an archive and summarises a
// folder, all without a QML warning.
TEST_F(PreviewViewsQml, PaneShowsEachKind)
{
    const QString pdf = home.path() + "/Tax Return.pdf";
    kvtest::writePdf(pdf, {{"Federal tax return"}, {"State tax"}});
    const QString zip = home.path() + "/backup.zip";
    QStringList names;
    for (int i = 0; i < 120; ++i)
        names << QStringLiteral("f%1.txt").arg(i);
    kvtest::writeArchive(zip, "zip", names);
    const QString text = home.writeFile("notes.txt", "my passport number\n");
    home.mkdir("Taxes");
    home.writeFile("Taxes/a.pdf", 10);

    struct Case {
        QString url;
        const char* viewer;
    };
    for (const Case& c : {Case{url(pdf), "pdfPreviewView"}, Case{url(text), "textPreviewLoader"},
                          Case{url(zip), "filePreviewThumbnail"}}) {
        ASSERT_TRUE(load("FilePreviewPane", {{"url", c.url},
                                             {"name", QUrl(c.url).fileName()},
                                             {"size", 1234},
                                             {"matchedReasons", QStringList{"tax", "Tax Return", "passport"}},
                                             {"keywords", QStringList{"tax", "passport"}}}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return find(c.viewer) != nullptr; }, 20000)) << c.viewer;
        EXPECT_TRUE(kvtest::waitForStill(window.contentItem())) << c.viewer;
        grab(window, QFileInfo(QUrl(c.url).toLocalFile()).completeBaseName());
        // The file's own folder and text may be cut; every label must read.
        // (An archive's entries scroll out of sight, which the check cannot tell.)
        if (c.viewer == std::string("filePreviewThumbnail"))
            continue;
        const QStringList unreadable = kvtest::unreadableTexts(
            item.get(), window.grabWindow(), {home.path(), QUrl(c.url).fileName()});
        EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join('\n').toStdString();
    }
    auto* count = find("archiveCount");
    ASSERT_TRUE(count);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->property("text").toString() == "120 items"; }, 20000));
    EXPECT_EQ(find("archiveMore")->property("text").toString(), QStringLiteral("...and 70 more"));
    // Tags are de-duplicated: "tax" is inside "Tax Return".
    EXPECT_EQ(find("typeChip")->property("text").toString(), QStringLiteral("ZIP"));

    ASSERT_TRUE(load("FilePreviewPane", {{"url", url(home.path() + "/Taxes") + "/"}, {"name", "Taxes"}}));
    auto* folderCount = find("folderCount");
    ASSERT_TRUE(folderCount);
    EXPECT_TRUE(QTest::qWaitFor([&] { return folderCount->property("text").toString() == "1 items"; }, 20000));
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// The expanded preview: the navigator only while a keyword is active, its
// buttons move the text viewer, Close closes.
// A name that is not UTF-8 reaches the icon and thumbnail providers as its
// own bytes: its icon and its picture show, with no warning.
TEST_F(PreviewViewsQml, ANameThatIsNotUtf8KeepsItsIconAndThumbnail)
{
    const QString path = kv::Paths::fromNative(kv::Paths::toNative(home.path()) + "/\xE9t\xE9 photo.png");
    {
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::red);
        const QString plain = home.path() + "/plain.png";
        ASSERT_TRUE(photo.save(plain));
        ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), kv::Paths::toNative(path).constData()), 0);
    }
    // The temporary home cannot remove a name Qt cannot spell.
    const auto removeIt = qScopeGuard([&path] { ::unlink(kv::Paths::toNative(path).constData()); });
    ASSERT_TRUE(load("FileIconView", {{"path", path}, {"size", 64}}));
    QQuickItem* icon = nullptr;
    for (QQuickItem* child : item->childItems())
        if (child->inherits("QQuickImage") && child->isVisible())
            icon = child;
    ASSERT_TRUE(icon);
    EXPECT_TRUE(QTest::qWaitFor([&] { return icon->property("status").toInt() == 1; }, 10000))
        << "status " << icon->property("status").toInt();

    ASSERT_TRUE(load("FilePreviewThumbnail", {{"path", path}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->property("hasPicture").toBool(); }, 10000));
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// Quick Look of a photo whose name is not UTF-8 shows the photo, and of a
// text file so named its text: the name reaches the system as its own bytes.
TEST_F(PreviewViewsQml, QuickLookOpensANameThatIsNotUtf8)
{
    const QByteArray dir = kv::Paths::toNative(home.path());
    const QString photo = kv::Paths::fromNative(dir + "/caf\xE9.jpg");
    const QString text = kv::Paths::fromNative(dir + "/r\xE9sum\xE9.txt");
    const auto removeThem = qScopeGuard([&] {
        ::unlink(kv::Paths::toNative(photo).constData());
        ::unlink(kv::Paths::toNative(text).constData());
    });
    {
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::green);
        const QString plain = home.path() + "/plain.jpg";
        ASSERT_TRUE(picture.save(plain));
        ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), kv::Paths::toNative(photo).constData()), 0);
        const QString plainText = home.writeFile("plain.txt", "line one\n");
        ASSERT_EQ(::rename(QFile::encodeName(plainText).constData(), kv::Paths::toNative(text).constData()), 0);
    }

    ASSERT_TRUE(load("QuickLookPreviewView", {{"path", photo}}));
    QQuickItem* image = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QQuickItem* i : item->findChildren<QQuickItem*>())
            if (i->inherits("QQuickImage") && i->property("status").toInt() == 1 && i->property("implicitWidth").toReal() > 1)
                image = i;
        return image != nullptr;
    }, 10000)) << "the photo never showed";
    grab(window, "quicklook-not-utf8");
    for (QObject* t : item->findChildren<QObject*>())
        if (t->inherits("QQuickText"))
            EXPECT_NE(t->property("text").toString(), QStringLiteral("The file is no longer there."));

    ASSERT_TRUE(load("QuickLookPreviewView", {{"path", text}}));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (QObject* t : item->findChildren<QObject*>())
            if (t->inherits("QQuickTextEdit") && t->property("text").toString() == QStringLiteral("line one\n"))
                return true;
        return false;
    }, 5000)) << "the text never showed";
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// The picture is fitted and clipped to rounded corners of 12 points; the
// play badge casts a soft shadow.
TEST_F(PreviewViewsQml, ThumbnailHasRoundedCornersAndTheBadgeAShadow)
{
    window.setColor(Qt::white);
    const QString photo = home.path() + "/wide.png";
    QImage wide(800, 400, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(photo));
    ASSERT_TRUE(load("FilePreviewThumbnail", {{"path", photo}}));
    item->setSize(QSizeF(400, 400));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->property("hasPicture").toBool(); }, 10000));
    auto* picture = find<QQuickItem>("thumbnailPicture");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->property("cornerRadius").toReal(), 12.0);
    EXPECT_EQ(picture->size(), QSizeF(400, 200)) << "the picture as fitted, not the whole space";
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    QImage shot = window.grabWindow();
    grab(window, "thumbnail-corners");
    const QPointF origin = picture->mapToScene({0, 0});
    const auto at = [&](qreal x, qreal y) { return shot.pixelColor(QPoint(int(origin.x() + x), int(origin.y() + y))); };
    EXPECT_EQ(at(200, 100), QColor(Qt::red)) << "the middle";
    EXPECT_EQ(at(20, 0.5), QColor(Qt::red)) << "the top edge past the corner";
    EXPECT_EQ(at(0.5, 0.5), QColor(Qt::white)) << "the corner is cut away";
    EXPECT_EQ(at(399.5, 199.5), QColor(Qt::white)) << "the corner is cut away";

    // A sound file: no picture, the placeholder, and the badge over it.
    ASSERT_TRUE(load("FilePreviewThumbnail", {{"path", home.path() + "/song.mp3"}}));
    item->setSize(QSizeF(400, 400));
    auto* badge = find<QQuickItem>("playBadge");
    ASSERT_TRUE(badge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return badge->isVisible() && !item->property("hasPicture").toBool(); }, 10000));
    EXPECT_EQ(badge->property("glowRadius").toReal(), 4.0);
    EXPECT_EQ(badge->property("glowColor").value<QColor>(), QColor::fromRgbF(0, 0, 0, 0.33));
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    // Just outside the glyph's circle, above it where no icon is drawn, the
    // shadow darkens the placeholder's grey. The shadow is a canvas that
    // paints once the glyph's picture has loaded, which may be a frame or
    // more after the scene stands still: looked for until it shows.
    const QPointF centre = badge->mapToScene(QPointF(badge->width() / 2, badge->height() / 2));
    int background = 0;
    int darkest = 255;
    const bool shadowed = kvtest::waitUntil([&] {
        shot = window.grabWindow();
        background = qGray(shot.pixel(int(centre.x()), int(centre.y()) - 60));
        darkest = 255;
        for (int dy = 18; dy <= 26; ++dy)
            darkest = std::min(darkest, qGray(shot.pixel(int(centre.x()), int(centre.y()) - dy)));
        return darkest < background - 8;
    });
    grab(window, "thumbnail-badge");
    EXPECT_TRUE(shadowed) << "a shadow darkens the background around the badge: darkest " << darkest << " on "
                          << background;
}

// A legacy Western text file (not UTF-8) reads the same in the pane's text
// view and in its match snippet: "café", never a Mac Roman "cafÈ".
TEST_F(PreviewViewsQml, LegacyTextReadsAlikeInPreviewAndSnippet)
{
    const QString file = home.writeFile("passport.txt", QByteArray("Scan of the passport from the caf\xE9 in Orl\xE9\x61ns"));
    ASSERT_TRUE(load("FilePreviewPane", {{"url", url(file)},
                                         {"name", "passport.txt"},
                                         {"matchedReasons", QStringList{"passport"}},
                                         {"selectedKeywords", QStringList{"passport"}},
                                         {"keywords", QStringList{"passport"}}}));
    QQuickItem* area = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (area = find<QQuickItem>("navigableTextArea")) != nullptr; }, 20000));
    EXPECT_EQ(area->property("text").toString(), QString::fromUtf8("Scan of the passport from the café in Orléans"));
    QObject* snippet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (snippet = find("snippetText")) && snippet->property("text").toString().contains("passport"); }, 20000));
    EXPECT_TRUE(snippet->property("text").toString().contains(QString::fromUtf8("café in Orl")))
        << snippet->property("text").toString().toStdString();
}

// A phone's HEIC photo has its picture in the pane's thumbnail and in the
// expanded preview, as any other photo does.
TEST_F(PreviewViewsQml, AHeicPhotoShowsInThePaneAndTheExpandedPreview)
{
    REQUIRE_HEIC_ENCODER();
    const QString photo = home.path() + "/IMG_0007.heic";
    ASSERT_TRUE(kvtest::writeHeic(photo, kvtest::halfRedHalfBlue()));
    ASSERT_TRUE(load("FilePreviewThumbnail", {{"path", photo}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->property("hasPicture").toBool(); }, 10000));

    ASSERT_TRUE(load("PreviewOverlay", {{"url", url(photo)}, {"previewActiveKeyword", ""}}));
    QQuickItem* image = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (image = find<QQuickItem>("expandedImage")) != nullptr; }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return image->property("status").toInt() == 1; }, 10000))
        << "status " << image->property("status").toInt();
    EXPECT_EQ(image->implicitWidth() / image->implicitHeight(), 1.5) << "the photo's own shape";
}

TEST_F(PreviewViewsQml, OverlayNavigatesAndCloses)
{
    const QString text = home.writeFile("notes.txt", "tax one\ntax two\ntax three\n");
    ASSERT_TRUE(load("PreviewOverlay", {{"url", url(text)}, {"previewActiveKeyword", ""}}));
    auto* navigator = find<QQuickItem>("matchNavigator");
    ASSERT_TRUE(navigator);
    EXPECT_FALSE(navigator->isVisible());

    item->setProperty("previewActiveKeyword", "tax");
    EXPECT_TRUE(navigator->isVisible());
    QQuickItem* area = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (area = find<QQuickItem>("navigableTextArea")) != nullptr; }, 20000));
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    grab(window, "overlay-text");

    ASSERT_TRUE(find("nextMatchButton"));
    ASSERT_TRUE(find("prevMatchButton"));
    QMetaObject::invokeMethod(find("nextMatchButton"), "clicked");
    EXPECT_EQ(area->property("selectedText").toString(), QStringLiteral("tax"));
    EXPECT_EQ(area->property("selectionStart").toInt(), 8);
    QMetaObject::invokeMethod(find("prevMatchButton"), "clicked");
    QMetaObject::invokeMethod(find("prevMatchButton"), "clicked");
    EXPECT_EQ(area->property("selectionStart").toInt(), 16);

    QSignalSpy closed(item.get(), SIGNAL(closeRequested()));
    QMetaObject::invokeMethod(find("closeButton"), "clicked");
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// The viewer area is dark behind the viewer (black at 0.85 over the
// backdrop), and the close hint stands 130 points above the bottom edge,
// with and without the match navigator in the bar.
TEST_F(PreviewViewsQml, OverlayLayersAndTheCloseHint)
{
    const QString zip = home.writeFile("backup.zip", "not really");
    ASSERT_TRUE(load("PreviewOverlay", {{"url", url(zip)}, {"previewActiveKeyword", ""}}));
    auto* area = find<QQuickItem>("viewerArea");
    auto* layer = find<QQuickItem>("viewerAreaBackground");
    auto* hint = find<QQuickItem>("closeHint");
    auto* bar = find<QQuickItem>("actionBar");
    ASSERT_TRUE(area && layer && hint && bar);
    for (const char* keyword : {"", "tax"}) {
        SCOPED_TRACE(keyword);
        item->setProperty("previewActiveKeyword", keyword);
        ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
        grab(window, QStringLiteral("overlay-card%1").arg(*keyword ? "-navigator" : ""));
        EXPECT_EQ(layer->mapRectToItem(area, QRectF(0, 0, layer->width(), layer->height())),
                  QRectF(0, 0, area->width(), area->height()));
        const QColor dark = layer->property("color").value<QColor>();
        EXPECT_EQ(dark.rgb() & 0xffffff, 0u);
        EXPECT_NEAR(dark.alphaF(), 0.85, 0.01);
        EXPECT_DOUBLE_EQ(hint->mapToItem(item.get(), QPointF(0, hint->height())).y(), item->height() - 130);
        // The bar keeps its 20 points, and the column's 40, below it.
        EXPECT_DOUBLE_EQ(bar->mapToItem(item.get(), QPointF(0, bar->height())).y(), item->height() - 60);
    }
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// A right click on the viewer opens the four-item menu, also over the text
// view, which takes every press of its own.
TEST_F(PreviewViewsQml, OverlayViewerHasItsMenu)
{
    const QString text = home.writeFile("notes.txt", "tax one\n");
    const QString zip = home.writeFile("backup.zip", "not really");
    struct Case {
        QString path;
        const char* ready;
    };
    for (const Case& c : {Case{text, "navigableTextArea"}, Case{zip, "fileCard"}}) {
        ASSERT_TRUE(load("PreviewOverlay", {{"url", url(c.path)}, {"previewActiveKeyword", ""}}));
        QQuickItem* viewer = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (viewer = find<QQuickItem>(c.ready)) && viewer->isVisible(); }, 20000))
            << c.ready;
        ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
        QObject* menu = find("viewerMenu");
        ASSERT_TRUE(menu);
        const QPointF centre = viewer->mapToScene(QPointF(viewer->width() / 2, viewer->height() / 2));
        QTest::mouseClick(&window, Qt::RightButton, {}, centre.toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }, 20000)) << c.ready;
        QStringList items;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            if (entry && entry->isVisible())
                items << entry->property("text").toString();
        }
        ASSERT_EQ(items.size(), 4) << c.ready << ": " << items.join(", ").toStdString();
        EXPECT_EQ(items.mid(0, 3), QStringList({"Share...", "Email", "Open"})) << c.ready;
        EXPECT_TRUE(items[3].startsWith("Show in ")) << c.ready;
        QMetaObject::invokeMethod(menu, "close");
    }
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

namespace {

// The image element below `root` called `name`, or else the first one.
QQuickItem* imageIn(QQuickItem* root, const char* name)
{
    if (auto* named = root->findChild<QQuickItem*>(QString::fromLatin1(name)))
        return named;
    for (QQuickItem* i : root->findChildren<QQuickItem*>())
        if (i->inherits("QQuickImage"))
            return i;
    return nullptr;
}

enum ImageStatus { Null = 0, Ready = 1, Loading = 2, Error = 3 };

} // namespace

// Every view that draws a picture of the user's file, given a named pipe by
// that name, draws nothing and leaves no loader waiting in open() (which
// would keep the process from ever exiting); given a real picture, it draws
// it. (Quick Look judges a pipe "other" and draws no picture; its picture
// source is the same as these, QuickLookTest checks.)
TEST_F(PreviewViewsQml, APipeAtAPicturesNameIsNeverOpenedByTheLoader)
{
    struct View {
        const char* type;
        const char* image;
        std::function<QVariantMap(const QString& file)> props;
    };
    const std::vector<View> views = {
        {"PreviewOverlay", "expandedImage",
         [](const QString& f) { return QVariantMap{{"url", url(f)}, {"previewActiveKeyword", ""}}; }},
        {"ScreenshotThumbnail", "screenshotThumbnailImage", [](const QString& f) { return QVariantMap{{"url", url(f)}}; }},
        {"ScreenshotPreview", "previewImage", [](const QString& f) { return QVariantMap{{"url", url(f)}}; }},
    };
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (const View& v : views) {
        SCOPED_TRACE(v.type);
        const QString photo = home.path() + "/photo.png";
        QFile::remove(photo);
        ASSERT_TRUE(picture.save(photo));
        ASSERT_TRUE(load(v.type, v.props(photo)));
        QQuickItem* image = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            image = imageIn(item.get(), v.image);
            return image && image->property("status").toInt() == Ready && image->implicitWidth() > 1;
        }, 10000)) << "the picture never showed";

        const QString pipe = home.path() + "/pipe.png";
        ASSERT_TRUE(kvtest::makeFifo(pipe));
        ASSERT_TRUE(load(v.type, v.props(pipe)));
        const bool settled = QTest::qWaitFor([&] {
            image = imageIn(item.get(), v.image);
            return image && image->property("status").toInt() != Loading;
        }, 20000);
        EXPECT_TRUE(settled) << "the loader waits on the pipe";
        if (!settled) {
            // Lets the waiting loader go, so the test ends.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        } else {
            EXPECT_NE(image->property("status").toInt(), Ready);
        }
        item.reset();
        QFile::remove(pipe);
    }

    item.reset();
}

namespace {

// A tenth of a second of silence as 16-bit mono PCM in a WAV file, which
// every media backend reads without extra decoders.
QByteArray silentWav()
{
    constexpr quint32 rate = 8000, samples = rate / 10, dataBytes = samples * 2;
    QByteArray out;
    const auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff)); };
    const auto u16 = [&](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    out.append("RIFF");
    u32(36 + dataBytes);
    out.append("WAVEfmt ");
    u32(16);
    u16(1);            // PCM
    u16(1);            // mono
    u32(rate);
    u32(rate * 2);     // bytes per second
    u16(2);            // bytes per frame
    u16(16);           // bits per sample
    out.append("data");
    u32(dataBytes);
    out.append(QByteArray(dataBytes, '\0'));
    return out;
}

} // namespace

// The preview's player reads only the file it shows. A playlist saved as a
// video (it names a file beside it, a named pipe and a loopback URL), a pipe
// at a song's name and bytes that are no media at all never reach the player:
// the view says it cannot play them and nothing they name is opened or
// fetched. A real recording reaches it and loads. (CTest runs this once per
// media backend.)
TEST_F(PreviewViewsQml, MediaPlayerReadsOnlyTheFileItself)
{
    kvtest::OpenWatch watch;
    const QString sibling = home.writeFile("sib.mp4", 4096);
    watch.watchFile(sibling);
    const QString siblingPipe = home.path() + "/sib-pipe.mp4";
    ASSERT_TRUE(kvtest::makeFifo(siblingPipe));
    watch.watchPipe(siblingPipe);
    const QString playlist = home.writeFile(
        "x.mp4", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
                 "#EXTINF:10.0,\nsib.mp4\n#EXTINF:10.0,\nsib-pipe.mp4\n#EXTINF:10.0,\n" +
                     watch.url("/hls-seg.ts").toUtf8() + "\n#EXT-X-ENDLIST\n");
    // Not watched: our own checks open it without waiting and let go at once,
    // which the watch cannot tell from a reader that waits.
    const QString songPipe = home.path() + "/pipe.mp3";
    ASSERT_TRUE(kvtest::makeFifo(songPipe));
    const QString noise = home.writeFile("noise.mp3", QByteArray(64, 'x'));
    const QString wav = home.writeFile("tone.wav", silentWav());

    struct Case {
        QString path;
        bool plays;
    };
    for (const Case& c : {Case{playlist, false}, Case{songPipe, false}, Case{noise, false}, Case{wav, true}}) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(load("MediaPreviewView", {{"path", c.path}}));
        auto* player = item->property("player").value<QObject*>();
        ASSERT_TRUE(player);
        const QObject* source = item->property("source").value<QObject*>();
        // Settled once the file is judged and the player, if it was handed
        // anything, has loaded it or given up. The watch lets any open or
        // connection the player waits on go meanwhile, so that it settles.
        const auto settled = [&] {
            watch.poll();
            const auto status = player->property("mediaStatus").value<QMediaPlayer::MediaStatus>();
            return !(source && source->property("checking").toBool()) && status != QMediaPlayer::LoadingMedia &&
                   status != QMediaPlayer::StalledMedia && status != QMediaPlayer::BufferingMedia;
        };
        ASSERT_TRUE(QTest::qWaitFor(settled, 30000)) << "the player never settled";
        const auto status = player->property("mediaStatus").value<QMediaPlayer::MediaStatus>();
        if (c.plays) {
            EXPECT_EQ(status, QMediaPlayer::LoadedMedia);
            EXPECT_FALSE(find("mediaError")->property("visible").toBool());
            // A song plays only where there is a sound output to play it
            // on; without one the pane says so instead of pretending.
            const bool noOutput = source && source->property("noSoundOutput").toBool();
            EXPECT_EQ(find("mediaPlayButton")->property("enabled").toBool(), !noOutput);
            EXPECT_EQ(find("mediaNoSoundOutput")->property("visible").toBool(), noOutput);
            // The seek slider names itself to assistive tools.
            QAccessibleInterface* seek = QAccessible::queryAccessibleInterface(find("mediaSeekSlider"));
            ASSERT_TRUE(seek);
            EXPECT_EQ(seek->text(QAccessible::Name), QStringLiteral("Playback position"));
        } else {
            // The player holds nothing, so nothing more can be read later.
            EXPECT_EQ(status, QMediaPlayer::NoMedia);
            EXPECT_TRUE(player->property("source").toUrl().isEmpty());
            EXPECT_TRUE(find("mediaError")->property("visible").toBool());
            EXPECT_FALSE(find("mediaPlayButton")->property("enabled").toBool());
        }
        item.reset();
    }
    watch.poll();
    EXPECT_TRUE(watch.opened().isEmpty()) << watch.opened().join(", ").toStdString();
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

namespace {

// Where an Image draws its picture inside itself, in the window.
QRectF paintedRect(const QQuickItem* image)
{
    const qreal w = image->property("paintedWidth").toReal();
    const qreal h = image->property("paintedHeight").toReal();
    return QRectF(image->mapToScene({(image->width() - w) / 2, (image->height() - h) / 2}), QSizeF(w, h));
}

bool isRed(const QColor& c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; }

} // namespace

// The full-window preview rounds the corners of the picture itself, not of
// the box it is letterboxed in: just inside a wide picture's corner is the
// backdrop, its middle and its edges are the picture.
TEST_F(PreviewViewsQml, ExpandedPictureHasRoundedCorners)
{
    const QColor red(220, 30, 30);
    const QString photo = home.path() + "/wide.png";
    QImage wide(800, 400, QImage::Format_RGB32);
    wide.fill(red);
    ASSERT_TRUE(wide.save(photo));
    const QString clip = home.path() + "/wide.mp4";
    ASSERT_TRUE(kvtest::writeVideo(clip, 160, 64, 25, 25, [&](int) { return red; }));

    struct Case {
        const char* name;
        QString path;
        const char* picture;
    };
    for (const Case& c : {Case{"image", photo, "expandedImage"}, Case{"video", clip, "mediaPoster"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load("PreviewOverlay", {{"url", url(c.path)}, {"previewActiveKeyword", ""}}));
        QQuickItem* picture = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            picture = find<QQuickItem>(c.picture);
            return picture && picture->isVisible() && picture->property("status").toInt() == 1;
        }, 20000)) << "the picture never showed";
        ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
        grab(window, QStringLiteral("overlay-corners-") + c.name);
        const QImage shot = window.grabWindow();
        const QRectF r = paintedRect(picture);
        ASSERT_GT(r.width(), 100);
        ASSERT_LT(r.height(), r.width() * 0.6) << "a wide picture, letterboxed";
        const auto at = [&](qreal x, qreal y) { return shot.pixelColor(qRound(x), qRound(y)); };
        EXPECT_TRUE(isRed(at(r.center().x(), r.center().y()))) << at(r.center().x(), r.center().y()).name().toStdString();
        EXPECT_TRUE(isRed(at(r.left() + 3, r.center().y()))) << "left edge " << at(r.left() + 3, r.center().y()).name().toStdString();
        for (const QPointF corner : {QPointF(r.left() + 2, r.top() + 2), QPointF(r.right() - 2, r.top() + 2),
                                     QPointF(r.left() + 2, r.bottom() - 2), QPointF(r.right() - 2, r.bottom() - 2)})
            EXPECT_FALSE(isRed(at(corner.x(), corner.y())))
                << "corner at " << corner.x() << "," << corner.y() << " is " << at(corner.x(), corner.y()).name().toStdString();
    }
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// With nothing selected the detail column shows its symbol in the secondary
// colour (white at 0.55) at 0.3 opacity: white at 0.165 in all, not 0.3.
TEST_F(PreviewViewsQml, TheEmptyColumnsSymbolIsFaint)
{
    ASSERT_TRUE(load("EmptyPreviewPlaceholder", {}));
    auto* symbol = find<QQuickItem>("emptyPreviewSymbol");
    ASSERT_TRUE(symbol);
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    const QImage shot = window.grabWindow();
    grab(window, "empty-preview-placeholder");
    const qreal dpr = window.devicePixelRatio();
    const QRect box = QRectF(symbol->mapToScene({0, 0}) * dpr, symbol->size() * dpr).toRect();
    int brightest = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
    // Over the window's black the symbol's solid strokes are white at 0.165.
    EXPECT_NEAR(brightest, qRound(255 * 0.55 * 0.3), 4);
}

// A double click on the viewer itself closes the full-window preview, as the
// hint says, for every kind whose viewer has no double click of its own: the
// picture, the video, the text (which takes every press itself) and the file
// card. A single click there leaves it open.
TEST_F(PreviewViewsQml, ADoubleClickOnTheViewerCloses)
{
    const QString photo = home.path() + "/photo.png";
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    ASSERT_TRUE(picture.save(photo));
    const QString clip = home.path() + "/clip.mp4";
    ASSERT_TRUE(kvtest::writeVideo(clip, 160, 96, 25, 25, [](int) { return QColor(40, 120, 200); }));
    const QString text = home.writeFile("notes.txt", "tax one\ntax two\n");
    const QString zip = home.writeFile("backup.zip", "not really");

    struct Case {
        const char* kind;
        QString path;
        const char* viewer;
    };
    for (const Case& c : {Case{"image", photo, "expandedImage"}, Case{"media", clip, "mediaPoster"},
                          Case{"text", text, "navigableTextArea"}, Case{"card", zip, "fileCard"}}) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(load("PreviewOverlay", {{"url", url(c.path)}, {"previewActiveKeyword", ""}}));
        QQuickItem* viewer = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            viewer = find<QQuickItem>(c.viewer);
            return viewer && viewer->isVisible() && viewer->width() > 0
                   && (!viewer->inherits("QQuickImage") || viewer->property("status").toInt() == 1);
        }, 20000)) << "the viewer never showed";
        ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
        QSignalSpy closed(item.get(), SIGNAL(closeRequested()));
        const QPoint centre = viewer->mapToScene(QPointF(viewer->width() / 2, viewer->height() / 2)).toPoint();
        ASSERT_EQ(window.contentItem()->childAt(centre.x(), centre.y()), item.get());

        QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
        kvtest::drainEvents();
        EXPECT_EQ(closed.count(), 0) << "a single click closed it";
        QTest::mouseDClick(&window, Qt::LeftButton, {}, centre);
        kvtest::drainEvents();
        EXPECT_GE(closed.count(), 1) << "a double click on the viewer left it open";
    }
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// Quick Look plays a video in the previews' player, its first picture shown
// until it plays; a file named like a video that holds none keeps its icon
// and facts.
TEST_F(PreviewViewsQml, QuickLookPlaysAVideoOrElseShowsItsFacts)
{
    const QString clip = home.path() + "/clip.mp4";
    ASSERT_TRUE(kvtest::writeVideo(clip, 96, 64, 25, 25, [](int) { return QColor(220, 30, 30); }));
    const QString fake = home.writeFile("fake.mp4", "this is no video at all\n");

    ASSERT_TRUE(load("QuickLookPreviewView", {{"path", clip}}));
    QQuickItem* poster = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (poster = find<QQuickItem>("mediaPoster")) && poster->isVisible(); }, 20000))
        << "the video's picture never showed";
    EXPECT_TRUE(find<QQuickItem>("mediaPlayButton")->isVisible());
    EXPECT_EQ(find<QQuickItem>("quickLookFacts"), nullptr);
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    grab(window, "quicklook-video");
    const QImage shot = window.grabWindow();
    EXPECT_TRUE(isRed(shot.pixelColor(shot.width() / 2, shot.height() / 2))) << shot.pixelColor(shot.width() / 2, shot.height() / 2).name().toStdString();

    ASSERT_TRUE(load("QuickLookPreviewView", {{"path", fake}}));
    QQuickItem* frame = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        frame = find<QQuickItem>("quickLookVideoFrame");
        return frame && frame->property("status").toInt() != 2; // not loading
    }, 20000)) << "the player kept a file it may not have";
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(find<QQuickItem>("mediaPreviewView"), nullptr);
    auto* facts = find<QQuickItem>("quickLookFacts");
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->isVisible()) << "a file with no frame keeps its icon and facts";
    bool named = false;
    for (QObject* t : facts->findChildren<QObject*>())
        named = named || (t->inherits("QQuickText") && t->property("text").toString() == QStringLiteral("fake.mp4"));
    EXPECT_TRUE(named);
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    grab(window, "quicklook-not-a-video");
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// A damaged PDF opened in the quick preview window (the Duplicate Finder's
// eye) shows its icon, name, kind and size, as any file it cannot draw: one
// of random bytes, which no picture reader takes, and one that starts as a
// PDF and breaks after its first bytes, which the reader gives up on.
TEST_F(PreviewViewsQml, QuickLookShowsTheFactsOfADamagedPdf)
{
    QByteArray noise(3'000'000, Qt::Uninitialized);
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    noise[0] = 'x';   // whatever the seed, no reader's signature
    const QString random = home.writeFile(QString::fromUtf8("résumé_a.pdf"), noise);
    const QString broken = home.writeFile(QString::fromUtf8("résumé_b.pdf"), "%PDF-1.7\n" + noise.left(200'000));

    std::unique_ptr<QObject> panel = makeQuickLookWindow();
    auto* panelWindow = qobject_cast<QQuickWindow*>(panel.get());
    ASSERT_TRUE(panelWindow);
    kv::QuickLookPreview& peek = kv::QuickLookPreview::shared();
    const auto closeIt = qScopeGuard([&] { peek.closePreview(); });

    for (const QString& path : {random, broken}) {
        SCOPED_TRACE(path.toStdString());
        peek.showFile(path);
        QQuickItem* facts = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            facts = qobject_cast<QQuickItem*>(kvtest::findByName(panelWindow, "quickLookFacts"));
            return facts && facts->isVisible();
        }, 20000)) << "no facts shown";
        QStringList texts;
        for (QObject* t : facts->findChildren<QObject*>())
            if (t->inherits("QQuickText"))
                texts << t->property("text").toString();
        EXPECT_TRUE(texts.contains(kv::Paths::fileName(path))) << texts.join(" | ").toStdString();
        const QString size = path == random ? "3 MB" : "200 KB";
        EXPECT_TRUE(texts.contains(QStringLiteral("PDF document — ") + size)) << texts.join(" | ").toStdString();
        auto* icon = qobject_cast<QQuickItem*>(kvtest::findByName(facts, "quickLookIcon"));
        EXPECT_TRUE(icon && icon->isVisible() && icon->width() > 0);
        ASSERT_TRUE(kvtest::waitForStill(panelWindow->contentItem()));
        grab(*panelWindow, path == random ? "quicklook-random-pdf" : "quicklook-broken-pdf");
    }
    // The reader's own word on the broken one is the only message.
    kvtest::qmlWarnings().removeIf([](const QString& w) { return w.contains("The picture could not be read."); });
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// The Quick Look window opens with its keyboard on the preview, named by
// the file it shows, so a screen reader hears what opened.
TEST_F(PreviewViewsQml, QuickLookWindowOpensOnItsNamedPreview)
{
    const QString file = home.writeFile("notes.txt", QByteArray("a few words"));
    std::unique_ptr<QObject> panel = makeQuickLookWindow();
    auto* panelWindow = qobject_cast<QQuickWindow*>(panel.get());
    ASSERT_TRUE(panelWindow);
    kv::QuickLookPreview& peek = kv::QuickLookPreview::shared();
    const auto closeIt = qScopeGuard([&] { peek.closePreview(); });
    peek.showFile(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelWindow->isVisible() && panelWindow->activeFocusItem(); }, 5000))
        << "the window opened with nothing focused";
    QQuickItem* focused = panelWindow->activeFocusItem();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(focused);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->text(QAccessible::Name).contains("notes.txt")) << a->text(QAccessible::Name).toStdString();
}

// The embedded quick preview takes the keyboard as soon as it is shown, no
// click first: the page and arrow keys scroll its text at once.
TEST_F(PreviewViewsQml, QuickLookViewTakesTheKeyboardWhenShown)
{
    QByteArray lines;
    for (int i = 1; i <= 400; ++i)
        lines += "line " + QByteArray::number(i) + " of the contract\n";
    const QString text = home.writeFile("contract.txt", lines);
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ASSERT_TRUE(load("QuickLookPreviewView", {{"path", text}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->hasActiveFocus(); }, 5000)) << "the preview never took the keyboard";
    auto* scroll = find<QQuickItem>("quickLookTextScroll");
    ASSERT_TRUE(scroll);
    auto* flick = qvariant_cast<QQuickItem*>(scroll->property("contentItem"));
    ASSERT_TRUE(flick);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flick->property("contentHeight").toReal() > 2 * flick->height(); }, 5000));
    EXPECT_EQ(flick->property("contentY").toReal(), 0);

    QTest::keyClick(&window, Qt::Key_PageDown);
    const qreal paged = flick->property("contentY").toReal();
    EXPECT_GT(paged, flick->height() / 2) << "Page Down did not reach the preview";
    QTest::keyClick(&window, Qt::Key_Down);
    EXPECT_GT(flick->property("contentY").toReal(), paged);
    QTest::keyClick(&window, Qt::Key_Home);
    EXPECT_EQ(flick->property("contentY").toReal(), 0);
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

namespace {

// The current hit of the viewer the pane shows: the PDF's or the text's.
int currentHit(QQuickItem* root)
{
    if (auto* pdf = root->findChild<QQuickItem*>("pdfPreviewView"))
        return qvariant_cast<QObject*>(pdf->property("model"))->property("selectedMatch").toInt();
    if (auto* text = root->findChild<QQuickItem*>("navigableTextView"))
        return text->property("currentMatchIndex").toInt();
    return -2;
}

int hitCount(QQuickItem* root)
{
    if (auto* pdf = root->findChild<QQuickItem*>("pdfPreviewView"))
        return qvariant_cast<QObject*>(pdf->property("model"))->property("matchCount").toInt();
    if (auto* text = root->findChild<QQuickItem*>("navigableTextView"))
        return text->property("matchCount").toInt();
    return 0;
}

// `top` at its own alpha over the opaque `bottom`, as the renderer blends.
QColor over(const QColor& top, const QColor& bottom)
{
    const auto mix = [&](int t, int b) { return qRound(t * top.alphaF() + b * (1 - top.alphaF())); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

bool near(const QColor& a, const QColor& b, int tolerance = 4)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// The PDF and the text in the detail pane take the keyboard when they show,
// so Ctrl+G and Shift+Ctrl+G move between their hits without a click. Where
// the keyboard stays elsewhere (a row chosen from the list by keys) the keys
// still reach them; under the full-window preview, which has its own keys,
// they do not.
TEST_F(PreviewViewsQml, PaneViewersAnswerTheirKeysWhenShown)
{
    const QString pdf = home.path() + "/Tax Return.pdf";
    kvtest::writePdf(pdf, {{"tax one"}, {"tax two"}, {"tax three"}});
    const QString text = home.writeFile("tax notes.txt", "tax one\ntax two\ntax three\n");
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // What holds the keyboard before the pane shows: the result list, say.
    QQuickItem elsewhere(window.contentItem());
    const auto ctrlG = [&](bool shift = false) {
        QTest::keyClick(&window, Qt::Key_G, shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    };

    for (const QString& file : {pdf, text}) {
        SCOPED_TRACE(file.toStdString());
        for (const bool takesKeyboard : {true, false}) {
            SCOPED_TRACE(takesKeyboard ? "takes the keyboard" : "keyboard elsewhere");
            elsewhere.forceActiveFocus();
            ASSERT_TRUE(load("FilePreviewPane", {{"url", url(file)},
                                                 {"name", QFileInfo(file).fileName()},
                                                 {"matchedReasons", QStringList{"tax"}},
                                                 {"previewActiveKeyword", "tax"},
                                                 {"viewerTakesKeyboard", takesKeyboard}}));
            ASSERT_TRUE(QTest::qWaitFor([&] { return hitCount(item.get()) == 3; }, 20000));
            // Both of the viewer's turns to take the keyboard have come.
            QObject* taker = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                taker = item->findChild<QObject*>("keyboardTaker");
                return taker && !taker->property("pending").toBool();
            }, 5000));
            kvtest::drainEvents();
            QQuickItem* focused = window.activeFocusItem();
            if (takesKeyboard)
                EXPECT_TRUE(focused && item->isAncestorOf(focused)) << "the viewer did not take the keyboard";
            else
                EXPECT_EQ(focused, &elsewhere) << "the viewer took the keyboard from the list";
            ctrlG();
            EXPECT_EQ(currentHit(item.get()), 1);
            ctrlG();
            EXPECT_EQ(currentHit(item.get()), 2);
            ctrlG(true);
            EXPECT_EQ(currentHit(item.get()), 1);

            // The full-window preview over it takes the keys for itself.
            elsewhere.forceActiveFocus();
            item->setProperty("matchKeysEnabled", false);
            ctrlG();
            EXPECT_EQ(currentHit(item.get()), 1);
        }
    }
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// A double click on the pane's text or PDF opens the full-window preview, as
// the hint under it says.
TEST_F(PreviewViewsQml, ADoubleClickOnThePanesViewerExpands)
{
    const QString pdf = home.path() + "/Tax Return.pdf";
    kvtest::writePdf(pdf, {{"tax one", "tax two"}});
    const QString text = home.writeFile("tax notes.txt", "tax one\ntax two\n");
    struct Case {
        QString path;
        const char* viewer;
    };
    for (const Case& c : {Case{text, "navigableTextArea"}, Case{pdf, "pdfPages"}}) {
        SCOPED_TRACE(c.viewer);
        ASSERT_TRUE(load("FilePreviewPane", {{"url", url(c.path)}, {"name", QFileInfo(c.path).fileName()},
                                             {"matchedReasons", QStringList{"tax"}}}));
        QQuickItem* viewer = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            viewer = find<QQuickItem>(c.viewer);
            return viewer && viewer->isVisible() && viewer->width() > 0;
        }, 20000));
        ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
        QSignalSpy expanded(item.get(), SIGNAL(previewRequested(QString)));
        const QPoint centre = viewer->mapToScene(QPointF(viewer->width() / 2, 30)).toPoint();
        QTest::mouseDClick(&window, Qt::LeftButton, {}, centre);
        kvtest::drainEvents();
        ASSERT_GE(expanded.count(), 1) << "a double click left the preview small";
        EXPECT_EQ(expanded.first().first().toString(), url(c.path));
    }
}

// Another keyword's excerpt comes in while the one it replaces fades out
// where it stood, and the excerpt fades out when the chosen keyword has
// none, instead of vanishing at once.
TEST_F(PreviewViewsQml, AnExcerptFadesOutAsTheNextComesIn)
{
    const QString file = home.writeFile("notes.txt", "nothing to see");
    ASSERT_TRUE(load("ContentContextView", {{"path", file},
                                            {"precomputedSnippets", QVariantMap{{"passport", "my passport number"},
                                                                                {"visa", "the visa stamp"}}},
                                            {"selectedSnippetKeyword", "passport"}}));
    auto* shown = find<QQuickItem>("snippetBox");
    auto* leaving = find<QQuickItem>("leavingSnippetBox");
    ASSERT_TRUE(shown && leaving);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isVisible() && shown->opacity() == 1; }, 20000));
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    EXPECT_FALSE(leaving->isVisible());
    const auto excerpt = [](QQuickItem* box) {
        for (auto* t : box->findChildren<QQuickItem*>())
            if (t->property("textFormat").toInt() == Qt::RichText)
                return t->property("text").toString();
        return QString();
    };

    // Whether, at some change of either, the old excerpt is still there
    // while the new one is on its way in (however fast the frames come).
    bool both = false;
    const auto look = [&] {
        both = both || (leaving->isVisible() && leaving->opacity() > 0 && excerpt(leaving).contains("passport")
                        && shown->isVisible() && shown->opacity() < 1 && excerpt(shown).contains("visa"));
    };
    QObject::connect(leaving, &QQuickItem::opacityChanged, item.get(), look);
    QObject::connect(shown, &QQuickItem::opacityChanged, item.get(), look);
    item->setProperty("selectedSnippetKeyword", "visa");
    ASSERT_TRUE(QTest::qWaitFor([&] { return both; }, 5000)) << "the old excerpt went before the new one came in";
    grab(window, "snippet-cross-fade");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !leaving->isVisible() && shown->opacity() == 1; }, 5000));
    QObject::disconnect(leaving, nullptr, item.get(), nullptr);
    QObject::disconnect(shown, nullptr, item.get(), nullptr);

    // A keyword without an excerpt: the box goes, fading where it stood.
    bool fading = false;
    QObject::connect(leaving, &QQuickItem::opacityChanged, item.get(), [&] {
        fading = fading || (!shown->isVisible() && leaving->isVisible() && excerpt(leaving).contains("visa"));
    });
    item->setProperty("selectedSnippetKeyword", "iban");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fading; }, 5000)) << "the excerpt vanished at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !leaving->isVisible() && item->implicitHeight() == 0; }, 5000));
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// The hit moved to is drawn in the selection colour over its yellow mark,
// as sampled on the rendered page and text: the other hits stay yellow, and
// the text's current hit keeps its black word readable.
TEST_F(PreviewViewsQml, TheCurrentHitIsTheSelectionOverItsMark)
{
    const QColor selectionColour = QColor::fromRgbF(0x0A / 255.0, 0x84 / 255.0, 1, 0.6);
    const QString pdf = home.path() + "/Tax Return.pdf";
    kvtest::writePdf(pdf, {{"tax one", "tax two", "tax three"}});
    ASSERT_TRUE(load("PDFPreviewView", {{"path", pdf}, {"searchTerm", "tax"}}));
    auto* model = qvariant_cast<QObject*>(item->property("model"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->property("matchCount").toInt() == 3; }, 20000));
    QMetaObject::invokeMethod(model, "goToNextMatch");
    // The marks lie over the page's words.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QObject* page = kvtest::findByName(window.contentItem(), "pdfPageImage");
        return page && page->property("status").toInt() == 1;
    }, 20000));
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    grab(window, "pdf-current-hit");
    const QImage shot = window.grabWindow();
    const qreal dpr = window.devicePixelRatio();
    const auto markColour = [&](const char* name) {
        auto* mark = qobject_cast<QQuickItem*>(kvtest::findByName(window.contentItem(), name));
        if (!mark)
            return QColor();
        const QRect box = QRectF(mark->mapToScene({0, 0}) * dpr, mark->size() * dpr).toRect();
        return kvtest::textColours(shot, box).background;
    };
    const QColor yellowMark = over(QColor::fromRgbF(1, 1, 0, 0.5), Qt::white);
    const QColor selection = over(selectionColour, yellowMark);
    const QColor other = markColour("pdfHitMark");
    const QColor current = markColour("pdfCurrentHitMark");
    EXPECT_TRUE(near(other, yellowMark)) << other.name().toStdString();
    EXPECT_TRUE(near(current, selection)) << current.name().toStdString() << " for " << selection.name().toStdString();

    ASSERT_TRUE(load("NavigableTextView", {{"content", "tax one\ntax two\ntax three\n"}, {"searchTerm", "tax"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->property("matchCount").toInt() == 3; }, 20000));
    QMetaObject::invokeMethod(item.get(), "goToNextMatch");
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    grab(window, "text-current-hit");
    const QImage text = window.grabWindow();
    auto* area = find<QQuickItem>("navigableTextArea");
    ASSERT_TRUE(area);
    const auto hitColours = [&](int start, int end) {
        QRectF from, to;
        QMetaObject::invokeMethod(area, "positionToRectangle", Q_RETURN_ARG(QRectF, from), Q_ARG(int, start));
        QMetaObject::invokeMethod(area, "positionToRectangle", Q_RETURN_ARG(QRectF, to), Q_ARG(int, end));
        const QRectF box(area->mapToScene(from.topLeft()) * dpr, QSizeF(to.x() - from.x(), from.height()) * dpr);
        return kvtest::textColours(text, box.toRect());
    };
    const kvtest::TextColours first = hitColours(0, 3);
    const kvtest::TextColours second = hitColours(8, 11);
    EXPECT_TRUE(near(first.background, Qt::yellow)) << first.background.name().toStdString();
    EXPECT_TRUE(near(second.background, over(selectionColour, Qt::yellow)))
        << second.background.name().toStdString();
    EXPECT_GE(kvtest::contrastRatio(second.ink, second.background), 4.5) << second.ink.name().toStdString();
}
