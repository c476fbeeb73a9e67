#pragma once

#include "Apps/AppInfo.h"
#include "Demo/FlickdeckAction.h"
#include "Files/ListedItem.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace kv {

// One card of the swipe review.
struct FlickdeckFile {
    QUuid id = QUuid::createUuid();
    QString path;
    QString name;
    qint64 size = 0;
    QDateTime dateModified;
    QDateTime dateCreated;
    std::optional<QDateTime> dateAccessed;
    bool isViewable = false;
    // Already handled by move-and-link: never sorted, never linked again.
    bool isManaged = false;
    std::optional<QString> matchedReason;
    std::optional<QString> thumbnail;
    std::optional<QString> smartHint;
    // The entry the card was made from: what a decision trashes, sorts or
    // links (a card made without one: the file at `path` when it is acted on).
    ListedItem listed;

    // "Today", "Yesterday", "3 days ago", "1 weeks ago", "2 months ago", "Over a year ago".
    QString fileAge(const QDateTime& now = QDateTime::currentDateTime()) const;

    bool operator==(const FlickdeckFile& o) const;
};

enum class QueueSource { flickdeck, systemHygiene, manual };
QString rawValue(QueueSource s);
std::optional<QueueSource> queueSourceFromRaw(const QString& raw);

QString actionName(FlickdeckAction a);
std::optional<FlickdeckAction> actionFromName(const QString& name);

// The rules of the swipe review that do not need the engine's state.
namespace FlickdeckRules {

// True when move-and-link has already handled the file: flagged when its
// card was loaded, or listed in the registry since (linked after loading).
// Such a file is never linked again.
bool isAlreadyLinked(const FlickdeckFile& file, const QSet<QString>& linkedOriginalPaths);

// Why `action` may not be taken on `file`, as the result line says it, or
// nothing when it may: a file already linked is neither linked again nor
// sorted away from its link.
std::optional<QString> refusal(FlickdeckAction action, const FlickdeckFile& file,
                               const QSet<QString>& linkedOriginalPaths);

// Whole elapsed days from `from` to `to` in the local calendar (negative
// when `from` lies ahead).
int elapsedDays(const QDateTime& from, const QDateTime& to);

// False for what the swipe review never offers: the system's trees, the
// application's own folders and the user's settings, caches, data and
// state (ProtectedPaths with Reach::withUserSettings). A loader that asks
// for many paths makes that rule once and asks it instead.
bool isSafeToDelete(const QString& path);

// Where a sort sends a file: "Sorted" in the user's folder of its kind
// (pictures, music, videos, documents; "Archives" in downloads) and that
// folder's own name for the message; no folder for a code file.
struct SortDestination {
    QString folder;     // absolute; empty for a code file
    QString baseName;   // "Pictures", "Music", "Videos", "Downloads", "Documents" as the folders are named
};
SortDestination sortDestination(const QString& fileName);

// Installer downloads: this system's packages (.deb, .rpm, .AppImage,
// .flatpakref, .snap) and the other platform's disk images and packages
// (.dmg, .pkg); the extension in any case.
bool isInstaller(const QString& fileName);
// The name an installer's application bears: "Zoom-5.16.10-arm64.dmg" ->
// "Zoom", "code_1.85.1-1702462158_amd64.deb" -> "code",
// "google-chrome-stable-120.0-1.x86_64.rpm" -> "google-chrome-stable",
// "Obsidian-1.4.16.AppImage" -> "Obsidian", "org.gimp.GIMP.flatpakref" ->
// "org.gimp.GIMP", "firefox_3358.snap" -> "firefox".
QString strippedInstallerName(const QString& fileName);

// The installed applications (the App Manager's list) by every name an
// installer may give them: display name, package name, application id and
// an AppImage's own name without its version, compared without case.
class InstalledAppNames {
public:
    InstalledAppNames() = default;
    explicit InstalledAppNames(const QList<Apps::AppInfo>& apps);
    // The display name of the application an installer of that stripped
    // name installs, or nothing.
    std::optional<QString> find(const QString& strippedName) const;
    bool isEmpty() const { return m_byName.isEmpty(); }

private:
    QHash<QString, QString> m_byName;
};

// "✅ GIMP already installed" when an installer's application is installed,
// else nothing.
std::optional<QString> installedAppHint(const QString& fileName, const InstalledAppNames& installed);
// The advice shown on a Downloads card, or nothing.
std::optional<QString> smartHint(const QString& path, const QDateTime& created, const QDateTime& now,
                                 const InstalledAppNames& installed);

// A vertical-swipe setting ("Tetherfold", "Tidyloom", "Skip") as a decision.
FlickdeckAction actionForSwipeSetting(const QString& setting);

// How far a released card drag, or the card's stamp, must go to decide.
inline constexpr double swipeThreshold = 100;

// The decision a released card drag makes (beyond swipeThreshold, horizontal
// first), or none for a spring back. Vertical drags follow the settings.
std::optional<FlickdeckAction> swipeDecision(double dx, double dy, const QString& upSetting, const QString& downSetting);
// Where a decided card flies to from the current offset.
QSizeF flyOutOffset(FlickdeckAction a, const QSizeF& current);

// The stamp the card shows while dragged (fixed directions, beyond swipeThreshold).
std::optional<FlickdeckAction> stampFor(double dx, double dy);

// The joystick: the direction its raw offset points at (beyond 50 points,
// vertical first) and where its knob sits.
std::optional<FlickdeckAction> joystickDirection(double dx, double dy);
QSizeF stickOffset(double dx, double dy);

// One on-screen key for an up/down setting: label, colour name, action.
struct KeyFace {
    QString label;
    QString color;   // "blue", "orange", "gray"
    FlickdeckAction action;
};
KeyFace keyFace(const QString& setting);
// Which keys light for an offset: up, left, down, right (beyond 50 points).
struct LitKeys {
    bool up = false, left = false, down = false, right = false;
};
LitKeys litKeys(double dx, double dy);

// The joystick test view's arrow keys: the offset after a key event.
enum class ArrowKey { left, right, up, down };
QSizeF joystickKeyStep(ArrowKey key, bool pressed, const QSizeF& current);

// The progress line's encouragement for `done` of `total`.
QString encouragement(int done, int total);

// The level-complete texts.
struct VictoryStats {
    int kept = 0, trashed = 0, tetherfolded = 0, sorted = 0;
    qint64 sizeReclaimed = 0;
};
bool isVerificationRun(const VictoryStats& s);
bool usesVerificationWording(const VictoryStats& s);
QString victorySubtitle(const VictoryStats& s, const QString& phraseSubtitle);
QString victorySpeech(const VictoryStats& s, const QString& phraseTitle);
QString spokenBytes(qint64 bytes);
// "reclaimed" (the size), "peace" or "none": which total box shows.
QString totalBox(const VictoryStats& s);

// The congratulations pool: title and subtitle pairs.
QList<QPair<QString, QString>> congratPhrases();

} // namespace FlickdeckRules

} // namespace kv
