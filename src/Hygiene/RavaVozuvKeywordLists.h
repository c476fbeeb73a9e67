#pragma once

#include "Platform/SettingsKeys.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

namespace kv {

class UserDefaults;

// The user's keyword lists for the scattered-file search, kept in the user
// defaults: the added keywords (general and crypto), the keywords never to
// search, and per file the keywords it is not to be found by again, plus the
// ignored paths. Each setter stores the whole list; each list has its change
// signal. The scans (RavaVozuvService) read them when they start.
class RavaVozuvKeywordLists : public QObject {
    Q_OBJECT
public:
    enum class KeywordType { general, crypto };

    // Keys of the user defaults.
    static inline const QString& customKeywordsKey = SettingsKeys::RavaVozuvCustomKeywords;
    static inline const QString& customCryptoKeywordsKey = SettingsKeys::RavaVozuvCustomCryptoKeywords;
    static inline const QString& blacklistedKeywordsKey = SettingsKeys::RavaVozuvBlacklistedKeywords;
    static inline const QString& ignoreListKey = SettingsKeys::RavaVozuvIgnoreList;
    static inline const QString& keywordIgnoreListKey = SettingsKeys::RavaVozuvKeywordIgnoreList;

    explicit RavaVozuvKeywordLists(UserDefaults& defaults, QObject* parent = nullptr);

    QStringList customKeywords() const { return m_customKeywords; }
    void setCustomKeywords(const QStringList& list);
    QStringList customCryptoKeywords() const { return m_customCryptoKeywords; }
    void setCustomCryptoKeywords(const QStringList& list);
    QSet<QString> blacklistedKeywords() const { return m_blacklistedKeywords; }
    void setBlacklistedKeywords(const QSet<QString>& set);
    // Sorted, for lists on screen.
    QStringList blacklistedKeywordList() const;
    QHash<QString, QStringList> keywordIgnoreList() const { return m_keywordIgnoreList; }
    void setKeywordIgnoreList(const QHash<QString, QStringList>& map);
    QVariantMap keywordIgnoreListMap() const;
    QSet<QString> ignoreList() const { return m_ignoreList; }

    // Adds a keyword that is neither a default nor already added (case
    // ignored); blanks around it go.
    void addKeyword(const QString& keyword, KeywordType type);
    // From both added lists.
    void removeKeyword(const QString& keyword);
    void addBlacklistedKeyword(const QString& keyword);
    void removeBlacklistedKeyword(const QString& keyword);
    // `path` is no longer to be found by `keyword`.
    void ignoreKeywordFor(const QString& path, const QString& keyword);

    // Reads the lists from the user defaults again; a list stored in a form
    // it cannot read stays as it was.
    void load();

signals:
    void customKeywordsChanged();
    void customCryptoKeywordsChanged();
    void blacklistedKeywordsChanged();
    void keywordIgnoreListChanged();

private:
    void loadCustomKeywords();
    void loadCustomCryptoKeywords();
    void loadBlacklistedKeywords();
    void loadIgnoreList();
    void loadKeywordIgnoreList();

    UserDefaults& m_defaults;
    QStringList m_customKeywords;
    QStringList m_customCryptoKeywords;
    QHash<QString, QStringList> m_keywordIgnoreList;
    QSet<QString> m_blacklistedKeywords;
    QSet<QString> m_ignoreList;
};

} // namespace kv
