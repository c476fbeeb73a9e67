#pragma once

#include "Hygiene/ScatteredFile.h"
#include "ImportantItems/FinderRules.h"

#include <QAbstractListModel>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <QVariantList>

namespace kv {

// One line of the finder's result list: a group heading, the "Individual
// Items" heading, or a found file.
struct FinderResultRow {
    enum class Kind { group, individualHeader, file };
    Kind kind = Kind::file;
    QString key;  // unique in the list; keeps rows in place across updates
    // Group heading
    QString groupId;
    int groupCount = 0;
    bool expanded = false;
    bool endsGroup = false;  // the last row of a group's section
    // File
    bool indented = false;
    QString fileId;
    QString name;        // masked while names are masked
    QString realName;    // never masked: a dragged row hands over the file itself
    QString path;
    QString url;
    QString sizeText;
    QString dateText;
    QVariantList snippet;  // runs of {text, highlighted}; none while masked
    QString mediaInfo;
    QStringList reasons;
    bool isSelected = false;
    bool isMasked = false;

    bool operator==(const FinderResultRow&) const = default;
};

// The rows of the grouped result list. Updates move only the rows that
// changed, so the list keeps its scroll position and open groups.
class FinderResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, KeyRole, GroupIdRole, GroupCountRole, ExpandedRole, IndentedRole, FileIdRole,
        NameRole, PathRole, UrlRole, SizeTextRole, DateTextRole, SnippetRole, MediaInfoRole, ReasonsRole,
        IsSelectedRole, IsMaskedRole, EndsGroupRole, RealNameRole
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<FinderResultRow>& rows() const { return m_rows; }
    void setRows(const QList<FinderResultRow>& rows);
    // Marks the file with this id selected, and only it.
    void setSelectedId(const QString& fileId);

private:
    QList<FinderResultRow> m_rows;
};

// The important-items finder's results: the scan's important files as the
// screen's filters leave them, grouped, and the rows of the list, with
// masked names while the vault keeps them masked.
class ImportantItemsResults : public QObject {
    Q_OBJECT
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultsChanged)
    Q_PROPERTY(FinderResultsModel* model READ model CONSTANT)
public:
    using QObject::QObject;

    // Filters and groups `found` (the keywords in the order groups take)
    // and rebuilds the rows.
    void update(const QList<ScatteredFile>& found, const Finder::FilterState& state, const QStringList& orderedKeywords);
    void setNamesMasked(bool masked);
    // Marks the file with this id selected, and only it.
    void setSelectedId(const QString& fileId);
    // A new scan result: texts made for the earlier one go.
    void forgetFixedTexts() { m_fixedTexts.clear(); }

    const QList<ScatteredFile>& filteredResults() const { return m_filtered; }
    const Finder::GroupedStructure& groupedStructure() const { return m_grouped; }
    int resultCount() const { return int(m_filtered.size()); }
    FinderResultsModel* model() { return &m_model; }
    const QSet<QString>& expandedGroups() const { return m_expandedGroups; }

    Q_INVOKABLE void toggleGroup(const QString& id);

signals:
    void resultsChanged();

private:
    void rebuildRows();
    FinderResultRow fileRow(const ScatteredFile& file, bool indented, const QStringList& loweredKeywords);

    Finder::FilterState m_state;
    bool m_namesMasked = false;
    QString m_selectedId;
    QList<ScatteredFile> m_filtered;
    Finder::GroupedStructure m_grouped;
    QSet<QString> m_expandedGroups;
    // A found file's texts that no filter changes, made once per scan result.
    struct FixedTexts {
        QString url, sizeText, dateText, mediaInfo;
    };
    QHash<QUuid, FixedTexts> m_fixedTexts;
    FinderResultsModel m_model;
};

} // namespace kv
