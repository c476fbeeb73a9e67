import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Kestrelvault
import Kestrelvault.Core

// Plays an audio or video file with its own controls: the one player of
// every preview (the finder's pane and full preview, the quick preview
// window). Nothing plays until the user starts it; leaving the view stops
// the sound at once.
Rectangle {
    id: view
    objectName: "mediaPreviewView"
    property string path
    readonly property bool isAudio: source.isAudio
    readonly property alias player: player
    // The player gets the file only as a device over our own descriptor.
    readonly property alias source: source
    implicitWidth: 480
    implicitHeight: 320
    radius: 12
    clip: true
    color: Theme.withAlpha(Theme.black, 0.2)

    MediaPlayer {
        id: player
        // The source gives it a sound output while the computer has one,
        // and keeps a song from playing where there is none.
        // A song's cover picture is not shown (the icon and name are), and
        // the source's check counts on that.
        videoOutput: view.isAudio ? null : video.videoSink
    }
    MediaPreviewSource {
        id: source
        player: player
        path: view.path
    }
    onVisibleChanged: if (!visible) player.stop()
    Component.onDestruction: player.stop()

    ColumnLayout {
        id: audioFace
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -20
        visible: view.isAudio
        spacing: 20
        FileIconView { objectName: "mediaAudioIcon"; Layout.alignment: Qt.AlignHCenter; path: view.path; size: 80; opacity: 0.6 }
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: source.fileName
            color: Theme.secondaryText
            font: Theme.font(Theme.captionSize)
            elide: Text.ElideMiddle
            Layout.maximumWidth: view.width - 32
        }
    }

    // Corners of the picture itself (the player's frame, else the poster),
    // not of the letterboxed space around it.
    property real pictureRadius: 0
    readonly property size pictureSize: video.hasFrame ? video.frameSize
                                      : poster.status === Image.Ready ? Qt.size(poster.implicitWidth, poster.implicitHeight)
                                      : Qt.size(0, 0)

    Item {
        id: pictureArea
        anchors { fill: parent; bottomMargin: controls.height }
        visible: !view.isAudio
        readonly property real fit: view.pictureSize.width > 0 && view.pictureSize.height > 0
                                    ? Math.min(width / view.pictureSize.width, height / view.pictureSize.height) : 0

        RoundedClip {
            objectName: "mediaPicture"
            anchors.centerIn: parent
            width: pictureArea.fit > 0 ? view.pictureSize.width * pictureArea.fit : pictureArea.width
            height: pictureArea.fit > 0 ? view.pictureSize.height * pictureArea.fit : pictureArea.height
            radius: view.pictureRadius

            // Draws under every scene graph backend, the software one included.
            VideoFrameItem {
                id: video
                objectName: "mediaVideoFrame"
                anchors.fill: parent
            }
            // The clip's first picture until the player draws one, so a video
            // is not a black box before ▶ (and after it stops).
            Image {
                id: poster
                objectName: "mediaPoster"
                anchors.fill: parent
                visible: !video.hasFrame && status === Image.Ready
                source: view.isAudio || view.path === "" ? "" : FileIcons.thumbnailSource(view.path)
                sourceSize.width: 512
                sourceSize.height: 512
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
        }
    }

    Text {
        id: mediaError
        objectName: "mediaError"
        // A song's icon and name stand in the middle: the words go below them.
        anchors.centerIn: view.isAudio ? undefined : parent
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: view.isAudio ? audioFace.bottom : undefined
        anchors.topMargin: 12
        width: parent.width - 32
        visible: player.error !== MediaPlayer.NoError || source.unplayable
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: "Unable to play this file." + (player.errorString !== "" ? "\n" + player.errorString : "")
        color: Theme.secondaryText
        font: Theme.font(Theme.captionSize)
    }

    // Said where the player would otherwise claim to play and stand still.
    Text {
        objectName: "mediaNoSoundOutput"
        anchors { left: parent.left; right: parent.right; bottom: controls.top; margins: 16 }
        visible: source.noSoundOutput && !mediaError.visible
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: "This computer has no sound output."
        color: Theme.secondaryText
        font: Theme.font(Theme.captionSize)
    }

    Rectangle {
        id: controls
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 40
        color: Theme.withAlpha(Theme.black, 0.5)
        RowLayout {
            anchors { fill: parent; leftMargin: 8; rightMargin: 12 }
            spacing: 8
            SymbolButton {
                accessibleName: player.playbackState === MediaPlayer.PlayingState ? "Pause" : "Play"
                objectName: "mediaPlayButton"
                enabled: player.error === MediaPlayer.NoError && !source.unplayable && !source.checking && !source.noSoundOutput
                symbol: player.playbackState === MediaPlayer.PlayingState ? "pause.fill" : "play.fill"
                tint: Theme.white
                size: 16
                onClicked: player.playbackState === MediaPlayer.PlayingState ? player.pause() : player.play()
            }
            Slider {
                objectName: "mediaSeekSlider"
                Accessible.name: "Playback position"
                Layout.fillWidth: true
                from: 0
                to: Math.max(1, player.duration)
                value: player.position
                enabled: player.seekable
                onMoved: player.position = value
            }
            Text {
                textFormat: Text.PlainText
                text: formatTime(player.position) + " / " + formatTime(player.duration)
                color: Theme.white
                font: Theme.font(Theme.caption2Size)
                function formatTime(ms) {
                    const s = Math.floor(Math.max(0, ms) / 1000)
                    const pad = n => (n < 10 ? "0" : "") + n
                    return s >= 3600 ? Math.floor(s / 3600) + ":" + pad(Math.floor(s / 60) % 60) + ":" + pad(s % 60)
                                     : Math.floor(s / 60) + ":" + pad(s % 60)
                }
            }
        }
    }
}
