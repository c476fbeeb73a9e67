/*
 * Finds out which folders this process can list and words the result as a report. entries()
 * supplies the folders, and run() puts each one and then Downloads through the check it is given,
 * so the report can be built from another check without touching the disk.
 */
#include "Settings/AccessProbe.h"

#include "Platform/Paths.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>

namespace kv::AccessProbe {

Access check(const QString& path)
{
    // Listing needs more than the read bit: opening the folder tells the truth
    // for root, ACLs and file systems that ignore modes alike.
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (dir) {
        ::closedir(dir);
        return Access::listable;
    }
    // ENOENT and ENOTDIR mean that no folder is at that path, as when a plain file has its name.
    // Any other failure counts as denied, even one that has nothing to do with permissions, such
    // as running out of file descriptors.
    return errno == ENOENT || errno == ENOTDIR ? Access::missing : Access::denied;
}

QList<Entry> entries()
{
    return {
        {QStringLiteral("Home"), Paths::home()},
        {QStringLiteral("Desktop"), Paths::desktop()},
        {QStringLiteral("Documents"), Paths::documents()},
        {QStringLiteral("Pictures"), Paths::pictures()},
        {QStringLiteral("Music"), Paths::music()},
        {QStringLiteral("Videos"), Paths::movies()},
        {QStringLiteral("Caches"), Paths::userCaches()},
        {QStringLiteral("Other Users"), QStringLiteral("/home")},
        {QStringLiteral("System Logs"), QStringLiteral("/var/log")},
    };
}

Report run(const QList<Entry>& list, const QString& downloads, const std::function<Access(const QString&)>& check)
{
    Report r;
    // Starts true and is cleared only by a denied folder. Missing folders leave it alone, so a
    // machine without a Music folder can still be granted.
    r.granted = true;
    for (const Entry& e : list) {
        switch (check(e.path)) {
        case Access::listable:
            r.text += QStringLiteral("✅ %1: Readable\n").arg(e.name);
            break;
        case Access::denied:
            r.text += QStringLiteral("⛔️ %1: Exists but Denied\n").arg(e.name);
            r.denied << e.name;
            r.granted = false;
            break;
        case Access::missing:
            r.text += QStringLiteral("❓ %1: Not Found\n").arg(e.name);
            break;
        }
    }
    switch (check(downloads)) {
    case Access::listable:
        r.text += QStringLiteral("📂 Downloads: Readable\n");
        break;
    case Access::denied:
        r.text += QStringLiteral("📂 Downloads: Denied\n");
        r.denied << QStringLiteral("Downloads");
        r.granted = false;
        break;
    case Access::missing:
        r.text += QStringLiteral("📂 Downloads: Not Found\n");
        break;
    }
    return r;
}

} // namespace kv::AccessProbe
