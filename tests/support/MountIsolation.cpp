#include "support/MountIsolation.h"

#include "Platform/MountVisibility.h"

#include <QFileInfo>
#include <QHash>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace kvtest {

namespace {

std::mutex ownLock;
QHash<QString, int> ownMounts;   // mount point -> how many of our mounts stand there

// Mount points as the mount table spells them: links resolved.
QString tableSpelling(const QString& mountPoint)
{
    const QString canonical = QFileInfo(mountPoint).canonicalFilePath();
    return canonical.isEmpty() ? mountPoint : canonical;
}

} // namespace

void isolateMounts()
{
    // The new namespace is the calling thread's alone, hence before any other.
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            std::fprintf(stderr, "note: no mount namespace of its own (%s); other processes see this test's drives\n",
                         std::strerror(errno));
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0)
            std::fprintf(stderr, "note: mounts stay shared (%s); other processes see this test's drives\n",
                         std::strerror(errno));
    }
    kv::MountVisibility::install([](const QString& mountPoint) {
        if (mountPoint == QLatin1String("/"))
            return true;
        std::lock_guard<std::mutex> guard(ownLock);
        return ownMounts.contains(mountPoint);
    });
}

void showMount(const QString& mountPoint)
{
    std::lock_guard<std::mutex> guard(ownLock);
    ++ownMounts[tableSpelling(mountPoint)];
}

void hideMount(const QString& mountPoint)
{
    std::lock_guard<std::mutex> guard(ownLock);
    const QString key = tableSpelling(mountPoint);
    if (auto it = ownMounts.find(key); it != ownMounts.end() && --it.value() <= 0)
        ownMounts.erase(it);
}

} // namespace kvtest
