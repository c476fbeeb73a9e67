#pragma once

#include <QString>
#include <QStringList>

// The application's own folders and files are the user's alone: folders 0700
// and files 0600, whatever the umask. Files that other code creates with the
// umask's mode (SQLite and its journals, QSettings) are made here first, so
// they keep 0600 when written again.
namespace kv::PrivateFiles {

// The folder of ours in each of $XDG_DATA_HOME, $XDG_CACHE_HOME,
// $XDG_CONFIG_HOME and $XDG_STATE_HOME ("…/Kestrelvault"), resolved at call
// time. Nothing that cleans or moves the user's files may offer them.
QStringList ownFolders();

// Why our files may not be kept in `folder`: it, or a folder on the way to
// it from the home (from the base folder itself where $XDG_…_HOME lies
// outside the home), is a symbolic link, not a folder, or another user's (a
// link to someone else's folder would have us write our keys there). A
// sentence for the user; empty when every folder on the way is sound or
// missing, and for a folder outside ownFolders().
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

// Run at start: every folder below ownFolders() becomes 0700 and every file
// 0600. Links are neither followed nor changed, nor entries of other owners.
void tightenAll();

} // namespace kv::PrivateFiles
