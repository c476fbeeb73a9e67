#pragma once

#include "Platform/ProcessHook.h"

#include <QString>
#include <functional>

// A test hook that narrows which mounts the volume *listings* show, so that a
// test process sees the root file system and its own drives and never a
// real USB disk or another test process's drive. The application installs
// nothing, and a listing then costs one load of a pointer per mount.
//
// Filtered (they enumerate mounts to show or to visit them):
//   Volumes::mounted(), externalDrives(), mountPoints(), rootLabel() and
//   MountWatcher's reported changes; through them every drive list on the
//   screens, and the set of Trash folders that Trash::filesFolders(),
//   size(), empty(), isInTrash() and deleteFromTrash() visit.
// Never filtered (they guard data or answer about one given path, and a
// mount hidden from them could let a deletion or a move cross into a drive):
//   MountTable (mountPointsWithin, mountedDriveAt, mountPointOf,
//   isMountPoint), hence PermanentDelete's walk, the Trash's refusal of a
//   folder holding a drive and LinkService's check of the chosen drive;
//   Volumes::volumeFor() and recordsAccessTimes(), which tell where a given
//   path lives and so where its Trash is.
namespace kv::MountVisibility {

// Whether a listing shows the mount at `mountPoint` (as /proc/self/mountinfo
// spells it).
using Fn = std::function<bool(const QString& mountPoint)>;

// Installs `fn` for the whole process; an empty function shows every mount
// again. Only tests install.
void install(Fn fn);

namespace internal {
extern ProcessHook<Fn> hook;
}

inline bool isVisible(const QString& mountPoint)
{
    const Fn* fn = internal::hook.get();
    return !fn || (*fn)(mountPoint);
}

} // namespace kv::MountVisibility
