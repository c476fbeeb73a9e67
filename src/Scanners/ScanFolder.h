#pragma once

#include "Platform/Paths.h"

#include <QString>

namespace kv {

// Takes the folder a picker chose (a path or a file URL) as the folder to
// scan; false when it is empty or already the one chosen.
inline bool takeChosenFolder(QString& scanPath, const QString& pathOrUrl)
{
    const QString path = Paths::fromUrlOrPath(pathOrUrl);
    if (path.isEmpty() || path == scanPath)
        return false;
    scanPath = path;
    return true;
}

} // namespace kv
