#include "ImportantItems/FolderSummary.h"

#include "Platform/ByteFormat.h"

#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QVariantMap>
#include <QtConcurrent>

namespace kv::FolderSummary {

Summary read(const QString& folder)
{
    Summary s;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        ++s.count;
        if (s.first.size() < shownEntries) {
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
    const quint64 generation = ++m_generation;
    m_summary = {};
    emit summaryChanged();
    if (path.isEmpty())
        return;
    QPointer<FolderSummaryModel> self(this);
    (void)QtConcurrent::run([self, generation, path] {
        FolderSummary::Summary summary = FolderSummary::read(path);
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, summary = std::move(summary)] {
                if (!self || generation != self->m_generation)
                    return;
                self->m_summary = summary;
                emit self->summaryChanged();
            },
            Qt::QueuedConnection);
    });
}

QVariantList FolderSummaryModel::rows() const
{
    QVariantList rows;
    for (const FolderSummary::Entry& e : m_summary.first)
        rows << QVariantMap{{QStringLiteral("name"), e.name},
                            {QStringLiteral("isDir"), e.isDir},
                            {QStringLiteral("sizeText"), ByteFormat::file(e.size)}};
    return rows;
}

QString FolderSummaryModel::moreText() const
{
    const qint64 more = m_summary.count - FolderSummary::shownEntries;
    return more > 0 ? QStringLiteral("+ %1 more items...").arg(more) : QString();
}

} // namespace kv
