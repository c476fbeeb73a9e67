/*
 * Keeps a running file operation on disk as one JSON file named by the record's id. The caller
 * makes a record, calls step before each piece of work and finish at the end. Each step replaces
 * the whole file, so what is on disk names the last step that was begun. After a crash, pending
 * turns the files left in the folder into records again, with the same ids, so that step and
 * finish act on the same files.
 */
#include "Platform/Journal.h"

#include "Platform/Console.h"
#include "Platform/FaultHook.h"
#include "Platform/Paths.h"
#include "Platform/SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

namespace kv {

namespace {
QString recordPath(const QString& id) { return Paths::join(JournalRecord::folder(), id + QStringLiteral(".json")); }
}

QString JournalRecord::folder() { return Paths::join(Paths::dataFolder(), QStringLiteral("Journal")); }

JournalRecord::JournalRecord(const QString& kind, const QJsonObject& fields)
    : m_id(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_kind(kind),
      m_fields(fields),
      m_started(QDateTime::currentMSecsSinceEpoch())
{
}

QString JournalRecord::text(const QString& key) const { return m_fields.value(key).toString(); }

Result<void, QString> JournalRecord::step(const QString& step, const QJsonObject& more)
{
    // A key that is already there is overwritten, and added fields stay for the later steps.
    for (auto it = more.begin(); it != more.end(); ++it)
        m_fields.insert(it.key(), it.value());
    m_step = step;
    QJsonObject o;
    o.insert(QStringLiteral("kind"), m_kind);
    o.insert(QStringLiteral("step"), m_step);
    // JSON numbers are doubles, which hold a count of milliseconds of this size exactly.
    o.insert(QStringLiteral("started"), double(m_started));
    o.insert(QStringLiteral("fields"), m_fields);
    if (!QDir().mkpath(folder()))
        return Result<void, QString>::failure(QStringLiteral("The folder %1 couldn’t be created.").arg(folder()));
    const auto written = SafeFile::writeWhole(recordPath(m_id), QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (!written.ok())
        return written;
    // Comes after the write, so a fault raised here finds the step already on disk.
    if (FaultHook::active())
        FaultHook::hit(m_kind + QLatin1Char('.') + m_step, m_fields.value(QStringLiteral("name")).toString());
    return written;
}

void JournalRecord::finish()
{
    // Makes a second call, or a call on a default-made record, do nothing.
    if (m_id.isEmpty())
        return;
    QFile::remove(recordPath(m_id));
    m_id.clear();
}

QList<JournalRecord> JournalRecord::pending()
{
    QList<JournalRecord> out;
    // Call this before any operation starts: the clean-up below takes every hidden .tmp file in
    // the folder, whoever is writing it.
    const QDir dir(folder());
    // Temporary files of a write that was cut short.
    for (const QString& name : dir.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        QJsonParseError error{};
        // A file that cannot be opened and one that does not parse both end as a document without
        // an object, and are set aside below.
        const QJsonDocument doc = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll(), &error)
                                                               : QJsonDocument();
        f.close();
        const QJsonObject o = doc.object();
        if (!doc.isObject() || o.value(QStringLiteral("kind")).toString().isEmpty()) {
            // Never written by this program, or damaged: kept for a person to look at.
            Console::line(QStringLiteral("[Journal] Unreadable record set aside: ") + name);
            // The new ending no longer matches "*.json", so later starts pass the file over.
            QFile::rename(dir.filePath(name), dir.filePath(name + QStringLiteral(".unreadable")));
            continue;
        }
        JournalRecord r;
        // Takes off the five characters of ".json", which leaves the id.
        r.m_id = name.chopped(5);
        r.m_kind = o.value(QStringLiteral("kind")).toString();
        r.m_step = o.value(QStringLiteral("step")).toString();
        r.m_started = static_cast<qint64>(o.value(QStringLiteral("started")).toDouble());
        r.m_fields = o.value(QStringLiteral("fields")).toObject();
        out << r;
    }
    // Records with equal start times keep the name order of the listing.
    std::stable_sort(out.begin(), out.end(),
                     [](const JournalRecord& a, const JournalRecord& b) { return a.m_started < b.m_started; });
    return out;
}

} // namespace kv
