#pragma once

#include "Platform/UniqueFd.h"

#include <QString>

namespace kv {

// The folder on a drive that a copy is made in, held open from before the
// copy starts. Whatever a failed copy leaves there is removed through the
// folder itself, so it goes even when the folder's path no longer leads to
// it (the drive unmounted lazily or mounted elsewhere: the path then shows
// an empty mount point). A working copy that cannot be removed at all (the
// drive pulled or gone read-only) is noted in the journal, and the start
// after its drive is back removes it.
class CopyFolder {
public:
    CopyFolder() = default;
    // Opens `folder`; isOpen() says whether it could be.
    explicit CopyFolder(const QString& folder);

    bool isOpen() const { return m_fd.get() >= 0; }
    QString path() const { return m_path; }
    // The file system the folder lay on when it was opened (JournalRecord::fileSystemOf).
    QString fileSystem() const { return m_fileSystem; }

    // Deletes `path`, an entry of this folder, for good; true when nothing of
    // it is left, there or at the path. A hidden working name that stays is
    // noted for removal at a later start.
    bool discard(const QString& path) const;

private:
    UniqueFd m_fd;
    QString m_path;
    QString m_fileSystem;
};

} // namespace kv
