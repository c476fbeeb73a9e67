#pragma once

#include "Platform/Background.h"
#include "Platform/SettingsKeys.h"
#include "Hygiene/RavaVozuvClassifier.h"
#include "Hygiene/RavaVozuvKeywordLists.h"
#include "Hygiene/ScatteredFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kv {

class TextCache;

class MetadataQuery;

using RavaVozuvResults = QHash<RavaVozuvCategory, QList<ScatteredFile>>;

// What a scan has found so far, one record per path in the order first
// found; each query's classified files are merged into it.
struct ScanMergeTable {
    QList<ScatteredFile> files;
    QHash<QString, qsizetype> index;  // path -> position in files
    ReasonSets reasonSets;
};
// Merges `files` into `table`: a path met before keeps its record, gains the
// new reasons, snippets and media details and becomes important when either
// side is. Returns the whole table by category. Safe on any thread.
RavaVozuvResults mergeScanResults(ScanMergeTable& table, const QList<ScatteredFile>& files);

// The one engine that finds scattered files by category, keyword and text
// content. It runs the file-name query and, for a deep search, the content
// query, classifies what they gathered with the user's keyword and ignore
// lists (kept by RavaVozuvKeywordLists, published here as well) and
// publishes the files by category in foundFiles. All published state is
// written on the main thread.
class RavaVozuvService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList customKeywords READ customKeywords WRITE setCustomKeywords NOTIFY customKeywordsChanged)
    Q_PROPERTY(QStringList customCryptoKeywords READ customCryptoKeywords WRITE setCustomCryptoKeywords NOTIFY customCryptoKeywordsChanged)
    Q_PROPERTY(QStringList blacklistedKeywords READ blacklistedKeywordList NOTIFY blacklistedKeywordsChanged)
    Q_PROPERTY(QVariantMap keywordIgnoreList READ keywordIgnoreListMap NOTIFY keywordIgnoreListChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool hasCompletedScan READ hasCompletedScan NOTIFY hasCompletedScanChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString debugLog READ debugLog WRITE setDebugLog NOTIFY debugLogChanged)
    Q_PROPERTY(int debugLogLength READ debugLogLength NOTIFY debugLogChanged)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY foundFilesChanged)
public:
    enum class KeywordType { general, crypto };
    Q_ENUM(KeywordType)

    // The services a search reads through, none of them owned.
    struct Services {
        // Where the documents' texts are kept between scans.
        TextCache* texts = nullptr;
        // The process-wide instances, as the application's engine uses them.
        static Services shared();
    };
    static RavaVozuvService& shared();
    // One of a test's own, beside the shared one the window uses.
    RavaVozuvService();
    explicit RavaVozuvService(const Services& services, QObject* parent = nullptr);
    ~RavaVozuvService() override;

    // Keys of the user defaults.
    static inline const QString& customKeywordsKey = SettingsKeys::RavaVozuvCustomKeywords;
    static inline const QString& customCryptoKeywordsKey = SettingsKeys::RavaVozuvCustomCryptoKeywords;
    static inline const QString& blacklistedKeywordsKey = SettingsKeys::RavaVozuvBlacklistedKeywords;
    static inline const QString& ignoreListKey = SettingsKeys::RavaVozuvIgnoreList;
    static inline const QString& keywordIgnoreListKey = SettingsKeys::RavaVozuvKeywordIgnoreList;

    // ---- keyword and ignore lists (RavaVozuvKeywordLists keeps them) ----
    RavaVozuvKeywordLists& keywordLists() { return m_lists; }
    QStringList customKeywords() const { return m_lists.customKeywords(); }
    void setCustomKeywords(const QStringList& list) { m_lists.setCustomKeywords(list); }
    QStringList customCryptoKeywords() const { return m_lists.customCryptoKeywords(); }
    void setCustomCryptoKeywords(const QStringList& list) { m_lists.setCustomCryptoKeywords(list); }
    QSet<QString> blacklistedKeywords() const { return m_lists.blacklistedKeywords(); }
    void setBlacklistedKeywords(const QSet<QString>& set) { m_lists.setBlacklistedKeywords(set); }
    QStringList blacklistedKeywordList() const { return m_lists.blacklistedKeywordList(); }
    QHash<QString, QStringList> keywordIgnoreList() const { return m_lists.keywordIgnoreList(); }
    void setKeywordIgnoreList(const QHash<QString, QStringList>& map) { m_lists.setKeywordIgnoreList(map); }
    QVariantMap keywordIgnoreListMap() const { return m_lists.keywordIgnoreListMap(); }
    QSet<QString> ignoreList() const { return m_lists.ignoreList(); }

    Q_INVOKABLE void addKeyword(const QString& keyword, kv::RavaVozuvService::KeywordType type = KeywordType::general);
    Q_INVOKABLE void removeKeyword(const QString& keyword) { m_lists.removeKeyword(keyword); }
    // The file is no longer found by the keyword, from now on and in the
    // results shown.
    Q_INVOKABLE void ignorePath(const QString& path, const QString& keyword);
    Q_INVOKABLE void addBlacklistedKeyword(const QString& keyword) { m_lists.addBlacklistedKeyword(keyword); }
    Q_INVOKABLE void removeBlacklistedKeyword(const QString& keyword) { m_lists.removeBlacklistedKeyword(keyword); }

    // Reads the lists from the user defaults again (done once at start).
    void loadLists() { m_lists.load(); }

    // ---- scans ----
    // Starts a scan; ignored while one runs. `drives` replace the default
    // scopes (the home folder and its Documents, Desktop and Downloads);
    // `allowedExtensions` are further kinds to find and to let through the
    // hidden-file and Library rules; `overrideDefaults` makes the content
    // query search exactly `keywords`.
    void scanForImportantItems(const QStringList& keywords, bool includeContent,
                               const QSet<RavaVozuvCategory>& targetCategories,
                               const std::optional<QStringList>& drives = std::nullopt,
                               const std::optional<QStringList>& allowedExtensions = std::nullopt,
                               bool overrideDefaults = false);
    // Clears results and state and stops the running queries.
    Q_INVOKABLE void reset();

    const RavaVozuvResults& foundFiles() const { return m_foundFiles; }
    // The found files of one category (its label) as rows for lists: name,
    // path, size, sizeText, matchCount, snippet, reason, mediaInfo, dateText,
    // category and categoryIcon.
    Q_INVOKABLE QVariantList fileRows(const QString& category) const;
    static QVariantMap fileRow(const ScatteredFile& file);
    void setFoundFiles(const RavaVozuvResults& files);
    bool hasResults() const { return !m_foundFiles.isEmpty(); }
    // Whether the results come from a plain scan: every category, no
    // keywords, the default places and kinds (System Hygiene's own scan),
    // or from demo data, which answers every scan alike. A search for
    // keywords, on chosen drives or of further kinds (the finder's) lists
    // only what it asked for, not how the home's files lie scattered.
    bool resultsArePlain() const { return m_resultsArePlain; }
    bool isScanning() const { return m_isScanning; }
    bool hasCompletedScan() const { return m_hasCompletedScan; }
    QString statusMessage() const { return m_statusMessage; }
    QString debugLog() const { return m_debugLog; }
    void setDebugLog(const QString& text);
    // The log's length in user-perceived characters ("⚠️" counts once).
    int debugLogLength() const;
    int pendingQueries() const { return m_pendingQueries; }
    const MetadataQuery* query() const { return m_query; }
    const MetadataQuery* contentQuery() const { return m_contentQuery; }
    QStringList activeScanKeywords() const { return m_activeScanKeywords; }

    // How long a scan keeps each document's text (UTF-16 units); texts beyond
    // are searched only this far and the cut is logged.
    void setMaxTextChars(qsizetype chars) { m_maxTextChars = chars; }

signals:
    void customKeywordsChanged();
    void customCryptoKeywordsChanged();
    void blacklistedKeywordsChanged();
    void keywordIgnoreListChanged();
    void foundFilesChanged();
    void isScanningChanged();
    void hasCompletedScanChanged();
    void statusMessageChanged();
    void debugLogChanged();

private:
    void removeFileFromResults(const QString& path, const QString& keyword);

    void log(const QString& message);
    void setScanning(bool on);
    void setHasCompletedScan(bool on);
    void setStatusMessage(const QString& text);
    void onDemoModeChanged();
    void runDemoScan(const Latest::Ticket& scan, QSet<RavaVozuvCategory> targetCategories);

    void startSpotlightQuery(const QSet<RavaVozuvCategory>& categories, const std::optional<QStringList>& drives,
                             const std::optional<QStringList>& allowedExtensions);
    void startContentQuery(const QSet<RavaVozuvCategory>& categories, const std::optional<QStringList>& drives,
                           bool overrideDefaults);
    QStringList searchScopes(const std::optional<QStringList>& drives, bool logIt);
    void queryDidFinish(MetadataQuery* query, ResultSource source);
    void handleEmptyQuery();
    void processResults(MetadataQuery* query, ResultSource source);
    void mergeNext();
    void clearMerges();
    void logUnreadable(const QList<QPair<QString, QString>>& unreadable, const QStringList& truncated);

    Services m_services;
    RavaVozuvKeywordLists m_lists;
    RavaVozuvResults m_foundFiles;
    bool m_resultsArePlain = true;
    bool m_isScanning = false;
    bool m_hasCompletedScan = false;
    QString m_statusMessage;
    QString m_debugLog;
    QPointer<MetadataQuery> m_query;
    QPointer<MetadataQuery> m_contentQuery;
    // The merge table lives here between merges and in the worker during
    // one; classified results that arrive meanwhile wait their turn.
    ScanMergeTable m_mergeTable;
    bool m_merging = false;
    QList<QPair<Classification, ResultSource>> m_waitingMerges;
    int m_pendingQueries = 0;
    QStringList m_activeScanKeywords;
    std::optional<QStringList> m_vipExtensions;
    Latest m_scans;  // results of an older scan are dropped
    QSet<QString> m_loggedUnreadable;
    qsizetype m_maxTextChars = kDocumentTextDefaultMaxChars;
};

} // namespace kv
