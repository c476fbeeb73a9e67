#pragma once

#include "Apps/InstalledApps.h"
#include "Demo/DemoDataService.h"
#include "Flickdeck/FlickdeckRules.h"
#include "Hygiene/ScatteredFile.h"
#include "Platform/ProtectedPaths.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kv {

// What goes into a batch of cards, one function per source, largest first.
// Each reads the disk and runs on a worker; none touches the review's state:
// the caller hands in what it needs of it (the reviewed and linked files).
namespace FlickdeckBatches {

inline constexpr int maxQueueSize = 50;
inline constexpr qint64 minFileSize = 100000;
inline constexpr int maxLoadedCards = 500;

// What every source leaves out or marks.
struct Filter {
    QSet<QString> excluded; // reviewed files not to offer again
    QSet<QString> linked;   // originals of links: their cards are managed
    ProtectedPaths protectedPaths;
};

// The regular files below `folder` larger than minFileSize, at most
// maxQueueSize, outside packages, the sort and link folders and system paths.
QList<FlickdeckFile> folderCards(const QString& folder, bool viewableOnly, const Filter& filter);
// The System Hygiene search's files that still exist, at most maxLoadedCards.
QList<FlickdeckFile> hygieneCards(const QList<ScatteredFile>& files, const Filter& filter);
// The Downloads folder's files, each with its smart hint; the installed
// applications are read only when an installer is among them.
QList<FlickdeckFile> downloadsCards(const QString& folder, const Filter& filter, const AppLocations& where,
                                    const CommandRunner& runner);
// The chosen files that are regular files outside system paths.
QList<FlickdeckFile> manualCards(const QStringList& paths, const Filter& filter);
// The demo profile's swipe files.
QList<FlickdeckFile> demoCards(const QList<DemoDataService::SwipeFile>& files);

} // namespace FlickdeckBatches

} // namespace kv
