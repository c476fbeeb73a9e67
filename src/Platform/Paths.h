#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QUrl;

// Where the application's well-known folders live. Every function resolves the
// answer at call time from HOME and the XDG variables, so tests can point them
// at a temporary folder.
namespace kv::Paths {

QString home();
QString desktop();
QString documents();
QString downloads();
QString pictures();
QString music();
QString movies();
// One of the six above by its kind ("desktop", "documents", "downloads",
// "pictures", "music", "movies"); empty for another word.
QString userFolder(const QString& kind);

// $XDG_DATA_HOME (~/.local/share), $XDG_CACHE_HOME (~/.cache),
// $XDG_CONFIG_HOME (~/.config), $XDG_STATE_HOME (~/.local/state).
QString dataHome();
QString cacheHome();
QString configHome();
QString stateHome();

// The application's own data folder: $XDG_DATA_HOME/Kestrelvault.
QString dataFolder();
// Same, created when missing; empty when it cannot be created.
QString ensureDataFolder();

// The user's caches (the macOS Library/Caches counterpart).
QString userCaches();
// The user's logs (the macOS Library/Logs counterpart).
QString userLogs();

// The home Trash: $XDG_DATA_HOME/Trash with its files/ and info/ folders.
QString homeTrash();
QString homeTrashFiles();
QString homeTrashInfo();

// A path's bytes as the system gives them, kept whole in a QString: valid
// UTF-8 decodes as usual, and each byte of an invalid sequence becomes a lone
// surrogate (U+DC80..U+DCFF) that toNative() turns back into that byte. So a
// name that is not UTF-8 still reaches the system call that lists it. Use
// these wherever a path read from a listing is handed back to the system.
QString fromNative(const QByteArray& bytes);
QByteArray toNative(const QString& path);

// The last component of a path written with "/" ("b.txt" for "/a/b.txt"),
// without the look at the disk that QFileInfo may make.
QString fileName(const QString& path);

// Joins path components with exactly one separator between them.
QString join(const QString& a, const QString& b);

// True when `path` equals `ancestor` or lies below it, comparing whole
// components ("/x/Music2" is not below "/x/Music").
bool isSameOrInside(const QString& path, const QString& ancestor);

// The path with the home folder written as "~" ("~/Movies", "~"); other
// paths, and every path when the home folder is "/", as they are.
QString withTilde(const QString& path);
// The same against a given home folder; only whole components match
// ("/home/al" does not shorten "/home/alice").
QString withTilde(const QString& path, const QString& home);

// The file system (st_dev) that `path` lies on, through a last link or of
// the link itself; nothing when it cannot be looked at.
enum class LastLink { follow, noFollow };
std::optional<quint64> deviceOf(const QString& path, LastLink link = LastLink::follow);

// The deepest of `path` and the folders above it that is there now (a link
// counts, wherever it leads); "/" at worst.
QString nearestExisting(const QString& path);
// The file system of `path` (its last link followed or not, as deviceOf) or,
// when nothing is there, of its nearest existing folder: where an item made
// at `path` would land. Nothing when that cannot be looked at.
std::optional<quint64> deviceOfNearest(const QString& path, LastLink link = LastLink::follow);

// A local path from what a picker, a drop or QML hands over: a "file:" URL
// becomes its path, its percent-escapes decoded to the path's own bytes (see
// fromNative); anything else is taken as a path, as it is.
QString fromUrlOrPath(const QString& urlOrPath);
// The same for a QUrl: a local file's path, or the URL's text as it is.
QString fromUrlOrPath(const QUrl& url);
// The "file:" URL of a path that fromUrlOrPath gives back whole: a name that
// is not UTF-8 keeps its own bytes as escapes (QUrl::fromLocalFile would make
// them U+FFFD, naming another file); any other path is written as
// QUrl::fromLocalFile writes it.
QString fileUrl(const QString& path);

} // namespace kv::Paths
