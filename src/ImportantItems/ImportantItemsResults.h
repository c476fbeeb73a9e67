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
// Items" heading, or a found file, with every text it shows.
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

// What a file row's texts depend on besides the file itself.
struct FinderTextContext {
    bool masked = false;
    QString userQuery;
    QSet<QString> selectedKeywords;
    QStringList loweredKeywords;  // the selected keywords lower-cased, in the set's order

    bool operator==(const FinderTextContext&) const = default;
};

// The rows of the grouped result list. A row holds only its place in the
// list and the file it stands for; its texts are made when a view asks for
// them, so a list of 100,000 results costs no more than the rows in sight.
// Updates move only the rows that changed, so the list keeps its scroll
// position and open groups.
class FinderResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, KeyRole, GroupIdRole, GroupCountRole, ExpandedRole, IndentedRole, FileIdRole,
        NameRole, PathRole, UrlRole, SizeTextRole, DateTextRole, SnippetRole, MediaInfoRole, ReasonsRole,
        IsSelectedRole, IsMaskedRole, EndsGroupRole, RealNameRole
    };
    // A row as the list keeps it.
    struct Line {
        FinderResultRow::Kind kind = FinderResultRow::Kind::file;
        QString groupId;
        int groupCount = 0;
        bool expanded = false;
        bool endsGroup = false;
        bool indented = false;
        bool isSelected = false;
        qsizetype file = -1;  // place in the files the rows were built from

        bool operator==(const Line&) const = default;
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row at `i` with all its texts.
    FinderResultRow row(qsizetype i) const;
    // Replaces the rows (their `file` places in `files`) and what their
    // texts depend on.
    void setRows(const QList<Line>& lines, const QList<ScatteredFile>& files, const FinderTextContext& context);
    // Marks the file with this id selected, and only it.
    void setSelectedId(const QString& fileId);
    // How many file rows have had their texts made so far.
    qsizetype textsMade() const { return m_textsMade; }

private:
    struct Texts {
        QString fileId, name, realName, url, sizeText, dateText, mediaInfo;
        QVariantList snippet;
        QStringList reasons;
    };
    const Texts& texts(qsizetype row) const;
    QString key(const Line& line, const QList<ScatteredFile>& files) const;
    bool sameKey(const Line& a, const QList<ScatteredFile>& filesA, const Line& b,
                 const QList<ScatteredFile>& filesB) const;

    QList<Line> m_lines;
    QList<ScatteredFile> m_files;
    FinderTextContext m_context;
    // Texts of the rows a view asked for, by file place; forgotten on any
    // change of the rows or their context.
    mutable QHash<qsizetype, Texts> m_texts;
    mutable qsizetype m_textsMade = 0;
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

    const QList<ScatteredFile>& filteredResults() const { return m_filtered; }
    const Finder::GroupedIndices& groupedIndices() const { return m_grouped; }
    int resultCount() const { return int(m_filtered.size()); }
    FinderResultsModel* model() { return &m_model; }
    const QSet<QString>& expandedGroups() const { return m_expandedGroups; }

    Q_INVOKABLE void toggleGroup(const QString& id);

signals:
    void resultsChanged();

private:
    void rebuildRows();

    Finder::FilterState m_state;
    bool m_namesMasked = false;
    QString m_selectedId;
    QList<ScatteredFile> m_filtered;
    Finder::GroupedIndices m_grouped;
    QSet<QString> m_expandedGroups;
    FinderResultsModel m_model;
};

} // namespace kv
