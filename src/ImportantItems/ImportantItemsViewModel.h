#pragma once

#include "Hygiene/ScatteredFile.h"
#include "ImportantItems/FinderRules.h"
#include "ImportantItems/ImportantItemsDrives.h"
#include "ImportantItems/ImportantItemsKeywords.h"
#include "ImportantItems/ImportantItemsResults.h"
#include "ImportantItems/ImportantItemsVault.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace kv {

class MountWatcher;
class RavaVozuvService;

// State and actions of the important-items finder screen (ImportantItemsView):
// the watch keywords and crypto mode, the search text with its delayed scan,
// category and age choices, and the selected file. Its parts have objects of
// their own: the restricted data vault (`vault`), the keyword manager
// (`keywordManager`), the drives (`drives`) and the result rows (`results`).
// One instance per visit of the screen.
class ImportantItemsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool cryptoModeEnabled READ cryptoModeEnabled WRITE setCryptoModeEnabled NOTIFY cryptoModeEnabledChanged)
    Q_PROPERTY(bool useDeepSearch READ useDeepSearch WRITE setUseDeepSearch NOTIFY useDeepSearchChanged)
    Q_PROPERTY(bool isCryptoMode READ isCryptoMode NOTIFY isCryptoModeChanged)
    Q_PROPERTY(bool namesMasked READ namesMasked NOTIFY namesMaskedChanged)
    Q_PROPERTY(QString previewUrl READ previewUrl WRITE setPreviewUrl NOTIFY previewUrlChanged)
    Q_PROPERTY(bool showResults READ showResults NOTIFY showResultsChanged)
    Q_PROPERTY(QStringList selectedKeywords READ selectedKeywordList NOTIFY selectedKeywordsChanged)
    Q_PROPERTY(int smartCategory READ smartCategoryIndex WRITE setSmartCategoryIndex NOTIFY smartCategoryChanged)
    Q_PROPERTY(bool isCustomCategory READ isCustomCategory NOTIFY smartCategoryChanged)
    Q_PROPERTY(bool isDeveloperCategory READ isDeveloperCategory NOTIFY smartCategoryChanged)
    Q_PROPERTY(int ageFilter READ ageFilterIndex WRITE setAgeFilterIndex NOTIFY ageFilterChanged)
    Q_PROPERTY(QVariantList smartCategories READ smartCategories CONSTANT)
    Q_PROPERTY(QVariantList ageFilters READ ageFilters CONSTANT)
    Q_PROPERTY(QString customExtension READ customExtension WRITE setCustomExtension NOTIFY customExtensionChanged)
    Q_PROPERTY(QStringList savedExtensions READ savedExtensions NOTIFY savedExtensionsChanged)
    Q_PROPERTY(bool hideSystemFiles READ hideSystemFiles WRITE setHideSystemFiles NOTIFY hideSystemFilesChanged)
    Q_PROPERTY(QVariantMap selectedFile READ selectedFileMap NOTIFY selectedFileChanged)
    Q_PROPERTY(QString userQuery READ userQuery WRITE setUserQuery NOTIFY userQueryChanged)
    Q_PROPERTY(QString previewActiveKeyword READ previewActiveKeyword WRITE setPreviewActiveKeyword NOTIFY previewActiveKeywordChanged)
    Q_PROPERTY(bool isDebouncing READ isDebouncing NOTIFY isDebouncingChanged)
    Q_PROPERTY(QVariantList developerChips READ developerChips NOTIFY developerChipsChanged)
    Q_PROPERTY(QStringList allKeywords READ allKeywords NOTIFY keywordListsChanged)
    Q_PROPERTY(QVariantList keywordChips READ keywordChips NOTIFY keywordChipsChanged)
    Q_PROPERTY(QStringList paneKeywords READ paneKeywords NOTIFY keywordListsChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(kv::ImportantItemsVault* vault READ vault CONSTANT)
    Q_PROPERTY(kv::ImportantItemsKeywords* keywordManager READ keywordManager CONSTANT)
    Q_PROPERTY(kv::ImportantItemsDrives* drives READ drives CONSTANT)
    Q_PROPERTY(kv::ImportantItemsResults* results READ results CONSTANT)
public:
    using SmartCategory = Finder::SmartCategory;
    using AgeFilter = Finder::AgeFilter;

    // What a scan is started with.
    struct ScanRequest {
        QStringList keywords;
        bool includeContent = false;
        std::optional<QStringList> drives;  // search scopes
        std::optional<QStringList> allowedExtensions;
        bool overrideDefaults = false;
    };

    // The services the screen uses, none of them owned: the engine whose
    // scans and keyword lists it shows, and the mounts its drive chips follow.
    struct Services {
        RavaVozuvService* finder = nullptr;
        MountWatcher* mounts = nullptr;
        // The process-wide instances, as the window's screen uses them.
        static Services shared();
    };
    explicit ImportantItemsViewModel(QObject* parent = nullptr);
    ImportantItemsViewModel(const Services& services, QObject* parent);
    ~ImportantItemsViewModel() override;

    // ---- seams for tests ----
    void setAuthenticator(std::shared_ptr<OwnerAuthenticator> authenticator) { m_vault.setAuthenticator(std::move(authenticator)); }
    void setDriveSource(std::function<QList<FinderDrive>()> source) { m_drives.setDriveSource(std::move(source)); }
    // Where scans go; the engine's scan start unless replaced.
    void setScanStarter(std::function<void(const ScanRequest&)> starter) { m_scanStarter = std::move(starter); }
    void setDebounceInterval(int ms) { m_debounce.setInterval(ms); }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // ---- state ----
    // How the screen was opened: true for the crypto finder's tab. Its start
    // turns isCryptoMode on; isCryptoMode is the mode shown now.
    bool cryptoModeEnabled() const { return m_cryptoModeEnabled; }
    void setCryptoModeEnabled(bool on);
    bool useDeepSearch() const { return m_useDeepSearch; }
    void setUseDeepSearch(bool on);
    bool isCryptoMode() const { return m_isCryptoMode; }
    // Result names are shown masked.
    bool namesMasked() const { return m_isCryptoMode && m_vault.isResultsMasked(); }
    QString previewUrl() const { return m_previewUrl; }
    void setPreviewUrl(const QString& url);
    bool showResults() const { return m_showResults; }
    const QSet<QString>& selectedKeywords() const { return m_selectedKeywords; }
    QStringList selectedKeywordList() const;
    SmartCategory smartCategory() const { return m_smartCategory; }
    int smartCategoryIndex() const { return int(m_smartCategory); }
    void setSmartCategoryIndex(int index);
    void setSmartCategory(SmartCategory category);
    bool isCustomCategory() const { return m_smartCategory == SmartCategory::custom; }
    bool isDeveloperCategory() const { return m_smartCategory == SmartCategory::developer; }
    AgeFilter ageFilter() const { return m_ageFilter; }
    int ageFilterIndex() const { return int(m_ageFilter); }
    void setAgeFilterIndex(int index);
    static QVariantList smartCategories();
    static QVariantList ageFilters();
    QString customExtension() const { return m_customExtension; }
    void setCustomExtension(const QString& text);
    QStringList savedExtensions() const;
    bool hideSystemFiles() const { return m_hideSystemFiles; }
    void setHideSystemFiles(bool on);
    const std::optional<ScatteredFile>& selectedFile() const { return m_selectedFile; }
    QVariantMap selectedFileMap() const;
    QString userQuery() const { return m_userQuery; }
    void setUserQuery(const QString& text);
    QString previewActiveKeyword() const { return m_previewActiveKeyword; }
    void setPreviewActiveKeyword(const QString& keyword);
    bool isDebouncing() const { return m_isDebouncing; }
    const QSet<QString>& activeDeveloperExtensions() const { return m_activeDeveloperExtensions; }
    QVariantList developerChips() const;
    QStringList allKeywords() const;
    QVariantList keywordChips() const;
    // The snippet view's keywords: the built-in general ones, then the user's.
    QStringList paneKeywords() const;
    bool isScanning() const;
    ImportantItemsVault* vault() { return &m_vault; }
    ImportantItemsKeywords* keywordManager() { return &m_keywordManager; }
    ImportantItemsDrives* drives() { return &m_drives; }
    ImportantItemsResults* results() { return &m_results; }

    // ---- actions ----
    // The screen came into view.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void debouncedScan();
    // Return in the search field: the delayed scan gives way to one at once.
    Q_INVOKABLE void submitSearch();
    // "Stop" and "Cancel Search".
    Q_INVOKABLE void stopScan();
    Q_INVOKABLE void newScan();
    Q_INVOKABLE void toggleKeyword(const QString& keyword);
    Q_INVOKABLE void selectAllKeywords();
    Q_INVOKABLE void clearAllKeywords();
    Q_INVOKABLE void toggleCryptoMode();
    // "LOG OUT".
    Q_INVOKABLE void logOut();
    Q_INVOKABLE void selectFile(const QString& id);
    Q_INVOKABLE void submitCustomExtension();
    Q_INVOKABLE void pickRecentExtension(const QString& extension);
    Q_INVOKABLE void addDeveloperPack();
    Q_INVOKABLE void toggleDeveloperExtension(const QString& extension);

signals:
    // Leave the screen (the root view shows the dashboard).
    void dismissRequested();
    void cryptoModeEnabledChanged();
    void useDeepSearchChanged();
    void isCryptoModeChanged();
    void namesMaskedChanged();
    void previewUrlChanged();
    void showResultsChanged();
    void selectedKeywordsChanged();
    void smartCategoryChanged();
    void ageFilterChanged();
    void customExtensionChanged();
    void savedExtensionsChanged();
    void hideSystemFilesChanged();
    void selectedFileChanged();
    void userQueryChanged();
    void previewActiveKeywordChanged();
    void keywordListsChanged();
    void keywordChipsChanged();
    void isDebouncingChanged();
    void developerChipsChanged();
    void isScanningChanged();

private:
    Services m_services;
    RavaVozuvService& engine() const { return *m_services.finder; }
    void initializeSelectedKeywords();
    QStringList orderedSelectedKeywords() const;
    void setSelectedKeywords(const QSet<QString>& keywords);
    void setSelectedFile(const std::optional<ScatteredFile>& file);
    void setShowResults(bool on);
    void setIsDebouncing(bool on);
    void setCryptoMode(bool on);
    void cancelDebounce();
    // Leaving crypto mode, and logging out: back to the general keywords
    // with the vault locked and nothing found.
    void leaveCryptoMode();
    void refilter();
    void onScanCompleted();
    void onTriggerPreviewMatch();

    bool m_cryptoModeEnabled = false;
    bool m_useDeepSearch = false;
    bool m_isCryptoMode = false;
    QString m_previewUrl;
    bool m_showResults = false;
    QSet<QString> m_selectedKeywords;
    SmartCategory m_smartCategory = SmartCategory::everything;
    AgeFilter m_ageFilter = AgeFilter::anyTime;
    QString m_customExtension;
    bool m_hideSystemFiles = true;
    std::optional<ScatteredFile> m_selectedFile;
    QString m_userQuery;
    QString m_previewActiveKeyword;
    bool m_isDebouncing = false;
    QSet<QString> m_activeDeveloperExtensions;
    bool m_appeared = false;

    ImportantItemsVault m_vault;
    ImportantItemsKeywords m_keywordManager;
    ImportantItemsDrives m_drives;
    ImportantItemsResults m_results;
    QTimer m_debounce;

    std::function<void(const ScanRequest&)> m_scanStarter;
    std::function<QDateTime()> m_now;
};

} // namespace kv
