/*
 * Removes what a copy left in a folder through a descriptor opened beforehand, so the removal does
 * not depend on where the path leads later. If the path now shows a different folder, the entry is
 * removed there too, and a working copy that stays in the held folder is noted in the journal.
 */
#include "Files/CopyFolder.h"

#include "Files/Journal.h"
#include "Files/PermanentDelete.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace kv {

CopyFolder::CopyFolder(const QString& folder)
    : m_fd(::open(Paths::toNative(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      m_path(folder)
{
    // Recorded while the folder is reachable, because a later journal note needs it when the drive
    // may be gone.
    if (isOpen())
        m_fileSystem = JournalRecord::fileSystemOfOpen(m_fd.get());
}

bool CopyFolder::discard(const QString& path) const
{
    const QByteArray native = Paths::toNative(path);
    const QString name = Paths::fileName(path);
    bool gone = true;
    // `gone` answers for both places, `reachedHere` for the held folder alone; the latter decides
    // whether a note is needed.
    bool reachedHere = false;
    if (isOpen()) {
        gone = PermanentDelete::removeAt(m_fd.get(), Paths::toNative(name), native).gone();
        reachedHere = gone;
        // Where the path leads to another folder now (the empty mount point
        // of a drive that went away), what was written there goes as well.
        struct stat held {}, now {};
        const QString folder = QFileInfo(path).absolutePath();
        // Device and inode together identify a folder. The removal stands before `&& gone`, so it
        // runs even if the first one failed.
        if (::fstat(m_fd.get(), &held) == 0 && ::stat(Paths::toNative(folder).constData(), &now) == 0 &&
            (held.st_dev != now.st_dev || held.st_ino != now.st_ino))
            gone = PermanentDelete::remove(native).gone() && gone;
    } else {
        gone = PermanentDelete::remove(native).gone();
        reachedHere = gone;
    }
    if (!reachedHere && JournalRecord::isWorkingName(name)) {
        const JournalRecord note = JournalRecord::noteLeftover(path, m_fileSystem);
        Console::line(QStringLiteral("[Journal] ") + path +
                      (note.isValid() ? QStringLiteral(" couldn’t be removed now; it will be once its drive is back.")
                                      : QStringLiteral(" couldn’t be removed, nor noted for removal later.")));
    }
    return gone;
}

} // namespace kv
