#pragma once

#include <QString>

namespace kvtest {

// Keeps a test process and the machine's drives apart, both ways. Run first
// in main, before any thread starts:
// - as root, the process gets a mount namespace of its own (a slave of the
//   machine's), so the drives its tests mount are seen by no other process,
//   while drives the machine unmounts are let go here too;
// - the volume listings (see kv::MountVisibility) show only the root file
//   system and the mounts announced below, so no test lists, measures or
//   empties the Trash of a real drive or another test process's drive.
// A note goes to standard error when the namespace cannot be had; the
// listing filter is installed either way.
void isolateMounts();

// The test support's drives announce their mount points while mounted.
void showMount(const QString& mountPoint);
void hideMount(const QString& mountPoint);

} // namespace kvtest
