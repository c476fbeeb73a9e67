#include "Platform/UserDefaults.h"

#include "Format/ByteFormat.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/PrivateFolderNotice.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UniqueFd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

namespace kv {

namespace {

// QSettings reads the settings through the descriptor that was judged
// (PrivateFiles::openOwnFile), not by their name again.
QString viaDescriptor(int fd) { return QStringLiteral("/proc/self/fd/%1").arg(fd); }

// The settings file as openOwnFile judges it, and no larger than settings
// ever grow: QSettings reads a file whole, and rewrites it whole on every
// save, so a file of gigabytes would hold the window back for a minute and
// fill the memory. Such a file is neither read nor written; the user is told.
UniqueFd openSettings(const QString& path, PrivateFiles::TrustedPlace& place)
{
    UniqueFd fd = PrivateFiles::openOwnFile(path, true, place);
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || st.st_size <= UserDefaults::maxFileBytes)
        return fd;
    place.problem = QStringLiteral("%1 is too large to hold settings (%2, where settings take a few kilobytes), so "
                                   "it was not read. Kestrelvault leaves it as it is; move it away and open "
                                   "Kestrelvault again.")
                        .arg(Paths::withTilde(path), ByteFormat::file(st.st_size));
    PrivateFolderNotice::shared().tell(place.problem);
    return UniqueFd();
}

// The test seams of the read (UserDefaults.h).
struct ReadSeams {
    QMutex mutex;
    std::function<void()> hook;
    int waitMs = 0;
};

ReadSeams& readSeams()
{
    static ReadSeams seams;
    return seams;
}

// One read of the settings file, shared by the thread that reads and the
// one that waits for it: whichever lets go last frees it.
struct FileRead {
    QMutex mutex;
    QWaitCondition finishedCondition;
    bool finished = false;
    QHash<QString, QVariant> values;
};

QHash<QString, QVariant> readSettingsFile(const QString& path)
{
    // A folder or file PrivateFiles refuses is neither read (it may be
    // another user's, or a pipe that never answers) nor written: the
    // settings live in memory and the user is told.
    PrivateFiles::TrustedPlace place;
    const UniqueFd fd = openSettings(path, place);
    QHash<QString, QVariant> values;
    if (fd.get() < 0)
        return values;
    QSettings file(viaDescriptor(fd.get()), QSettings::IniFormat);
    for (const QString& key : file.allKeys())
        values.insert(key, file.value(key));
    return values;
}

} // namespace

void UserDefaults::setReadHookForTests(std::function<void()> hook)
{
    QMutexLocker lock(&readSeams().mutex);
    readSeams().hook = std::move(hook);
}

void UserDefaults::setReadWaitForTests(int waitMs)
{
    QMutexLocker lock(&readSeams().mutex);
    readSeams().waitMs = waitMs;
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults instance;
    return instance;
}

void UserDefaults::readAhead()
{
    // Made here, on the main thread; read there.
    UserDefaults& defaults = standard();
    std::thread([&defaults] { (void)defaults.keys(); }).detach();
}

UserDefaults::UserDefaults()
{
    m_writer = std::thread([this] { writerLoop(); });
    // Written while Qt is still whole: QSettings cannot be used from the
    // destructors of statics, which run after Qt's own.
    qAddPostRoutine([] { standard().flush(); });
}

UserDefaults::~UserDefaults()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    m_writer.join();
}

QString UserDefaults::filePath()
{
    return Paths::join(Paths::configHome(), QStringLiteral("Kestrelvault/Kestrelvault.conf"));
}

void UserDefaults::loadLocked() const
{
    // Follow HOME / XDG_CONFIG_HOME if they changed since the last call.
    const QString path = filePath();
    if (path == m_path)
        return;
    // Changes meant for the earlier file go there before another is read;
    // only tests switch files while running.
    if (!m_dirty.isEmpty()) {
        const Changes changes = std::exchange(m_dirty, {});
        {
            QMutexLocker fileLock(&m_fileMutex);
            writeChanges(m_path, changes);
        }
        m_writtenSerial = std::max(m_writtenSerial, m_changeSerial);
        m_written.wakeAll();
    }
    m_values.clear();
    m_path = path;
    m_memoryOnly = false;
    // Read on a thread of its own, waited for a bounded time: a drive that
    // stalls holds that thread, never the window's.
    std::function<void()> hook;
    int waitMs = readWaitMs;
    {
        QMutexLocker seamLock(&readSeams().mutex);
        hook = readSeams().hook;
        if (readSeams().waitMs > 0)
            waitMs = readSeams().waitMs;
    }
    auto read = std::make_shared<FileRead>();
    std::thread([read, path, hook] {
        if (hook)
            hook();
        QHash<QString, QVariant> values = readSettingsFile(path);
        QMutexLocker readLock(&read->mutex);
        read->values = std::move(values);
        read->finished = true;
        read->finishedCondition.wakeAll();
    }).detach();
    QMutexLocker readLock(&read->mutex);
    const QDeadlineTimer deadline(waitMs);
    while (!read->finished)
        if (!read->finishedCondition.wait(&read->mutex, deadline))
            break;
    if (read->finished) {
        m_values = std::move(read->values);
        return;
    }
    // The defaults, in memory: writing them would replace the user's own
    // settings, which are still in the file.
    m_memoryOnly = true;
    Console::line(QStringLiteral("[UserDefaults] %1 did not answer; the settings are kept in memory.").arg(path));
    PrivateFolderNotice::shared().tell(
        QStringLiteral("Kestrelvault could not read its settings from %1: the drive did not answer within %2 "
                       "seconds. Until Kestrelvault is opened again it uses its standard settings, and nothing "
                       "you change is saved, so the file stays as it is.")
            .arg(Paths::withTilde(path))
            .arg(waitMs / 1000.0));
}

bool UserDefaults::writeChanges(const QString& path, const Changes& changes)
{
    if (path.isEmpty() || changes.isEmpty())
        return true;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        // A folder that is gone while HOME still leads to it is made again;
        // one that HOME no longer leads to (a test's home, removed) is not.
        if (path != filePath())
            return true;
    }
    // Kept for a later write, should the folder or file be put right
    // meanwhile. The file is written by its name in the trusted folder
    // (links resolved), reached through the folder's descriptor, so a folder
    // on the way swapped after the check is not the one written into.
    PrivateFiles::TrustedPlace place;
    if (openSettings(path, place).get() < 0)
        return false;
    QSettings file(Paths::join(place.folder.viaDescriptor(), Paths::fromNative(place.name)), QSettings::IniFormat);
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value())
            file.setValue(it.key(), *it.value());
        else
            file.remove(it.key());
    }
    // Re-reads the file and merges: keys another process wrote meanwhile stay.
    file.sync();
    if (file.status() != QSettings::NoError) {
        Console::line(QStringLiteral("[UserDefaults] The settings could not be saved to %1.").arg(path));
        PrivateFolderNotice::shared().tell(
            QStringLiteral("Kestrelvault could not save its settings to %1. Make sure the file is yours and may be "
                           "changed (a file of root's is not), and that its drive has room.")
                .arg(Paths::withTilde(path)));
        return false;
    }
    return true;
}

void UserDefaults::writerLoop()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (m_stop)
            return;
        if (m_dirty.isEmpty()) {
            m_wake.wait(&m_mutex);
            continue;
        }
        if (!m_flushNow) {
            const auto due = m_dirtySince + std::chrono::milliseconds(writeDelayMs);
            const auto now = std::chrono::steady_clock::now();
            if (now < due) {
                m_wake.wait(&m_mutex, QDeadlineTimer(std::chrono::duration_cast<std::chrono::milliseconds>(due - now)));
                continue;
            }
        }
        m_flushNow = false;
        const Changes changes = std::exchange(m_dirty, {});
        const QString path = m_path;
        const quint64 serial = m_changeSerial;
        lock.unlock();
        bool ok;
        {
            QMutexLocker fileLock(&m_fileMutex);
            ok = writeChanges(path, changes);
        }
        lock.relock();
        if (!ok && path == m_path) {
            // Kept for the next write (the next change, or the flush at quit);
            // a newer value of the same key wins.
            for (auto it = changes.begin(); it != changes.end(); ++it)
                if (!m_dirty.contains(it.key()))
                    m_dirty.insert(it.key(), it.value());
        }
        m_writtenSerial = std::max(m_writtenSerial, serial);
        m_written.wakeAll();
        // Failed changes wait for a later change or a flush, not for a retry loop.
        if (!ok && !m_flushNow && !m_stop && m_changeSerial == serial)
            m_wake.wait(&m_mutex);
    }
}

void UserDefaults::changeLocked(const QString& key, std::optional<QVariant> value)
{
    if (m_memoryOnly)
        return;   // kept in memory: the file is the user's, not read
    if (m_dirty.isEmpty())
        m_dirtySince = std::chrono::steady_clock::now();
    m_dirty.insert(key, std::move(value));
    ++m_changeSerial;
    m_wake.wakeAll();
}

void UserDefaults::flush()
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
    const quint64 serial = m_changeSerial;
    m_flushNow = true;
    m_wake.wakeAll();
    while (m_writtenSerial < serial)
        m_written.wait(&m_mutex);
}

QStringList UserDefaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
    return m_values.keys();
}

bool UserDefaults::isMemoryOnly() const
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
    return m_memoryOnly;
}

QVariant UserDefaults::value(const QString& key, const QVariant& defaultValue) const
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
    const auto it = m_values.constFind(key);
    return it == m_values.cend() ? defaultValue : it.value();
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
    return m_values.contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    {
        QMutexLocker lock(&m_mutex);
        loadLocked();
        const auto it = m_values.constFind(key);
        if (it != m_values.cend() && it.value() == value)
            return;
        m_values.insert(key, value);
        changeLocked(key, value);
    }
    emit valueChanged(key);
}

void UserDefaults::remove(const QString& key)
{
    {
        QMutexLocker lock(&m_mutex);
        loadLocked();
        if (!m_values.remove(key))
            return;
        changeLocked(key, std::nullopt);
    }
    emit valueChanged(key);
}

QString UserDefaults::string(const QString& key) const
{
    return string(key, SettingsKeys::defaultFor(key).toString());
}

QString UserDefaults::string(const QString& key, const QString& defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid() || !v.canConvert<QString>())
        return defaultValue;
    return v.toString();
}

bool UserDefaults::boolean(const QString& key) const { return boolean(key, SettingsKeys::defaultFor(key).toBool()); }

bool UserDefaults::boolean(const QString& key, bool defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    // INI storage gives strings back; accept the usual spellings only.
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("false") || s == QLatin1String("0"))
        return false;
    return defaultValue;
}

qint64 UserDefaults::integer(const QString& key) const
{
    return integer(key, SettingsKeys::defaultFor(key).toLongLong());
}

qint64 UserDefaults::integer(const QString& key, qint64 defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : defaultValue;
}

double UserDefaults::real(const QString& key) const { return real(key, SettingsKeys::defaultFor(key).toDouble()); }

double UserDefaults::real(const QString& key, double defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    const double n = v.toString().trimmed().toDouble(&ok);
    return ok ? n : defaultValue;
}

QStringList UserDefaults::stringList(const QString& key, const QStringList& defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return defaultValue;
    return v.toStringList();
}

} // namespace kv
