#pragma once

#include "Hygiene/ScatteredFile.h"
#include "ImportantItems/DriveDiscovery.h"
#include "ImportantItems/FinderRules.h"
#include "Platform/OwnerAuthentication.h"

#include <QAbstractListModel>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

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
        IsSelectedRole, IsMaskedRole, EndsGroupRole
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

// State and actions of the important-items finder screen (ImportantItemsView):
// the watch keywords and crypto mode, the search text with its delayed scan,
// category, age and drive choices, the filtered and grouped results with
// masking, the restricted data vault with owner authentication, and the
// keyword manager. One instance per visit of the screen.
class ImportantItemsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool cryptoModeEnabled READ cryptoModeEnabled WRITE setCryptoModeEnabled NOTIFY cryptoModeEnabledChanged)
    Q_PROPERTY(bool useDeepSearch READ useDeepSearch WRITE setUseDeepSearch NOTIFY useDeepSearchChanged)
    Q_PROPERTY(bool isCryptoMode READ isCryptoMode NOTIFY isCryptoModeChanged)
    Q_PROPERTY(bool isResultsMasked READ isResultsMasked NOTIFY isResultsMaskedChanged)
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
    Q_PROPERTY(bool showingKeywordManager READ showingKeywordManager WRITE setShowingKeywordManager NOTIFY showingKeywordManagerChanged)
    Q_PROPERTY(QString newKeyword READ newKeyword WRITE setNewKeyword NOTIFY newKeywordChanged)
    Q_PROPERTY(bool canAddKeyword READ canAddKeyword NOTIFY newKeywordChanged)
    Q_PROPERTY(int newKeywordType READ newKeywordType WRITE setNewKeywordType NOTIFY newKeywordTypeChanged)
    Q_PROPERTY(QString keywordToDelete READ keywordToDelete WRITE setKeywordToDelete NOTIFY keywordToDeleteChanged)
    Q_PROPERTY(QVariantList keywordsForDisplay READ keywordsForDisplay NOTIFY keywordListsChanged)
    Q_PROPERTY(bool hasCryptoConsent READ hasCryptoConsent NOTIFY hasCryptoConsentChanged)
    Q_PROPERTY(bool isDebouncing READ isDebouncing NOTIFY isDebouncingChanged)
    Q_PROPERTY(QVariantList developerChips READ developerChips NOTIFY developerChipsChanged)
    Q_PROPERTY(QVariantList availableDrives READ availableDriveList NOTIFY drivesChanged)
    Q_PROPERTY(QStringList allKeywords READ allKeywords NOTIFY keywordListsChanged)
    Q_PROPERTY(QVariantList keywordChips READ keywordChips NOTIFY keywordChipsChanged)
    Q_PROPERTY(QStringList paneKeywords READ paneKeywords NOTIFY keywordListsChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultsChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(FinderResultsModel* results READ results CONSTANT)
    // The vault's password prompt.
    Q_PROPERTY(QString authenticationReason READ authenticationReason CONSTANT)
    Q_PROPERTY(QString authenticationUnavailableReason READ authenticationUnavailableReason NOTIFY authenticationChanged)
    Q_PROPERTY(bool isPasswordPromptShown READ isPasswordPromptShown NOTIFY authenticationChanged)
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY authenticationChanged)
    Q_PROPERTY(QString authenticationError READ authenticationError NOTIFY authenticationChanged)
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

    explicit ImportantItemsViewModel(QObject* parent = nullptr);
    ~ImportantItemsViewModel() override;

    // ---- seams for tests ----
    void setAuthenticator(std::shared_ptr<OwnerAuthenticator> authenticator) { m_authenticator = std::move(authenticator); }
    void setDriveSource(std::function<QList<FinderDrive>()> source) { m_driveSource = std::move(source); }
    // Where scans go; the engine's scan start unless replaced.
    void setScanStarter(std::function<void(const ScanRequest&)> starter) { m_scanStarter = std::move(starter); }
    void setDebounceInterval(int ms) { m_debounce.setInterval(ms); }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // ---- state ----
    bool cryptoModeEnabled() const { return m_cryptoModeEnabled; }
    void setCryptoModeEnabled(bool on);
    bool useDeepSearch() const { return m_useDeepSearch; }
    void setUseDeepSearch(bool on);
    bool isCryptoMode() const { return m_isCryptoMode; }
    bool isResultsMasked() const { return m_isResultsMasked; }
    // Result names are shown masked.
    bool namesMasked() const { return m_isCryptoMode && m_isResultsMasked; }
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
    bool showingKeywordManager() const { return m_showingKeywordManager; }
    void setShowingKeywordManager(bool on);
    QString newKeyword() const { return m_newKeyword; }
    void setNewKeyword(const QString& text);
    bool canAddKeyword() const;
    int newKeywordType() const { return m_newKeywordCrypto ? 1 : 0; }
    void setNewKeywordType(int type);
    QString keywordToDelete() const { return m_keywordToDelete; }
    void setKeywordToDelete(const QString& keyword);
    // The keyword manager's list for the chosen kind: {keyword, mark}, the
    // mark "Locked" or "Built-in" on built-in keywords.
    QVariantList keywordsForDisplay() const;
    bool hasCryptoConsent() const { return m_hasCryptoConsent; }
    bool isDebouncing() const { return m_isDebouncing; }
    const QSet<QString>& activeDeveloperExtensions() const { return m_activeDeveloperExtensions; }
    QVariantList developerChips() const;
    const QList<FinderDrive>& availableDrives() const { return m_drives; }
    QVariantList availableDriveList() const;
    const QSet<QString>& selectedDrives() const { return m_selectedDrives; }
    QStringList allKeywords() const;
    QVariantList keywordChips() const;
    // The snippet view's keywords: the built-in general ones, then the user's.
    QStringList paneKeywords() const;
    const QList<ScatteredFile>& filteredResults() const { return m_filtered; }
    const Finder::GroupedStructure& groupedStructure() const { return m_grouped; }
    int resultCount() const { return int(m_filtered.size()); }
    bool isScanning() const;
    FinderResultsModel* results() { return &m_results; }
    const QSet<QString>& expandedGroups() const { return m_expandedGroups; }

    static QString authenticationReason();
    QString authenticationUnavailableReason() const { return m_authUnavailableReason; }
    bool isPasswordPromptShown() const { return m_passwordPromptShown; }
    bool isAuthenticating() const { return m_isAuthenticating; }
    QString authenticationError() const { return m_authError; }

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
    Q_INVOKABLE void discoverDrives();
    Q_INVOKABLE void toggleDrive(const QString& mountPath);
    Q_INVOKABLE void toggleKeyword(const QString& keyword);
    Q_INVOKABLE void selectAllKeywords();
    Q_INVOKABLE void clearAllKeywords();
    Q_INVOKABLE void toggleCryptoMode();
    // The eye of crypto mode.
    Q_INVOKABLE void toggleMask();
    Q_INVOKABLE void requestCryptoReveal();
    // "I CONFIRM": asks for the password, or says why it cannot be checked.
    Q_INVOKABLE void authenticateUser();
    Q_INVOKABLE void submitPassword(const QString& password);
    Q_INVOKABLE void cancelPasswordPrompt();
    // "LOG OUT".
    Q_INVOKABLE void logOut();
    Q_INVOKABLE void selectFile(const QString& id);
    Q_INVOKABLE void toggleGroup(const QString& id);
    Q_INVOKABLE void submitCustomExtension();
    Q_INVOKABLE void pickRecentExtension(const QString& extension);
    Q_INVOKABLE void addDeveloperPack();
    Q_INVOKABLE void toggleDeveloperExtension(const QString& extension);
    Q_INVOKABLE void addKeyword();
    // Deletes a user's keyword, or hides a built-in one, and unticks it.
    Q_INVOKABLE void deleteKeyword(const QString& keyword);

signals:
    // Leave the screen (the root view shows the dashboard).
    void dismissRequested();
    void cryptoModeEnabledChanged();
    void useDeepSearchChanged();
    void isCryptoModeChanged();
    void isResultsMaskedChanged();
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
    void showingKeywordManagerChanged();
    void newKeywordChanged();
    void newKeywordTypeChanged();
    void keywordToDeleteChanged();
    void keywordListsChanged();
    void keywordChipsChanged();
    void hasCryptoConsentChanged();
    void isDebouncingChanged();
    void developerChipsChanged();
    void drivesChanged();
    void resultsChanged();
    void isScanningChanged();
    void authenticationChanged();

private:
    void initializeSelectedKeywords();
    QStringList orderedSelectedKeywords() const;
    void setSelectedKeywords(const QSet<QString>& keywords);
    void setSelectedFile(const std::optional<ScatteredFile>& file);
    void setShowResults(bool on);
    void setIsDebouncing(bool on);
    void setCryptoMode(bool on);
    void setResultsMasked(bool masked);
    void setConsent(bool on);
    void cancelDebounce();
    void leaveVault();
    void refilter();
    void rebuildRows();
    FinderResultRow fileRow(const ScatteredFile& file, bool indented, bool masked, const QStringList& loweredKeywords);
    void onScanCompleted();
    void onTriggerPreviewMatch();
    void setAuthState(bool prompt, bool busy, const QString& error, const QString& unavailable);

    bool m_cryptoModeEnabled = false;
    bool m_useDeepSearch = false;
    bool m_isCryptoMode = false;
    bool m_isResultsMasked = true;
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
    bool m_showingKeywordManager = false;
    QString m_newKeyword;
    bool m_newKeywordCrypto = false;
    QString m_keywordToDelete;
    bool m_hasCryptoConsent = false;
    bool m_isDebouncing = false;
    QSet<QString> m_activeDeveloperExtensions;
    QList<FinderDrive> m_drives;
    QSet<QString> m_selectedDrives;
    QSet<QString> m_expandedGroups;
    bool m_appeared = false;

    QList<ScatteredFile> m_filtered;
    Finder::GroupedStructure m_grouped;
    // A found file's texts that no filter changes, made once per scan result.
    struct FixedTexts {
        QString url, sizeText, dateText, mediaInfo;
    };
    QHash<QUuid, FixedTexts> m_fixedTexts;
    FinderResultsModel m_results;
    QTimer m_debounce;

    std::shared_ptr<OwnerAuthenticator> m_authenticator;
    std::function<QList<FinderDrive>()> m_driveSource;
    std::function<void(const ScanRequest&)> m_scanStarter;
    std::function<QDateTime()> m_now;
    QString m_authUnavailableReason;
    bool m_passwordPromptShown = false;
    bool m_isAuthenticating = false;
    QString m_authError;
    quint64 m_authAttempt = 0;  // replies of an abandoned attempt are dropped
};

} // namespace kv
