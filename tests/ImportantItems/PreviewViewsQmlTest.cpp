#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "PreviewFixtures.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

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
    void SetUp() override
    {
        kv::prepareLaunch();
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return find(c.viewer) != nullptr; }, 3000)) << c.viewer;
        QTest::qWait(300);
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->property("text").toString() == "120 items"; }, 3000));
    EXPECT_EQ(find("archiveMore")->property("text").toString(), QStringLiteral("...and 70 more"));
    // Tags are de-duplicated: "tax" is inside "Tax Return".
    EXPECT_EQ(find("typeChip")->property("text").toString(), QStringLiteral("ZIP"));

    ASSERT_TRUE(load("FilePreviewPane", {{"url", url(home.path() + "/Taxes") + "/"}, {"name", "Taxes"}}));
    auto* folderCount = find("folderCount");
    ASSERT_TRUE(folderCount);
    EXPECT_TRUE(QTest::qWaitFor([&] { return folderCount->property("text").toString() == "1 items"; }, 3000));
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
}

// The expanded preview: the navigator only while a keyword is active, its
// buttons move the text viewer, Close closes.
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return (area = find<QQuickItem>("navigableTextArea")) != nullptr; }, 3000));
    QTest::qWait(200);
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
