#pragma once

#include "Platform/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

class QFile;

// The application's own folders and files are the user's alone: folders 0700
// and files 0600, whatever the umask. Files that other code creates with the
// umask's mode (SQLite and its journals, QSettings) are made here first, so
// they keep 0600 when written again.
namespace kv::PrivateFiles {

// The folder of ours in each of $XDG_DATA_HOME, $XDG_CACHE_HOME,
// $XDG_CONFIG_HOME and $XDG_STATE_HOME ("…/Kestrelvault"), resolved at call
// time. Nothing that cleans or moves the user's files may offer them.
QStringList ownFolders();

// A folder is trusted when it and every folder on the way to it from "/"
// belong to the user or root and no one else may write to them (the write
// bit of the user's own private group, with no other member and no other
// account having it as its primary group, is the user's own; a named user or
// group in the folder's ACL with write access through its mask is someone
// else). A folder others may write to passes only when it is sticky and the entry below it
// is the user's or root's (so no one else can rename it). A symbolic link on
// the way is followed, and what it leads to is judged by the same rule (a
// dotfile manager's link to the user's own folder is fine; a link to another
// user's folder or a shared one is not).
//
// TrustedFolder is that walk's result, held open: readers and writers work
// from its descriptor (openat, renameat, mkdirat with O_NOFOLLOW), never by
// the path again, so a folder on the way swapped after the check is not the
// one written into or read from.
class TrustedFolder {
public:
    enum class State { open, missing, refused, failed };

    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::open; }
    // The open folder (read-only, fit for openat, fdopendir and fsync).
    int fd() const { return m_fd.get(); }
    // Where it really is, links resolved.
    QString path() const { return m_path; }
    // Anyone else may write here (a sticky shared folder): an entry in it is
    // used only when it is the user's or root's.
    bool isShared() const { return m_shared; }
    // For refused: the sentence for the user; for failed: the system's words.
    QString problem() const { return m_problem; }
    // A path that reaches this very folder through its descriptor
    // ("/proc/self/fd/N"), for code that only takes paths (QSettings,
    // SQLite); good only while this object lives.
    QString viaDescriptor() const;

private:
    friend TrustedFolder openTrusted(const QString& folder, bool make);
    State m_state = State::missing;
    UniqueFd m_fd;
    QString m_path;
    QString m_problem;
    bool m_shared = false;
};

// The names of the accounts whose primary group is the given one, asked when
// a folder's group may write to it. Empty (the default): the system's account
// database. Tests present accounts of their own here.
using AccountsInGroup = std::function<QList<QByteArray>(gid_t)>;
void useAccountsInGroup(AccountsInGroup lookup);

// Walks to the absolute `folder` and checks every folder on the way. With
// `make`, missing folders are made 0700 and our own ones (at or below
// ownFolders()) tightened to 0700. A refusal is not told to the user here.
TrustedFolder openTrusted(const QString& folder, bool make = false);

// A file of ours: its trusted folder and its name there, once links at the
// name are followed (each into a trusted folder only). The file itself may
// be missing.
struct TrustedPlace {
    TrustedFolder folder;
    QByteArray name;
    QString problem;   // set when the place cannot be used; told when refused
    bool ok() const { return problem.isEmpty(); }
};
// With `make`, the first folder (not one a link leads to) is made as with
// openTrusted.
TrustedPlace placeOf(const QString& path, bool make = false);

// A file of ours that other code reads and rewrites by name (QSettings):
// reached through trusted folders only (a link at its name followed into
// one, as placeOf does), a regular file of the user's or root's, opened for
// reading without waiting at a pipe. With `make`, a missing file is made
// empty with mode 0600 and the user's file is set to 0600 (the mode its
// rewrites keep). Anything else there (a pipe, a device, a folder, another
// user's file, one the system will not let us read) is refused and told,
// as a refused folder is: -1, with `place.problem` saying why. `place` is
// where the file lies, links resolved.
UniqueFd openOwnFile(const QString& path, bool make, TrustedPlace& place);

// Opens a file of ours for reading from its trusted folder, never waiting at
// a pipe and never from a refused folder (the refusal is told). -1 with
// errno ENOENT when it is missing, EACCES when refused; `error` says why.
int openForReading(const QString& path, QString* error = nullptr);
bool openForReading(QFile& file, const QString& path, QString* error = nullptr);

// Why our files may not be kept in `folder`: the trust walk above objects to
// it or a folder on the way (another user's, one others may write to, not a
// folder, a loop of links). A sentence for the user; empty when every
// folder on the way is sound or missing, and for a folder outside
// ownFolders().
QString refusal(const QString& folder);

// As refusal(), and a refusal is told to the user (PrivateFolderNotice, once
// per sentence). Every writer into our folders asks this, or a function
// below that does, before it writes; a refused folder is never written.
QString refusalToWrite(const QString& folder);

// Creates `folder` and the folders missing above it with mode 0700; a folder
// at or below one of ownFolders() that already exists is set to 0700.
// False when it cannot be made, or when refusal() objects to it (which is
// logged).
bool ensureFolder(const QString& folder);

// Creates the empty file `path` with mode 0600 (its folder with
// ensureFolder) unless something stands there; an existing file of the user
// is set to 0600. Links are never followed. False when it cannot be made.
bool ensureFile(const QString& path);
// The same for the file `name` in an open trusted folder.
bool ensureFileIn(const TrustedFolder& folder, const QByteArray& name);

// Run at start: every folder below ownFolders() becomes 0700 and every file
// 0600. Links are neither followed nor changed, nor entries of other owners.
void tightenAll();

} // namespace kv::PrivateFiles
