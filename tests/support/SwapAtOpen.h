#pragma once

#include <QString>

namespace kvtest {

// The next open() of `path` in this process, by any code, first puts a named
// pipe in the file's place and then opens the name: what another program
// racing the reader does between the reader's look at the name and its open.
// Only a test binary that links SwapAtOpen.cpp has this open().
void swapForPipeAtOpen(const QString& path);
// Whether the swap took place since it was asked for; asking ends it.
bool swappedAtOpen();

} // namespace kvtest
