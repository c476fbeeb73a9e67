#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace kv {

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
    Q_PROPERTY(QVariantList keywordsForDisplay READ keywordsForDisplay NOTIFY keywordsForDisplayChanged)
public:
    explicit ImportantItemsKeywords(QObject* parent = nullptr);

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
    // The list for the chosen kind: {keyword, mark}, the mark "Locked" or
    // "Built-in" on built-in keywords.
    QVariantList keywordsForDisplay() const;

    Q_INVOKABLE void addKeyword();
    // Deletes a user's keyword, or hides a built-in one.
    Q_INVOKABLE void deleteKeyword(const QString& keyword);

signals:
    void showingKeywordManagerChanged();
    void newKeywordChanged();
    void newKeywordTypeChanged();
    void keywordToDeleteChanged();
    void keywordsForDisplayChanged();
    // A keyword was deleted or hidden: it is no longer offered.
    void keywordDeleted(const QString& keyword);

private:
    bool m_showingKeywordManager = false;
    QString m_newKeyword;
    bool m_newKeywordCrypto = false;
    QString m_keywordToDelete;
};

} // namespace kv
