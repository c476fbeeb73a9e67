#pragma once

#include <QByteArrayView>

// Folders that the other platform shows as single items ("packages"):
// application bundles, plug-ins, libraries of media applications, document
// bundles. Linux has no such notion, so scans that skip package contents
// skip the contents of folders whose name ends in one of these extensions.
namespace kv::PackageFolders {

// True when a folder of this name is a package (the extension after the
// last dot matches the fixed list, in any letter case).
bool isPackageName(QByteArrayView folderName);

} // namespace kv::PackageFolders
