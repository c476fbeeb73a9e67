#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kv {

class RavaVozuvService;

// The keyword manager's list: one row per keyword shown, with its mark.
// A change moves only the rows that came or went, so the list keeps its
// scroll place while keywords are added and deleted.
class KeywordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeywordRole = Qt::UserRole + 1, MarkRole };
    struct Row {
        QString keyword;
        QString mark;  // "Locked", "Built-in" or empty
        bool operator==(const Row&) const = default;
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row>& rows() const { return m_rows; }
    // Inserts and removes rows until the list equals `rows`, keeping every
    // row that both lists share in the same order.
    void update(const QList<Row>& rows);
    // Another list altogether (the other kind).
    void replace(const QList<Row>& rows);

private:
    QList<Row> m_rows;
};

// The important-items finder's keyword manager sheet: the keyword being
// typed and its kind (general or crypto), the list of either kind with the
// built-in ones marked, and adding, hiding and deleting keywords in the
// scattered-file engine's lists.
class ImportantItemsKeywords : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showingKeywordManager READ showingKeywordManager WRITE setShowingKeywordManager NOTIFY showingKeywordManagerChanged)
    Q_PROPERTY(QString newKeyword READ newKeyword WRITE setNewKeyword NOTIFY newKeywordChanged)
    Q_PROPERTY(bool canAddKeyword READ canAddKeyword NOTIFY newKeywordChanged)
    Q_PROPERTY(int newKeywordType READ newKeywordType WRITE setNewKeywordType NOTIFY newKeywordTypeChanged)
    Q_PROPERTY(QString keywordToDelete READ keywordToDelete WRITE setKeywordToDelete NOTIFY keywordToDeleteChanged)
    Q_PROPERTY(kv::KeywordListModel* keywordList READ keywordList CONSTANT)
public:
    // Over the shared engine's lists, or `finder`'s (the screen's own).
    explicit ImportantItemsKeywords(QObject* parent = nullptr);
    ImportantItemsKeywords(RavaVozuvService& finder, QObject* parent);

    bool showingKeywordManager() const { return m_showingKeywordManager; }
    void setShowingKeywordManager(bool on);
    QString newKeyword() const { return m_newKeyword; }
    void setNewKeyword(const QString& text);
    bool canAddKeyword() const;
    // 0 general, 1 crypto.
    int newKeywordType() const { return m_newKeywordCrypto ? 1 : 0; }
    void setNewKeywordType(int type);
    QString keywordToDelete() const { return m_keywordToDelete; }
    void setKeywordToDelete(const QString& keyword);
    // The keywords shown for the chosen kind.
    QStringList keywordsForDisplay() const;
    // Those keywords with their marks, "Locked" or "Built-in" on built-in ones.
    KeywordListModel* keywordList() { return &m_list; }

    Q_INVOKABLE void addKeyword();
    // Deletes a user's keyword, or hides a built-in one.
    Q_INVOKABLE void deleteKeyword(const QString& keyword);

signals:
    void showingKeywordManagerChanged();
    void newKeywordChanged();
    void newKeywordTypeChanged();
    void keywordToDeleteChanged();
    // A keyword was deleted or hidden: it is no longer offered.
    void keywordDeleted(const QString& keyword);

private:
    QList<KeywordListModel::Row> displayedRows() const;

    RavaVozuvService& m_finder;

    bool m_showingKeywordManager = false;
    QString m_newKeyword;
    bool m_newKeywordCrypto = false;
    QString m_keywordToDelete;
    KeywordListModel m_list;
};

} // namespace kv
