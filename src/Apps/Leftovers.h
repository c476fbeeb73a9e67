#pragma once

#include "Apps/AppInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

// The files an application leaves in the user's data, configuration, cache
// and state folders. Finding them only reads; nothing is removed here.
namespace kv::Leftovers {

// One searched folder. Its direct entries are candidates; `pick` narrows
// them where two categories share a folder.
struct Folder {
    enum class Pick { all, foldersOnly, filesOnly, logsOnly, exceptLogs };
    QString path;
    QString category;
    Pick pick = Pick::all;
};

// The searched folders in the order their results are listed, resolved
// from HOME and the XDG variables now.
QList<Folder> folders();

enum class Match { none, identifier, name };

// How an entry's name belongs to an application: equal to one of its
// identifiers or starting with "<identifier>." (any case), or, failing
// that, equal to its display name (any case; names shorter than four
// characters never match). A name merely containing either never matches.
Match match(const QString& entryName, const QStringList& identifiers, const QStringList& names);

// The identifiers and names an application's leftovers are recognised by.
QStringList identifiersOf(const Apps::AppInfo& app);
QStringList namesOf(const Apps::AppInfo& app);

// The leftovers of `app` in `searched`, grouped by folder in order, sorted
// by name within a folder, each measured (allocated bytes, the item itself
// included). Hidden entries and the folders' shared infrastructure
// ("applications", "Trash", "autostart" …) are never offered.
QList<Apps::AssociatedFile> find(const Apps::AppInfo& app, const QList<Folder>& searched = folders(),
                           const std::atomic<bool>* cancel = nullptr);

// Whether a leftover starts checked in the uninstall sheet.
bool startsSelected(const Apps::AssociatedFile& file);

} // namespace kv::Leftovers
