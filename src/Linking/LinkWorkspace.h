#pragma once

#include <QString>

// Handing linked items to the desktop: open with the default application and
// show in the file manager.
namespace kv::LinkWorkspace {

// Opens the item with its default application; false when nothing took it.
bool open(const QString& path);

// Shows the item selected in the file manager (the FileManager1 D-Bus
// interface); when no file manager answers, opens the folder that holds it.
bool reveal(const QString& path);

} // namespace kv::LinkWorkspace
