#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Removing an item with administrator rights through polkit's pkexec. The
// path travels as its own argument after "--"; no shell ever sees it.
namespace kv::AdminRemoval {

// The program and its fixed arguments: pkexec rm -rf --one-file-system --
// <path>. rm then never enters a drive mounted inside the item, leaves it
// with its files, names it on standard error and exits non-zero. Both are
// absolute paths of root's programs, never looked up on PATH (empty when
// the system has none); rm is our wrapper of it where the package installed
// one, so that polkit's prompt says what is removed.
QString program();
QStringList arguments(const QString& absolutePath);

// The absolute path of the package's helper program `name` (in
// /usr/libexec/kestrelvault), when it is installed and root's alone; else empty.
QString installedHelper(const QString& name);

// The path that would be removed: `path` made absolute and clean, with every
// symbolic link in its parent folders resolved (the last component is kept as
// it is, so a link is removed, not its target). Empty for an empty path.
QString resolvedTarget(const QString& path);

// Why a path must never be removed this way, or nothing when it may be:
// "/", the home folder and every folder above it, and the top-level system
// folders (/usr, /etc, /var …). `resolved` is a resolvedTarget() result.
std::optional<QString> refusalReason(const QString& resolved, const QString& home);

// apt-get for the administrator: our wrapper of it where the package
// installed one, else root's own /usr/bin/apt-get (empty when neither is there).
QString aptGetProgram();

// What the administrator runs to empty APT's package cache and its partial
// downloads: "<apt-get> clean", a fixed argument vector for program().
// Nothing of it comes from the user or a file; empty without apt-get.
QStringList packageCacheCleanArguments();

} // namespace kv::AdminRemoval
