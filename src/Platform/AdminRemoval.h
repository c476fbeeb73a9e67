#pragma once

#include "Platform/Process.h"
#include "Platform/SystemFolders.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

// Removing an item with administrator rights through polkit's pkexec. The
// path travels as its own argument after "--"; no shell ever sees it.
namespace kv::AdminRemoval {

// The program and its fixed arguments: pkexec <helper> -rf --one-file-system
// -- <path>. The helper is ours (kestrelvault-rm, installed by the package):
// it removes only a file outside the system's trees or a folder directly
// inside /opt or inside the user's home, walks the path from "/" itself,
// refuses links and folders on the way that others could change, never
// leaves the item's file system, and names what it left on standard error. pkexec is root's own by absolute path,
// never looked up on PATH (empty when the system has none). Without the
// installed helper there are no arguments: root's plain rm would follow a
// folder swapped for a link after our checks.
QString program();
QStringList arguments(const QString& absolutePath);
QStringList arguments(const QString& absolutePath, const QString& helper);
QString removalHelper();

// The absolute path of the package's helper program `name` (in
// /usr/libexec/kestrelvault), when it is installed and root's alone; else empty.
QString installedHelper(const QString& name);

// The path that would be removed: `path` made absolute and clean, with every
// symbolic link in its parent folders resolved (the last component is kept as
// it is, so a link is removed, not its target). Empty for an empty path.
QString resolvedTarget(const QString& path);

// Why a path must never be removed this way, or nothing when it may be:
// "/", the home folder and every folder above it, the top-level system
// folders, and whatever the helper's place rule keeps
// (SystemFolders::removalRefusal: the system's trees, the other accounts'
// homes, a folder anywhere but directly inside /opt or inside the home, an
// item directly inside "/"), so that nothing the helper would refuse reaches
// the password prompt. `resolved` is a resolvedTarget() result; `folder`
// says whether it is a folder (not a link to one), else it is looked up.
std::optional<QString> refusalReason(const QString& resolved, const QString& home);
std::optional<QString> refusalReason(const QString& resolved, const QString& home, bool folder);

// The account the application runs for: the real user id, and its home
// folder from the account database (not $HOME), which is the home the root
// helper reads for it.
struct Account {
    uid_t uid = uid_t(-1);
    QString home;
};
Account account();

// Everything the root helper would refuse, judged as this user before any
// password prompt: the place rule of refusalReason() with the account's home
// and `places`, then the helper's
// own walk (SystemFolders::checkRemoval) of the folders on the way, links and
// mounts. Nothing when the helper would go on, or when only root can look
// further (a folder on the way the user may not search). The message is the
// helper's. `who` is account() and `places` SystemFolders::systemPlaces() for
// it, except in tests, which give the helper the same.
std::optional<QString> refusalBeforePrompt(const QString& resolved, const Account& who,
                                           const SystemFolders::RemovalPlaces& places);

// apt-get for the administrator: our wrapper of it where the package
// installed one, else root's own /usr/bin/apt-get (empty when neither is there).
QString aptGetProgram();

// What the administrator runs to empty APT's package cache and its partial
// downloads: "<apt-get> clean", a fixed argument vector for program().
// Nothing of it comes from the user or a file; empty without apt-get.
QStringList packageCacheCleanArguments();

// Runs `program` (program()) with `arguments` and waits for it, for as long
// as a password prompt may stay up: only an absolute path of root's own
// program, never one found on PATH. Synchronous; call it off the main thread.
// The program is ended when the application goes (runProcess's
// `endsWithApplication`), so that quitting with the prompt up never waits.
ProcessResult runAsAdministrator(const QString& program, const QStringList& arguments);

// What pkexec's own exit status for a refused or impossible authorisation
// means to the user; empty for any other status.
QString authorisationRefusal(int exitCode);

} // namespace kv::AdminRemoval
