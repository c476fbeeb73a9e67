#pragma once

#include "Platform/Result.h"

#include <QString>

namespace kv {

// Moves a file or folder into `destinationFolder` under its own name, never
// replacing an item already there. Across file systems the tree is copied
// and the original removed only once the copy is complete; a failed copy is
// cleaned up and the original stays. Gives the new path or the message.
Result<QString, QString> moveIntoFolder(const QString& source, const QString& destinationFolder);

} // namespace kv
