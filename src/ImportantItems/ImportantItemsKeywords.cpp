#include "ImportantItems/ImportantItemsKeywords.h"

#include "Hygiene/RavaVozuvService.h"
#include "ImportantItems/FinderRules.h"

namespace kv {

namespace {

RavaVozuvService& finderEngine() { return RavaVozuvService::shared(); }

} // namespace

ImportantItemsKeywords::ImportantItemsKeywords(QObject* parent) : QObject(parent)
{
    RavaVozuvService& svc = finderEngine();
    for (auto signal : {&RavaVozuvService::customKeywordsChanged, &RavaVozuvService::customCryptoKeywordsChanged,
                        &RavaVozuvService::blacklistedKeywordsChanged})
        connect(&svc, signal, this, &ImportantItemsKeywords::keywordsForDisplayChanged);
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
    const bool crypto = type == 1;
    if (crypto == m_newKeywordCrypto)
        return;
    m_newKeywordCrypto = crypto;
    emit newKeywordTypeChanged();
    emit keywordsForDisplayChanged();
}

void ImportantItemsKeywords::setKeywordToDelete(const QString& keyword)
{
    if (keyword == m_keywordToDelete)
        return;
    m_keywordToDelete = keyword;
    emit keywordToDeleteChanged();
}

QVariantList ImportantItemsKeywords::keywordsForDisplay() const
{
    RavaVozuvService& svc = finderEngine();
    QVariantList out;
    for (const QString& k : Finder::keywordsOfKind(m_newKeywordCrypto,
                                                    m_newKeywordCrypto ? svc.customCryptoKeywords() : svc.customKeywords(),
                                                    svc.blacklistedKeywords())) {
        const bool builtIn = Finder::cryptoKeywords().contains(k) || Finder::defaultKeywords().contains(k);
        out << QVariantMap{{"keyword", k},
                           {"mark", !builtIn ? QString() : m_newKeywordCrypto ? QStringLiteral("Locked")
                                                                               : QStringLiteral("Built-in")}};
    }
    return out;
}

void ImportantItemsKeywords::addKeyword()
{
    const QString trimmed = m_newKeyword.trimmed();
    if (trimmed.isEmpty())
        return;
    RavaVozuvService& svc = finderEngine();
    // The exact name of a hidden built-in keyword shows it again.
    if (svc.blacklistedKeywords().contains(trimmed))
        svc.removeBlacklistedKeyword(trimmed);
    else
        svc.addKeyword(trimmed, m_newKeywordCrypto ? RavaVozuvService::KeywordType::crypto
                                                   : RavaVozuvService::KeywordType::general);
    setNewKeyword(QString());
}

void ImportantItemsKeywords::deleteKeyword(const QString& keyword)
{
    if (keyword.isEmpty())
        return;
    RavaVozuvService& svc = finderEngine();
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
