/*
 * Checks that RegularFile::openForReading opens a regular file and refuses whatever else stands at
 * the name, with an errno and a sentence. A table drives the overload that returns a descriptor
 * through the refusals, and the QFile overload then reads a real file.
 */
#include "Platform/RegularFile.h"
#include "support/Fifo.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whatever stands at a name, only a regular file is opened, and a named pipe
// without a writer is answered at once.
TEST(RegularFile, OpensARegularFileOnlyAndNeverWaitsOnAPipe)
{
    kvtest::TempHome home;
    const QString file = home.writeFile("notes.txt", QByteArray("hello"));
    const QString folder = home.mkdir("folder");
    const QString fifo = home.path() + "/pipe.txt";
    ASSERT_TRUE(kvtest::makeFifo(fifo));
    const QString toFifo = home.path() + "/link.txt";
    ASSERT_TRUE(QFile::link(fifo, toFifo));

    struct Case {
        const char* what;
        QString path;
        int flags;
        int err;
        const char* why;
    };
    // The last row reuses the link of the second: followed, it reaches the pipe and gives ENODEV;
    // with O_NOFOLLOW the open stops at the link itself with ELOOP.
    for (const Case& c : {Case{"a named pipe", fifo, 0, ENODEV, "Not a regular file"},
                          Case{"a link to a named pipe", toFifo, 0, ENODEV, "Not a regular file"},
                          Case{"a device", QStringLiteral("/dev/null"), 0, ENODEV, "Not a regular file"},
                          Case{"a folder", folder, 0, EISDIR, nullptr},
                          Case{"nothing", home.path() + "/gone.txt", 0, ENOENT, nullptr},
                          Case{"a link, not followed", toFifo, O_NOFOLLOW, ELOOP, nullptr}}) {
        SCOPED_TRACE(c.what);
        QString why;
        int err = 0;
        const int fd = kvtest::withoutWaitingOnPipe(fifo, [&] {
            kv::UniqueFd opened = kv::RegularFile::openForReading(c.path, &why, c.flags);
            // Read straight after the open, before another call can overwrite errno.
            err = errno;
            return opened.get();
        });
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(err, c.err);
        EXPECT_FALSE(why.isEmpty());
        // A null why leaves the wording open; the sentence must still not be empty.
        if (c.why)
            EXPECT_EQ(why, QString::fromLatin1(c.why));
    }

    // A regular file reads as usual, its descriptor blocking again.
    QFile f;
    ASSERT_TRUE(kv::RegularFile::openForReading(f, file));
    // A descriptor left non-blocking would show the O_NONBLOCK bit in its status flags.
    EXPECT_EQ(::fcntl(f.handle(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(f.readAll(), "hello");
}

} // namespace
