/*
 * Gives tests file systems of their own: an ext4 image on a loop device, and a tmpfs. The
 * constructors do not throw when a step fails; they leave m_mounted false, and LoopDrive also
 * keeps the reason. A mount is announced with showMount only once it stands and is withdrawn with
 * hideMount before it is detached, so the two calls stay paired.
 */
#include "support/LoopDrive.h"

#include "support/MountIsolation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kvtest {

namespace {

// Runs a system tool; the error text when it fails.
QString run(const QString& tool, const QStringList& args)
{
    QString exe = QStandardPaths::findExecutable(tool);
    // The administration folders are often missing from PATH, so they are searched second.
    if (exe.isEmpty())
        exe = QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (exe.isEmpty())
        return tool + QStringLiteral(" is not installed");
    QProcess p;
    // The tools complain on standard error; merging the channels lets the one readAll() below
    // return those words.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Reaps the killed tool before the QProcess goes out of scope. A tool that could not be
        // started also ends up in this branch.
        p.waitForFinished();
        return tool + QStringLiteral(" did not finish");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return tool + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed();
    // Empty means success; the constructor relies on this when it stores the result in m_whyNot.
    return {};
}

} // namespace

LoopDrive::LoopDrive(const QString& label, qint64 sizeBytes, int reservedPercent)
{
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("mounting needs root");
        return;
    }
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    const QString image = m_dir.filePath(QStringLiteral("drive.img"));
    m_mountPoint = m_dir.filePath(label.isEmpty() ? QStringLiteral("Untitled") : label + QStringLiteral("-mount"));
    QFile f(image);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(sizeBytes)) {
        m_whyNot = QStringLiteral("cannot create the image");
        return;
    }
    f.close();
    QDir().mkpath(m_mountPoint);
    // -F makes mkfs accept a plain file, which is not a block device, without asking.
    QStringList mkfs = {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"), QString::number(reservedPercent)};
    if (!label.isEmpty())
        mkfs << QStringLiteral("-L") << label;
    mkfs << image;
    m_whyNot = run(QStringLiteral("mkfs.ext4"), mkfs);
    if (m_whyNot.isEmpty())
        m_whyNot = run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, m_mountPoint});
    // An empty reason is the sign of success: a failed mkfs skips the mount and keeps its own
    // text.
    m_mounted = m_whyNot.isEmpty();
    if (m_mounted)
        showMount(m_mountPoint);
}

QString LoopDrive::remountReadOnly()
{
    if (!m_mounted)
        return m_whyNot;
    // A remount looks at the mount point and flags only, hence the null source and type.
    return ::mount(nullptr, QFile::encodeName(m_mountPoint).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0
               ? QString()
               : QString::fromLocal8Bit(std::strerror(errno));
}

LoopDrive::~LoopDrive()
{
    // A lazy unmount never fails on a busy drive; the loop device is let go
    // (autoclear) once the last user closes it.
    if (m_mounted) {
        hideMount(m_mountPoint);
        ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
    }
}

TmpfsMount::TmpfsMount(const QString& size, const QString& extraOptions, const QString& at)
    : m_path(at.isEmpty() ? m_dir.path() : at)
{
    if (::geteuid() != 0 || (at.isEmpty() && !m_dir.isValid()))
        return;
    // With size 16m and extra options mode=700 this gives "size=16m,mode=700".
    QString options = QStringLiteral("size=") + size;
    if (!extraOptions.isEmpty())
        options += QLatin1Char(',') + extraOptions;
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0,
                        options.toUtf8().constData()) == 0;
    if (m_mounted)
        showMount(m_path);
}

TmpfsMount::~TmpfsMount() { unmount(); }

// Can be called before the destructor, which calls it again: m_mounted is false by then, so
// hideMount is not counted twice.
void TmpfsMount::unmount()
{
    if (m_mounted) {
        hideMount(m_path);
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    m_mounted = false;
}

} // namespace kvtest
