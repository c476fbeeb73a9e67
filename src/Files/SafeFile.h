#pragma once

#include "Platform/Result.h"

#include <QByteArray>
#include <QString>

namespace kv::SafeFile {

// Writes `bytes` to a temporary file beside `path`, flushes it to the device,
// renames it over `path` and flushes the folder: after a crash the file holds
// either its old content or the new one, whole. The file is 0600. Where
// `path` is a symbolic link, the file it leads to is the one replaced and the
// link stays. The file is written only into a folder that the trust walk
// (PrivateFiles::openTrusted) accepts, from that folder's descriptor; a
// refused one is never written into. Fails with the message.
Result<void, QString> writeWhole(const QString& path, const QByteArray& bytes);

// As writeWhole, but a link at `path` is itself replaced by the new file,
// never followed: nothing is written through a link. For files the user
// names in a folder of their choosing (exports, copies): the file is a
// document of the user's, its mode 0666 less the umask, as any program's.
Result<void, QString> replaceWhole(const QString& path, const QByteArray& bytes);

// Writes all of `bytes` to the open file `fd` (again after a signal), flushes
// it to the device and closes it. Returns 0, or the first error number.
int writeAllAndClose(int fd, const QByteArray& bytes);

// Where `path` leads once every symbolic link on its last component is
// followed (the file itself may be missing); fails for a loop of links.
Result<QString, QString> resolveLinks(const QString& path);

// An exclusive lock on the file at `path` (created when missing), held from
// construction to destruction and released by the system if the process
// dies. Other processes that lock the same file wait for it.
class Lock {
public:
    explicit Lock(const QString& path);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool held() const { return m_fd >= 0; }
    QString error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace kv::SafeFile
