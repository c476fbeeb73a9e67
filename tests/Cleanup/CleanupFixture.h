#pragma once

#include "Cleanup/JunkScanner.h"
#include "Platform/Paths.h"
#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

namespace kvtest {

// A file of `size` logical bytes without writing them (sizes are logical).
inline QString sparseFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.resize(size);
    return path;
}

// The junk locations of the temporary home, with the absolute system
// locations and the Trash moved inside it so no test reads real drives.
inline kv::JunkLocations fixtureLocations(const TempHome& home)
{
    kv::JunkLocations l = kv::JunkLocations::current();
    l.trashFolders = {kv::Paths::homeTrashFiles()};
    l.applications = home.path() + "/Applications";
    l.useAptCache(home.path() + "/var/cache/apt/archives");
    l.deviceBackups = home.path() + "/MobileSync/Backup";
    return l;
}

struct Found {
    QList<kv::CleanableItem> items;
    QStringList errors;
    const kv::CleanableItem* byName(const QString& name) const
    {
        for (const auto& i : items)
            if (i.name == name)
                return &i;
        return nullptr;
    }
    QStringList names() const
    {
        QStringList n;
        for (const auto& i : items)
            n << i.name;
        return n;
    }
};

inline kv::JunkScanner scannerInto(Found& found, const kv::JunkLocations& locations)
{
    return kv::JunkScanner(
        locations, [&found](const kv::CleanableItem& i) { found.items << i; },
        [&found](const QString& e) { found.errors << e; });
}

} // namespace kvtest
