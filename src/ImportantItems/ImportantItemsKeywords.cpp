/*
 * Backs the keyword manager with the service's custom and hidden keyword lists. Adding and
 * deleting change only the service; its change signals then make the sheet compute the displayed
 * rows again and pass them to the list model. The model works out which rows came or went and
 * reports just those, while a switch between general and crypto resets it.
 */
#include "ImportantItems/ImportantItemsKeywords.h"

#include "Hygiene/RavaVozuvService.h"
#include "ImportantItems/FinderRules.h"

#include <algorithm>

namespace kv {

// ---- the list ------------------------------------------------------------------------------------

int KeywordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant KeywordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows.at(index.row());
    return role == KeywordRole ? QVariant(r.keyword) : role == MarkRole ? QVariant(r.mark) : QVariant();
}

QHash<int, QByteArray> KeywordListModel::roleNames() const { return {{KeywordRole, "keyword"}, {MarkRole, "mark"}}; }

void KeywordListModel::replace(const QList<Row>& rows)
{
    // A reset makes views drop their place in the list, which suits a switch to other content;
    // changes within one kind go through update.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void KeywordListModel::update(const QList<Row>& rows)
{
    // Rows alike at both ends stay; between them the longest run of rows the
    // two lists share in order stays and the rest are removed or inserted.
    qsizetype prefix = 0;
    while (prefix < m_rows.size() && prefix < rows.size() && m_rows[prefix] == rows[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The bound leaves out rows already in the prefix, so none is counted at both ends: from [a]
    // to [a, a] the prefix is 1 and the suffix stays 0.
    while (suffix < m_rows.size() - prefix && suffix < rows.size() - prefix &&
           m_rows[m_rows.size() - 1 - suffix] == rows[rows.size() - 1 - suffix])
        ++suffix;
    const qsizetype n = m_rows.size() - prefix - suffix;
    const qsizetype m = rows.size() - prefix - suffix;
    // common[i][j]: length of the longest shared run of old[i..] and new[j..].
    QList<QList<int>> common(n + 1, QList<int>(m + 1, 0));
    // Filled from the end backwards, since each cell reads its neighbours at i + 1 and j + 1; the
    // extra row and column of zeros stand for an exhausted list.
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            common[i][j] = m_rows[prefix + i] == rows[prefix + j] ? common[i + 1][j + 1] + 1
                                                                  : std::max(common[i + 1][j], common[i][j + 1]);
    // While i < n, m_rows[at] is the old middle row i, because kept and inserted rows lie before
    // it. From [a, b, c] to [a, c, d] the prefix is 1: b is removed at 1, c is kept, and d is
    // inserted at 2.
    qsizetype i = 0, j = 0, at = prefix;
    while (i < n || j < m) {
        if (i < n && j < m && m_rows[at] == rows[prefix + j]) {
            ++i, ++j, ++at;
        } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
            // One row per begin/end pair keeps the indexes told to views true at each step; on a
            // tie between inserting and removing, the insert goes first.
            beginInsertRows({}, int(at), int(at));
            m_rows.insert(at, rows[prefix + j]);
            endInsertRows();
            ++j, ++at;
        } else {
            beginRemoveRows({}, int(at), int(at));
            m_rows.remove(at);
            endRemoveRows();
            ++i;
        }
    }
}

// ---- the sheet -----------------------------------------------------------------------------------

ImportantItemsKeywords::ImportantItemsKeywords(QObject* parent) : ImportantItemsKeywords(RavaVozuvService::shared(), parent)
{
}

ImportantItemsKeywords::ImportantItemsKeywords(RavaVozuvService& finder, QObject* parent)
    : QObject(parent), m_finder(finder)
{
    RavaVozuvService& svc = m_finder;
    // addKeyword and deleteKeyword don't touch m_list themselves, so the rows depend on these
    // three signals. With this as context, the connections end with the object.
    for (auto signal : {&RavaVozuvService::customKeywordsChanged, &RavaVozuvService::customCryptoKeywordsChanged,
                        &RavaVozuvService::blacklistedKeywordsChanged})
        connect(&svc, signal, this, [this] { m_list.update(displayedRows()); });
    m_list.replace(displayedRows());
}

void ImportantItemsKeywords::setShowingKeywordManager(bool on)
{
    if (on == m_showingKeywordManager)
        return;
    m_showingKeywordManager = on;
    emit showingKeywordManagerChanged();
}

void ImportantItemsKeywords::setNewKeyword(const QString& text)
{
    if (text == m_newKeyword)
        return;
    m_newKeyword = text;
    emit newKeywordChanged();
}

bool ImportantItemsKeywords::canAddKeyword() const { return !m_newKeyword.trimmed().isEmpty(); }

void ImportantItemsKeywords::setNewKeywordType(int type)
{
    // Any value other than 1 counts as general.
    const bool crypto = type == 1;
    if (crypto == m_newKeywordCrypto)
        return;
    m_newKeywordCrypto = crypto;
    // The rows are swapped before the signal, so a handler already finds the new kind's list.
    m_list.replace(displayedRows());
    emit newKeywordTypeChanged();
}

void ImportantItemsKeywords::setKeywordToDelete(const QString& keyword)
{
    if (keyword == m_keywordToDelete)
        return;
    m_keywordToDelete = keyword;
    emit keywordToDeleteChanged();
}

QStringList ImportantItemsKeywords::keywordsForDisplay() const
{
    RavaVozuvService& svc = m_finder;
    // The custom list passed must be of the same kind as the flag beside it.
    return Finder::keywordsOfKind(m_newKeywordCrypto, m_newKeywordCrypto ? svc.customCryptoKeywords() : svc.customKeywords(),
                                  svc.blacklistedKeywords());
}

QList<KeywordListModel::Row> ImportantItemsKeywords::displayedRows() const
{
    QList<KeywordListModel::Row> out;
    for (const QString& k : keywordsForDisplay()) {
        // Both built-in lists are checked whichever kind is shown; the kind only picks the word
        // for the mark.
        const bool builtIn = Finder::cryptoKeywords().contains(k) || Finder::defaultKeywords().contains(k);
        out << KeywordListModel::Row{k, !builtIn ? QString() : m_newKeywordCrypto ? QStringLiteral("Locked")
                                                                                  : QStringLiteral("Built-in")};
    }
    return out;
}

void ImportantItemsKeywords::addKeyword()
{
    const QString trimmed = m_newKeyword.trimmed();
    if (trimmed.isEmpty())
        return;
    RavaVozuvService& svc = m_finder;
    // The exact name of a hidden built-in keyword shows it again.
    if (svc.blacklistedKeywords().contains(trimmed))
        svc.removeBlacklistedKeyword(trimmed);
    else
        svc.addKeyword(trimmed, m_newKeywordCrypto ? RavaVozuvService::KeywordType::crypto
                                                   : RavaVozuvService::KeywordType::general);
    // Clearing through the setter emits newKeywordChanged, which also refreshes canAddKeyword.
    setNewKeyword(QString());
}

void ImportantItemsKeywords::deleteKeyword(const QString& keyword)
{
    if (keyword.isEmpty())
        return;
    RavaVozuvService& svc = m_finder;
    // The general custom list is tried first, then the crypto one, whichever kind is shown; a
    // keyword in neither is treated as built-in and hidden.
    if (svc.customKeywords().contains(keyword)) {
        QStringList list = svc.customKeywords();
        list.removeAll(keyword);
        svc.setCustomKeywords(list);
    } else if (svc.customCryptoKeywords().contains(keyword)) {
        QStringList list = svc.customCryptoKeywords();
        list.removeAll(keyword);
        svc.setCustomCryptoKeywords(list);
    } else {
        svc.addBlacklistedKeyword(keyword);
    }
    emit keywordDeleted(keyword);
    setKeywordToDelete(QString());
}

} // namespace kv
