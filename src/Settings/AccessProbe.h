#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace kv::AccessProbe {

// Whether a folder can be listed by this process.
enum class Access { listable, denied, missing };
Access check(const QString& path);

struct Entry {
    QString name;   // as the report names it
    QString path;
};

// The folders the scans read, in report order: the home folder, its XDG
// folders, the user's caches, the other users' homes and the system logs.
// Downloads is reported on a line of its own after them.
QList<Entry> entries();

struct Report {
    bool granted = false;   // every folder that exists can be listed
    QString text;           // one line per folder, then the Downloads line
    QStringList denied;     // names of the folders that exist but cannot be listed
};

// Probes every entry and the Downloads folder with `check`.
Report run(const QList<Entry>& entries, const QString& downloads,
           const std::function<Access(const QString&)>& check = AccessProbe::check);

} // namespace kv::AccessProbe
