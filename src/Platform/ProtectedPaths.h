#pragma once

#include <QString>
#include <QStringList>

namespace kv {

// What no scan or queue ever offers for removal: the system's own trees
// (SystemFolders.h) and the application's own data, cache, settings and
// state folders. The swipe review also keeps out the user's settings,
// caches, data and state as a whole.
//
// Paths are compared by whole components, after cleaning: "/usr/lib" covers
// "/usr/lib/x" but not "/usr/libexec-backup". The folders come from HOME and
// the XDG variables as they are when the rule is made; make one per scan and
// ask it for every path.
class ProtectedPaths {
public:
    enum class Reach {
        system,             // the system and the application's own folders
        withUserSettings,   // also the user's settings, caches, data and state folders
    };

    static ProtectedPaths current(Reach reach = Reach::system);
    // current(reach).covers(path), for a single question.
    static bool isProtected(const QString& path, Reach reach = Reach::system);

    bool covers(const QString& path) const;
    // The folders of this user the rule covers (the application's own, and
    // with Reach::withUserSettings the user's settings, caches, data, state).
    const QStringList& userFolders() const { return m_userFolders; }

private:
    QStringList m_userFolders;
};

} // namespace kv
