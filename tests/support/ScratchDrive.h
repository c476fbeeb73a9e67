#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

namespace kvtest {

// A small tmpfs mounted on a temporary folder: a second file system that
// stands for an external drive. Needs root; `ok()` says whether it mounted.
// It is unmounted when the object goes, whatever the test did.
class ScratchDrive {
public:
    explicit ScratchDrive(const QString& size = QStringLiteral("16m"), const QString& extra = {},
                          const QString& at = {})
        : m_path(at.isEmpty() ? m_dir.path() : at)
    {
        if (::geteuid() != 0 || (at.isEmpty() && !m_dir.isValid()))
            return;
        QString options = QStringLiteral("size=") + size;
        if (!extra.isEmpty())
            options += QLatin1Char(',') + extra;
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0,
                            options.toUtf8().constData()) == 0;
    }
    ~ScratchDrive() { unmount(); }
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    bool ok() const { return m_mounted; }
    QString path() const { return m_path; }
    // Pulls the drive: its mount point is left behind as an empty folder.
    void unmount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        m_mounted = false;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

} // namespace kvtest

#define REQUIRE_SCRATCH_DRIVE(drive)                                                                          \
    if (!(drive).ok())                                                                                        \
    GTEST_SKIP() << "needs root to mount a tmpfs as a second drive (running as uid " << ::geteuid() << ")"
