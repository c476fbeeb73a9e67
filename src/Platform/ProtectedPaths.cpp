#include "Platform/ProtectedPaths.h"

#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/SystemFolders.h"

#include <QDir>

#include <algorithm>

namespace kv {

namespace {

// Both clean: compared as they are, by whole components.
template <typename Text>
bool isSameOrInside(const QString& path, const Text& folder)
{
    if (!path.startsWith(folder))
        return false;
    return path.size() == folder.size() || path.at(folder.size()) == QLatin1Char('/') || folder == QLatin1String("/");
}

} // namespace

ProtectedPaths ProtectedPaths::current(Reach reach)
{
    ProtectedPaths rule;
    rule.m_userFolders = PrivateFiles::ownFolders();
    if (reach == Reach::withUserSettings)
        rule.m_userFolders << Paths::configHome() << Paths::cacheHome() << Paths::dataHome() << Paths::stateHome();
    for (QString& f : rule.m_userFolders)
        f = QDir::cleanPath(f);
    rule.m_userFolders.removeAll(QString());
    rule.m_userFolders.removeDuplicates();
    return rule;
}

bool ProtectedPaths::isProtected(const QString& path, Reach reach) { return current(reach).covers(path); }

bool ProtectedPaths::covers(const QString& path) const
{
    if (path.isEmpty())
        return false;
    // "/usr/./lib" and "/x/../usr/lib" are /usr/lib. Walkers' paths are
    // clean already and skip the copy.
    const bool mayNeedCleaning = path.contains(QLatin1String("//")) || path.contains(QLatin1String("/.")) ||
                                 (path.size() > 1 && path.endsWith(QLatin1Char('/')));
    const QString clean = mayNeedCleaning ? QDir::cleanPath(path) : path;
    // The system's table is ASCII: compared with the text as it is, which
    // is what SystemFolders::isSystemPath does with the bytes.
    const auto inAny = [&clean](const auto& trees) {
        return std::any_of(trees.begin(), trees.end(), [&clean](std::string_view t) {
            return isSameOrInside(clean, QLatin1String(t.data(), qsizetype(t.size())));
        });
    };
    if (inAny(SystemFolders::systemTrees) && !inAny(SystemFolders::localTrees))
        return true;
    for (const QString& folder : m_userFolders)
        if (isSameOrInside(clean, folder))
            return true;
    return false;
}

} // namespace kv
