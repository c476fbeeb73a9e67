/*
 * Keeps a map from group digest to file name in memory and mirrors it to a JSON object on disk,
 * beside a second set of skipped digests that is not written. The constructor takes the whole file
 * or nothing from it: a file that opens but does not hold a valid list is set aside, and if that
 * fails, saving stays blocked for the life of the object. Later changes update the map, emit a
 * signal and rewrite the file. A scan gets both kinds of digest as one combined set.
 */
#include "Scanners/DuplicateIgnoreList.h"

#include "Files/DataFiles.h"
#include "Format/ByteFormat.h"
#include "Format/TextOrder.h"
#include "Files/SafeFile.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Platform/RegularFile.h"
#include "Scanners/DuplicateEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>

namespace kv {

namespace {

const QString ignoreFileName = QStringLiteral("ignored_duplicates.json");

} // namespace

DuplicateIgnoreList::DuplicateIgnoreList(QObject* parent) : QObject(parent) { load(); }

QString DuplicateIgnoreList::path() { return Paths::join(Paths::dataFolder(), ignoreFileName); }

// Hashing is the fallback: the copies are tried in order and the first digest obtained is
// returned. With an empty result, ignore() and skip() store nothing, so an empty key does not
// enter either collection.
QString DuplicateIgnoreList::digestOf(const DuplicateGroup& group)
{
    if (!group.fileHash.isEmpty())
        return group.fileHash;
    // The copies hold the same bytes: any one that can still be read will do.
    for (const DuplicateFile& f : group.files) {
        const QByteArray digest = DuplicateEngine::partialDigest(f.path);
        if (!digest.isEmpty())
            return QString::fromLatin1(digest);
    }
    return {};
}

QList<IgnoredItem> DuplicateIgnoreList::items() const
{
    QList<IgnoredItem> items;
    // QHash iterates in no fixed order, hence the sort below.
    for (auto it = m_ignored.constBegin(); it != m_ignored.constEnd(); ++it)
        items << IgnoredItem{it.key(), it.value()};
    // Plain text order; equal names fall back on the digest, a fixed order.
    TextOrder::sortByText(
        items, [](const IgnoredItem& i) -> const QString& { return i.filename; }, TextOrder::Direction::ascending,
        [](const IgnoredItem& a, const IgnoredItem& b) { return a.hash < b.hash; });
    return items;
}

// The keys go back to Latin-1 bytes because the engine passes its hex digest as a QByteArray. A
// digest that is both ignored and skipped appears once.
QSet<QByteArray> DuplicateIgnoreList::leaveOut() const
{
    QSet<QByteArray> out;
    for (auto it = m_ignored.constBegin(); it != m_ignored.constEnd(); ++it)
        out.insert(it.key().toLatin1());
    for (const QString& h : m_skipped)
        out.insert(h.toLatin1());
    return out;
}

void DuplicateIgnoreList::ignore(const DuplicateGroup& group)
{
    const QString digest = digestOf(group);
    // Inserting a digest that is already present replaces its file name, so one content has one
    // entry.
    if (!digest.isEmpty())
        m_ignored.insert(digest, group.files.isEmpty() ? QStringLiteral("Unknown") : Paths::fileName(group.files.first().path));
    emit changed();
    save();
}

// Neither signals nor saves: a skipped digest lives in memory until clearSkipped().
void DuplicateIgnoreList::skip(const DuplicateGroup& group)
{
    const QString digest = digestOf(group);
    if (!digest.isEmpty())
        m_skipped.insert(digest);
}

void DuplicateIgnoreList::unignore(const QString& hash)
{
    if (m_ignored.remove(hash) > 0)
        emit changed();
    save();
}

void DuplicateIgnoreList::clearAll()
{
    // Taken before the clear, since afterwards there is no telling whether anything changed.
    // Skipped digests stay.
    const bool had = !m_ignored.isEmpty();
    m_ignored.clear();
    if (had)
        emit changed();
    save();
}

void DuplicateIgnoreList::clearWarning()
{
    if (m_warning.isEmpty())
        return;
    m_warning.clear();
    emit warningChanged();
}

void DuplicateIgnoreList::load()
{
    const QString path = DuplicateIgnoreList::path();
    QFile f;
    QString error;
    // Read only from a folder the trust walk accepts; a refused one is left
    // alone (not even set aside).
    if (!PrivateFiles::openForReading(f, path, &error)) {
        // errno belongs to the open that just failed, so no other call may come between. A file
        // that does not exist simply means an empty list, without a warning.
        if (errno == ENOENT || errno == EACCES)
            return;
    } else {
        QJsonParseError parse{};
        qint64 size = 0;
        // No bytes is treated as too large; size then supplies the actual figure for the message.
        const std::optional<QByteArray> bytes = RegularFile::readAtMost(f, maxBytes, &size);
        const QJsonDocument doc = bytes ? QJsonDocument::fromJson(*bytes, &parse) : QJsonDocument();
        // Closed here because the file may be set aside further down.
        f.close();
        if (!bytes) {
            error = QStringLiteral("the file is too large (%1; a list of ignored duplicates holds at most %2)")
                        .arg(ByteFormat::file(size), ByteFormat::file(maxBytes));
        } else if (parse.error != QJsonParseError::NoError) {
            error = parse.errorString();
        } else if (!doc.isObject()) {
            error = QStringLiteral("not a JSON object");
        } else {
            // Entries collect in a local map, so a bad one halfway through leaves m_ignored
            // untouched instead of half filled. The loop condition stops at the first error.
            QHash<QString, QString> read;
            const QJsonObject o = doc.object();
            for (auto it = o.constBegin(); it != o.constEnd() && error.isEmpty(); ++it) {
                if (!it.value().isString())
                    error = QStringLiteral("the entry for “%1” is not a file name").arg(it.key());
                read.insert(it.key(), it.value().toString());
            }
            if (error.isEmpty()) {
                m_ignored = read;
                return;
            }
        }
    }
    // A list the user built up over time is never overwritten unseen: it is
    // kept beside the new one and the user is told.
    const QString aside = DataFiles::setAsideUnreadable(path);
    // An empty name means the old file is still in place, and a save would overwrite it. Nothing
    // resets m_saveBlocked later; clearWarning() removes only the text.
    if (aside.isEmpty()) {
        m_saveBlocked = true;
        m_warning = QStringLiteral("The list of ignored duplicates at %1 could not be read (%2) and could not "
                                   "be set aside, so it will not be changed. Groups you ignore now are "
                                   "remembered only until Kestrelvault quits.")
                        .arg(path, error);
    } else {
        m_warning = QStringLiteral("The list of ignored duplicates could not be read (%1). It was kept as "
                                   "“%2” in %3, and a new list was started.")
                        .arg(error, QFileInfo(aside).fileName(), QFileInfo(aside).absolutePath());
    }
    // No warningChanged() is needed: this runs inside the constructor, before anything can connect
    // to the object.
    Console::line(QStringLiteral("DuplicateService: ") + m_warning);
}

// A failure is only logged and the change stays in memory. As the whole map is written each time,
// the next save that succeeds also carries the changes that failed before.
void DuplicateIgnoreList::save()
{
    if (m_saveBlocked) {
        Console::line(QStringLiteral("Failed to save ignored hashes: the earlier list could not be read and is kept "
                                     "unchanged."));
        return;
    }
    QJsonObject o;
    for (auto it = m_ignored.constBegin(); it != m_ignored.constEnd(); ++it)
        o.insert(it.key(), it.value());
    QString error;
    if (Paths::ensureDataFolder().isEmpty()) {
        error = QStringLiteral("the folder %1 could not be created").arg(Paths::dataFolder());
    } else if (const auto written = SafeFile::writeWhole(path(), QJsonDocument(o).toJson(QJsonDocument::Compact));
               !written.ok()) {
        error = written.error();
    }
    if (!error.isEmpty())
        Console::line(QStringLiteral("Failed to save ignored hashes: ") + error);
}

} // namespace kv
