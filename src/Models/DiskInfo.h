#pragma once

#include <QtGlobal>

namespace kv {

// Summary of the home volume, counted as df counts it (Volumes::Space):
// blocks the file system keeps for root are neither used nor free, so
// usedSpace + freeSpace can be less than totalSpace.
struct DiskInfo {
    qint64 totalSpace = 0;
    qint64 usedSpace = 0;
    qint64 freeSpace = 0;
    qint64 trashSize = 0;
    qint64 cacheSize = 0;
    // What the user can fill: the base of percent full and of usage bars.
    qint64 usableSpace() const { return usedSpace + freeSpace; }
    bool operator==(const DiskInfo&) const = default;
};

} // namespace kv
