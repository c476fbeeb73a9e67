// Names that a markup reader would act on (a picture at a named pipe, one at
// a loopback address, bold tags, an entity) shown by the screens, the finder's
// detail pane, a menu, an alert, a tooltip, Big Files' type badge, the swipe
// review's toasts and a drive's card: each reads as written, and nothing it
// names is opened or fetched.
#include "../Cleanup/CleanupFixture.h"
#include "../ImportantItems/PreviewFixtures.h"
#include "App/Launch.h"
#include "Demo/DemoDataService.h"
#include "Flickdeck/FlickdeckService.h"
#include "Hygiene/RavaVozuvService.h"
#include "App/QmlRegistration.h"
#include "Models/Screens.h"
#include "support/Fifo.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"
#include "support/SoundLog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A named pipe in the home and a server on the loopback, watched from a
// thread of its own: a reader stuck opening the pipe (the window's thread,
// loading a picture) is let go and noted, so the test ends either way.
class Lures {
public:
    explicit Lures(const QString& home) : pipe(home + QStringLiteral("/lure-pipe"))
    {
        EXPECT_TRUE(kvtest::makeFifo(pipe));
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] { m_connected = true; });
        m_watcher = std::thread([this] {
            const QByteArray native = QFile::encodeName(pipe);
            std::unique_lock lock(m_mutex);
            while (!m_stop) {
                const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_pipeOpened = true;
                    ::close(fd);
                }
                m_wake.wait_for(lock, std::chrono::milliseconds(10));
            }
        });
    }
    ~Lures()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_watcher.join();
    }

    // Names that markup would turn into a picture load, bold type or "<".
    QString pipePicture() const { return QStringLiteral("<img src=\"file://%1\">").arg(pipe); }
    QString webPicture() const
    {
        return QStringLiteral("<img src=\"http://127.0.0.1:%1/seen.png\">").arg(server.serverPort());
    }
    // The same picture in a single file name: "file:" and the pipe's path
    // with every byte escaped, so it holds no "/" and no "." and reads the
    // same in lower case (a file's extension, as Big Files shows it).
    QString pipePictureName() const
    {
        QString escaped;
        for (const char c : QFile::encodeName(pipe))
            escaped += QStringLiteral("%%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
        return QStringLiteral("<img src='file:%1'>").arg(escaped);
    }
    static QString bold() { return QStringLiteral("<b>bold</b>"); }
    // A file's name holds no "/", and needs no closing tag to be read so.
    static QString boldName() { return QStringLiteral("<b>bold"); }
    static QString entity() { return QStringLiteral("a &lt; b"); }
    QStringList all() const { return {pipePicture(), webPicture(), bold(), entity()}; }

    // What was opened or connected to.
    QStringList touched()
    {
        kvtest::drainEvents();
        QStringList what;
        if (m_pipeOpened)
            what << QStringLiteral("the named pipe was opened");
        if (m_connected || server.hasPendingConnections())
            what << QStringLiteral("the loopback server was connected to");
        return what;
    }

    const QString pipe;
    QTcpServer server;

private:
    std::thread m_watcher;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_pipeOpened{false};
    bool m_connected = false;
};

// Every text item of the window, shown or not (a hidden one lays out too).
QList<QQuickItem*> allTexts(QQuickWindow* window)
{
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit"))
            found << item;
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(window->contentItem());
    return found;
}

// What the names above hold that markup would act on.
const QStringList markup{QStringLiteral("<img"), QStringLiteral("<b>"), QStringLiteral("a &lt; b")};

// The texts of `window` that hold one of the names as markup, so that it
// does not read as written; one line each.
QStringList readAsMarkup(QQuickWindow* window)
{
    QStringList problems;
    for (QQuickItem* text : allTexts(window)) {
        const QString shown = text->property("text").toString();
        const int format = text->property("textFormat").toInt();
        if (format == Qt::PlainText)
            continue;
        // AutoText takes a text without anything like a tag as plain.
        if (format == Qt::AutoText && !Qt::mightBeRichText(shown))
            continue;
        for (const QString& part : markup)
            if (shown.contains(part))
                problems << QStringLiteral("%1 '%2' reads as markup: %3")
                                .arg(QString::fromLatin1(text->metaObject()->className()), text->objectName(), shown);
    }
    return problems;
}

// Whether `name` reads, as written, in one of the window's texts.
bool readsLiterally(QQuickWindow* window, const QString& name)
{
    for (QQuickItem* text : allTexts(window)) {
        const QString shown = text->property("text").toString();
        const int format = text->property("textFormat").toInt();
        if (format == Qt::PlainText && shown.contains(name))
            return true;
        if (format != Qt::PlainText && !shown.contains(name)) {
            // Escaped markup: what a rich-text reader shows (it holds no
            // picture of the name, so reading it here loads nothing).
            QTextDocument doc;
            doc.setHtml(shown);
            if (doc.toPlainText().replace(QChar::Nbsp, QLatin1Char(' ')).contains(name))
                return true;
        }
    }
    return false;
}

// Whether a tooltip is on show in `window`.
bool toolTipShown(QQuickWindow* window)
{
    for (QQuickItem* text : allTexts(window))
        for (QQuickItem* up = text->parentItem(); up; up = up->parentItem())
            if (up->inherits("QQuickPopupItem") && up->parent() && up->parent()->inherits("QQuickToolTip"))
                return up->isVisible() && up->parent()->property("opened").toBool();
    return false;
}

class PlainTextsQml : public kvtest::QmlViewTest {
protected:
    Lures lures{home.path()};

    // After the window has drawn: each name reads as written and nothing
    // it names was touched.
    void expectLiteral(const QStringList& names)
    {
        ASSERT_TRUE(kvtest::waitForFrame(&window));
        EXPECT_EQ(readAsMarkup(&window), QStringList());
        for (const QString& name : names)
            EXPECT_TRUE(readsLiterally(&window, name)) << "not shown as written: " << name.toStdString();
        EXPECT_EQ(lures.touched(), QStringList());
    }
    QByteArray quoted(const QString& text) const
    {
        QString out = text;
        out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return "\"" + out.toUtf8() + "\"";
    }
};

// The finder's detail pane on an archive whose entries are such names.
TEST_F(PlainTextsQml, ArchiveEntriesInTheDetailPane)
{
    const QString zip = home.path() + "/names.zip";
    QStringList entries;
    for (const QString& name : lures.all())
        entries << name + QStringLiteral(".txt");
    kvtest::writeArchive(zip, "zip", entries);
    QQuickItem* pane = show("FilePreviewPane { url: " + quoted(QUrl::fromLocalFile(zip).toString()) + "; name: \"names.zip\" }",
                            QSizeF(420, 900));
    ASSERT_TRUE(pane);
    QObject* count = find("archiveCount");
    ASSERT_TRUE(count);
    ASSERT_TRUE(kvtest::waitUntil([&] { return count->property("text").toString() == "4 items"; }));
    expectLiteral(entries);
}

// The pane's name line and Location line, for a file under folders that
// spell a picture of the pipe, named after the others.
TEST_F(PlainTextsQml, NameAndLocationInTheDetailPane)
{
    const QString folder = QDir::cleanPath(home.path() + "/" + lures.pipePicture());
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {Lures::boldName(), Lures::entity(), QStringLiteral("<img src=x.png>")}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = home.writeFile(QDir(home.path()).relativeFilePath(folder) + "/" + name + ".txt", "text\n");
        ASSERT_TRUE(QFileInfo::exists(file));
        QQuickItem* pane = show("FilePreviewPane { url: " + quoted(QUrl::fromLocalFile(file).toString()) +
                                    "; name: " + quoted(name + ".txt") + " }",
                                QSizeF(420, 900));
        ASSERT_TRUE(pane);
        ASSERT_TRUE(kvtest::waitForStill(pane));
        expectLiteral({name + ".txt", folder});
        delete pane;
    }
}

// A menu entry, an alert quoting the name and a button's tooltip.
TEST_F(PlainTextsQml, MenuAlertAndTooltip)
{
    for (const QString& name : lures.all()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray q = quoted(name);
        QQuickItem* root = show("Item {\n"
                                "    AppButton { objectName: \"tipped\"; x: 20; y: 300; text: \"Reveal\"; tip: " + q + " }\n"
                                "    AppMenu { objectName: \"menu\"; AppMenuItem { text: " + q + " } AppMenuItem { text: \"Open\" } }\n"
                                "    AppAlert { objectName: \"alert\"; title: \"Move to Trash?\"; cancelText: \"Cancel\"\n"
                                "               message: \"This will move \\u201c\" + " + q + " + \"\\u201d to the Trash.\" }\n"
                                "}\n",
                                QSizeF(700, 500));
        ASSERT_TRUE(root);
        QObject* menu = find("menu");
        QMetaObject::invokeMethod(menu, "open");
        ASSERT_TRUE(kvtest::waitUntil([&] { return menu->property("opened").toBool(); }));
        expectLiteral({name});
        QMetaObject::invokeMethod(menu, "close");
        ASSERT_TRUE(kvtest::waitUntil([&] { return !menu->property("visible").toBool(); }));

        auto* button = qobject_cast<QQuickItem*>(find("tipped"));
        ASSERT_TRUE(button);
        QTest::mouseMove(&window, button->mapToScene(QPointF(8, 8)).toPoint());
        ASSERT_TRUE(kvtest::waitUntil([&] { return toolTipShown(&window); })) << "the tooltip never showed";
        expectLiteral({name});
        QTest::mouseMove(&window, QPoint(690, 10));

        QObject* alert = find("alert");
        ASSERT_TRUE(alert);
        QMetaObject::invokeMethod(alert, "open");
        ASSERT_TRUE(kvtest::waitUntil([&] { return alert->property("opened").toBool(); }));
        expectLiteral({name});
        QMetaObject::invokeMethod(alert, "close");
        ASSERT_TRUE(kvtest::waitUntil([&] { return !alert->property("visible").toBool(); }));
        delete root;
    }
}

// The swipe review's toast: undo of a file gone from the Trash and onto a
// path taken since (names and paths spelling markup), a link's place on the
// drive and an exclusion's keyword.
TEST_F(PlainTextsQml, SwipeReviewToasts)
{
    kvtest::SoundLog sounds;   // silences the game
    kv::DemoDataService::shared().setDemoModeType("off");
    kv::FlickdeckService& svc = kv::FlickdeckService::shared();
    svc.reset();
    const QString folder = QDir::cleanPath(home.path() + "/" + lures.pipePicture());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString gone = home.writeFile("Review/y " + lures.pipePictureName() + ".mp4", 1000);
    const QString taken = home.writeFile(QDir(home.path()).relativeFilePath(folder) + "/" + Lures::boldName() + ".mp4", 1000);
    bool loaded = false;
    svc.loadManualQueue({gone, taken}, [&] { loaded = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return loaded; }));
    ASSERT_EQ(svc.queue().size(), 2);
    QQuickItem* view = show("FlickdeckView {}", QSizeF(1280, 720));
    ASSERT_TRUE(view);
    const auto shows = [&](const QString& text) {
        return kvtest::waitUntil([&] {
            QObject* toast = find("feedbackText");
            return toast && toast->property("text").toString() == text;
        });
    };
    // Trashes the first card, or undoes the last decision, and waits for it to land.
    const auto landed = [&] { return kvtest::waitUntil([&] { return !svc.isDecisionPending(); }, 30000); };
    const auto trashFirst = [&] {
        svc.performAction(kv::FlickdeckAction::trash, svc.queue().first());
        return landed();
    };
    const auto undo = [&] {
        svc.undoLastAction();
        return landed();
    };
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";

    ASSERT_TRUE(trashFirst());
    ASSERT_TRUE(QDir(trash).removeRecursively());
    ASSERT_TRUE(undo());
    const QString goneName = QFileInfo(gone).fileName();
    ASSERT_TRUE(shows("Cannot undo: \u201c" + goneName + "\u201d is no longer in the Trash.")) << svc.lastActionFeedback().toStdString();
    expectLiteral({goneName});

    ASSERT_TRUE(trashFirst());
    home.writeFile(QDir(home.path()).relativeFilePath(taken), 10);
    ASSERT_TRUE(undo());
    ASSERT_TRUE(shows("Cannot undo: " + taken + " is taken by another file. " + QFileInfo(taken).fileName() +
                      " stays in the Trash."))
        << svc.lastActionFeedback().toStdString();
    expectLiteral({taken});

    for (const QString& text : {"Linked to " + folder + "/Kestrelvault_LinkedFiles/" + Lures::boldName() + ".mp4",
                                "Excluded for '" + lures.webPicture() + "'", "Excluded for '" + Lures::entity() + "'"}) {
        svc.setLastActionFeedback(text);
        ASSERT_TRUE(shows(text));
        expectLiteral({text});
    }
    delete view;
    svc.reset();
}

// Keywords the user typed, listed in the smart scan's settings.
TEST_F(PlainTextsQml, KeywordsInTheSmartScanSettings)
{
    kv::RavaVozuvService& service = kv::RavaVozuvService::shared();
    const QStringList before = service.customKeywords();
    service.setCustomKeywords(lures.all());
    ASSERT_EQ(service.customKeywords(), lures.all());
    QQuickItem* root = show("Item {\n"
                            "    RavaVozuvSettingsSheet {\n"
                            "        objectName: \"sheet\"\n"
                            "        viewModel: QtObject { property bool useContentSearch; property string newKeyword;"
                            " function addKeyword() {} }\n"
                            "    }\n"
                            "}\n",
                            QSizeF(1000, 800));
    ASSERT_TRUE(root);
    QObject* sheet = find("sheet");
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    expectLiteral(lures.all());
    delete root;
    service.setCustomKeywords(before);
}

// The main window's screens over a home whose files, folders and Trash are
// named so: whatever of them a screen shows reads as written.
class PlainTextsScreens : public kvtest::MainWindowTest {
protected:
    Lures lures{home.path()};

    void SetUp() override
    {
        // A path may hold "/": folders that spell a picture of the pipe.
        spelled = QDir(home.path()).relativeFilePath(home.mkdir(lures.pipePicture()));
        for (const QString& name : {Lures::boldName(), Lures::entity()}) {
            home.writeFile(spelled + "/" + name + ".bin", 300'000);
            home.writeFile("Downloads/" + name + ".dmg", 2'000'000);
            home.writeFile("Documents/" + name + ".txt", "passport\n");
            home.writeFile("Desktop/" + name + ".png", 100);
            home.writeFile(".local/share/Trash/files/" + name, 4000);
            home.writeFile(name + "/inside.bin", 1'000'000);
        }
        open();
    }
    QSet<QString> seen;   // the names some screen showed
    QString spelled;      // the folders that spell a picture of the pipe

    void visit(const QList<int>& tabs)
    {
        for (int tab : tabs) {
            SCOPED_TRACE(tab);
            content->setProperty("selectedTab", tab);
            kvtest::drainEvents();
            auto* screen = find<QQuickItem>("screenLoader");
            ASSERT_TRUE(screen);
            EXPECT_TRUE(kvtest::waitForStill(screen));
            check(tab);
        }
    }
    void check(int tab)
    {
        SCOPED_TRACE(tab);
        EXPECT_EQ(readAsMarkup(win), QStringList());
        EXPECT_EQ(lures.touched(), QStringList());
        for (const QString& name : {Lures::boldName(), Lures::entity()})
            if (readsLiterally(win, name))
                seen.insert(name);
    }
    QList<int> rowTabs(bool firstHalf) const
    {
        QList<int> tabs;
        for (const kv::ScreenEntry& entry : kv::Screens::all())
            if (entry.hasRow)
                tabs << entry.tab;
        const qsizetype half = tabs.size() / 2;
        return firstHalf ? tabs.mid(0, half) : tabs.mid(half);
    }
};

TEST_F(PlainTextsScreens, FirstHalfOfTheScreens) { visit(rowTabs(true)); }

TEST_F(PlainTextsScreens, SecondHalfOfTheScreens)
{
    ASSERT_TRUE(rowTabs(false).contains(kv::Screens::tab(kv::Screen::diskExplorer)));
    visit(rowTabs(false));
    // The explorer lists the home's folders by their names.
    EXPECT_EQ(seen, (QSet<QString>{Lures::boldName(), Lures::entity()}));
}

// Big Files' rows: the names, and the paths through the spelled folders.
TEST_F(PlainTextsScreens, BigFilesRows)
{
    for (const QString& name : {Lures::boldName(), Lures::entity()})
        kvtest::sparseFile(home.path() + "/" + spelled + "/" + name + ".mov", 300'000'000);
    // The type badge shows the extension: a picture of the pipe.
    kvtest::sparseFile(home.path() + "/Downloads/big." + lures.pipePictureName(), 300'000'000);
    const int tab = kv::Screens::tab(kv::Screen::bigFiles);
    visit({tab});
    kvtest::press(find("scanButton"), "scanButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("bigFileRow") != nullptr; }));
    ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    check(tab);
    EXPECT_EQ(seen, (QSet<QString>{Lures::boldName(), Lures::entity()}));
    EXPECT_TRUE(readsLiterally(win, QDir::cleanPath(home.path() + "/" + spelled)));
    EXPECT_TRUE(readsLiterally(win, "." + lures.pipePictureName()));
}

// A drive's card under a label spelling bold type.
TEST_F(PlainTextsScreens, DriveLabel)
{
    kvtest::LoopDrive drive(Lures::boldName());
    REQUIRE_LOOP_DRIVE(drive);
    const int tab = kv::Screens::tab(kv::Screen::externalDrives);
    visit({tab});
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("driveCard_" + Lures::boldName()) != nullptr; }));
    ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    check(tab);
    EXPECT_TRUE(readsLiterally(win, Lures::boldName()));
}

} // namespace
