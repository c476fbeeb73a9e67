/*
 * Measures two folders entry by entry and turns the totals into one plain text. build runs scan on
 * the Trash and on the caches, derives the cleanable and combined figures from the two results,
 * then joins the finished lines. The view model looks up the paths on the calling thread, runs
 * build in the background and takes the text back through the ticket's ifCurrent wrapper.
 */
#include "Overview/GhostReport.h"

#include "Services/DiskService.h"
#include "Format/ByteFormat.h"
#include "Format/NameText.h"
#include "Platform/Paths.h"

#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>

namespace kv {

namespace GhostReport {

namespace {

// One line per entry, whatever its name holds.
QString entryLine(const FileInfo& f)
{
    return QLatin1Char('[') + ByteFormat::file(f.size) + QStringLiteral("] ") + NameText::oneLine(f.path);
}

// Stops after 50 entries and counts the rest in one line: 53 entries give 50 lines and "... and 3
// more".
void appendEntries(QStringList& lines, const QList<FileInfo>& entries)
{
    for (int i = 0; i < entries.size() && i < 50; ++i)
        lines << entryLine(entries[i]);
    if (entries.size() > 50)
        lines << QStringLiteral("... and ") + QString::number(entries.size() - 50) + QStringLiteral(" more");
}

} // namespace

FolderScan scan(const QString& folder, const QString& home)
{
    FolderScan out;
    // A missing folder, or a path that is a plain file, gives an empty list and zero totals, so
    // the report still has its section for it.
    if (!QFileInfo(folder).isDir())
        return out;
    const QSet<QString>& ignored = AppUtils::ignoredCaches();
    // Without a subdirectories flag the iterator stays at the top level, and directorySize
    // supplies the figure for each entry. Hidden entries have to be asked for, or names starting
    // with a dot would be left out of the totals.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const qint64 size = AppUtils::directorySize(path);
        out.all += size;
        const bool isIgnored = ignored.contains(it.fileName());
        // An ignored entry is never added to small, whatever its size, so build can subtract both
        // sums without taking an entry off twice. It is still listed when it is above the limit.
        if (isIgnored)
            out.ignored += size;
        if (size > smallEntryLimit)
            out.listed << FileInfo{Paths::withTilde(path, home), size};
        else if (!isIgnored)
            out.small += size;
    }
    // Largest first matters to appendEntries, whose cut at 50 then drops the smallest. Entries of
    // equal size keep the order in which they were read.
    std::stable_sort(out.listed.begin(), out.listed.end(),
                     [](const FileInfo& a, const FileInfo& b) { return a.size > b.size; });
    return out;
}

QString build(const QString& trashFolder, const QString& cachesFolder, const QString& home, const QDateTime& now)
{
    const FolderScan trash = scan(trashFolder, home);
    const FolderScan caches = scan(cachesFolder, home);
    // With ignored entries of 300,000 and 40,000 bytes and others of 60,000 and 500,000, all is
    // 900,000, ignored 340,000 and small 60,000, which leaves 500,000.
    const qint64 cleanable = std::max<qint64>(0, caches.all - caches.ignored - caches.small);
    const qint64 combined = trash.all + cleanable;
    // 99,999,999 bytes give 0 here, while 100,000,000 are shown in full. The note in the combined
    // section tests the same bound, so change both together.
    const qint64 dashboard = combined >= 100'000'000 ? combined : 0;

    QList<FileInfo> cleanableItems;
    // scan lists large ignored entries too, so they are sorted out here, by the last part of the
    // path that was shortened with "~".
    for (const FileInfo& f : caches.listed) {
        const QString name = f.path.section(QLatin1Char('/'), -1);
        if (!AppUtils::ignoredCaches().contains(name) && f.size > smallEntryLimit)
            cleanableItems << f;
    }
    const qint64 hidden = caches.listed.size() - cleanableItems.size();

    QStringList lines;
    lines << QStringLiteral("--- GHOST FILE REPORT ---");
    // The moment is converted to UTC first, which makes the fixed +0000 suffix true for any time
    // zone in now.
    lines << QStringLiteral("Date: ") + now.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                 QStringLiteral(" +0000");
    lines << QString();
    lines << QStringLiteral("### TRASH (") + Paths::withTilde(trashFolder, home) + QLatin1Char(')');
    lines << QStringLiteral("Total Items: ") + QString::number(trash.listed.size());
    lines << QStringLiteral("Total Size: ") + ByteFormat::file(trash.all);
    appendEntries(lines, trash.listed);
    lines << QString();
    lines << QStringLiteral("### CACHES (") + Paths::withTilde(cachesFolder, home) + QLatin1Char(')');
    lines << QStringLiteral("Total Raw Usage: ") + ByteFormat::file(caches.all);
    lines << QStringLiteral("- Ignored System Files: ") + ByteFormat::file(caches.ignored);
    lines << QStringLiteral("- Small Files (<100KB): ") + ByteFormat::file(caches.small);
    lines << QStringLiteral("= Cleanable Cache: ") + ByteFormat::file(cleanable);
    lines << QString();
    lines << QStringLiteral("### COMBINED TOTAL");
    lines << QStringLiteral("Trash: ") + ByteFormat::file(trash.all);
    lines << QStringLiteral("+ Cleanable Cache: ") + ByteFormat::file(cleanable);
    lines << QStringLiteral("= Combined: ") + ByteFormat::file(combined);
    if (combined < 100'000'000)
        lines << QStringLiteral("(Under 100MB threshold \u2192 Dashboard shows \"Zero bytes\")");
    lines << QString();
    lines << QStringLiteral("Dashboard Quick Clean: ") + ByteFormat::file(dashboard);
    lines << QString();
    lines << QStringLiteral("Cleanable Items: ") + QString::number(cleanableItems.size());
    appendEntries(lines, cleanableItems);
    if (cleanableItems.isEmpty())
        lines << QStringLiteral("(No cleanable ghost files found)");
    if (hidden > 0) {
        lines << QString();
        lines << QStringLiteral("(Hidden ") + QString::number(hidden) +
                     QStringLiteral(" system files that are ignored or too small)");
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace GhostReport

GhostReportViewModel::GhostReportViewModel(QObject* parent) : QObject(parent) {}

void GhostReportViewModel::generateReport()
{
    // A ticket is taken on every call, also while an earlier report is still running.
    const Latest::Ticket report = m_reports.next();
    // The members start out in the scanning state, so the first call changes nothing and emits
    // nothing. A later call puts the placeholder back and tells the view.
    if (!m_isScanning || m_report != QLatin1String("Scanning...")) {
        m_report = QStringLiteral("Scanning...");
        m_isScanning = true;
        emit reportChanged();
    }
    const QString home = Paths::home();
    const QString trash = Paths::homeTrashFiles();
    const QString caches = Paths::userCaches();
    // The paths are captured by value, so the background work reads no member of this object. The
    // date is the moment the work runs, not the moment it was asked for.
    runInBackground(
        this, [home, trash, caches] { return GhostReport::build(trash, caches, home, QDateTime::currentDateTime()); },
        report.ifCurrent([this](const QString& text) {
            // Both members change before the signal they share, so a binding that reads them again
            // sees the text and the flag agree.
            m_report = text;
            m_isScanning = false;
            emit reportChanged();
        }));
}

void GhostReportViewModel::copyReport() const
{
    // During a scan this copies the placeholder text.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_report);
}

} // namespace kv
