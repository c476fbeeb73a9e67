/*
 * Counts the direct entries of a folder and keeps the first few for display. setPath empties the
 * old summary and signals that before it starts a background read, so rows of the previous folder
 * don't linger. rows and moreText then format whatever summary is held.
 */
#include "ImportantItems/FolderSummary.h"

#include "Format/ByteFormat.h"
#include "Format/NameText.h"

#include <QDir>
#include <QDirIterator>
#include <QVariantMap>

namespace kv::FolderSummary {

Summary read(const QString& folder)
{
    Summary s;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // Counted past shownEntries too, as moreText needs the full total.
        ++s.count;
        if (s.first.size() < shownEntries) {
            // isDir follows links, so a link to a folder is excluded here and listed with a size
            // like a file; a real folder gets 0.
            const bool dir = fi.isDir() && !fi.isSymLink();
            s.first.append({fi.fileName(), dir, dir ? 0 : std::max<qint64>(fi.size(), 0)});
        }
    }
    return s;
}

} // namespace kv::FolderSummary

namespace kv {

void FolderSummaryModel::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    m_summary = {};
    emit summaryChanged();
    if (path.isEmpty()) {
        m_load.supersede();
        return;
    }
    runInBackground(this, [path] { return FolderSummary::read(path); },
                    m_load.next().ifCurrent([this](FolderSummary::Summary summary) {
                        m_summary = std::move(summary);
                        emit summaryChanged();
                    }));
}

QVariantList FolderSummaryModel::rows() const
{
    QVariantList rows;
    for (const FolderSummary::Entry& e : m_summary.first)
        rows << QVariantMap{{QStringLiteral("name"), NameText::oneLine(e.name)},
                            {QStringLiteral("isDir"), e.isDir},
                            {QStringLiteral("sizeText"), ByteFormat::file(e.size)}};
    return rows;
}

QString FolderSummaryModel::moreText() const
{
    // 23 entries give 23 - 20 = 3, "+ 3 more items..."; 20 or fewer give no text.
    const qint64 more = m_summary.count - FolderSummary::shownEntries;
    return more > 0 ? QStringLiteral("+ %1 more items...").arg(more) : QString();
}

} // namespace kv
