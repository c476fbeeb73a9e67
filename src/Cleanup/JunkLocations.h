#pragma once

#include "Cleanup/CleanupModel.h"

#include <QList>
#include <QString>
#include <QStringList>

// Where the junk scan looks: the tables of browser, developer and package
// caches, the Downloads extensions it leaves alone, and the places of one
// scan resolved from the platform layer.

namespace kv {

// One row of the browser table: the label shown and where that browser keeps
// its cache. `folder` is empty when the browser has no cache folder here.
struct BrowserCacheLocation {
    QString label;
    QString folder;
};

struct LabelledLocation {
    QString label;
    QString path;
};

// A tool's cache folder, offered whole under its label and its tool's category.
struct CacheLocation {
    QString label;
    QString path;
    CleanupCategory category = CleanupCategory::cache;
};

// Every place the junk scan looks at, resolved once per scan. Tests point
// each field at a fixture; `current()` resolves them from the platform layer.
struct JunkLocations {
    QString caches;
    QString flatpakApps;               // ~/.var/app: each application's cache folder is a cache
    QString logs;
    QStringList logFiles;              // single log files outside the logs folder (~/.xsession-errors)
    LabelledLocation recentFiles;      // the desktop's list of recently used files
    QStringList trashFolders;          // the "files" folders of every Trash
    QString downloads;
    QList<CacheLocation> developerCaches;  // npm, Cargo, Gradle, Go: rebuilt on demand
    QList<CacheLocation> packageCaches;    // package managers' caches the user owns
    QList<BrowserCacheLocation> browsers;
    QString applications;              // where full system installers would lie (none here)
    QList<LabelledLocation> updateCaches;
    LabelledLocation failedInstall;
    QString deviceBackups;             // none here
    // Folders only the administrator can empty, by running `apt-get clean`:
    // the package cache and its partial downloads.
    QStringList cleanedByAdministrator;
    // The application's own data, cache and settings folders: never offered,
    // nor anything that holds them.
    QStringList ownFolders;

    static JunkLocations current();
    // APT's package cache at `archives` (its partial downloads inside) as the
    // update cache and the failed installs.
    void useAptCache(const QString& archives);
};

// The developer caches and the user's package caches, as they lie below
// `home` and the user's cache folder `cacheRoot`.
QList<CacheLocation> developerCacheTable(const QString& home, const QString& cacheRoot);
QList<CacheLocation> packageCacheTable(const QString& home, const QString& cacheRoot);

// The browser table: label and cache folder relative to the user's cache
// folder (empty where the browser keeps no cache on this system).
const QList<BrowserCacheLocation>& browserCacheTable();

// The 25 extensions that Old Downloads never offers (lower case).
const QStringList& protectedDownloadExtensions();

// The text after the last dot of a file name, empty when there is none or
// when the only dot starts the name (".bashrc").
QString pathExtension(const QString& fileName);

} // namespace kv
