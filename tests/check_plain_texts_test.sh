#!/usr/bin/env bash
# scripts/check-plain-texts.sh on a small tree: quiet on a clean one (plain
# texts, an alias onto a plain text, the escaping helper, a plain wrapper,
# App controls, AppToolTip, Qt controls given the parts that draw their
# text); each planted text that Qt could read as markup, a literal or
# alias-fed one too, a control whose style draws model text or titles, QML
# built from a string, a text set from outside its object, and a Qt control
# the check has not judged, fails it, with its file named.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check-plain-texts.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/Controls" "$tree/src/Views"
cat > "$tree/src/Controls/PlainCaption.qml" <<'QML'
import QtQuick
Text { textFormat: Text.PlainText; color: "gray" }
QML
cat > "$tree/src/Controls/RichCaption.qml" <<'QML'
import QtQuick
Text { property string caption; textFormat: Text.StyledText; text: Format.escaped(caption) + " <i>new</i>" }
QML
cat > "$tree/src/Controls/AppToolTip.qml" <<'QML'
import QtQuick.Templates as T
T.ToolTip { contentItem: Text { textFormat: Text.PlainText; text: parent.text } }
QML
cat > "$tree/src/Views/Ok.qml" <<'QML'
import QtQuick
import QtQuick.Controls
Item {
    // Text { text: row.name }
    property alias badge: badgeLabel.text
    Text { textFormat: Text.PlainText; text: "Scan Files" }
    Label { id: badgeLabel; textFormat: Text.PlainText }
    Text { textFormat: Text.PlainText; text: row.name }
    Label {
        objectName: "path"
        textFormat: Label.PlainText
        text: row.path
              + "/"
    }
    Text {
        textFormat: Text.StyledText
        text: Format.marked(row.snippet, row.marks, "font-weight:bold")
    }
    Text {
        textFormat: Text.RichText
        text: Format.emojiStyled(row.title, "Emoji")
    }
    PlainCaption { text: row.name }
    RichCaption { caption: row.name }
    Button { icon.name: "go-next" }
    Button { text: row.name; contentItem: Text { textFormat: Text.PlainText; text: parent.text } }
    Rectangle { ToolTip.text: row.path; ToolTip.visible: true }
    TextEdit { text: row.content }
    component Note: Text { textFormat: Text.PlainText }
    Note { text: row.note }
    ComboBox {
        model: names
        contentItem: Text { textFormat: Text.PlainText; text: parent.displayText }
        delegate: Text { textFormat: Text.PlainText; text: modelData }
    }
    TextField { placeholderText: wide ? "Search files" : "Search" }
    Binding { target: bar; property: "width"; value: 3 }
    MenuBar { delegate: Item {}; Menu { title: "File" } }
    Slider { from: 0; to: 10 }
}
QML
fail=0
if ! out=$(bash "$check" "$tree"); then echo "clean tree refused:"; echo "$out"; fail=1; fi
planted=(
    'Text { text: row.name }'
    'Text { color: "white"; text: "Name: " + row.name }'
    'Label { text: model.path }'
    'Text { textFormat: Text.RichText; text: "<b>" + row.name + "</b>" }'
    'Text { textFormat: Text.StyledText; text: row.html }'
    'RichCaption { text: row.name }'
    'Button { text: row.name }'
    'Button { text: "Open" }'
    'Text { text: "Scan Files" }'
    'Label { text: "Saved" }'
    'Text { textFormat: Text.StyledText; text: "<b>Saved</b>" }'
    'Item {\n    property alias text: label.text\n    Label { id: label; color: "white" }\n}'
    'Item {\n    property alias title: box.text\n    CheckBox { id: box }\n}'
    'Item {\n    property alias text: rich.text\n    Text { id: rich; textFormat: Text.RichText; text: Format.escaped(x) }\n}'
    'Dialog { title: "Settings" }'
    'CheckBox { text: drive.label }'
    'MenuItem { text: entry.title }'
    'Dialog { title: row.name }'
    'ToolTip { text: row.path }'
    'Item {\n    component Loose: Text { textFormat: Text.RichText; text: Format.escaped(row.name) }\n    Loose { text: row.name }\n}'
    'ComboBox { model: names }'
    'ComboBox { model: names; contentItem: Text { textFormat: Text.PlainText; text: parent.displayText } }'
    'Tumbler { model: names }'
    'Menu {\n    Menu { title: row.name }\n}'
    'MenuBar {\n    Menu { title: row.name }\n}'
    'Item { Component.onCompleted: Qt.createQmlObject(source, this) }'
    'Binding { target: label; property: "text"; value: row.name }'
    'Item { states: State { PropertyChanges { target: label; textFormat: Text.RichText } } }'
    'Item { Component.onCompleted: label.textFormat = Text.StyledText }'
    'TextField { placeholderText: row.name }'
    'Gizmo { }'
)
# The Qt types as installed, and one more that Qt might add.
qml=$(qtpaths6 --query QT_INSTALL_QML)
mkdir -p "$tree/qt/QtQuick/Templates" "$tree/qt/QtQuick/Controls"
{ cat "$qml/QtQuick/Templates/plugins.qmltypes"; echo 'exports: ["QtQuick.Templates/Gizmo 6.0"]'; } \
    > "$tree/qt/QtQuick/Templates/plugins.qmltypes"
ln -s "$qml/QtQuick/Controls/Basic" "$tree/qt/QtQuick/Controls/Basic"
export KV_QT_QML_DIR="$tree/qt"
# All planted at once, each in a file of its own: one run names them all.
for i in "${!planted[@]}"; do
    printf "import QtQuick\nimport QtQuick.Controls\n${planted[$i]}\n" > "$tree/src/Views/Planted$i.qml"
done
if out=$(bash "$check" "$tree"); then echo "passed every planted text"; fail=1
else
    for i in "${!planted[@]}"; do
        grep -qF "src/Views/Planted$i.qml:" <<<"$out" || { echo "not named: ${planted[$i]}"; fail=1; }
    done
    [ $fail -eq 0 ] || echo "$out"
fi
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
