#include "ImportantItems/ImportantItemsResults.h"

#include "Format/ByteFormat.h"
#include "Format/NameText.h"
#include "Format/DateText.h"

#include <QUrl>

namespace kv {

namespace {

QString resultUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

} // namespace

// ---- result rows ------------------------------------------------------------------------

int FinderResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FinderResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const FinderResultRow& r = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return r.kind == FinderResultRow::Kind::group              ? QStringLiteral("group")
               : r.kind == FinderResultRow::Kind::individualHeader ? QStringLiteral("individualHeader")
                                                                   : QStringLiteral("file");
    case KeyRole: return r.key;
    case GroupIdRole: return r.groupId;
    case GroupCountRole: return r.groupCount;
    case ExpandedRole: return r.expanded;
    case IndentedRole: return r.indented;
    case FileIdRole: return r.fileId;
    case NameRole: return r.name;
    case PathRole: return r.path;
    case UrlRole: return r.url;
    case SizeTextRole: return r.sizeText;
    case DateTextRole: return r.dateText;
    case SnippetRole: return r.snippet;
    case MediaInfoRole: return r.mediaInfo;
    case ReasonsRole: return r.reasons;
    case IsSelectedRole: return r.isSelected;
    case IsMaskedRole: return r.isMasked;
    case EndsGroupRole: return r.endsGroup;
    case RealNameRole: return r.realName;
    default: return {};
    }
}

QHash<int, QByteArray> FinderResultsModel::roleNames() const
{
    return {{KindRole, "kind"},         {KeyRole, "key"},           {GroupIdRole, "groupId"},
            {GroupCountRole, "groupCount"}, {ExpandedRole, "expanded"}, {IndentedRole, "indented"},
            {FileIdRole, "fileId"},     {NameRole, "name"},         {PathRole, "path"},
            {UrlRole, "url"},           {SizeTextRole, "sizeText"}, {DateTextRole, "dateText"},
            {SnippetRole, "snippet"},   {MediaInfoRole, "mediaInfo"}, {ReasonsRole, "reasons"},
            {IsSelectedRole, "isSelected"}, {IsMaskedRole, "isMasked"}, {EndsGroupRole, "endsGroup"},
            {RealNameRole, "realName"}};
}

void FinderResultsModel::setRows(const QList<FinderResultRow>& rows)
{
    // Rows with the same key at both ends stay; only the middle is replaced.
    qsizetype prefix = 0;
    while (prefix < m_rows.size() && prefix < rows.size() && m_rows[prefix].key == rows[prefix].key)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < m_rows.size() - prefix && suffix < rows.size() - prefix &&
           m_rows[m_rows.size() - 1 - suffix].key == rows[rows.size() - 1 - suffix].key)
        ++suffix;
    const qsizetype oldMiddle = m_rows.size() - prefix - suffix;
    const qsizetype newMiddle = rows.size() - prefix - suffix;
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(prefix), int(prefix + oldMiddle - 1));
        m_rows.remove(prefix, oldMiddle);
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, int(prefix), int(prefix + newMiddle - 1));
        QList<FinderResultRow> joined;
        joined.reserve(rows.size());
        joined << m_rows.mid(0, prefix) << rows.mid(prefix, newMiddle) << m_rows.mid(prefix);
        m_rows = std::move(joined);
        endInsertRows();
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (m_rows[i] == rows[i])
            continue;
        m_rows[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

void FinderResultsModel::setSelectedId(const QString& fileId)
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        FinderResultRow& r = m_rows[i];
        const bool selected = r.kind == FinderResultRow::Kind::file && r.fileId == fileId && !fileId.isEmpty();
        if (r.isSelected != selected) {
            r.isSelected = selected;
            emit dataChanged(index(int(i)), index(int(i)), {IsSelectedRole});
        }
    }
}

// ---- the results ------------------------------------------------------------------------------

void ImportantItemsResults::update(const QList<ScatteredFile>& found, const Finder::FilterState& state,
                                   const QStringList& orderedKeywords)
{
    m_state = state;
    m_filtered = Finder::filteredResults(found, state);
    m_grouped = Finder::groupedStructure(m_filtered, orderedKeywords);
    rebuildRows();
    emit resultsChanged();
}

void ImportantItemsResults::setNamesMasked(bool masked)
{
    if (masked == m_namesMasked)
        return;
    m_namesMasked = masked;
    rebuildRows();
}

void ImportantItemsResults::setSelectedId(const QString& fileId)
{
    m_selectedId = fileId;
    m_model.setSelectedId(fileId);
}

void ImportantItemsResults::toggleGroup(const QString& id)
{
    if (!m_expandedGroups.remove(id))
        m_expandedGroups.insert(id);
    rebuildRows();
}

FinderResultRow ImportantItemsResults::fileRow(const ScatteredFile& f, bool indented, const QStringList& loweredKeywords)
{
    auto fixed = m_fixedTexts.find(f.id);
    if (fixed == m_fixedTexts.end())
        fixed = m_fixedTexts.insert(
            f.id, {resultUrl(f.path), ByteFormat::file(f.size),
                   f.modificationDate ? DateText::date(*f.modificationDate, DateText::DateStyle::Short) : QStringLiteral("-"),
                   f.mediaInfo().value_or(QString())});
    const bool masked = m_namesMasked;
    FinderResultRow r;
    r.kind = FinderResultRow::Kind::file;
    r.fileId = f.id.toString(QUuid::WithoutBraces);
    r.key = QStringLiteral("f:") + r.fileId;
    r.indented = indented;
    r.realName = NameText::oneLine(f.name);
    r.name = masked ? NameText::oneLine(Finder::maskedFilename(f.name)) : r.realName;
    r.path = f.path;
    r.url = fixed->url;
    r.sizeText = fixed->sizeText;
    r.dateText = fixed->dateText;
    r.mediaInfo = fixed->mediaInfo;
    // The snippet would give a masked name away.
    if (const std::optional<QString> snippet = masked ? std::nullopt : f.firstSnippet())
        for (const Finder::SnippetRun& run : Finder::highlightedSnippet(*snippet, f.matchedReasons))
            r.snippet << QVariantMap{{"text", run.text}, {"highlighted", run.highlighted}};
    r.reasons = Finder::displayedReasons(f, m_state.userQuery, m_state.selectedKeywords, loweredKeywords);
    r.isSelected = !m_selectedId.isEmpty() && r.fileId == m_selectedId;
    r.isMasked = masked;
    return r;
}

void ImportantItemsResults::rebuildRows()
{
    QStringList loweredKeywords;
    for (const QString& k : std::as_const(m_state.selectedKeywords))
        loweredKeywords << k.toLower();
    QList<FinderResultRow> rows;
    for (const Finder::FileGroup& g : std::as_const(m_grouped.groups)) {
        FinderResultRow heading;
        heading.kind = FinderResultRow::Kind::group;
        heading.key = QStringLiteral("g:") + g.id;
        heading.groupId = g.id;
        heading.groupCount = int(g.files.size());
        heading.expanded = m_expandedGroups.contains(g.id);
        rows << heading;
        if (heading.expanded)
            for (const ScatteredFile& f : g.files)
                rows << fileRow(f, true, loweredKeywords);
        rows.last().endsGroup = true;
    }
    if (!m_grouped.orphans.isEmpty()) {
        if (!m_grouped.groups.isEmpty()) {
            FinderResultRow heading;
            heading.kind = FinderResultRow::Kind::individualHeader;
            heading.key = QStringLiteral("individual");
            rows << heading;
        }
        for (const ScatteredFile& f : std::as_const(m_grouped.orphans))
            rows << fileRow(f, false, loweredKeywords);
    }
    m_model.setRows(rows);
}

} // namespace kv
