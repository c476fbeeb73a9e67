// A small window for trying the previews of found items by hand: the files
// of a folder on the left as found items, the detail pane on the right, and
// the full-window preview over both when the pane asks for it.
//
//   preview_trial <folder> [keyword ...]
//
// The keywords stand for the finder's matched reasons and watch keywords.
#include "App/Launch.h"
#include "App/QmlRegistration.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

// A statically linked QML plugin has to be named in the executable, or the import of Kestrelvault
// in the window's source would not resolve.
Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

static const char* kWindow = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrelvault

ApplicationWindow {
    id: win
    width: 1400; height: 900; visible: true
    color: Theme.windowBackground
    title: "Preview trial"
    property var files: []
    property var keywords: []
    property int selected: -1
    property string previewUrl
    property string previewActiveKeyword
    readonly property var file: selected >= 0 ? files[selected] : null

    RowLayout {
        anchors.fill: parent
        spacing: 0
        ListView {
            objectName: "trialList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: win.files
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                width: ListView.view.width
                highlighted: index === win.selected
                contentItem: Text { text: modelData.name; color: Theme.white; font: Theme.font(Theme.bodySize) }
                onClicked: win.selected = index
            }
        }
        Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.withAlpha(Theme.white, 0.1) }
        Item {
            Layout.preferredWidth: 420
            Layout.fillHeight: true
            EmptyPreviewPlaceholder { anchors.fill: parent; visible: !win.file }
            FilePreviewPane {
                anchors.fill: parent
                visible: !!win.file
                url: win.file ? win.file.url : ""
                name: win.file ? win.file.name : ""
                size: win.file ? win.file.size : 0
                matchedReasons: win.keywords
                keywords: win.keywords
                modificationDate: win.file ? win.file.modified : undefined
                previewActiveKeyword: win.previewActiveKeyword
                onPreviewRequested: url => win.previewUrl = url
                onActiveKeywordChosen: keyword => win.previewActiveKeyword = keyword
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: win.previewUrl !== ""
        sourceComponent: PreviewOverlay {
            url: win.previewUrl
            previewActiveKeyword: win.previewActiveKeyword
            onCloseRequested: win.previewUrl = ""
        }
    }
}
)";

// Turns the folder's entries into a list of maps, hands them with the keywords to the window as
// initial properties and runs the event loop. Returns 2 for a missing folder argument and 1 if the
// window cannot be created.
int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // The style must be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: preview_trial <folder> [keyword ...]\n");
        return 2;
    }
    kv::prepareLaunch();
    kv::chooseRenderer();
    kv::chooseMediaBackend();
    // The types have to be registered before the component below is compiled, because its source
    // uses them.
    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    QVariantList files;
    const QDir folder(args.at(1));
    // Lists one level only, sorted by name and without hidden entries. A folder that does not
    // exist gives an empty list, and the window still opens.
    for (const QFileInfo& fi : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        QString url = QUrl::fromLocalFile(fi.absoluteFilePath()).toString();
        // A trailing slash marks a folder in its URL, so a subfolder Work ends in "/Work/" while a
        // file keeps its bare name.
        if (fi.isDir())
            url += QLatin1Char('/');
        // The keys are the property names the QML reads from each entry, so renaming one here
        // means renaming it there as well.
        files << QVariantMap{{"url", url}, {"name", fi.fileName()}, {"size", fi.size()}, {"modified", fi.lastModified()}};
    }
    QQmlComponent comp(&engine);
    comp.setData(kWindow, QUrl());
    // The properties are set as the window is created, so its first bindings already see the
    // files. With no keywords given, mid(2) is an empty list. The window is declared after the
    // engine and so is destroyed before it.
    std::unique_ptr<QObject> window(comp.createWithInitialProperties(
        {{"files", files}, {"keywords", QStringList(args.mid(2))}}));
    // A mistake in the QML text shows up only here at run time, as a null object with the reason
    // in errorString().
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(comp.errorString()));
        return 1;
    }
    return app.exec();
}
