/*
 * Keeps the keyword and ignore lists in memory and mirrors them in the user defaults. Loading
 * reads each stored value, checks its form and, except for the ignored paths, passes it through
 * the same setter that edits use. The add, remove and ignore methods build a changed copy and hand
 * it to a setter, which assigns the field, stores the whole list and then signals if the content
 * differs.
 */
#include "Hygiene/RavaVozuvKeywordLists.h"

#include "Hygiene/RavaVozuvClassifier.h"
#include "Platform/UserDefaults.h"

#include <optional>

namespace kv {

namespace {

// Lists are stored as arrays of strings; the INI store gives a one-element
// list back as a plain string. Anything else reads as absent.
std::optional<QStringList> readStringArray(const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QStringList: return v.toStringList();
    case QMetaType::QString: return QStringList{v.toString()};
    case QMetaType::QVariantList: {
        QStringList out;
        for (const QVariant& e : v.toList()) {
            // One element that is not a string rejects the whole list: "a" followed by the number
            // 5 reads as absent, not as just "a".
            if (e.typeId() != QMetaType::QString)
                return std::nullopt;
            out << e.toString();
        }
        return out;
    }
    default: return std::nullopt;
    }
}

} // namespace

RavaVozuvKeywordLists::RavaVozuvKeywordLists(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    // Nothing can be connected to this object yet, so the change signals sent by this first load
    // reach no one.
    load();
}

void RavaVozuvKeywordLists::load()
{
    loadCustomKeywords();
    loadCustomCryptoKeywords();
    loadBlacklistedKeywords();
    loadIgnoreList();
    loadKeywordIgnoreList();
}

void RavaVozuvKeywordLists::setCustomKeywords(const QStringList& list)
{
    // Compared before the field is overwritten. The list is stored even when equal, but the signal
    // is sent only on a real change, and last, so a slot that reads the getter sees the new list.
    const bool changed = list != m_customKeywords;
    m_customKeywords = list;
    m_defaults.setValue(customKeywordsKey, list);
    if (changed)
        emit customKeywordsChanged();
}

void RavaVozuvKeywordLists::setCustomCryptoKeywords(const QStringList& list)
{
    const bool changed = list != m_customCryptoKeywords;
    m_customCryptoKeywords = list;
    m_defaults.setValue(customCryptoKeywordsKey, list);
    if (changed)
        emit customCryptoKeywordsChanged();
}

void RavaVozuvKeywordLists::setBlacklistedKeywords(const QSet<QString>& set)
{
    const bool changed = set != m_blacklistedKeywords;
    m_blacklistedKeywords = set;
    // A set has no fixed order, so the same keywords may be stored in a different order each time.
    m_defaults.setValue(blacklistedKeywordsKey, QStringList(set.begin(), set.end()));
    if (changed)
        emit blacklistedKeywordsChanged();
}

QStringList RavaVozuvKeywordLists::blacklistedKeywordList() const
{
    QStringList list(m_blacklistedKeywords.begin(), m_blacklistedKeywords.end());
    // The default sort is case-sensitive: "Zeta" comes before "alpha".
    list.sort();
    return list;
}

void RavaVozuvKeywordLists::setKeywordIgnoreList(const QHash<QString, QStringList>& map)
{
    const bool changed = map != m_keywordIgnoreList;
    m_keywordIgnoreList = map;
    QVariantMap stored;
    for (auto it = map.begin(); it != map.end(); ++it)
        stored.insert(it.key(), it.value());
    m_defaults.setValue(keywordIgnoreListKey, stored);
    if (changed)
        emit keywordIgnoreListChanged();
}

QVariantMap RavaVozuvKeywordLists::keywordIgnoreListMap() const
{
    QVariantMap out;
    for (auto it = m_keywordIgnoreList.begin(); it != m_keywordIgnoreList.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

void RavaVozuvKeywordLists::loadCustomKeywords()
{
    // An absent or unreadable value leaves the field alone. A readable one is written back by the
    // setter, so a single keyword read as a plain string is stored as a list again.
    if (const auto list = readStringArray(m_defaults.value(customKeywordsKey)))
        setCustomKeywords(*list);
}

void RavaVozuvKeywordLists::loadCustomCryptoKeywords()
{
    if (const auto list = readStringArray(m_defaults.value(customCryptoKeywordsKey)))
        setCustomCryptoKeywords(*list);
}

void RavaVozuvKeywordLists::loadBlacklistedKeywords()
{
    if (const auto list = readStringArray(m_defaults.value(blacklistedKeywordsKey)))
        setBlacklistedKeywords(QSet<QString>(list->begin(), list->end()));
}

void RavaVozuvKeywordLists::loadIgnoreList()
{
    if (const auto list = readStringArray(m_defaults.value(ignoreListKey)))
        m_ignoreList = QSet<QString>(list->begin(), list->end());
}

void RavaVozuvKeywordLists::loadKeywordIgnoreList()
{
    const QVariant v = m_defaults.value(keywordIgnoreListKey);
    if (v.typeId() != QMetaType::QVariantMap)
        return;
    // Gathered in a local map first, so that an unreadable entry further on leaves the current
    // lists whole instead of half replaced.
    QHash<QString, QStringList> map;
    const QVariantMap stored = v.toMap();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const auto list = readStringArray(it.value());
        if (!list)
            return;
        map.insert(it.key(), *list);
    }
    setKeywordIgnoreList(map);
}

void RavaVozuvKeywordLists::addKeyword(const QString& keyword, KeywordType type)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString lower = trimmed.toLower();
    // All three lists are checked whichever type is asked for, so a keyword cannot be both general
    // and crypto. " Passport " is trimmed, matches the default "passport" and is not added.
    for (const QStringList* list : std::initializer_list<const QStringList*>{&RavaVozuvLists::defaultSmartKeywords(), &m_customKeywords, &m_customCryptoKeywords})
        for (const QString& k : *list)
            if (k.toLower() == lower)
                return;
    if (type == KeywordType::crypto)
        setCustomCryptoKeywords(m_customCryptoKeywords + QStringList{trimmed});
    else
        setCustomKeywords(m_customKeywords + QStringList{trimmed});
}

void RavaVozuvKeywordLists::removeKeyword(const QString& keyword)
{
    QStringList general = m_customKeywords;
    // Removes by exact spelling, unlike the check in addKeyword: "seed" does not remove "Seed".
    // Both lists are stored again, but only one that lost an entry signals.
    general.removeAll(keyword);
    setCustomKeywords(general);
    QStringList crypto = m_customCryptoKeywords;
    crypto.removeAll(keyword);
    setCustomCryptoKeywords(crypto);
}

void RavaVozuvKeywordLists::addBlacklistedKeyword(const QString& keyword)
{
    // Edit a copy, not the field: the setter compares its argument with the field, and a field
    // already changed would look equal and suppress the signal.
    QSet<QString> set = m_blacklistedKeywords;
    set.insert(keyword);
    setBlacklistedKeywords(set);
}

void RavaVozuvKeywordLists::removeBlacklistedKeyword(const QString& keyword)
{
    QSet<QString> set = m_blacklistedKeywords;
    set.remove(keyword);
    setBlacklistedKeywords(set);
}

void RavaVozuvKeywordLists::ignoreKeywordFor(const QString& path, const QString& keyword)
{
    // A path without an entry gives an empty list, so its first keyword creates the entry.
    QStringList keywords = m_keywordIgnoreList.value(path);
    if (keywords.contains(keyword))
        return;
    keywords << keyword;
    QHash<QString, QStringList> map = m_keywordIgnoreList;
    map.insert(path, keywords);
    setKeywordIgnoreList(map);
}

} // namespace kv
