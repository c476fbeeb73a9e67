#include "Scanners/BigFileScan.h"

#include "Files/FileWalker.h"
#include "Platform/PackageFolders.h"
#include "Platform/Paths.h"
#include "Platform/ProtectedPaths.h"
#include "Scanners/ScanRules.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kv::BigFileScan {

qint64 minimumBytes(double minSizeGB)
{
    return static_cast<qint64>(std::trunc(minSizeGB * 1'000'000'000.0));
}

QList<BigFile> scanDirectory(const QString& root, qint64 minSize, bool showDeveloperFiles,
                             const std::atomic<bool>* cancel)
{
    // Components above and including the scanned folder count: a folder
    // inside "vendor" holds nothing but developer files.
    const ProtectedPaths protectedPaths = ProtectedPaths::current();
    if ((!showDeveloperFiles && ScanRules::hasDeveloperFolderComponent(root)) || protectedPaths.covers(root))
        return {};

    WalkOptions o;
    o.skipHidden = true;
    o.entryPaths = false;
    o.cancel = cancel;
    // Pruning a folder here leaves out exactly the files the per-file rules
    // would leave out below it, without walking them.
    o.shouldDescend = [showDeveloperFiles, &protectedPaths](const WalkEntry& e) {
        if (PackageFolders::isPackageName(e.name))
            return false;
        if (!showDeveloperFiles && ScanRules::isDeveloperFolderName(e.name))
            return false;
        return !protectedPaths.covers(e.path);
    };
    // Each worker's list on cache lines of its own.
    struct alignas(64) Found {
        QList<BigFile> files;
    };
    std::vector<Found> found(static_cast<size_t>(FileWalker::threadCount(o)));
    o.visitConcurrent = [&](const WalkEntry& e, int worker) {
        if (!e.isRegular || e.logicalSize < minSize || e.depth == 0)
            return;
        if (!showDeveloperFiles && (ScanRules::isDeveloperFolderName(e.name) || ScanRules::hasDeveloperExtension(e.name)))
            return;
        BigFile f;
        f.path = e.filePath();
        if (protectedPaths.covers(f.path))
            return;
        f.name = Paths::fromNative(e.name.toByteArray());
        f.size = e.logicalSize;
        f.modificationDate = QDateTime::fromSecsSinceEpoch(e.modifiedSecs);
        f.listed = ListedItem::capture(f.path, e.device, e.inode);
        found[static_cast<size_t>(worker)].files.append(std::move(f));
    };
    FileWalker::walk(root, o);

    QList<BigFile> out;
    for (Found& part : found)
        out.append(std::move(part.files));
    std::sort(out.begin(), out.end(), [](const BigFile& a, const BigFile& b) { return a.path < b.path; });
    return out;
}

} // namespace kv::BigFileScan
