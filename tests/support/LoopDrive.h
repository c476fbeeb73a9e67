#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kvtest {

// A small ext4 image loop-mounted on a temporary folder: a real drive
// backed by a block device, as a user's USB disk would be. Needs root and a
// free loop device; ok() says whether it mounted and whyNot() why not. The
// drive is unmounted when the object goes, also when a test fails. Like
// TmpfsMount, it is one of the few mounts this process's volume listings
// show (MountIsolation.h).
class LoopDrive {
public:
    // `label` empty makes an unlabelled file system; `reservedPercent` is
    // mkfs.ext4's -m (blocks kept for root).
    explicit LoopDrive(const QString& label, qint64 sizeBytes = 32 << 20, int reservedPercent = 5);
    ~LoopDrive();
    LoopDrive(const LoopDrive&) = delete;
    LoopDrive& operator=(const LoopDrive&) = delete;

    bool ok() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_mountPoint; }
    // Mounts the drive again read-only, as a file system that met an error
    // or a user's `mount -o remount,ro` does; empty, or why not.
    QString remountReadOnly();

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    QString m_whyNot;
    bool m_mounted = false;
};

// A small tmpfs mounted on a temporary folder, or on the existing folder
// `at`: a second file system that no block device backs. Needs root; ok()
// says whether it mounted.
class TmpfsMount {
public:
    explicit TmpfsMount(const QString& size = QStringLiteral("16m"), const QString& extraOptions = {},
                        const QString& at = {});
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool ok() const { return m_mounted; }
    QString path() const { return m_path; }
    // Pulls the drive: its mount point stays behind as an empty folder.
    void unmount();

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

} // namespace kvtest

#define REQUIRE_TMPFS(drive)                                                                                  \
    if (!(drive).ok())                                                                                        \
    GTEST_SKIP() << "needs root to mount a tmpfs as a second drive"

#define REQUIRE_LOOP_DRIVE(drive)                                                                             \
    if (!(drive).ok())                                                                                        \
    GTEST_SKIP() << "cannot loop-mount a test drive here: " << (drive).whyNot().toStdString()
