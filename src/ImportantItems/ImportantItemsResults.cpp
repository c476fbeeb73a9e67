/*
 * Turns filtered and grouped search results into one flat list of rows for QML.
 * ImportantItemsResults filters the files, groups them by index and lays out headings and file
 * lines; FinderResultsModel takes these lines and tells views what changed. A line refers to its
 * file by place in the file list, so lines and files have to be replaced together. Display texts
 * are costlier, so they are made when a row is first asked for and kept until the next setRows or
 * until the cache is full.
 */
#include "ImportantItems/ImportantItemsResults.h"

#include "Format/ByteFormat.h"
#include "Format/NameText.h"
#include "Format/DateText.h"
#include "Platform/Paths.h"

namespace kv {

// ---- result rows ------------------------------------------------------------------------

namespace {

// Enough for every row a tall window shows and its cache, many times over.
constexpr qsizetype kKeptTexts = 2000;

} // namespace

int FinderResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

// For file rows only, as a heading has no file to describe. The reference points into the cache,
// which a later call may clear, so finish with one row's texts before asking for another's.
const FinderResultsModel::Texts& FinderResultsModel::texts(qsizetype row) const
{
    const qsizetype place = m_lines.at(row).file;
    if (const auto it = m_texts.constFind(place); it != m_texts.constEnd())
        return *it;
    // At the limit the whole cache goes at once, with no record of use; rows still on screen get
    // their texts made again when next read.
    if (m_texts.size() >= kKeptTexts)
        m_texts.clear();
    ++m_textsMade;
    const ScatteredFile& f = m_files.at(place);
    const bool masked = m_context.masked;
    Texts t;
    t.fileId = f.id.toString(QUuid::WithoutBraces);
    t.realName = NameText::oneLine(f.name);
    // Masking affects this name and the snippet below; realName, like the path, keeps the actual
    // name.
    t.name = masked ? NameText::oneLine(Finder::maskedFilename(f.name)) : t.realName;
    t.url = f.url();
    // A folder found by its name was not measured: it shows no size, as the
    // folder summary's subfolders do, rather than "Zero bytes".
    t.sizeText = f.isFolder ? QString() : ByteFormat::file(f.size);
    t.dateText = f.modificationDate ? DateText::date(*f.modificationDate, DateText::DateStyle::Short) : QStringLiteral("-");
    t.mediaInfo = f.mediaInfo().value_or(QString());
    // The snippet would give a masked name away.
    if (const std::optional<QString> snippet = masked ? std::nullopt : f.firstSnippet())
        for (const Finder::SnippetRun& run : Finder::highlightedSnippet(*snippet, f.matchedReasons))
            t.snippet << QVariantMap{{"text", run.text}, {"highlighted", run.highlighted}};
    t.reasons = Finder::displayedReasons(f, m_context.userQuery, m_context.selectedKeywords, m_context.loweredKeywords);
    return *m_texts.insert(place, std::move(t));
}

QString FinderResultsModel::key(const Line& line, const QList<ScatteredFile>& files) const
{
    // The prefixes keep the kinds apart, so a group id can't equal a file's key or the fixed key
    // of the heading.
    switch (line.kind) {
    case FinderResultRow::Kind::group: return QStringLiteral("g:") + line.groupId;
    case FinderResultRow::Kind::individualHeader: return QStringLiteral("individual");
    case FinderResultRow::Kind::file: return QStringLiteral("f:") + files.at(line.file).id.toString(QUuid::WithoutBraces);
    }
    return {};
}

// Gives the same answer as comparing two key() strings, without building them; a change to one
// must be made in the other. Each line is looked up in its own file list, because a place means
// nothing in the other list.
bool FinderResultsModel::sameKey(const Line& a, const QList<ScatteredFile>& filesA, const Line& b,
                                 const QList<ScatteredFile>& filesB) const
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case FinderResultRow::Kind::group: return a.groupId == b.groupId;
    // rebuildRows adds at most one such heading, so two of them always match.
    case FinderResultRow::Kind::individualHeader: return true;
    case FinderResultRow::Kind::file: return filesA.at(a.file).id == filesB.at(b.file).id;
    }
    return false;
}

FinderResultRow FinderResultsModel::row(qsizetype i) const
{
    const Line& l = m_lines.at(i);
    FinderResultRow r;
    r.kind = l.kind;
    r.key = key(l, m_files);
    r.groupId = l.groupId;
    r.groupCount = l.groupCount;
    r.expanded = l.expanded;
    r.endsGroup = l.endsGroup;
    r.indented = l.indented;
    r.isSelected = l.isSelected;
    // Headings stop here, before texts() would look up a file for them.
    if (l.kind != FinderResultRow::Kind::file)
        return r;
    const Texts& t = texts(i);
    r.fileId = t.fileId;
    r.name = t.name;
    r.realName = t.realName;
    r.path = m_files.at(l.file).path;
    r.url = t.url;
    r.sizeText = t.sizeText;
    r.dateText = t.dateText;
    r.snippet = t.snippet;
    r.mediaInfo = t.mediaInfo;
    r.reasons = t.reasons;
    r.isMasked = m_context.masked;
    return r;
}

QVariant FinderResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line& l = m_lines.at(index.row());
    const bool file = l.kind == FinderResultRow::Kind::file;
    // These roles are answered from the line itself, so reading them doesn't cause a file's texts
    // to be made.
    switch (role) {
    case KindRole:
        return l.kind == FinderResultRow::Kind::group              ? QStringLiteral("group")
               : l.kind == FinderResultRow::Kind::individualHeader ? QStringLiteral("individualHeader")
                                                                   : QStringLiteral("file");
    case KeyRole: return key(l, m_files);
    case GroupIdRole: return l.groupId;
    case GroupCountRole: return l.groupCount;
    case ExpandedRole: return l.expanded;
    case IndentedRole: return l.indented;
    case IsSelectedRole: return l.isSelected;
    case IsMaskedRole: return file && m_context.masked;
    case EndsGroupRole: return l.endsGroup;
    case PathRole: return file ? m_files.at(l.file).path : QString();
    default: break;
    }
    // Headings answer the file roles with empty values of the usual type, so a delegate's bindings
    // get a string or a list and not undefined.
    if (!file) {
        switch (role) {
        case SnippetRole: return QVariantList();
        case ReasonsRole: return QStringList();
        case FileIdRole:
        case NameRole:
        case UrlRole:
        case SizeTextRole:
        case DateTextRole:
        case MediaInfoRole:
        case RealNameRole: return QString();
        default: return {};
        }
    }
    const Texts& t = texts(index.row());
    switch (role) {
    case FileIdRole: return t.fileId;
    case NameRole: return t.name;
    case UrlRole: return t.url;
    case SizeTextRole: return t.sizeText;
    case DateTextRole: return t.dateText;
    case SnippetRole: return t.snippet;
    case MediaInfoRole: return t.mediaInfo;
    case ReasonsRole: return t.reasons;
    case RealNameRole: return t.realName;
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

void FinderResultsModel::setRows(const QList<Line>& lines, const QList<ScatteredFile>& files,
                                 const FinderTextContext& context)
{
    // Rows with the same key at both ends stay; only the middle is replaced.
    qsizetype prefix = 0;
    while (prefix < m_lines.size() && prefix < lines.size() && sameKey(m_lines[prefix], m_files, lines[prefix], files))
        ++prefix;
    // The suffix stops short of the prefix, so a row is never counted as kept twice when one list
    // is shorter.
    qsizetype suffix = 0;
    while (suffix < m_lines.size() - prefix && suffix < lines.size() - prefix &&
           sameKey(m_lines[m_lines.size() - 1 - suffix], m_files, lines[lines.size() - 1 - suffix], files))
        ++suffix;
    const qsizetype oldMiddle = m_lines.size() - prefix - suffix;
    const qsizetype newMiddle = lines.size() - prefix - suffix;
    // Other files or another context may change any kept row's texts: one
    // change over the whole list then, instead of comparing texts.
    const bool textsChange = !files.isSharedWith(m_files) || !(context == m_context);
    // Removal comes first, while m_files still holds the old files that the remaining lines refer
    // to.
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(prefix), int(prefix + oldMiddle - 1));
        m_lines.remove(prefix, oldMiddle);
        endRemoveRows();
    }
    // The kept rows take their new places in the new files, all at once.
    qsizetype firstChanged = -1, lastChanged = -1;
    for (qsizetype i = 0; i < prefix + suffix; ++i) {
        const Line& next = lines[i < prefix ? i : lines.size() - (prefix + suffix) + i];
        Line& kept = m_lines[i];
        // The file's place is not compared: the key already proves it is the same file, and a new
        // place alone shows nothing different.
        const bool changed = kept.kind != next.kind || kept.groupId != next.groupId ||
                             kept.groupCount != next.groupCount || kept.expanded != next.expanded ||
                             kept.endsGroup != next.endsGroup || kept.indented != next.indented ||
                             kept.isSelected != next.isSelected;
        if (changed) {
            // The row number after the insertion below, as the signal is sent only then: with 2
            // new middle rows, kept row 1 ends up at 3.
            const qsizetype at = i < prefix ? i : i + newMiddle;
            if (firstChanged < 0)
                firstChanged = at;
            lastChanged = at;
        }
        kept = next;
    }
    m_files = files;
    m_context = context;
    // The cache is keyed by place in the old files and made for the old context, so none of it may
    // outlive the two assignments above.
    m_texts.clear();
    if (newMiddle > 0) {
        beginInsertRows({}, int(prefix), int(prefix + newMiddle - 1));
        // The kept rows already equal their new lines, so assigning the whole list adds just the
        // middle announced to views.
        m_lines = lines;
        endInsertRows();
    } else {
        m_lines = lines;
    }
    // Sent last, when row numbers are final. Without a change of texts, one span runs from the
    // first to the last changed row and may take in unchanged rows between them.
    if (textsChange && prefix + suffix > 0)
        emit dataChanged(index(0), index(int(m_lines.size() - 1)));
    else if (firstChanged >= 0)
        emit dataChanged(index(int(firstChanged)), index(int(lastChanged)));
}

void FinderResultsModel::setSelectedId(const QString& fileId)
{
    // An empty or unparsable id becomes the null id, which selects no row.
    const QUuid id = fileId.isEmpty() ? QUuid() : QUuid(fileId);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        Line& l = m_lines[i];
        const bool selected = l.kind == FinderResultRow::Kind::file && !id.isNull() && m_files.at(l.file).id == id;
        // Only rows whose state flips are signalled, and for this role alone, so views don't read
        // the other values again.
        if (l.isSelected != selected) {
            l.isSelected = selected;
            emit dataChanged(index(int(i)), index(int(i)), {IsSelectedRole});
        }
    }
}

// ---- the results ------------------------------------------------------------------------------

void ImportantItemsResults::update(const QList<ScatteredFile>& found, const Finder::FilterState& state,
                                   const QStringList& orderedKeywords)
{
    // Kept because masking or toggling a group rebuilds the rows later and needs the same query
    // and keywords.
    m_state = state;
    m_filtered = Finder::filteredResults(found, state);
    // The groups hold indexes into m_filtered, so filtering comes first and the two must change
    // together.
    m_grouped = Finder::groupedIndices(m_filtered, orderedKeywords);
    rebuildRows();
    emit resultsChanged();
}

void ImportantItemsResults::setNamesMasked(bool masked)
{
    if (masked == m_namesMasked)
        return;
    m_namesMasked = masked;
    // The changed context makes setRows refresh the kept rows too, as their keys stay the same.
    rebuildRows();
}

void ImportantItemsResults::setSelectedId(const QString& fileId)
{
    // Remembered for later rebuilds, which make new lines; the model marks the present ones
    // without a rebuild.
    m_selectedId = fileId;
    m_model.setSelectedId(fileId);
}

void ImportantItemsResults::toggleGroup(const QString& id)
{
    // remove returns false when the id was absent, meaning the group was closed. update doesn't
    // clear the set, so a group that comes back with the same id is still open.
    if (!m_expandedGroups.remove(id))
        m_expandedGroups.insert(id);
    rebuildRows();
}

void ImportantItemsResults::rebuildRows()
{
    using Line = FinderResultsModel::Line;
    FinderTextContext context;
    context.masked = m_namesMasked;
    context.userQuery = m_state.userQuery;
    context.selectedKeywords = m_state.selectedKeywords;
    for (const QString& k : std::as_const(m_state.selectedKeywords))
        context.loweredKeywords << k.toLower();
    const QUuid selected = m_selectedId.isEmpty() ? QUuid() : QUuid(m_selectedId);
    const auto fileLine = [&](qsizetype place, bool indented) {
        Line l;
        l.kind = FinderResultRow::Kind::file;
        l.file = place;
        l.indented = indented;
        l.isSelected = !selected.isNull() && m_filtered[place].id == selected;
        return l;
    };
    QList<Line> lines;
    for (const Finder::GroupedIndices::Group& g : std::as_const(m_grouped.groups)) {
        Line heading;
        heading.kind = FinderResultRow::Kind::group;
        heading.groupId = g.id;
        // The count is of the whole group, open or closed.
        heading.groupCount = int(g.files.size());
        heading.expanded = m_expandedGroups.contains(g.id);
        lines << heading;
        if (heading.expanded)
            for (const qsizetype place : g.files)
                lines << fileLine(place, true);
        // The last line added is the group's last file when it is open, or the heading itself when
        // closed. An open group of 2 files gives 3 lines, with the third marked.
        lines.last().endsGroup = true;
    }
    if (!m_grouped.orphans.isEmpty()) {
        // The heading sets ungrouped files apart from the groups above; with no groups, the files
        // stand as a plain list.
        if (!m_grouped.groups.isEmpty()) {
            Line heading;
            heading.kind = FinderResultRow::Kind::individualHeader;
            lines << heading;
        }
        lines.reserve(lines.size() + m_grouped.orphans.size());
        for (const qsizetype place : std::as_const(m_grouped.orphans))
            lines << fileLine(place, false);
    }
    m_model.setRows(lines, m_filtered, context);
}

} // namespace kv
