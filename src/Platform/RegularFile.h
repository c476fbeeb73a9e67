#pragma once

#include "Platform/FileDates.h"
#include "Platform/UniqueFd.h"

#include <QMimeType>
#include <QString>

#include <optional>

class QFile;

// Opening a file someone else may write to, for reading. Between a look at a
// name and its open, another program can put a named pipe or a device in the
// file's place, and a plain open() would wait there for a writer forever: the
// open here never waits (O_NONBLOCK), and the descriptor itself must be a
// regular file before anything is read.
namespace kv::RegularFile {

// The descriptor of the regular file at `path`, opened read-only without
// moving its access time where the kernel allows it (FileDates), blocking
// again once it is known to be a regular file; `extraFlags` adds open flags
// (O_NOFOLLOW); `accessTime` says whether a file that can't be opened
// without moving its access time is opened anyway. None (-1) when it cannot
// be opened or is no regular file, with errno set (EISDIR for a folder,
// ENODEV for a pipe, device or socket, ELOOP for a link at the name under
// O_NOFOLLOW) and `error`, when given, saying why.
//
// A path that a scan of the user's or a drive's folders found is opened with
// O_NOFOLLOW: the walk saw a file there, and a link put in its place since
// could lead the read to any file of the user's. A path the user chose
// (a file picker) or a system or settings file (where links are how they are
// kept) follows links.
UniqueFd openForReading(const QString& path, QString* error = nullptr, int extraFlags = 0,
                   FileDates::AccessTime accessTime = FileDates::AccessTime::MayMove);

// The same as a QFile that owns the descriptor; false when it cannot be
// opened.
bool openForReading(QFile& file, const QString& path, QString* error = nullptr, int extraFlags = 0);

// Hands a descriptor that was opened and checked (none for none) to `file`,
// which then owns and closes it; false, with the descriptor closed, when it
// cannot.
bool adopt(QFile& file, UniqueFd fd, QString* error = nullptr);

// The regular file `name` inside the open folder `folderFd`, opened as
// openForReading opens a path, and only when resolving it never leaves that
// folder: an absolute name, a ".." above it or a link leading out fails with
// errno EXDEV.
UniqueFd openBeneath(int folderFd, const QByteArray& name, QString* error = nullptr);

// The rest of an open file when it holds at most `maxBytes`; nothing when it
// holds more, with `size` set to what it holds. The size is checked before
// anything is read (a sparse file of gigabytes costs nothing to make and
// everything to read), and again by what the read gives.
std::optional<QByteArray> readAtMost(QFile& file, qint64 maxBytes, qint64* size = nullptr);

// The file's type as QMimeDatabase tells it from its name and, where the name
// leaves it open, its first bytes, read through openForReading (Qt's own look
// at the content opens the name plainly). A folder is "inode/directory", a
// link at the name "inode/symlink": the names come from scans, and a link's
// target is never read; whatever else is no regular file goes by its name
// alone.
QMimeType mimeTypeOf(const QString& path);

} // namespace kv::RegularFile
