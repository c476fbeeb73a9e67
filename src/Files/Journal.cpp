/*
 * Keeps recovery notes for file operations as one JSON file per record, named after the record's
 * id. step() rewrites that file whole with the current step and the merged fields, finish()
 * unlinks it, and pending() turns the files that remain back into records, oldest start first.
 * Working copies on an absent drive take a second route: they become records of kind "leftover",
 * which removeLeftovers() picks out of pending() and deletes once the noted file system identity
 * matches again. Reading and unlinking records go through the journal folder's descriptor, not its
 * path.
 */
#include "Files/Journal.h"

#include "Platform/Console.h"
#include "Files/FaultHook.h"
#include "Files/FileWalker.h"
#include "Platform/Paths.h"
#include "Files/PermanentDelete.h"
#include "Platform/PrivateFiles.h"
#include "Platform/PrivateFolderNotice.h"
#include "Platform/RegularFile.h"
#include "Files/SafeFile.h"
#include "Platform/UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/statfs.h>

namespace kv {

namespace {
// A record is a few fields; anything larger is not one of ours.
constexpr qint64 kMaxRecordBytes = 1 << 20;
QString recordPath(const QString& id) { return Paths::join(JournalRecord::folder(), id + QStringLiteral(".json")); }
}

QString JournalRecord::folder() { return Paths::join(Paths::dataFolder(), QStringLiteral("Journal")); }

JournalRecord::JournalRecord(const QString& kind, const QJsonObject& fields)
    : m_id(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_kind(kind),
      m_fields(fields),
      m_started(QDateTime::currentMSecsSinceEpoch())
{
    // The parent folder is what gets identified, so the working copy itself need not exist yet. An
    // identity the caller already supplied is kept.
    const QString staging = m_fields.value(QStringLiteral("staging")).toString();
    if (!staging.isEmpty() && !m_fields.contains(QStringLiteral("stagingFileSystem")))
        m_fields.insert(QStringLiteral("stagingFileSystem"), fileSystemOf(QFileInfo(staging).absolutePath()));
}

QString JournalRecord::fileSystemOf(const QString& folder)
{
    const UniqueFd fd(::open(Paths::toNative(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd.get() < 0 ? QString() : fileSystemOfOpen(fd.get());
}

QString JournalRecord::fileSystemOfOpen(int folderFd)
{
    struct statfs fs {};
    struct stat st {};
    if (::fstatfs(folderFd, &fs) != 0 || ::fstat(folderFd, &st) != 0)
        return {};
    // The two words of f_fsid are copied as raw bytes because their member name differs between C
    // libraries. A type of 61267 with words 5 and -2 gives "fsid:61267:5:4294967294". When both
    // words are zero the device number stands in, and the differing prefixes keep the two forms
    // from comparing equal.
    int words[2];
    static_assert(sizeof words == sizeof fs.f_fsid);
    std::memcpy(words, &fs.f_fsid, sizeof words);
    if (words[0] != 0 || words[1] != 0)
        return QStringLiteral("fsid:%1:%2:%3").arg(qulonglong(fs.f_type)).arg(uint(words[0])).arg(uint(words[1]));
    return QStringLiteral("dev:%1").arg(qulonglong(st.st_dev));
}

// Takes a bare name, not a path: "/a/.kestrelvault-1" starts with a slash and is rejected.
bool JournalRecord::isWorkingName(const QString& name)
{
    return name.startsWith(QLatin1String(".kestrelvault-")) || name.startsWith(QLatin1String(".kestrelvault_test_"));
}

// With the drive unmounted, the parent folder is missing or lies on the file system underneath, so
// its identity comes back empty or different and the answer is false.
bool JournalRecord::stagingReachable() const
{
    const QString staging = text(QStringLiteral("staging"));
    const QString noted = text(QStringLiteral("stagingFileSystem"));
    return staging.isEmpty() || noted.isEmpty() || fileSystemOf(QFileInfo(staging).absolutePath()) == noted;
}

void JournalRecord::leaveStagingForLater() const
{
    // Dropping the returned record loses nothing: its file stays on disk until removeLeftovers()
    // finishes it.
    noteLeftover(text(QStringLiteral("staging")), text(QStringLiteral("stagingFileSystem")));
}

JournalRecord JournalRecord::noteLeftover(const QString& path, const QString& fileSystem)
{
    JournalRecord r(QStringLiteral("leftover"), {{QStringLiteral("path"), path},
                                                 {QStringLiteral("fileSystem"), fileSystem}});
    // A failed write leaves no note to rely on, so the id is cleared: isValid() then tells the
    // caller, and finish() does nothing.
    if (!r.step(QStringLiteral("waiting")).ok())
        r.m_id.clear();
    return r;
}

void JournalRecord::removeLeftovers()
{
    // pending() returns a completed list, so finish() can unlink record files while this loop
    // runs.
    for (JournalRecord r : pending()) {
        if (r.kind() != QLatin1String("leftover"))
            continue;
        const QString path = r.text(QStringLiteral("path"));
        const QString name = QFileInfo(path).fileName();
        // Only our own hidden working names are ever removed this way.
        if (path.isEmpty() || !QDir::isAbsolutePath(path) ||
            !isWorkingName(name)) {
            // The note is dropped, but the path it names is left untouched.
            r.finish();
            continue;
        }
        const QString noted = r.text(QStringLiteral("fileSystem"));
        if (!noted.isEmpty() && fileSystemOf(QFileInfo(path).absolutePath()) != noted)
            continue;   // its drive is not back yet
        struct stat st {};
        // lstat looks at a link itself, so a dangling link still counts as present and is removed.
        if (::lstat(Paths::toNative(path).constData(), &st) == 0) {
            const PermanentDelete::Report removed = PermanentDelete::remove(path);
            if (!removed.gone()) {
                Console::line(QStringLiteral("[Journal] A leftover couldn’t be removed: ") + removed.describe(name));
                continue;
            }
            Console::line(QStringLiteral("[Journal] Removed the leftover ") + path);
        }
        r.finish();
    }
}

QString JournalRecord::text(const QString& key) const { return m_fields.value(key).toString(); }

Result<void, QString> JournalRecord::step(const QString& step, const QJsonObject& more)
{
    // Merged fields stay for later steps, and a repeated key takes the new value. Step and fields
    // change in memory before the write, so after a failure they are ahead of the file.
    for (auto it = more.begin(); it != more.end(); ++it)
        m_fields.insert(it.key(), it.value());
    m_step = step;
    QJsonObject o;
    o.insert(QStringLiteral("kind"), m_kind);
    o.insert(QStringLiteral("step"), m_step);
    // JSON numbers are doubles, which hold millisecond times exactly up to 2^53.
    o.insert(QStringLiteral("started"), double(m_started));
    o.insert(QStringLiteral("fields"), m_fields);
    if (!PrivateFiles::ensureFolder(folder())) {
        const QString why = PrivateFiles::refusal(folder());
        return Result<void, QString>::failure(
            why.isEmpty() ? QStringLiteral("The folder %1 couldn’t be created.").arg(folder()) : why);
    }
    const auto written = SafeFile::writeWhole(recordPath(m_id), QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (!written.ok())
        return written;
    // The hook runs after the write, so the record on disk already names this step when it is hit.
    if (FaultHook::active())
        FaultHook::hit(m_kind + QLatin1Char('.') + m_step, m_fields.value(QStringLiteral("name")).toString());
    return written;
}

void JournalRecord::finish()
{
    // The id is cleared at the end, which makes a second call harmless. Without this check an
    // empty id would aim at a file called ".json".
    if (m_id.isEmpty())
        return;
    // Removed from the trusted folder by its descriptor, never by a path
    // that may lead elsewhere by now.
    const PrivateFiles::TrustedFolder dir = PrivateFiles::openTrusted(folder());
    if (dir.isOpen())
        ::unlinkat(dir.fd(), Paths::toNative(m_id + QStringLiteral(".json")).constData(), 0);
    m_id.clear();
}

QList<JournalRecord> JournalRecord::pending()
{
    QList<JournalRecord> out;
    // Records in a refused folder are not ours to act on, nor its files to
    // read or remove; a sound one is read through its descriptor only.
    const PrivateFiles::TrustedFolder dir = PrivateFiles::openTrusted(folder());
    if (dir.state() == PrivateFiles::TrustedFolder::State::refused)
        PrivateFolderNotice::shared().tell(dir.problem());
    if (!dir.isOpen())
        return out;
    const FolderListing listing = FileWalker::list(dir.viaDescriptor());
    QList<QByteArray> records;
    for (const FolderEntry& e : listing.entries) {
        if (!e.isRegular)
            continue;
        // Temporary files of a write that was cut short.
        if (e.name.startsWith('.') && e.name.endsWith(".tmp"))
            ::unlinkat(dir.fd(), e.name.constData(), 0);
        else if (!e.name.startsWith('.') && e.name.endsWith(".json"))
            records << e.name;
    }
    // Sorting by name first fixes the order of records with equal start times, since the later
    // sort by time is stable.
    std::sort(records.begin(), records.end());
    for (const QByteArray& native : std::as_const(records)) {
        const QString name = Paths::fromNative(native);
        QFile f;
        QJsonParseError error{};
        QJsonDocument doc;
        // The entry may have changed since it was listed: O_NOFOLLOW refuses a link, and
        // O_NONBLOCK keeps a pipe from hanging the open. Reading stops at 1048576 bytes, so a
        // longer file is cut off and fails to parse.
        if (RegularFile::adopt(f, UniqueFd(::openat(dir.fd(), native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))))
            doc = QJsonDocument::fromJson(f.read(kMaxRecordBytes), &error);
        f.close();
        const QJsonObject o = doc.object();
        // A file that could not be opened also lands here, as its document is still empty. The new
        // suffix no longer ends in ".json", so the next call skips the file.
        if (!doc.isObject() || o.value(QStringLiteral("kind")).toString().isEmpty()) {
            // Never written by this program, or damaged: kept for a person to look at.
            Console::line(QStringLiteral("[Journal] Unreadable record set aside: ") + name);
            ::renameat(dir.fd(), native.constData(), dir.fd(), native + ".unreadable");
            continue;
        }
        JournalRecord r;
        // Drops the five characters of ".json", so "ab12.json" gives the id "ab12", from which
        // step() and finish() rebuild the same file name.
        r.m_id = name.chopped(5);
        r.m_kind = o.value(QStringLiteral("kind")).toString();
        r.m_step = o.value(QStringLiteral("step")).toString();
        r.m_started = static_cast<qint64>(o.value(QStringLiteral("started")).toDouble());
        r.m_fields = o.value(QStringLiteral("fields")).toObject();
        out << r;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const JournalRecord& a, const JournalRecord& b) { return a.m_started < b.m_started; });
    return out;
}

} // namespace kv
