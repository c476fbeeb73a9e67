#include "Drives/MigrationService.h"

#include "Drives/CopyChecksum.h"
#include "Linking/LinkService.h"
#include "Linking/LinkUtils.h"
#include "Linking/TreeCopy.h"
#include "Platform/ByteFormat.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>

#include <cerrno>
#include <cstring>

namespace kv {

namespace {

const QString checkingText = QStringLiteral("Checking drive capacity...");
const QString cloningText = QStringLiteral("Cloning files to new drive...");
const QString verifyingText = QStringLiteral("Verifying integrity (Checksum Match)...");
const QString updatingText = QStringLiteral("Updating Tetherfolds...");

using MigrationError = MigrationService::MigrationError;

QString nameOf(const MigrationItem& item)
{
    return item.row.fileName.isEmpty() ? QFileInfo(item.row.originalPath).fileName() : item.row.fileName;
}

QString itemsText(int n)
{
    return n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(n);
}

// movie.mov -> movie_1.mov when something already stands at the name.
QString freeName(const QString& path)
{
    if (!TreeCopy::entryExists(path))
        return path;
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = Paths::join(fi.absolutePath(), base + QLatin1Char('_') + QString::number(n) + ext);
        if (!TreeCopy::entryExists(candidate))
            return candidate;
    }
}

// ---- The record of a run, kept in the data folder while copies exist that
// no link points to yet, so that a run cut short is tidied at the next start.

void writeJournal(const QList<MigrationItem>& items)
{
    QJsonArray rows;
    for (const MigrationItem& i : items) {
        if (i.failure.isEmpty() || i.copied)
            rows.append(QJsonObject{{QStringLiteral("id"), i.row.id.toString(QUuid::WithoutBraces)},
                                    {QStringLiteral("originalPath"), i.row.originalPath},
                                    {QStringLiteral("fileName"), nameOf(i)},
                                    {QStringLiteral("from"), i.from},
                                    {QStringLiteral("to"), i.to},
                                    {QStringLiteral("staging"), i.staging}});
    }
    if (Paths::ensureDataFolder().isEmpty())
        return;
    QSaveFile f(MigrationService::journalPath());
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("items"), rows}}).toJson(QJsonDocument::Compact));
    if (!f.commit())
        Console::line(QStringLiteral("[Migration] The migration record couldn’t be written: ") + f.errorString());
}

void removeJournal() { QFile::remove(MigrationService::journalPath()); }

struct Prepared {
    QList<MigrationItem> items;
    std::optional<MigrationError> error;
};

// Removes the copies of a run that will not be linked.
void discardCopies(QList<MigrationItem>& items)
{
    for (MigrationItem& i : items) {
        if (i.relinked)
            continue;
        if (!i.staging.isEmpty())
            TreeCopy::removeTree(i.staging);
        if (i.placed) {
            TreeCopy::removeTree(i.to);
            i.placed = false;
        }
    }
}

// Everything before the links change: the checks, the copies and their
// verification. Nothing here touches a link or the registry.
Prepared prepare(QList<MigrationItem> items, const QString& source, const QString& destination,
                 const std::atomic<bool>* stop, const std::function<void(const QString&)>& status,
                 const std::function<void(double)>& progress)
{
    Prepared out;
    auto refuse = [&](MigrationError::Kind kind, const QString& detail) {
        out.items = std::move(items);
        out.error = MigrationError{kind, detail};
        return out;
    };

    status(checkingText);
    const QFileInfo target(destination);
    if (!target.isDir())
        return refuse(MigrationError::Kind::copyFailed,
                      QStringLiteral("The folder %1 can’t be found.").arg(destination));
    const QString resolvedTarget = target.canonicalFilePath();
    QString resolvedSource = QFileInfo(source).canonicalFilePath();
    if (resolvedSource.isEmpty())
        resolvedSource = QDir::cleanPath(source);
    if (Paths::isSameOrInside(resolvedTarget, resolvedSource) || Paths::isSameOrInside(resolvedSource, resolvedTarget))
        return refuse(MigrationError::Kind::copyFailed,
                      QStringLiteral("The new folder %1 and the current target %2 lie inside one another. Choose a "
                                     "folder on the new drive.")
                          .arg(destination, source));
    if (!LinkUtils::writeProbe(destination, QStringLiteral(".kestrelvault_test_")))
        return refuse(MigrationError::Kind::copyFailed,
                      QStringLiteral("Kestrelvault can’t write to %1.").arg(destination));
    qint64 needed = 0;
    for (MigrationItem& i : items) {
        if (!TreeCopy::entryExists(i.from)) {
            i.failure = QStringLiteral("its copy at %1 can’t be found; connect the old drive and try again").arg(i.from);
            continue;
        }
        i.size = LinkUtils::calculateTotalSize(i.from, stop);
        needed += i.size;
        i.staging = Paths::join(QFileInfo(i.to).absolutePath(),
                                QStringLiteral(".kestrelvault-migrate-%1")
                                    .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    }
    const std::optional<Volumes::Space> space = Volumes::spaceOf(destination);
    if (space && space->available < needed)
        return refuse(MigrationError::Kind::destinationFull,
                      QStringLiteral("The new drive has %1 free, but the linked items need %2. Nothing was moved.")
                          .arg(ByteFormat::file(space->available), ByteFormat::file(needed)));
    writeJournal(items);

    // Copies, each under a hidden name until it is proven whole.
    status(cloningText);
    const double total = needed > 0 ? double(needed) : 1.0;
    qint64 doneBytes = 0;
    progress(0.0);
    for (MigrationItem& i : items) {
        if (!i.failure.isEmpty())
            continue;
        if (stop && stop->load())
            break;
        const QString parent = QFileInfo(i.to).absolutePath();
        if (!QFileInfo::exists(parent) && !QDir().mkpath(parent)) {
            i.failure = QStringLiteral("the folder %1 couldn’t be created").arg(parent);
            continue;
        }
        const qint64 before = doneBytes;
        const auto copied = TreeCopy::copy(i.from, i.staging, [&](qint64 bytes) {
            progress(0.6 * double(before + bytes) / total);
        }, stop);
        doneBytes += i.size;
        if (!copied.ok())
            i.failure = QStringLiteral("it couldn’t be copied: %1").arg(copied.error());
        else
            i.copied = true;
        progress(0.6 * double(doneBytes) / total);
    }
    if (stop && stop->load()) {
        discardCopies(items);
        return refuse(MigrationError::Kind::cancelled, {});
    }

    status(verifyingText);
    doneBytes = 0;
    progress(0.6);
    for (MigrationItem& i : items) {
        if (!i.copied)
            continue;
        if (stop && stop->load())
            break;
        const qint64 before = doneBytes;
        Result<void, QString> checked = TreeCopy::verify(i.from, i.staging);
        if (checked.ok())
            checked = TreeCopy::flush(i.staging);
        if (checked.ok())
            checked = CopyChecksum::compare(i.from, i.staging, [&](qint64 bytes) {
                progress(0.6 + 0.2 * double(before + bytes) / total);
            }, stop);
        doneBytes += i.size;
        if (!checked.ok()) {
            TreeCopy::removeTree(i.staging);
            i.copied = false;
            i.failure = QStringLiteral("its copy did not match the original (%1)").arg(checked.error());
            continue;
        }
        // The final name; an item that appeared there meanwhile is never replaced.
        for (;;) {
            const QString name = freeName(i.to);
            if (name != i.to) {
                i.to = name;
                writeJournal(items);
            }
            const auto renamed = TreeCopy::renameNoReplace(i.staging, i.to);
            if (renamed.ok())
                break;
            if (renamed.error() != EEXIST) {
                i.failure = QStringLiteral("its copy couldn’t be named %1: %2")
                                .arg(i.to, QString::fromLocal8Bit(std::strerror(renamed.error())));
                break;
            }
        }
        if (!i.failure.isEmpty()) {
            TreeCopy::removeTree(i.staging);
            i.copied = false;
            continue;
        }
        i.staging.clear();
        TreeCopy::flush(i.to);
        i.placed = true;
        progress(0.6 + 0.2 * double(doneBytes) / total);
    }
    if (stop && stop->load()) {
        discardCopies(items);
        return refuse(MigrationError::Kind::cancelled, {});
    }
    progress(0.8);
    out.items = std::move(items);
    return out;
}

} // namespace

QString MigrationService::MigrationError::message() const
{
    if (!detail.isEmpty())
        return detail;
    switch (kind) {
    case Kind::copyFailed: return QStringLiteral("The linked items couldn’t be copied to the new drive.");
    case Kind::destinationFull: return QStringLiteral("The new drive doesn’t have enough free space.");
    case Kind::verificationFailed: return QStringLiteral("A copy on the new drive did not match its original.");
    case Kind::cancelled:
        return QStringLiteral("The migration was stopped. Every item not yet moved is still linked to the old drive.");
    }
    return {};
}

MigrationService& MigrationService::shared()
{
    static MigrationService instance(LinkService::shared());
    return instance;
}

MigrationService::MigrationService(LinkService& links, QObject* parent) : QObject(parent), m_links(links)
{
    m_pool.setMaxThreadCount(1);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MigrationService::prepareToQuit);
}

MigrationService::~MigrationService()
{
    m_stop->store(true);
    m_pool.waitForDone();
}

QString MigrationService::journalPath() { return Paths::join(Paths::dataFolder(), QStringLiteral("migration_journal.json")); }

void MigrationService::setMigrating(bool on)
{
    if (on == m_isMigrating)
        return;
    m_isMigrating = on;
    emit isMigratingChanged();
}

void MigrationService::setProgress(double value)
{
    if (value == m_progress)
        return;
    m_progress = value;
    emit progressChanged();
}

void MigrationService::setStatus(const QString& text)
{
    if (text == m_statusMessage)
        return;
    m_statusMessage = text;
    emit statusMessageChanged();
}

QList<MigrationItem> MigrationService::plan(const QString& source, const QString& destination,
                                            const QList<LinkedFile>& rows)
{
    const QString from = QDir::cleanPath(source);
    const QString to = QDir::cleanPath(destination);
    QList<MigrationItem> out;
    for (const LinkedFile& row : rows) {
        const QString copy = QDir::cleanPath(row.destinationPath);
        if (copy == from || !Paths::isSameOrInside(copy, from))
            continue;
        MigrationItem item;
        item.row = row;
        item.from = copy;
        item.to = Paths::join(to, copy.mid(from == QLatin1String("/") ? 1 : from.size() + 1));
        out << item;
    }
    return out;
}

void MigrationService::migrate(const QString& source, const QString& destination, Done done)
{
    setMigrating(true);
    setProgress(0.0);
    setStatus(QStringLiteral("Preparing 'Atomic Handoff'..."));
    m_done = std::move(done);
    m_items = plan(source, destination, m_links.linkedFiles());
    const quint64 run = ++m_run;
    m_stop->store(false);

    QPointer<MigrationService> self(this);
    auto post = [self, run](std::function<void(MigrationService*)> apply) {
        QMetaObject::invokeMethod(
            self.data(), [self, run, apply] {
                if (self && self->m_run == run)
                    apply(self.data());
            },
            Qt::QueuedConnection);
    };
    auto status = [post](const QString& text) { post([text](MigrationService* s) { s->setStatus(text); }); };
    // Progress in hundredths, each value posted once.
    auto last = std::make_shared<int>(-1);
    auto progress = [post, last](double value) {
        const int hundredths = qBound(0, int(value * 100.0 + 1e-9), 100);
        if (hundredths == *last)
            return;
        *last = hundredths;
        post([hundredths](MigrationService* s) { s->setProgress(hundredths / 100.0); });
    };
    const auto stop = m_stop;
    m_pool.start([items = m_items, source, destination, stop, status, progress, post]() mutable {
        Prepared prepared = prepare(std::move(items), source, destination, stop.get(), status, progress);
        post([prepared = std::move(prepared)](MigrationService* s) mutable {
            s->m_items = std::move(prepared.items);
            if (prepared.error)
                return s->finish(prepared.error);
            if (s->m_stop->load()) {
                discardCopies(s->m_items);
                return s->finish(MigrationError{MigrationError::Kind::cancelled, {}});
            }
            s->setStatus(updatingText);
            s->relinkNext(0);
        });
    });
}

void MigrationService::relinkNext(int index)
{
    if (index == 0) {
        m_relinkTotal = 0;
        m_relinkDone = 0;
        for (const MigrationItem& i : m_items)
            m_relinkTotal += i.placed ? 1 : 0;
    }
    while (index < m_items.size() && !m_items[index].placed)
        ++index;
    if (index >= m_items.size())
        return finish(std::nullopt);

    MigrationItem& item = m_items[index];
    std::optional<LinkedFile> current;
    for (const LinkedFile& f : m_links.linkedFiles())
        if (f.id == item.row.id)
            current = f;
    Result<LinkedFile, QString> linked =
        current ? m_links.relinkTo(*current, item.to)
                : Result<LinkedFile, QString>::failure(QStringLiteral("it is no longer in the list of linked items"));
    if (linked.ok()) {
        item.relinked = true;
        item.placed = false;
    } else {
        // The new copy is nobody's: the item stays linked to the old drive.
        item.failure = linked.error();
        if (TreeCopy::removeTree(item.to))
            item.placed = false;
    }
    ++m_relinkDone;
    setProgress(0.8 + 0.2 * double(m_relinkDone) / double(qMax(m_relinkTotal, 1)));
    // One item per turn of the event loop, so the window keeps up.
    QTimer::singleShot(0, this, [this, run = m_run, next = index + 1] {
        if (m_run == run && m_isMigrating)
            relinkNext(next);
    });
}

void MigrationService::finish(std::optional<MigrationError> error)
{
    // Whatever could not be removed (a drive pulled out) is tidied at the next start.
    QList<MigrationItem> leftovers;
    for (const MigrationItem& i : m_items)
        if ((!i.staging.isEmpty() && TreeCopy::entryExists(i.staging)) || i.placed)
            leftovers << i;
    if (leftovers.isEmpty())
        removeJournal();
    else
        writeJournal(leftovers);

    int moved = 0;
    QStringList failures;
    bool verification = false;
    for (const MigrationItem& i : m_items) {
        if (i.relinked)
            ++moved;
        else if (!i.failure.isEmpty()) {
            failures << QStringLiteral("• %1: %2").arg(nameOf(i), i.failure);
            verification = verification || i.failure.contains(QLatin1String("did not match"));
        }
    }
    const int total = int(m_items.size());
    if (!error && !failures.isEmpty())
        error = MigrationError{verification ? MigrationError::Kind::verificationFailed : MigrationError::Kind::copyFailed,
                               QStringLiteral("%1 of %2 were moved to the new drive and linked there. Not moved (still "
                                              "linked to the old drive):\n%3")
                                   .arg(moved)
                                   .arg(itemsText(total), failures.join(QLatin1Char('\n')))};
    setMigrating(false);
    if (!error) {
        setProgress(1.0);
        setStatus(total == 0 ? QStringLiteral("Migration & Handoff Complete: no linked items needed moving")
                             : QStringLiteral("Migration & Handoff Complete: %1 moved").arg(itemsText(moved)));
    } else if (moved > 0) {
        setStatus(QStringLiteral("Migration incomplete: %1 of %2 moved").arg(moved).arg(itemsText(total)));
    } else {
        setStatus(QStringLiteral("Migration stopped: nothing was moved"));
    }
    Console::line(QStringLiteral("[Migration] ") + m_statusMessage);
    if (moved > 0)
        NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(error ? Result<void, MigrationError>::failure(*error) : Result<void, MigrationError>::success());
}

void MigrationService::prepareToQuit()
{
    if (!m_isMigrating)
        return;
    m_stop->store(true);
    m_pool.waitForDone();
    // The worker's result is waiting in the queue: take it now, then drop
    // every copy that no link points to yet.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    discardCopies(m_items);
    if (m_isMigrating)
        finish(MigrationError{MigrationError::Kind::cancelled, {}});
}

QStringList MigrationService::recoverInterrupted(LinkService& links)
{
    QStringList told;
    QFile f(journalPath());
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return told;
    const QJsonArray rows = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("items")).toArray();
    f.close();
    bool leftAny = false;
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        const QUuid id = QUuid::fromString(o.value(QStringLiteral("id")).toString());
        const QString original = o.value(QStringLiteral("originalPath")).toString();
        const QString to = o.value(QStringLiteral("to")).toString();
        const QString staging = o.value(QStringLiteral("staging")).toString();
        const QString name = o.value(QStringLiteral("fileName")).toString();
        if (!staging.isEmpty() && TreeCopy::entryExists(staging) && !TreeCopy::removeTree(staging))
            leftAny = true;
        if (to.isEmpty() || !TreeCopy::entryExists(to))
            continue;
        // Where the item's link points decides which copy is the item's.
        QString linkPath = original;
        if (QFileInfo(original).isDir() && !QFileInfo(original).isSymLink())
            linkPath = Paths::join(original, LinkService::evacuationLinkName);
        const QString target = QFile::symLinkTarget(linkPath);
        std::optional<LinkedFile> row;
        for (const LinkedFile& r : links.linkedFiles())
            if (r.id == id)
                row = r;
        if (!target.isEmpty() && QDir::cleanPath(target) == QDir::cleanPath(to)) {
            if (row && QDir::cleanPath(row->destinationPath) != QDir::cleanPath(to) && links.relinkTo(*row, to).ok())
                told << QStringLiteral("“%1” is linked to its copy at %2; its move to the new drive had been cut "
                                       "short.")
                            .arg(name, to);
            continue;
        }
        bool referenced = false;
        for (const LinkedFile& r : links.linkedFiles())
            referenced = referenced || QDir::cleanPath(r.destinationPath) == QDir::cleanPath(to);
        if (referenced)
            continue;
        if (TreeCopy::removeTree(to))
            told << QStringLiteral("“%1” is still linked to the old drive; the unfinished copy at %2 was removed.")
                        .arg(name, to);
        else
            leftAny = true;
    }
    if (!leftAny)
        removeJournal();
    for (const QString& line : told)
        Console::line(QStringLiteral("[Migration] ") + line);
    return told;
}

} // namespace kv
