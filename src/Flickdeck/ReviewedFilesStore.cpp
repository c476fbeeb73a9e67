#include "Flickdeck/ReviewedFilesStore.h"

#include "Files/DataFiles.h"
#include "Files/SafeFile.h"
#include "Format/ByteFormat.h"
#include "Platform/Background.h"
#include "Platform/SysError.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/StartupWork.h"
#include "Platform/RegularFile.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kv {

struct ReviewedFilesStore::State {
    // Empty: the data folder's file, found afresh on each use.
    QString fixedPath;
    // The file `fd` is open on.
    QString openPath;
    QMutex mutex;
    // Guarded by mutex: changes not yet handed to the worker.
    QList<QPair<char, QString>> pending;
    bool scheduled = false;
    // The worker's own: what the file holds once its lines are applied.
    QSet<QString> mirror;
    qint64 lines = 0;
    bool needsRewrite = false;
    bool dropLegacyKey = false;
    bool warned = false;
    UniqueFd fd;
};

namespace {

// Old lines may outnumber live ones by this much before the file is rewritten.
constexpr qint64 slackLines = 4096;

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray encodeAll(const QSet<QString>& set)
{
    QByteArray out;
    for (const QString& p : set)
        out += ReviewedFilesStore::encodeLine('+', p);
    return out;
}

void warnOnce(ReviewedFilesStore::State& s, const QString& why)
{
    if (s.warned)
        return;
    s.warned = true;
    Console::line(QStringLiteral("[Flickdeck] The reviewed files couldn’t be saved: ") + why);
}

// Runs on the store's worker only.
void flush(ReviewedFilesStore::State& s)
{
    const QString path = s.fixedPath.isEmpty() ? ReviewedFilesStore::defaultPath() : s.fixedPath;
    if (s.fd.get() >= 0 && s.openPath != path) {
        s.fd.reset();
        s.needsRewrite = true;
    }
    QList<QPair<char, QString>> changes;
    {
        QMutexLocker lock(&s.mutex);
        changes.swap(s.pending);
        s.scheduled = false;
    }
    QByteArray lines;
    for (const auto& [op, path] : std::as_const(changes)) {
        if (op == '+')
            s.mirror.insert(path);
        else
            s.mirror.remove(path);
        lines += ReviewedFilesStore::encodeLine(op, path);
    }
    if (!changes.isEmpty()) {
        if (const QString why = PrivateFiles::refusalToWrite(QFileInfo(path).absolutePath()); !why.isEmpty()) {
            // Kept in memory; the whole list is written once the folder is sound.
            s.fd.reset();
            s.needsRewrite = true;
            warnOnce(s, why);
            return;
        }
    }
    if (!s.needsRewrite && s.fd.get() < 0 && !changes.isEmpty()) {
        // A file that is new needs its folder flushed too: written whole.
        if (!QFileInfo::exists(path)) {
            s.needsRewrite = true;
        } else {
            // Appended through the trusted folder's descriptor, as writeWhole writes.
            const PrivateFiles::TrustedPlace place = PrivateFiles::placeOf(path);
            if (place.ok())
                s.fd.reset(::openat(place.folder.fd(), place.name.constData(),
                                    O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            if (s.fd.get() < 0)
                s.needsRewrite = true;
            s.openPath = path;
        }
    }
    if (!s.needsRewrite && s.lines + changes.size() > 2 * s.mirror.size() + slackLines)
        s.needsRewrite = true;
    if (s.needsRewrite) {
        s.fd.reset();   // the rename below replaces the file it names
        if (!PrivateFiles::ensureFolder(QFileInfo(path).absolutePath())) {
            warnOnce(s, QStringLiteral("its folder couldn’t be created"));
            return;
        }
        const auto written = SafeFile::writeWhole(path, encodeAll(s.mirror));
        if (!written.ok()) {
            warnOnce(s, written.error());
            return;
        }
        s.needsRewrite = false;
        s.lines = s.mirror.size();
        if (s.dropLegacyKey) {
            s.dropLegacyKey = false;
            UserDefaults::standard().remove(ReviewedFilesStore::legacyKey);
        }
        return;
    }
    if (changes.isEmpty())
        return;
    if (!writeAll(s.fd.get(), lines) || ::fdatasync(s.fd.get()) != 0) {
        // The file may end inside a line now: the next change rewrites it whole.
        warnOnce(s, sysError(errno));
        s.fd.reset();
        s.needsRewrite = true;
        return;
    }
    s.lines += changes.size();
}

} // namespace

ReviewedFilesStore::ReviewedFilesStore(const QString& path) : m_state(std::make_shared<State>())
{
    m_state->fixedPath = path;
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(2000);
}

ReviewedFilesStore::~ReviewedFilesStore() { waitForIdle(); }

QString ReviewedFilesStore::defaultPath() { return Paths::join(Paths::dataFolder(), fileName); }

QString ReviewedFilesStore::path() const
{
    return m_state->fixedPath.isEmpty() ? defaultPath() : m_state->fixedPath;
}

QByteArray ReviewedFilesStore::encodeLine(char op, const QString& path)
{
    QByteArray out;
    out.reserve(path.size() + 2);
    out += op;
    // The name's own bytes: a name that is not UTF-8 must come back as the
    // same path, or the file would be offered again.
    for (const char c : Paths::toNative(path)) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    out += '\n';
    return out;
}

QSet<QString> ReviewedFilesStore::decode(const QByteArray& bytes, bool* clean)
{
    QSet<QString> set;
    set.reserve(bytes.count('\n'));
    bool ok = true;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0) {
            ok = false;   // cut short by a crash
            break;
        }
        const QByteArrayView line(bytes.constData() + at, end - at);
        at = end + 1;
        if (line.size() < 2 || (line[0] != '+' && line[0] != '-')) {
            ok = false;
            continue;
        }
        if (!line.contains('\\')) {
            const QString path = Paths::fromNative(line.sliced(1).toByteArray());
            if (line[0] == '+')
                set.insert(path);
            else
                set.remove(path);
            continue;
        }
        QByteArray raw;
        raw.reserve(line.size());
        bool lineOk = true;
        for (qsizetype i = 1; i < line.size(); ++i) {
            if (line[i] != '\\') {
                raw += line[i];
                continue;
            }
            if (i + 1 >= line.size() || (line[i + 1] != '\\' && line[i + 1] != 'n')) {
                lineOk = false;
                break;
            }
            raw += line[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        }
        if (!lineOk) {
            ok = false;
            continue;
        }
        const QString path = Paths::fromNative(raw);
        if (line[0] == '+')
            set.insert(path);
        else
            set.remove(path);
    }
    if (clean)
        *clean = ok;
    return set;
}

QSet<QString> ReviewedFilesStore::load(bool* valid)
{
    State& s = *m_state;
    QFile f;
    if (PrivateFiles::openForReading(f, path())) {
        qint64 size = 0;
        const std::optional<QByteArray> read = RegularFile::readAtMost(f, maxBytes, &size);
        f.close();
        if (!read) {
            // Too long to read whole: kept for the user, and a new list begun.
            const QString aside = DataFiles::setAsideUnreadable(path());
            Console::line(QStringLiteral("[Flickdeck] The list of reviewed files is too large (%1; it holds at most "
                                         "%2). %3")
                              .arg(ByteFormat::file(size), ByteFormat::file(maxBytes),
                                   aside.isEmpty() ? QStringLiteral("It was left as it is and not read.")
                                                   : QStringLiteral("It was kept as “%1”, and a new list was started.")
                                                         .arg(Paths::withTilde(aside))));
            if (valid)
                *valid = !aside.isEmpty();
            return {};
        }
        const QByteArray& bytes = *read;
        bool clean = true;
        s.mirror = decode(bytes, &clean);
        s.lines = bytes.count('\n');
        s.needsRewrite = !clean;
        // Taken over already; the key stayed only because a crash came between.
        if (UserDefaults::standard().contains(legacyKey))
            s.dropLegacyKey = s.needsRewrite = true;
        if (s.needsRewrite)
            schedule();
        if (valid)
            *valid = true;
        return s.mirror;
    }

    // Only a list whose every element is text is taken over.
    const QVariant v = UserDefaults::standard().value(legacyKey);
    bool usable = v.isValid() && (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList ||
                                  v.typeId() == QMetaType::QString);
    QSet<QString> set;
    if (usable && v.typeId() == QMetaType::QString) {
        set.insert(v.toString());
    } else if (usable) {
        for (const QVariant& e : v.toList()) {
            if (e.typeId() != QMetaType::QString) {
                usable = false;
                break;
            }
            set.insert(e.toString());
        }
    }
    if (valid)
        *valid = usable;
    if (!usable)
        return {};
    s.mirror = set;
    s.needsRewrite = true;
    s.dropLegacyKey = true;
    schedule();
    return set;
}

void ReviewedFilesStore::loadInBackground(QObject* receiver,
                                          std::function<void(const QSet<QString>&, bool valid)> done)
{
    // The writer's one thread keeps the read in order with the writes.
    runInBackground(
        m_pool, receiver,
        [this] {
            StartupWork::waitUntilDone();
            bool valid = false;
            QSet<QString> set = load(&valid);
            return std::pair(std::move(set), valid);
        },
        [done = std::move(done)](const std::pair<QSet<QString>, bool>& read) { done(read.first, read.second); });
}

void ReviewedFilesStore::record(const QString& path, bool reviewed)
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->pending.append({reviewed ? '+' : '-', path});
        if (m_state->scheduled)
            return;
    }
    schedule();
}

void ReviewedFilesStore::schedule()
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->scheduled = true;
    }
    std::shared_ptr<State> state = m_state;
    // Nothing waits for the write: the pool's one thread keeps them in order.
    runInBackground(m_pool, nullptr, [state] { flush(*state); }, [] {});
}

void ReviewedFilesStore::waitForIdle() { m_pool.waitForDone(); }

} // namespace kv
