#pragma once

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace kvtest {

// Puts a named pipe at `path` in place of whatever is there.
inline bool makeFifo(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    return ::mkfifo(native.constData(), 0600) == 0;
}

// Runs `read`, which must come back with no writer on the pipe `fifo`.
// Should it still wait after a long while, the test fails, and a writer that
// opens and closes the pipe lets the reader go, so the test ends instead of
// hanging.
template <typename Read>
auto withoutWaitingOnPipe(const QString& fifo, Read read) -> decltype(read())
{
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        ADD_FAILURE() << "the reader waits on the named pipe " << fifo.toStdString();
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    return result.get();
}

} // namespace kvtest
