/*
 * Holds its own list of links and serves it to views by role. The list is replaced whole through
 * setRows and no row is changed in place, so views rebuild after each update.
 */
#include "Linking/LinkedFilesModel.h"

namespace kv {

void LinkedFilesModel::setRows(const QList<LinkedFile>& rows)
{
    // Compared before m_rows is replaced. countChanged goes out only for a real change and after
    // the reset has ended, when count() already gives the new value.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int LinkedFilesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant LinkedFilesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LinkedFile& f = m_rows.at(index.row());
    switch (role) {
    case LinkIdRole: return f.id.toString(QUuid::WithoutBraces).toUpper();
    case OriginalPathRole: return f.originalPath;
    case DestinationPathRole: return f.destinationPath;
    case Qt::DisplayRole:
    case FileNameRole: return f.fileName;
    case FileSizeRole: return f.fileSize;
    case MediaTypeRole: return f.mediaType;
    case DateLinkedRole: return f.dateLinkedTime();
    case IsHealthyRole: return f.isHealthy();
    }
    return {};
}

QHash<int, QByteArray> LinkedFilesModel::roleNames() const
{
    return {
        {LinkIdRole, "linkId"},       {OriginalPathRole, "originalPath"}, {DestinationPathRole, "destinationPath"},
        {FileNameRole, "fileName"},   {FileSizeRole, "fileSize"},         {MediaTypeRole, "mediaType"},
        {DateLinkedRole, "dateLinked"}, {IsHealthyRole, "isHealthy"},
    };
}

} // namespace kv
