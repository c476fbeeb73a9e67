/*
 * Draws named symbols as square, tinted images and serves them to QML through an image provider. A
 * name is looked up in a table, its row is split into a drawing kind and one or two files, and
 * those are found in the application's resources, the Papirus theme or another installed icon
 * theme. render composes the shapes for their coverage first and puts the colour on last, so the
 * colours inside the SVG files do not show. The table, the theme folder and the fallback index are
 * built on first use and then kept for the run.
 */
#include "Controls/SymbolIcons.h"

#include "Platform/PictureInput.h"
#include "Platform/Workspace.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QUrl>

#include <cmath>
#include <utility>

namespace kv::SymbolIcons {

namespace {

// Symbol name -> icon file below the Papirus theme folder. The 16x16/actions
// icons and the symbolic set are single-colour glyphs, so tinting keeps them
// legible at any colour. "circle:" cuts the glyph out of a filled disc, for
// the symbols the theme has only without their disc; "badge:<badge>:<base>"
// draws the base glyph with a small second glyph in its lower right corner;
// "cutout:<mark>:<base>" cuts the mark out of the middle of a filled base
// (a shield with its check) and "inside:<mark>:<base>" draws it inside an
// outlined one (a folder with a question mark).
// ":/symbols/…" are our own drawings, for what the theme has no glyph for.
const QHash<QString, QString>& table()
{
    // Built on the first call, once even when several threads arrive together, and not written to
    // afterwards. Rows are inserted in order, so a name listed twice keeps its last value without
    // any warning; "arrow.up" and "arrow.down" do stand twice, with the same file each time. When
    // one of them is changed, the later row is the one that counts.
    static const QHash<QString, QString> t = {
        // Sidebar and cards
        {QStringLiteral("gauge"), QStringLiteral("16x16/actions/kt-speed-limits.svg")},
        {QStringLiteral("trash"), QStringLiteral(":/symbols/trash-outline.svg")},
        {QStringLiteral("trash.fill"), QStringLiteral("symbolic/places/user-trash-symbolic.svg")},
        {QStringLiteral("doc.badge.ellipsis"), QStringLiteral("badge:symbolic/actions/view-more-horizontal-symbolic.svg:symbolic/mimetypes/text-x-generic-symbolic.svg")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("symbolic/actions/edit-copy-symbolic.svg")},
        {QStringLiteral("square.stack.3d.up.fill"), QStringLiteral(":/symbols/square-stack-3d-up-fill.svg")},
        {QStringLiteral("bubbles.and.sparkles"), QStringLiteral(":/symbols/bubbles-sparkles.svg")},
        {QStringLiteral("bubbles.and.sparkles.fill"), QStringLiteral(":/symbols/bubbles-sparkles-fill.svg")},
        {QStringLiteral("tray.full.fill"), QStringLiteral(":/symbols/tray-full-fill.svg")},
        {QStringLiteral("person.2.circle.fill"), QStringLiteral("circle:symbolic/apps/system-users-symbolic.svg")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("circle:symbolic/actions/list-add-symbolic.svg")},
        {QStringLiteral("film.stack.fill"), QStringLiteral("symbolic/apps/multimedia-video-player-symbolic.svg")},
        {QStringLiteral("tablecells.fill"), QStringLiteral("symbolic/mimetypes/x-office-spreadsheet-symbolic.svg")},
        {QStringLiteral("rectangle.on.rectangle.angled.fill"), QStringLiteral(":/symbols/rectangle-on-rectangle-angled-fill.svg")},
        {QStringLiteral("waveform"), QStringLiteral(":/symbols/waveform.svg")},
        {QStringLiteral("waveform.path"), QStringLiteral(":/symbols/waveform-path.svg")},
        {QStringLiteral("sparkles"), QStringLiteral(":/symbols/sparkles.svg")},
        {QStringLiteral("link"), QStringLiteral("symbolic/actions/link-symbolic.svg")},
        // Swipe review: arrow keys, joystick, keyboard prompt, capture menu
        {QStringLiteral("arrow.up"), QStringLiteral("symbolic/actions/go-up-symbolic.svg")},
        {QStringLiteral("arrow.down"), QStringLiteral("symbolic/actions/go-down-symbolic.svg")},
        {QStringLiteral("arrow.left"), QStringLiteral("symbolic/actions/go-previous-symbolic.svg")},
        {QStringLiteral("arrow.right"), QStringLiteral("symbolic/actions/go-next-symbolic.svg")},
        {QStringLiteral("keyboard.fill"), QStringLiteral("symbolic/devices/input-keyboard-symbolic.svg")},
        // Move-and-link rows and sheet
        {QStringLiteral("link.badge.plus"), QStringLiteral("badge:symbolic/actions/list-add-symbolic.svg:symbolic/actions/link-symbolic.svg")},
        {QStringLiteral("arrow.turn.up.right"), QStringLiteral("symbolic/actions/mail-forward-symbolic.svg")},
        {QStringLiteral("arrow.uturn.backward.circle"), QStringLiteral(":/symbols/arrow-uturn-backward-circle.svg")},
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("16x16/actions/link.svg")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("cutout:symbolic/actions/object-select-symbolic.svg:symbolic/status/security-high-symbolic.svg")},
        {QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("cutout::/symbols/exclamation-mark.svg:symbolic/status/security-high-symbolic.svg")},
        {QStringLiteral("externaldrive.badge.xmark"), QStringLiteral("badge:symbolic/actions/window-close-symbolic.svg::/symbols/externaldrive.svg")},
        {QStringLiteral("externaldrive.fill"), QStringLiteral(":/symbols/externaldrive-fill.svg")},
        {QStringLiteral("externaldrive"), QStringLiteral(":/symbols/externaldrive.svg")},
        {QStringLiteral("internaldrive.fill"), QStringLiteral("symbolic/devices/drive-harddisk-symbolic.svg")},
        {QStringLiteral("internaldrive"), QStringLiteral("symbolic/devices/drive-harddisk-symbolic.svg")},
        {QStringLiteral("chart.pie.fill"), QStringLiteral("16x16/actions/office-chart-pie.svg")},
        {QStringLiteral("folder.badge.gearshape"), QStringLiteral("badge:symbolic/emblems/emblem-system-symbolic.svg::/symbols/folder-outline.svg")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("16x16/actions/office-chart-line.svg")},
        {QStringLiteral("app.badge"), QStringLiteral(":/symbols/app-badge.svg")},
        // Disk overview cards and breakdown categories
        {QStringLiteral("bolt.fill"), QStringLiteral(":/symbols/bolt-fill.svg")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("circle:symbolic/actions/go-down-symbolic.svg")},
        {QStringLiteral("menubar.dock.rectangle"), QStringLiteral("symbolic/places/user-desktop-symbolic.svg")},
        {QStringLiteral("hammer.fill"), QStringLiteral(":/symbols/hammer.svg")},
        {QStringLiteral("archivebox.fill"), QStringLiteral(":/symbols/archivebox-fill.svg")},
        {QStringLiteral("lock.shield.fill"), QStringLiteral("badge:symbolic/status/changes-prevent-symbolic.svg:symbolic/status/security-high-symbolic.svg")},
        {QStringLiteral("photo.fill"), QStringLiteral("symbolic/mimetypes/image-x-generic-symbolic.svg")},
        {QStringLiteral("ant.fill"), QStringLiteral(":/symbols/ant.svg")},
        {QStringLiteral("ladybug.fill"), QStringLiteral(":/symbols/ladybug.svg")},
        {QStringLiteral("gearshape"), QStringLiteral("16x16/actions/configure.svg")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("16x16/actions/configure.svg")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("symbolic/actions/view-refresh-symbolic.svg")},
        {QStringLiteral("leaf"), QStringLiteral(":/symbols/leaf-outline.svg")},
        {QStringLiteral("leaf.fill"), QStringLiteral(":/symbols/leaf.svg")},
        {QStringLiteral("flask.fill"), QStringLiteral(":/symbols/flask-fill.svg")},
        // Files
        {QStringLiteral("folder"), QStringLiteral(":/symbols/folder-outline.svg")},
        {QStringLiteral("house"), QStringLiteral("symbolic/places/user-home-symbolic.svg")},
        {QStringLiteral("folder.fill"), QStringLiteral("symbolic/places/folder-symbolic.svg")},
        {QStringLiteral("doc"), QStringLiteral("symbolic/mimetypes/text-x-generic-symbolic.svg")},
        {QStringLiteral("doc.fill"), QStringLiteral(":/symbols/doc-fill.svg")},
        {QStringLiteral("doc.text"), QStringLiteral(":/symbols/doc-text.svg")},
        {QStringLiteral("doc.richtext"), QStringLiteral(":/symbols/doc-richtext.svg")},
        {QStringLiteral("tablecells"), QStringLiteral(":/symbols/tablecells.svg")},
        {QStringLiteral("rectangle.split.3x1"), QStringLiteral(":/symbols/rectangle-split-3x1.svg")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("16x16/actions/code-context.svg")},
        {QStringLiteral("photo"), QStringLiteral("symbolic/mimetypes/image-x-generic-symbolic.svg")},
        {QStringLiteral("photo.on.rectangle"), QStringLiteral(":/symbols/photo-on-rectangle.svg")},
        {QStringLiteral("film"), QStringLiteral(":/symbols/film.svg")},
        {QStringLiteral("music.note"), QStringLiteral("symbolic/mimetypes/audio-x-generic-symbolic.svg")},
        {QStringLiteral("doc.zipper"), QStringLiteral("symbolic/apps/org.gnome.ArchiveManager-symbolic.svg")},
        // States and actions
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("circle:symbolic/actions/window-close-symbolic.svg")},
        {QStringLiteral("xmark"), QStringLiteral("symbolic/actions/window-close-symbolic.svg")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("symbolic/status/process-completed-symbolic.svg")},
        {QStringLiteral("checkmark"), QStringLiteral("symbolic/actions/object-select-symbolic.svg")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("symbolic/actions/search-symbolic.svg")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("symbolic/status/dialog-warning-symbolic.svg")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral(":/symbols/exclamationmark-triangle.svg")},
        {QStringLiteral("info.circle"), QStringLiteral("symbolic/status/dialog-information-symbolic.svg")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("symbolic/status/dialog-information-symbolic.svg")},
        // The icon theme's question mark stands in a diamond; this one is ringed.
        {QStringLiteral("questionmark.circle"), QStringLiteral(":/symbols/questionmark-circle.svg")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral(":/symbols/square-and-arrow-up.svg")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral(":/symbols/square-and-arrow-down.svg")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("symbolic/actions/folder-new-symbolic.svg")},
        {QStringLiteral("plus"), QStringLiteral("symbolic/actions/list-add-symbolic.svg")},
        {QStringLiteral("minus"), QStringLiteral("symbolic/actions/list-remove-symbolic.svg")},
        {QStringLiteral("chevron.right"), QStringLiteral(":/symbols/chevron-right.svg")},
        {QStringLiteral("chevron.left"), QStringLiteral(":/symbols/chevron-left.svg")},
        {QStringLiteral("chevron.down"), QStringLiteral(":/symbols/chevron-down.svg")},
        {QStringLiteral("chevron.up"), QStringLiteral(":/symbols/chevron-up.svg")},
        {QStringLiteral("eye"), QStringLiteral("symbolic/actions/view-reveal-symbolic.svg")},
        {QStringLiteral("eye.slash"), QStringLiteral("symbolic/actions/view-conceal-symbolic.svg")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("symbolic/actions/edit-undo-symbolic.svg")},
        {QStringLiteral("pencil"), QStringLiteral("symbolic/actions/edit-symbolic.svg")},
        {QStringLiteral("tag"), QStringLiteral("symbolic/actions/tag-symbolic.svg")},
        {QStringLiteral("camera"), QStringLiteral("symbolic/devices/camera-photo-symbolic.svg")},
        {QStringLiteral("lock.fill"), QStringLiteral("symbolic/status/changes-prevent-symbolic.svg")},
        {QStringLiteral("lock.open.fill"), QStringLiteral("symbolic/status/changes-allow-symbolic.svg")},
        {QStringLiteral("shield.fill"), QStringLiteral("symbolic/status/security-high-symbolic.svg")},
        {QStringLiteral("cpu"), QStringLiteral("symbolic/devices/cpu-symbolic.svg")},
        {QStringLiteral("memorychip"), QStringLiteral("symbolic/devices/memory-symbolic.svg")},
        {QStringLiteral("thermometer"), QStringLiteral("symbolic/status/sensors-temperature-symbolic.svg")},
        {QStringLiteral("fanblades"), QStringLiteral("symbolic/status/sensors-fan-symbolic.svg")},
        {QStringLiteral("battery.100"), QStringLiteral("symbolic/status/battery-full-symbolic.svg")},
        {QStringLiteral("wifi"), QStringLiteral("symbolic/status/network-wireless-signal-excellent-symbolic.svg")},
        // Performance screen: status strip, sensors, tools
        {QStringLiteral("wifi.slash"), QStringLiteral("symbolic/status/network-wireless-disabled-symbolic.svg")},
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("symbolic/status/network-wireless-no-route-symbolic.svg")},
        {QStringLiteral("antenna.radiowaves.left.and.right"), QStringLiteral(":/symbols/antenna-radiowaves.svg")},
        {QStringLiteral("battery.75"), QStringLiteral("symbolic/status/battery-level-70-symbolic.svg")},
        {QStringLiteral("battery.50"), QStringLiteral("symbolic/status/battery-level-50-symbolic.svg")},
        {QStringLiteral("battery.25"), QStringLiteral("symbolic/status/battery-level-20-symbolic.svg")},
        {QStringLiteral("battery.0"), QStringLiteral("symbolic/status/battery-level-0-symbolic.svg")},
        {QStringLiteral("battery.100.bolt"), QStringLiteral("symbolic/status/battery-full-charging-symbolic.svg")},
        {QStringLiteral("powerplug.fill"), QStringLiteral(":/symbols/powerplug-fill.svg")},
        {QStringLiteral("clock.fill"), QStringLiteral("symbolic/apps/preferences-system-time-symbolic.svg")},
        {QStringLiteral("apple.logo"), QStringLiteral("symbolic/devices/computer-symbolic.svg")},
        {QStringLiteral("thermometer.medium"), QStringLiteral("symbolic/status/sensors-temperature-symbolic.svg")},
        {QStringLiteral("fan.fill"), QStringLiteral("symbolic/status/sensors-fan-symbolic.svg")},
        {QStringLiteral("wrench.and.screwdriver.fill"), QStringLiteral(":/symbols/wrench-screwdriver-fill.svg")},
        {QStringLiteral("speedometer"), QStringLiteral("16x16/actions/speedometer.svg")},
        {QStringLiteral("arrow.down"), QStringLiteral("symbolic/actions/go-down-symbolic.svg")},
        {QStringLiteral("arrow.up"), QStringLiteral("symbolic/actions/go-up-symbolic.svg")},
        {QStringLiteral("exclamationmark.shield"), QStringLiteral(":/symbols/shield-exclamation.svg")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral(":/symbols/exclamationmark-circle-fill.svg")},
        {QStringLiteral("flame.fill"), QStringLiteral(":/symbols/flame-fill.svg")},
        {QStringLiteral("network"), QStringLiteral("symbolic/devices/network-wired-symbolic.svg")},
        {QStringLiteral("globe"), QStringLiteral("symbolic/status/globe-symbolic.svg")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("symbolic/devices/computer-symbolic.svg")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("symbolic/devices/laptop-symbolic.svg")},
        {QStringLiteral("gamecontroller.fill"), QStringLiteral("symbolic/devices/input-gaming-symbolic.svg")},
        {QStringLiteral("star.fill"), QStringLiteral("symbolic/status/starred-symbolic.svg")},
        // System Junk screen and its scan summary
        {QStringLiteral("star"), QStringLiteral(":/symbols/star-outline.svg")},
        {QStringLiteral("circle"), QStringLiteral("symbolic/status/radio-symbolic.svg")},
        {QStringLiteral("checkmark.circle"), QStringLiteral(":/symbols/checkmark-circle.svg")},
        {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral(":/symbols/lines-decrease-circle.svg")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral(":/symbols/chevron-up-down.svg")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral(":/symbols/seal-check-fill.svg")},
        {QStringLiteral("doc.plaintext"), QStringLiteral(":/symbols/doc-text.svg")},
        {QStringLiteral("doc.text.fill"), QStringLiteral("symbolic/mimetypes/x-office-document-symbolic.svg")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("16x16/actions/document-preview.svg")},
        {QStringLiteral("rectangle.fill.on.rectangle.fill"), QStringLiteral(":/symbols/rectangle-fill-on-rectangle-fill.svg")},
        {QStringLiteral("app.fill"), QStringLiteral(":/symbols/app-fill.svg")},
        {QStringLiteral("shippingbox.fill"), QStringLiteral(":/symbols/shippingbox-fill.svg")},
        {QStringLiteral("trash.circle.fill"), QStringLiteral("circle:symbolic/places/user-trash-symbolic.svg")},
        {QStringLiteral("doc.circle.fill"), QStringLiteral("circle:symbolic/mimetypes/text-x-generic-symbolic.svg")},
        {QStringLiteral("doc.on.doc.fill"), QStringLiteral(":/symbols/doc-on-doc-fill.svg")},
        {QStringLiteral("person.fill"), QStringLiteral("symbolic/status/avatar-default-symbolic.svg")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("symbolic/actions/view-grid-symbolic.svg")},
        {QStringLiteral("list.bullet"), QStringLiteral("symbolic/actions/view-list-symbolic.svg")},
        {QStringLiteral("play.fill"), QStringLiteral("symbolic/actions/media-playback-start-symbolic.svg")},
        {QStringLiteral("pause.fill"), QStringLiteral("symbolic/actions/media-playback-pause-symbolic.svg")},
        {QStringLiteral("stop.fill"), QStringLiteral("symbolic/actions/media-playback-stop-symbolic.svg")},
        {QStringLiteral("eject"), QStringLiteral("symbolic/actions/media-eject-symbolic.svg")},
        // Settings window and setup wizard
        {QStringLiteral("megaphone"), QStringLiteral(":/symbols/megaphone.svg")},
        {QStringLiteral("hammer"), QStringLiteral(":/symbols/hammer-outline.svg")},
        {QStringLiteral("gear"), QStringLiteral("symbolic/emblems/emblem-system-symbolic.svg")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("symbolic/actions/tool-magic-symbolic.svg")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("symbolic/emblems/emblem-synchronizing-symbolic.svg")},
        {QStringLiteral("externaldrive.fill.badge.checkmark"), QStringLiteral("badge:symbolic/actions/object-select-symbolic.svg::/symbols/externaldrive-fill.svg")},
        {QStringLiteral("shippingbox.and.arrow.backward.fill"), QStringLiteral("badge:symbolic/actions/go-previous-symbolic.svg::/symbols/shippingbox-fill.svg")},
        {QStringLiteral("film.fill"), QStringLiteral(":/symbols/film-fill.svg")},
        {QStringLiteral("music.note.list"), QStringLiteral("symbolic/places/folder-music-symbolic.svg")},
        {QStringLiteral("photo.on.rectangle.angled.fill"), QStringLiteral("symbolic/places/folder-pictures-symbolic.svg")},
        {QStringLiteral("checkmark.square.fill"), QStringLiteral(":/symbols/checkmark-square-fill.svg")},
        {QStringLiteral("square"), QStringLiteral("symbolic/status/checkbox-symbolic.svg")},
        {QStringLiteral("folder.fill.badge.gear"), QStringLiteral("badge:symbolic/emblems/emblem-system-symbolic.svg:symbolic/places/folder-symbolic.svg")},
        {QStringLiteral("pencil.and.outline"), QStringLiteral("symbolic/actions/tool-pencil-symbolic.svg")},
        {QStringLiteral("hand.draw.fill"), QStringLiteral("badge:16x16/actions/draw-freehand.svg:16x16/actions/hand.svg")},
        {QStringLiteral("arrow.left.circle.fill"), QStringLiteral("circle:symbolic/actions/go-previous-symbolic.svg")},
        {QStringLiteral("arrow.right.circle.fill"), QStringLiteral("circle:symbolic/actions/go-next-symbolic.svg")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("circle:symbolic/actions/go-up-symbolic.svg")},
        // Rows, sheets and charts of the screens
        {QStringLiteral("camera.fill"), QStringLiteral("symbolic/devices/camera-photo-symbolic.svg")},
        {QStringLiteral("music.mic"), QStringLiteral("symbolic/devices/audio-input-microphone-symbolic.svg")},
        {QStringLiteral("video"), QStringLiteral("symbolic/mimetypes/video-x-generic-symbolic.svg")},
        {QStringLiteral("video.badge.waveform"), QStringLiteral("badge::/symbols/waveform.svg:symbolic/mimetypes/video-x-generic-symbolic.svg")},
        // Drives and storage settings
        {QStringLiteral("externaldrive.badge.questionmark"), QStringLiteral("badge:symbolic/status/dialog-question-symbolic.svg::/symbols/externaldrive.svg")},
        {QStringLiteral("externaldrive.badge.person.crop"), QStringLiteral("badge:symbolic/status/avatar-default-symbolic.svg::/symbols/externaldrive.svg")},
        {QStringLiteral("externaldrive.fill.badge.plus"), QStringLiteral("badge:symbolic/actions/list-add-symbolic.svg::/symbols/externaldrive-fill.svg")},
        {QStringLiteral("sdcard.fill"), QStringLiteral("symbolic/devices/media-flash-symbolic.svg")},
        {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), QStringLiteral("circle:symbolic/emblems/emblem-synchronizing-symbolic.svg")},
        {QStringLiteral("arrow.uturn.backward.circle.fill"), QStringLiteral("circle:symbolic/actions/edit-undo-symbolic.svg")},
        {QStringLiteral("archivebox"), QStringLiteral(":/symbols/archivebox.svg")},
        {QStringLiteral("questionmark.folder"), QStringLiteral("inside:16x16/actions/itmages-question.svg::/symbols/folder-outline.svg")},
        // Big Files and Duplicate Finder
        {QStringLiteral("shippingbox"), QStringLiteral("symbolic/mimetypes/package-x-generic-symbolic.svg")},
        {QStringLiteral("sdcard"), QStringLiteral("symbolic/devices/media-flash-symbolic.svg")},
        {QStringLiteral("ear"), QStringLiteral(":/symbols/ear.svg")},
        {QStringLiteral("hourglass"), QStringLiteral("symbolic/status/timer-symbolic.svg")},
        // App Manager and its uninstall sheet
        {QStringLiteral("app.dashed"), QStringLiteral(":/symbols/app-dashed.svg")},
        {QStringLiteral("key.fill"), QStringLiteral(":/symbols/key-fill.svg")},
        {QStringLiteral("macwindow.badge.plus"), QStringLiteral("16x16/actions/window-new.svg")},
        {QStringLiteral("bag.fill"), QStringLiteral(":/symbols/bag-fill.svg")},
        // Previews of found items
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("symbolic/actions/view-fullscreen-symbolic.svg")},
        {QStringLiteral("play.circle.fill"), QStringLiteral("circle:symbolic/actions/media-playback-start-symbolic.svg")},
        {QStringLiteral("envelope"), QStringLiteral("symbolic/status/mail-unread-symbolic.svg")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("16x16/actions/link.svg")},
        // Important-items finder
        {QStringLiteral("chart.bar.doc.horizontal"), QStringLiteral("symbolic/mimetypes/x-office-presentation-symbolic.svg")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral(":/symbols/magnifier-plus.svg")},
        {QStringLiteral("clock"), QStringLiteral("symbolic/apps/preferences-system-time-symbolic.svg")},
        {QStringLiteral("calendar"), QStringLiteral("symbolic/mimetypes/x-office-calendar-symbolic.svg")},
        {QStringLiteral("calendar.badge.clock"), QStringLiteral("badge:symbolic/apps/preferences-system-time-symbolic.svg:symbolic/mimetypes/x-office-calendar-symbolic.svg")},
        {QStringLiteral("calendar.badge.minus"), QStringLiteral("badge:symbolic/actions/list-remove-symbolic.svg:symbolic/mimetypes/x-office-calendar-symbolic.svg")},
        {QStringLiteral("calendar.circle"), QStringLiteral("circle:symbolic/mimetypes/x-office-calendar-symbolic.svg")},
        {QStringLiteral("arrow.clockwise.circle.fill"), QStringLiteral("circle:symbolic/actions/view-refresh-symbolic.svg")},
        {QStringLiteral("magnifyingglass.circle.fill"), QStringLiteral("circle:symbolic/actions/search-symbolic.svg")},
        {QStringLiteral("eye.fill"), QStringLiteral("symbolic/actions/view-reveal-symbolic.svg")},
        {QStringLiteral("eye.slash.fill"), QStringLiteral("symbolic/actions/view-conceal-symbolic.svg")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("16x16/actions/hand.svg")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("symbolic/actions/document-open-recent-symbolic.svg")},
        {QStringLiteral("cart"), QStringLiteral(":/symbols/cart.svg")},
        {QStringLiteral("pencil.circle.fill"), QStringLiteral("circle:symbolic/actions/tool-pencil-symbolic.svg")},
        {QStringLiteral("tablecells.badge.ellipsis"), QStringLiteral("badge:symbolic/actions/view-more-horizontal-symbolic.svg:symbolic/mimetypes/x-office-spreadsheet-symbolic.svg")},
        {QStringLiteral("cloud.sun.fill"), QStringLiteral("symbolic/status/weather-few-clouds-symbolic.svg")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("16x16/actions/edit-paste.svg")},
        {QStringLiteral("text.bubble"), QStringLiteral(":/symbols/text-bubble.svg")},
        {QStringLiteral("photo.badge.plus"), QStringLiteral("badge:symbolic/actions/list-add-symbolic.svg:symbolic/mimetypes/image-x-generic-symbolic.svg")},
        {QStringLiteral("hand.wave.fill"), QStringLiteral("16x16/actions/hand.svg")},
        {QStringLiteral("photo.on.rectangle.angled"), QStringLiteral(":/symbols/photo-on-rectangle-angled.svg")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("16x16/actions/edit-undo.svg")},
        // The screenshot kit's tools and capture commands.
        {QStringLiteral("camera.viewfinder"), QStringLiteral("symbolic/apps/accessories-screenshot-symbolic.svg")},
        {QStringLiteral("macwindow"), QStringLiteral(":/symbols/window.svg")},
        {QStringLiteral("rectangle.dashed"), QStringLiteral(":/symbols/rectangle-dashed.svg")},
        {QStringLiteral("aqi.medium"), QStringLiteral("symbolic/actions/tool-filters-symbolic.svg")},
        {QStringLiteral("highlighter"), QStringLiteral("symbolic/actions/tool-highlight-symbolic.svg")},
        {QStringLiteral("paintbrush.fill"), QStringLiteral("symbolic/actions/tool-brush-symbolic.svg")},
        {QStringLiteral("textformat"), QStringLiteral("symbolic/actions/tool-text-symbolic.svg")},
        {QStringLiteral("eraser.fill"), QStringLiteral("symbolic/actions/tool-eraser-symbolic.svg")},
        {QStringLiteral("crop"), QStringLiteral("symbolic/actions/tool-crop-symbolic.svg")},
        {QStringLiteral("arrow.up.right"), QStringLiteral(":/symbols/arrow-up-right.svg")},
        {QStringLiteral("square.fill"), QStringLiteral(":/symbols/square-fill.svg")},
        {QStringLiteral("rectangle.fill"), QStringLiteral(":/symbols/rectangle-fill.svg")},
        {QStringLiteral("arrow.down.doc.fill"), QStringLiteral("badge:symbolic/actions/go-down-symbolic.svg::/symbols/doc-fill.svg")},
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral(":/symbols/magnifier-minus.svg")},
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("symbolic/actions/zoom-fit-best-symbolic.svg")},
    };
    return t;
}

// Used for names the table lacks and for symbols whose main file cannot be found. It has to stay a
// bare file path without a kind prefix, because resolvedFileFor hands it to resolve directly and
// does not take it apart with glyphFor.
const QString& defaultIcon()
{
    static const QString d = QStringLiteral("symbolic/status/radio-symbolic.svg");
    return d;
}

QString themeRoot()
{
    // Looked up on every call is wasteful; the theme does not move while we run.
    static const QString root = [] {
        // locate returns the first match along the generic data folders, where the user's own
        // folder comes before the system's, so a copy of the theme installed by the user wins.
        const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                     QStringLiteral("icons/Papirus"), QStandardPaths::LocateDirectory);
        // This path is not checked here. resolve tests each file by itself and turns to the other
        // themes when the folder or a single icon is absent.
        return found.isEmpty() ? QStringLiteral("/usr/share/icons/Papirus") : found;
    }();
    return root;
}

} // namespace

// Returns the row as written, with its "circle:" or "badge:" prefix where it has one, so the
// result is not always a path that can be opened. glyphFor takes it apart. An unknown name gives
// the default icon, which looks the same as a known row; isKnown tells the two apart.
QString iconFileFor(const QString& symbol) { return table().value(symbol, defaultIcon()); }

// Speaks of the table alone: a known name can still have a file that is not installed.
bool isKnown(const QString& symbol) { return table().contains(symbol); }

// The keys come in the hash's order, which is arbitrary; sort them where the order matters.
QStringList knownSymbols() { return table().keys(); }

namespace {

// One row of the table taken apart: the main glyph's file, and the file of
// the second glyph drawn with it (a badge or a mark).
struct Glyph {
    // How the files are combined: `plain` and `circle` use the main file alone, the other three
    // also draw `second`. render switches on this, so a new kind needs a case there and a prefix
    // in glyphFor.
    enum class Kind { plain, circle, badge, cutout, inside };
    Kind kind = Kind::plain;
    QString file;
    // Empty for `plain` and `circle`. Both names are still table paths and have to go through
    // resolve before they are opened.
    QString second;
};

// Splits a table row into its kind and files without touching the disk. A row with no known prefix
// stays `plain` with its path unchanged, and so does the default icon that an unknown symbol gets.
Glyph glyphFor(const QString& symbol)
{
    // The prefixes begin with a letter, so a resource path, which begins with a colon, is not
    // mistaken for one of them.
    static const std::pair<QString, Glyph::Kind> kinds[] = {
        {QStringLiteral("circle:"), Glyph::Kind::circle},
        {QStringLiteral("badge:"), Glyph::Kind::badge},
        {QStringLiteral("cutout:"), Glyph::Kind::cutout},
        {QStringLiteral("inside:"), Glyph::Kind::inside},
    };
    Glyph g;
    g.file = iconFileFor(symbol);
    for (const auto& [prefix, kind] : kinds) {
        if (!g.file.startsWith(prefix))
            continue;
        g.kind = kind;
        const QString rest = g.file.mid(prefix.size());
        if (kind == Glyph::Kind::circle) {
            // A disc has a single file, so the rest is taken whole and a colon in a ":/" path
            // needs no care.
            g.file = rest;
        } else {
            // The second file comes first; either may be one of ours (":/…").
            const qsizetype cut = rest.indexOf(QLatin1Char(':'), rest.startsWith(QLatin1String(":/")) ? 2 : 0);
            // For "badge:symbolic/actions/window-close-symbolic.svg::/symbols/externaldrive.svg"
            // the first of the two colons is the separator, and the second belongs to the main
            // file ":/symbols/externaldrive.svg". For
            // "cutout::/symbols/exclamation-mark.svg:symbolic/status/security-high-symbolic.svg"
            // the search starts at 2, past the colon that belongs to the mark's own path, and
            // finds the one after ".svg".
            g.second = rest.left(cut);
            g.file = rest.mid(cut + 1);
        }
        // A row has one prefix. `file` has been replaced by now, so going on would test the
        // stripped path against the remaining kinds.
        break;
    }
    return g;
}

// Papirus is only recommended: where it is missing, the same icon names are
// looked up in the desktop's own icon theme, then in Adwaita and Breeze.
// Indexed once (name -> SVG file), the first theme that has a name wins.
const QHash<QString, QString>& fallbackIndex()
{
    // The first icon that Papirus lacks pays for walking the folders of up to five themes; later
    // lookups are plain hash reads. Icons installed after that are not seen until the next start.
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> out;
        // The order is the priority: the desktop's theme, its fallback, then the fixed names.
        // Since the first entry for a name is kept, moving a theme in this list changes which
        // drawing is shown.
        QStringList themes{QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("Adwaita"),
                           QStringLiteral("breeze"), QStringLiteral("hicolor")};
        // An empty name would make the path below end at "/icons/" and so walk the folders of all
        // installed themes, in no useful order. Qt reports an empty theme name when none is set.
        themes.removeAll(QString());
        // Keeps the first of equal names, so the priority stays and no theme is walked twice, for
        // example when the desktop itself uses Adwaita.
        themes.removeDuplicates();
        for (const QString& theme : themes) {
            // A theme can be spread over several data folders. They are gone through from the
            // user's own to the system's before the next theme gets its turn, so the theme counts
            // for more than the folder.
            for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
                // A theme that is not installed in this data folder simply yields no files.
                QDirIterator it(data + QStringLiteral("/icons/") + theme, {QStringLiteral("*.svg")}, QDir::Files,
                                QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    const QFileInfo fi(it.next());
                    // Drops the four characters of ".svg", so the keys are bare icon names such as
                    // "edit-copy-symbolic".
                    const QString name = fi.fileName().chopped(4);
                    // Keeps the earliest find. Themes hold one name in several sizes and folders;
                    // within one theme the iterator's order decides between them, and that order
                    // is not sorted.
                    if (!out.contains(name))
                        out.insert(name, fi.filePath());
                }
            }
        }
        return out;
    }();
    return index;
}

// The absolute path of a table file; empty when it is not there.
QString resolve(const QString& file)
{
    // Without this test an empty name would become the theme folder's own path, which exists where
    // Papirus is installed and would be returned as though it were an icon. render relies on it,
    // since it resolves `second` for kinds that have none.
    if (file.isEmpty())
        return {};
    // A name starting with ":/" is a Qt resource and already complete; anything else is relative
    // to the theme folder.
    const QString path = file.startsWith(QLatin1String(":/")) ? file : themeRoot() + QLatin1Char('/') + file;
    if (QFileInfo::exists(path))
        return path;
    // Our own drawings have no counterpart in the icon themes, so a missing one ends the search
    // here and does not set off the walk in fallbackIndex.
    if (file.startsWith(QLatin1String(":/")))
        return {};
    // Other themes arrange their folders differently, so only the bare name is kept:
    // "symbolic/places/user-trash-symbolic.svg" becomes "user-trash-symbolic".
    const QString name = QFileInfo(file).fileName().chopped(4);
    const QHash<QString, QString>& other = fallbackIndex();
    // The exact name goes first, then its symbolic form: "16x16/actions/configure.svg" is looked
    // up as "configure" and then as "configure-symbolic". When neither is indexed the result is an
    // empty string, which callers take as not found.
    return other.value(name, other.value(name + QStringLiteral("-symbolic")));
}

} // namespace

// Gives the main glyph's file and leaves out a badge or mark. When that file is missing, the
// default icon takes its place; the result is empty only if the default cannot be found either.
QString resolvedFileFor(const QString& symbol)
{
    const QString path = resolve(glyphFor(symbol).file);
    return path.isEmpty() ? resolve(defaultIcon()) : path;
}

// Lists the main file and, for kinds with two glyphs, the second one after it. Unlike
// resolvedFileFor it puts no default in place of a missing file: the entry stays in the list as an
// empty string, so a caller can tell which of the two is absent.
QStringList filesFor(const QString& symbol)
{
    const Glyph glyph = glyphFor(symbol);
    QStringList files{resolve(glyph.file)};
    if (!glyph.second.isEmpty())
        files << resolve(glyph.second);
    return files;
}

// Equal ends make the longer overload fill with one flat colour instead of a gradient.
QImage render(const QString& symbol, const QColor& color, int pixels) { return render(symbol, color, color, pixels); }

// Works in three stages on one image: compose the shapes by kind, thicken them if a weight above
// normal is asked for, then replace their colour. Until the last stage only the alpha channel
// matters, which is why discs are painted black and shapes are removed by erasing alpha. Returns a
// null image when no file is found, the SVG is not valid or `pixels` is not positive.
QImage render(const QString& symbol, const QColor& from, const QColor& to, int pixels, bool vertical, int weight)
{
    // This may be the default icon. The kind is read from the symbol's own row further down, so a
    // missing glyph of a "circle:" row shows the default icon cut out of the disc.
    const QString file = resolvedFileFor(symbol);
    if (file.isEmpty() || pixels <= 0)
        return {};
    // The theme may sit in the user's own icon folder: read like any picture.
    QSvgRenderer svg(Svg::readDocument(file));
    if (!svg.isValid())
        return {};
    const Glyph glyph = glyphFor(symbol);
    // An alpha channel is needed here, as the composition modes below erase and keep pixels by
    // their alpha.
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined memory, and pixels that no shape covers would show it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A glyph that is not square is fitted into its rectangle instead of being stretched to fill
    // it.
    svg.setAspectRatioMode(Qt::KeepAspectRatio);
    // Empty for `plain` and `circle`, and also when the second glyph's file is not found.
    const QString secondFile = resolve(glyph.second);
    switch (glyph.kind) {
    // Paints a full disc and then erases it where the glyph is opaque, so the background shows
    // through the symbol. At 32 pixels the inset is 8 and the glyph takes the middle 16 by 16.
    case Glyph::Kind::circle: {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(0, 0, pixels, pixels));
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        const qreal inset = pixels * 0.25;
        svg.render(&p, QRectF(inset, inset, pixels - 2 * inset, pixels - 2 * inset));
        // The mode stays set on the painter, so it goes back to normal before the later steps draw
        // anything.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    // Draws just the base here, at 100 pixels in the upper left 86 by 86. The badge follows after
    // the switch, because its disc has to be cleared out of a finished base.
    case Glyph::Kind::badge:
        // Smaller, so that the badge leaves most of the glyph whole.
        svg.render(&p, QRectF(0, 0, pixels * 0.86, pixels * 0.86));
        break;
    case Glyph::Kind::cutout:
    // Both kinds draw the base at full size and then the mark over it; they differ in the mark's
    // place and in whether it erases or adds.
    case Glyph::Kind::inside: {
        svg.render(&p, QRectF(0, 0, pixels, pixels));
        QSvgRenderer mark(Svg::readDocument(secondFile));
        mark.setAspectRatioMode(Qt::KeepAspectRatio);
        // At 100 pixels a cut-out mark spans 22 to 78 across and 17 to 73 down, its middle at 45
        // instead of 50. A mark inside an outline spans 27 to 73 across and 38 to 84 down, its
        // middle at 61.
        if (glyph.kind == Glyph::Kind::cutout) {
            // A little above the middle: where a shield is widest.
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            mark.render(&p, QRectF(pixels * 0.22, pixels * 0.17, pixels * 0.56, pixels * 0.56));
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            // Within an outlined folder's body, below its tab.
            mark.render(&p, QRectF(pixels * 0.27, pixels * 0.38, pixels * 0.46, pixels * 0.46));
        }
        break;
    }
    case Glyph::Kind::plain:
        svg.render(&p, QRectF(0, 0, pixels, pixels));
        break;
    }
    // With no badge file the whole step is skipped, so the base stays uncut instead of getting an
    // empty hole in its corner.
    if (const QString badgeFile = glyph.kind == Glyph::Kind::badge ? secondFile : QString(); !badgeFile.isEmpty()) {
        // Clear a disc in the lower right corner, then draw the badge in it.
        const qreal r = pixels * 0.3;
        // At 100 pixels r is 30 and the centre is (70, 70), so the badge fills 40 to 100 both ways
        // and touches the right and bottom edges. The cleared disc has a radius of 36, which
        // leaves a gap of 6 between base and badge; what reaches past the image is clipped.
        const QPointF centre(pixels - r, pixels - r);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The base has to be erased before the badge is drawn: both end up in the same colour, and
        // without the gap they would run into one shape.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.drawEllipse(centre, r + pixels * 0.06, r + pixels * 0.06);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QSvgRenderer badge(Svg::readDocument(badgeFile));
        badge.render(&p, QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
    }
    // Comes after the shapes are composed, so the badge grows along with its base, and holes and
    // gaps become narrower. Weights at or below normal leave the glyph as drawn.
    if (weight > QFont::Normal) {
        // Heavier strokes: the coverage spread outwards in every direction,
        // by 3.3 % of the square at semibold and 5 % at bold.
        const qreal reach = pixels * 0.05 * qMin(1.0, (weight - QFont::Normal) / qreal(QFont::Bold - QFont::Normal));
        // Painting has to be finished before the pixels are taken over as the source for the
        // copies.
        p.end();
        // The two images share their pixels at first; the fill on the next line gives `img` its
        // own, so `thin` keeps the glyph.
        const QImage thin = img;
        img.fill(Qt::transparent);
        // begin resets the painter to its defaults, including composition mode, pen and brush, so
        // hints set earlier no longer hold.
        p.begin(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The outer ring sets how far strokes grow. The half-way ring fills in between, where a
        // stroke thinner than the reach would otherwise leave a gap between its middle and its
        // shifted copies.
        for (const qreal ring : {reach, reach / 2}) {
            for (int step = 0; step < 16; ++step) {
                // Sixteen steps of 22.5 degrees make one full turn, so strokes grow alike in all
                // directions.
                const qreal angle = step * M_PI / 8;
                p.drawImage(QPointF(ring * std::cos(angle), ring * std::sin(angle)), thin);
            }
        }
        // The unshifted glyph goes on top, so its own coverage is kept whole; with both rings that
        // makes 33 draws.
        p.drawImage(QPointF(0, 0), thin);
    }
    // Keep the glyph's coverage (and its own half-tones), replace its colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn scales the fill by the alpha already in the image, so filling the whole square
    // colours just the glyph and leaves the rest transparent.
    if (from == to) {
        p.fillRect(img.rect(), from);
    } else {
        // The gradient belongs to the square and not to the glyph's outline. At 32 pixels it runs
        // from (16, 0) to (16, 32) when vertical, else from (0, 0) to (32, 32); a small glyph in
        // the middle therefore shows the middle of the range and not its ends.
        QLinearGradient g(vertical ? pixels / 2.0 : 0, 0, vertical ? pixels / 2.0 : pixels, pixels);
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        p.fillRect(img.rect(), g);
    }
    // The painter lets go of the image before it is handed to the caller.
    p.end();
    return img;
}

} // namespace kv::SymbolIcons

namespace kv {

// Reads ids such as "ff8800-0044ff-v@600/trash.fill": two colours, an optional "v", an optional
// weight after "@", then the symbol's name. The parts before the slash are optional from the
// right, so "ff8800/trash" is a flat colour at normal weight. Parts that cannot be read fall back
// to defaults.
QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // The first slash ends the settings. With no slash the whole id is the name; with a slash in
    // first place the settings are empty. Both cases give a white glyph at normal weight.
    const int slash = id.indexOf(QLatin1Char('/'));
    const QString head = slash > 0 ? id.left(slash) : QString();
    const QString colors = head.section(QLatin1Char('@'), 0, 0);
    // Text after "@" that is not a number becomes 0, which the bound in the call below lifts to
    // normal.
    const int weight = head.contains(QLatin1Char('@')) ? head.section(QLatin1Char('@'), 1, 1).toInt() : QFont::Normal;
    const QString name = slash >= 0 ? id.mid(slash + 1) : id;
    // The id carries colours without "#", since that character would begin a fragment in the
    // image's URL. A missing or malformed part gives an invalid QColor, which the next lines
    // replace.
    QColor from(QLatin1Char('#') + colors.section(QLatin1Char('-'), 0, 0));
    QColor to(QLatin1Char('#') + colors.section(QLatin1Char('-'), 1, 1));
    if (!from.isValid())
        from = Qt::white;
    // A single colour becomes both ends, which makes render take its flat fill.
    if (!to.isValid())
        to = from;
    // The image is square, so the larger requested side counts: 24 by 48 gives 48. A request that
    // names no size has no positive side and gets 32.
    int pixels = qMax(requestedSize.width(), requestedSize.height());
    if (pixels <= 0)
        pixels = 32;
    // "<from>-<to>-v": the gradient runs down instead of across the diagonal.
    const bool vertical = colors.section(QLatin1Char('-'), 2, 2) == QLatin1String("v");
    // The weight is held between 400 and 900, QFont's normal and black. `pixels` is positive here,
    // so a null result means that the file was not found or could not be read as SVG.
    QImage img = SymbolIcons::render(name, from, to, pixels, vertical, qBound(int(QFont::Normal), weight, int(QFont::Black)));
    // A transparent square replaces the null image, which Qt Quick would report as a failed load.
    if (img.isNull()) {
        img = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
    }
    // Reports the size actually drawn, which is square and can differ from the request.
    if (size)
        *size = img.size();
    return img;
}

} // namespace kv
