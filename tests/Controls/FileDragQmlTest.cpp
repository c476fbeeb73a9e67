// Every place a file is dragged out of the window (the list rows, the
// finder's preview pane and its expanded preview) starts one drag carrying
// the file, without a QML warning, also when the pointer is let go while
// the drag starts, as the window system's drag does within its start.
#include "support/QmlTestSupport.h"

#include <QQuickItem>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using FileDragTest = kvtest::QmlViewTest;

TEST_F(FileDragTest, EachDragSourceStartsOneDragWithoutAWarning)
{
    const QString path = home.writeFile("Documents/report.xyz", QByteArray("some bytes"));
    const QByteArray url = QUrl::fromLocalFile(path).toString().toUtf8();
    const QByteArray row = "fileUrl: \"" + url + "\"; name: \"report.xyz\"; path: \"" + path.toUtf8() +
                           "\"; pathText: \"" + path.toUtf8() + "\"; isSelected: false; isBackedUp: false; "
                           "icon: \"doc\"; modified: \"\"; created: \"\"; width: 700; ";
    struct Case {
        const char* what;
        QByteArray qml;
        const char* proxy;
        Qt::DropActions actions;
    };
    const Case cases[] = {
        {"a big file", "BigFileRow { " + row + "fileId: \"a\"; nameText: \"report.xyz\"; sizeText: \"10 bytes\"; "
                       "fileExtension: \"xyz\"; typeLabel: \"XYZ\"; typeColor: \"blue\"; typeHint: \"\"; "
                       "needsAdmin: false }",
         "rowDragProxy", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction},
        {"a cleanup item", "CleanupItemRow { " + row + "itemId: \"a\"; size: 10; category: \"Caches\"; isTrash: false; "
                           "iconColor: \"blue\"; isExternal: false }",
         "rowDragProxy", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction},
        {"an important file", "ImportantFileRow { width: 700; name: \"report.xyz\"; realName: \"report.xyz\"; "
                              "path: \"" + path.toUtf8() + "\"; url: \"" + url + "\" }",
         "rowDragProxy", Qt::CopyAction},
        {"the preview pane", "FilePreviewPane { width: 400; height: 700; name: \"report.xyz\"; size: 10; url: \"" +
                                 url + "\" }",
         "paneDragProxy", Qt::CopyAction},
        {"the expanded preview", "PreviewOverlay { width: 900; height: 700; url: \"" + url + "\" }", "viewerDragProxy",
         Qt::CopyAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QQuickItem* view = show(c.qml, QSizeF(900, 700));
        ASSERT_TRUE(view);
        QQuickItem* proxy = nullptr;
        ASSERT_TRUE(kvtest::waitUntil(
            [&] { return (proxy = qobject_cast<QQuickItem*>(find(c.proxy))) != nullptr && proxy->parentItem()->width() > 0; }));
        QObject* drag = kvtest::dragAttachedTo(proxy);
        ASSERT_TRUE(drag);
        const QVariantMap carried = drag->property("mimeData").toMap();
        EXPECT_EQ(carried.value("text/uri-list").toString(), QString::fromUtf8(url));
        EXPECT_EQ(drag->property("supportedActions").value<Qt::DropActions>(), c.actions);

        // Pressed in the middle of what is dragged: the row, or the picture.
        QQuickItem* source = proxy->parentItem();
        const QPoint from = source->mapToScene(QPointF(source->width() / 2, source->height() / 2)).toPoint();
        EXPECT_EQ(kvtest::dragLettingGoAsItStarts(&window, drag, from), 1);
        EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
        kvtest::qmlWarnings().clear();
        delete view;
    }
}

} // namespace
