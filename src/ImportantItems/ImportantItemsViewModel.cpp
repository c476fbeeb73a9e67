#include "ImportantItems/ImportantItemsViewModel.h"

#include "Demo/DemoDataService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Format/ByteFormat.h"
#include "Format/DateText.h"
#include "Platform/MountWatcher.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include <QUrl>

namespace kv {

namespace {

const QString kSavedExtensionsKey = QStringLiteral("savedCustomExtensions");
const QString kSavedExtensionsDefault = QStringLiteral("plist,log,bak");

RavaVozuvService& engine() { return RavaVozuvService::shared(); }

QSet<QString> setOf(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

QString fileUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

QVariant optionalDate(const std::optional<QDateTime>& d) { return d ? QVariant(*d) : QVariant(); }

} // namespace

// ---- result rows ------------------------------------------------------------------------

int FinderResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FinderResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const FinderResultRow& r = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return r.kind == FinderResultRow::Kind::group              ? QStringLiteral("group")
               : r.kind == FinderResultRow::Kind::individualHeader ? QStringLiteral("individualHeader")
                                                                   : QStringLiteral("file");
    case KeyRole: return r.key;
    case GroupIdRole: return r.groupId;
    case GroupCountRole: return r.groupCount;
    case ExpandedRole: return r.expanded;
    case IndentedRole: return r.indented;
    case FileIdRole: return r.fileId;
    case NameRole: return r.name;
    case PathRole: return r.path;
    case UrlRole: return r.url;
    case SizeTextRole: return r.sizeText;
    case DateTextRole: return r.dateText;
    case SnippetRole: return r.snippet;
    case MediaInfoRole: return r.mediaInfo;
    case ReasonsRole: return r.reasons;
    case IsSelectedRole: return r.isSelected;
    case IsMaskedRole: return r.isMasked;
    case EndsGroupRole: return r.endsGroup;
    default: return {};
    }
}

QHash<int, QByteArray> FinderResultsModel::roleNames() const
{
    return {{KindRole, "kind"},         {KeyRole, "key"},           {GroupIdRole, "groupId"},
            {GroupCountRole, "groupCount"}, {ExpandedRole, "expanded"}, {IndentedRole, "indented"},
            {FileIdRole, "fileId"},     {NameRole, "name"},         {PathRole, "path"},
            {UrlRole, "url"},           {SizeTextRole, "sizeText"}, {DateTextRole, "dateText"},
            {SnippetRole, "snippet"},   {MediaInfoRole, "mediaInfo"}, {ReasonsRole, "reasons"},
            {IsSelectedRole, "isSelected"}, {IsMaskedRole, "isMasked"}, {EndsGroupRole, "endsGroup"}};
}

void FinderResultsModel::setRows(const QList<FinderResultRow>& rows)
{
    // Rows with the same key at both ends stay; only the middle is replaced.
    qsizetype prefix = 0;
    while (prefix < m_rows.size() && prefix < rows.size() && m_rows[prefix].key == rows[prefix].key)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < m_rows.size() - prefix && suffix < rows.size() - prefix &&
           m_rows[m_rows.size() - 1 - suffix].key == rows[rows.size() - 1 - suffix].key)
        ++suffix;
    const qsizetype oldMiddle = m_rows.size() - prefix - suffix;
    const qsizetype newMiddle = rows.size() - prefix - suffix;
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(prefix), int(prefix + oldMiddle - 1));
        m_rows.remove(prefix, oldMiddle);
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, int(prefix), int(prefix + newMiddle - 1));
        QList<FinderResultRow> joined;
        joined.reserve(rows.size());
        joined << m_rows.mid(0, prefix) << rows.mid(prefix, newMiddle) << m_rows.mid(prefix);
        m_rows = std::move(joined);
        endInsertRows();
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (m_rows[i] == rows[i])
            continue;
        m_rows[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

void FinderResultsModel::setSelectedId(const QString& fileId)
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        FinderResultRow& r = m_rows[i];
        const bool selected = r.kind == FinderResultRow::Kind::file && r.fileId == fileId && !fileId.isEmpty();
        if (r.isSelected != selected) {
            r.isSelected = selected;
            emit dataChanged(index(int(i)), index(int(i)), {IsSelectedRole});
        }
    }
}

// ---- the screen ------------------------------------------------------------------------------

ImportantItemsViewModel::ImportantItemsViewModel(QObject* parent)
    : QObject(parent),
      m_activeDeveloperExtensions(setOf(Finder::developerExtensions())),
      m_authenticator(OwnerAuthenticator::system()),
      m_driveSource(&DriveDiscovery::discover),
      m_scanStarter([](const ScanRequest& r) {
          engine().scanForImportantItems(r.keywords, r.includeContent, allRavaVozuvCategorySet(), r.drives,
                                         r.allowedExtensions, r.overrideDefaults);
      }),
      m_now(&QDateTime::currentDateTime)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(4000);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        setIsDebouncing(false);
        startScan();
    });

    RavaVozuvService& svc = engine();
    connect(&svc, &RavaVozuvService::foundFilesChanged, this, [this] {
        m_fixedTexts.clear();
        refilter();
    });
    connect(&svc, &RavaVozuvService::isScanningChanged, this, &ImportantItemsViewModel::isScanningChanged);
    connect(&svc, &RavaVozuvService::hasCompletedScanChanged, this, [this] {
        if (engine().hasCompletedScan())
            onScanCompleted();
    });
    for (auto signal : {&RavaVozuvService::customKeywordsChanged, &RavaVozuvService::customCryptoKeywordsChanged,
                        &RavaVozuvService::blacklistedKeywordsChanged})
        connect(&svc, signal, this, [this] {
            emit keywordListsChanged();
            emit keywordChipsChanged();
        });
    NotificationCenter::defaultCenter().addObserver(Notifications::triggerPreviewMatch, this,
                                                    [this](const QVariant&) { onTriggerPreviewMatch(); });
    refilter();
}

ImportantItemsViewModel::~ImportantItemsViewModel() = default;

// ---- setters ------------------------------------------------------------------------------------

void ImportantItemsViewModel::setCryptoModeEnabled(bool on)
{
    if (on == m_cryptoModeEnabled)
        return;
    m_cryptoModeEnabled = on;
    emit cryptoModeEnabledChanged();
}

void ImportantItemsViewModel::setUseDeepSearch(bool on)
{
    if (on == m_useDeepSearch)
        return;
    m_useDeepSearch = on;
    emit useDeepSearchChanged();
}

void ImportantItemsViewModel::setCryptoMode(bool on)
{
    if (on == m_isCryptoMode)
        return;
    m_isCryptoMode = on;
    emit isCryptoModeChanged();
    emit namesMaskedChanged();
    emit keywordListsChanged();
    emit keywordChipsChanged();
    rebuildRows();
}

void ImportantItemsViewModel::setResultsMasked(bool masked)
{
    if (masked == m_isResultsMasked)
        return;
    m_isResultsMasked = masked;
    emit isResultsMaskedChanged();
    emit namesMaskedChanged();
    rebuildRows();
}

void ImportantItemsViewModel::setConsent(bool on)
{
    if (on == m_hasCryptoConsent)
        return;
    m_hasCryptoConsent = on;
    emit hasCryptoConsentChanged();
}

void ImportantItemsViewModel::setPreviewUrl(const QString& url)
{
    if (url == m_previewUrl)
        return;
    m_previewUrl = url;
    emit previewUrlChanged();
}

void ImportantItemsViewModel::setShowResults(bool on)
{
    if (on == m_showResults)
        return;
    m_showResults = on;
    emit showResultsChanged();
}

QStringList ImportantItemsViewModel::selectedKeywordList() const { return orderedSelectedKeywords(); }

QStringList ImportantItemsViewModel::orderedSelectedKeywords() const
{
    // The offered order first, so groups and scans do not depend on the set's hashing.
    QStringList out;
    for (const QStringList& list : {allKeywords(), Finder::cryptoKeywords(), Finder::defaultKeywords()})
        for (const QString& k : list)
            if (m_selectedKeywords.contains(k) && !out.contains(k))
                out << k;
    QStringList rest;
    for (const QString& k : m_selectedKeywords)
        if (!out.contains(k))
            rest << k;
    rest.sort();
    return out + rest;
}

void ImportantItemsViewModel::setSelectedKeywords(const QSet<QString>& keywords)
{
    if (keywords == m_selectedKeywords)
        return;
    m_selectedKeywords = keywords;
    emit selectedKeywordsChanged();
    emit keywordChipsChanged();
    refilter();
    if (m_selectedFile && std::none_of(m_filtered.begin(), m_filtered.end(),
                                       [&](const ScatteredFile& f) { return f.id == m_selectedFile->id; }))
        setSelectedFile(std::nullopt);
}

void ImportantItemsViewModel::setSmartCategoryIndex(int index)
{
    if (index >= 0 && index < int(Finder::allSmartCategories.size()))
        setSmartCategory(Finder::allSmartCategories[size_t(index)]);
}

void ImportantItemsViewModel::setSmartCategory(SmartCategory category)
{
    if (category == m_smartCategory)
        return;
    m_smartCategory = category;
    if (category == SmartCategory::developer) {
        m_activeDeveloperExtensions = setOf(Finder::developerExtensions());
        emit developerChipsChanged();
    }
    emit smartCategoryChanged();
    refilter();
    startScan();
}

void ImportantItemsViewModel::setAgeFilterIndex(int index)
{
    if (index < 0 || index >= int(Finder::allAgeFilters.size()) || Finder::allAgeFilters[size_t(index)] == m_ageFilter)
        return;
    m_ageFilter = Finder::allAgeFilters[size_t(index)];
    emit ageFilterChanged();
    refilter();
}

QVariantList ImportantItemsViewModel::smartCategories()
{
    QVariantList out;
    for (SmartCategory c : Finder::allSmartCategories)
        out << QVariantMap{{"name", Finder::rawValue(c)}, {"symbol", Finder::symbol(c)}};
    return out;
}

QVariantList ImportantItemsViewModel::ageFilters()
{
    QVariantList out;
    for (AgeFilter a : Finder::allAgeFilters)
        out << QVariantMap{{"name", Finder::rawValue(a)}, {"symbol", Finder::symbol(a)}};
    return out;
}

void ImportantItemsViewModel::setCustomExtension(const QString& text)
{
    if (text == m_customExtension)
        return;
    m_customExtension = text;
    emit customExtensionChanged();
    if (m_smartCategory == SmartCategory::custom)
        refilter();
}

QStringList ImportantItemsViewModel::savedExtensions() const
{
    return Finder::savedExtensions(UserDefaults::standard().string(kSavedExtensionsKey, kSavedExtensionsDefault));
}

void ImportantItemsViewModel::setHideSystemFiles(bool on)
{
    if (on == m_hideSystemFiles)
        return;
    m_hideSystemFiles = on;
    emit hideSystemFilesChanged();
    refilter();
}

void ImportantItemsViewModel::setSelectedFile(const std::optional<ScatteredFile>& file)
{
    if (!file && !m_selectedFile)
        return;
    m_selectedFile = file;
    emit selectedFileChanged();
    m_results.setSelectedId(file ? file->id.toString(QUuid::WithoutBraces) : QString());
}

QVariantMap ImportantItemsViewModel::selectedFileMap() const
{
    if (!m_selectedFile)
        return {};
    const ScatteredFile& f = *m_selectedFile;
    QVariantMap snippets;
    for (auto it = f.matchSnippets.begin(); it != f.matchSnippets.end(); ++it)
        snippets.insert(it.key(), it.value());
    return {{"id", f.id.toString(QUuid::WithoutBraces)},
            {"url", fileUrl(f.path)},
            {"name", f.name},
            {"size", double(f.size)},
            {"matchedReasons", QStringList(f.matchedReasons.begin(), f.matchedReasons.end())},
            {"matchSnippets", snippets},
            {"creationDate", optionalDate(f.creationDate)},
            {"modificationDate", optionalDate(f.modificationDate)}};
}

void ImportantItemsViewModel::setUserQuery(const QString& text)
{
    if (text == m_userQuery)
        return;
    // Typing into an empty field turns every keyword off: the typed text is
    // then what the search is about.
    const bool startsTyping = !text.isEmpty() && m_userQuery.isEmpty();
    m_userQuery = text;
    emit userQueryChanged();
    if (startsTyping) {
        setSelectedKeywords({});
        setPreviewActiveKeyword(QString());
    }
    refilter();
    if (!text.isEmpty())
        debouncedScan();
}

void ImportantItemsViewModel::setPreviewActiveKeyword(const QString& keyword)
{
    if (keyword == m_previewActiveKeyword)
        return;
    m_previewActiveKeyword = keyword;
    emit previewActiveKeywordChanged();
}

void ImportantItemsViewModel::setShowingKeywordManager(bool on)
{
    if (on == m_showingKeywordManager)
        return;
    m_showingKeywordManager = on;
    emit showingKeywordManagerChanged();
}

void ImportantItemsViewModel::setNewKeyword(const QString& text)
{
    if (text == m_newKeyword)
        return;
    m_newKeyword = text;
    emit newKeywordChanged();
}

bool ImportantItemsViewModel::canAddKeyword() const { return !m_newKeyword.trimmed().isEmpty(); }

void ImportantItemsViewModel::setNewKeywordType(int type)
{
    const bool crypto = type == 1;
    if (crypto == m_newKeywordCrypto)
        return;
    m_newKeywordCrypto = crypto;
    emit newKeywordTypeChanged();
    emit keywordListsChanged();
}

void ImportantItemsViewModel::setKeywordToDelete(const QString& keyword)
{
    if (keyword == m_keywordToDelete)
        return;
    m_keywordToDelete = keyword;
    emit keywordToDeleteChanged();
}

QVariantList ImportantItemsViewModel::keywordsForDisplay() const
{
    RavaVozuvService& svc = engine();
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

void ImportantItemsViewModel::setIsDebouncing(bool on)
{
    if (on == m_isDebouncing)
        return;
    m_isDebouncing = on;
    emit isDebouncingChanged();
}

QVariantList ImportantItemsViewModel::developerChips() const
{
    QVariantList out;
    for (const QString& ext : Finder::developerExtensions())
        out << QVariantMap{{"extension", ext}, {"active", m_activeDeveloperExtensions.contains(ext)}};
    return out;
}

QVariantList ImportantItemsViewModel::availableDriveList() const
{
    QVariantList out;
    for (const FinderDrive& d : m_drives)
        out << QVariantMap{{"name", d.name},
                           {"mountPath", d.mountPath},
                           {"isMainDrive", d.isMainDrive},
                           {"totalSize", double(d.totalSize)},
                           {"selected", m_selectedDrives.contains(d.mountPath)}};
    return out;
}

QStringList ImportantItemsViewModel::allKeywords() const
{
    RavaVozuvService& svc = engine();
    return Finder::keywordsOfKind(m_isCryptoMode, m_isCryptoMode ? svc.customCryptoKeywords() : svc.customKeywords(),
                                  svc.blacklistedKeywords());
}

QVariantList ImportantItemsViewModel::keywordChips() const
{
    QVariantList out;
    for (const QString& k : allKeywords())
        out << QVariantMap{{"keyword", k}, {"selected", m_selectedKeywords.contains(k)}};
    return out;
}

QStringList ImportantItemsViewModel::paneKeywords() const
{
    return Finder::defaultKeywords() + engine().customKeywords();
}

bool ImportantItemsViewModel::isScanning() const { return engine().isScanning(); }

QString ImportantItemsViewModel::authenticationReason()
{
    return QStringLiteral(
        "Authenticate to unlock the Restricted Data Vault (Identity, Tax, Crypto, and other confidential data)");
}

void ImportantItemsViewModel::setAuthState(bool prompt, bool busy, const QString& error, const QString& unavailable)
{
    if (prompt == m_passwordPromptShown && busy == m_isAuthenticating && error == m_authError &&
        unavailable == m_authUnavailableReason)
        return;
    m_passwordPromptShown = prompt;
    m_isAuthenticating = busy;
    m_authError = error;
    m_authUnavailableReason = unavailable;
    emit authenticationChanged();
}

// ---- lifecycle and scans ----------------------------------------------------------------------

void ImportantItemsViewModel::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    initializeSelectedKeywords();
    discoverDrives();
    connect(&MountWatcher::shared(), &MountWatcher::mountsChanged, this, &ImportantItemsViewModel::discoverDrives);
    if (DemoDataService::isDemoMode())
        QTimer::singleShot(500, this, &ImportantItemsViewModel::startScan);
}

void ImportantItemsViewModel::initializeSelectedKeywords()
{
    if (m_cryptoModeEnabled) {
        setCryptoMode(true);
        setUseDeepSearch(true);
        setSelectedKeywords(setOf(Finder::cryptoKeywords()));
    } else if (m_selectedKeywords.isEmpty()) {
        setSelectedKeywords(setOf(allKeywords()));
    }
}

void ImportantItemsViewModel::startScan()
{
    setSelectedFile(std::nullopt);
    ScanRequest r;
    r.allowedExtensions = Finder::allowedExtensions(m_smartCategory, m_customExtension, m_activeDeveloperExtensions);
    r.keywords = orderedSelectedKeywords();
    if (!m_userQuery.isEmpty() && !r.keywords.contains(m_userQuery))
        r.keywords << m_userQuery;
    r.overrideDefaults = !m_userQuery.isEmpty();
    r.includeContent = m_useDeepSearch;
    if (!m_selectedDrives.isEmpty()) {
        QStringList paths(m_selectedDrives.begin(), m_selectedDrives.end());
        paths.sort();
        QStringList scopes;
        for (const QString& p : paths)
            scopes << DriveDiscovery::searchScope(p);
        scopes.removeDuplicates();
        r.drives = scopes;
    }
    m_scanStarter(r);
}

void ImportantItemsViewModel::debouncedScan()
{
    m_debounce.start();
    setIsDebouncing(true);
}

void ImportantItemsViewModel::cancelDebounce()
{
    m_debounce.stop();
    setIsDebouncing(false);
}

void ImportantItemsViewModel::submitSearch()
{
    cancelDebounce();
    startScan();
}

void ImportantItemsViewModel::stopScan()
{
    // Only the start view offers a way to stop, and it shows no results, so
    // stopping can clear what the scan found so far.
    engine().reset();
}

void ImportantItemsViewModel::newScan()
{
    setShowResults(false);
    engine().reset();
    setUserQuery(QString());
}

void ImportantItemsViewModel::onScanCompleted()
{
    setShowResults(true);
    setSelectedFile(std::nullopt);
}

void ImportantItemsViewModel::onTriggerPreviewMatch()
{
    if (m_filtered.isEmpty())
        return;
    setSelectedFile(m_filtered.first());
    setPreviewUrl(fileUrl(m_filtered.first().path));
}

// ---- drives -----------------------------------------------------------------------------------------

void ImportantItemsViewModel::discoverDrives()
{
    m_drives = m_driveSource();
    if (m_selectedDrives.isEmpty() && !m_drives.isEmpty())
        m_selectedDrives.insert(m_drives.first().mountPath);
    emit drivesChanged();
}

void ImportantItemsViewModel::toggleDrive(const QString& mountPath)
{
    if (!m_selectedDrives.remove(mountPath))
        m_selectedDrives.insert(mountPath);
    emit drivesChanged();
}

// ---- keywords and crypto mode --------------------------------------------------------------------

void ImportantItemsViewModel::toggleKeyword(const QString& keyword)
{
    QSet<QString> keywords = m_selectedKeywords;
    if (!keywords.remove(keyword))
        keywords.insert(keyword);
    setSelectedKeywords(keywords);
    debouncedScan();
}

void ImportantItemsViewModel::selectAllKeywords()
{
    setSelectedKeywords(setOf(allKeywords()));
    debouncedScan();
}

void ImportantItemsViewModel::clearAllKeywords()
{
    setSelectedKeywords({});
    debouncedScan();
}

void ImportantItemsViewModel::toggleCryptoMode()
{
    cancelDebounce();
    if (m_isCryptoMode) {
        setCryptoMode(false);
        setConsent(false);
        leaveVault();
        setUseDeepSearch(false);
        setSelectedKeywords(setOf(Finder::defaultKeywords()));
        setSelectedFile(std::nullopt);
        setPreviewUrl(QString());
        engine().reset();
    } else {
        setCryptoMode(true);
        setUseDeepSearch(true);
        setSelectedKeywords(setOf(Finder::cryptoKeywords()));
        debouncedScan();
    }
}

void ImportantItemsViewModel::toggleMask()
{
    if (m_isResultsMasked)
        requestCryptoReveal();
    else
        setResultsMasked(true);
}

void ImportantItemsViewModel::requestCryptoReveal()
{
    if (m_hasCryptoConsent)
        setResultsMasked(false);
}

// ---- the vault ------------------------------------------------------------------------------------------

void ImportantItemsViewModel::authenticateUser()
{
    if (m_isAuthenticating || m_hasCryptoConsent)
        return;
    // Fails closed: with no way to check the owner the vault stays shut and
    // the overlay says why.
    const QString why = m_authenticator ? m_authenticator->unavailableReason()
                                        : QStringLiteral("Owner authentication is not available.");
    if (!why.isEmpty()) {
        setAuthState(false, false, QString(), why);
        return;
    }
    setAuthState(true, false, QString(), QString());
}

void ImportantItemsViewModel::submitPassword(const QString& password)
{
    if (!m_passwordPromptShown || m_isAuthenticating || !m_authenticator)
        return;
    const quint64 attempt = ++m_authAttempt;
    setAuthState(true, true, QString(), QString());
    m_authenticator->evaluate(password.toUtf8(), this, [this, attempt](OwnerAuthenticator::Outcome outcome) {
        if (attempt != m_authAttempt)
            return;  // cancelled, or the vault was left meanwhile
        switch (outcome) {
        case OwnerAuthenticator::Outcome::success:
            setAuthState(false, false, QString(), QString());
            setConsent(true);
            setResultsMasked(false);
            break;
        case OwnerAuthenticator::Outcome::failure:
            setAuthState(true, false, QStringLiteral("Incorrect password. Try again."), QString());
            break;
        case OwnerAuthenticator::Outcome::unavailable:
            setAuthState(false, false, QString(),
                         QStringLiteral("Your password could not be checked: the system's authentication service "
                                        "did not answer."));
            break;
        }
    });
}

void ImportantItemsViewModel::cancelPasswordPrompt()
{
    ++m_authAttempt;
    setAuthState(false, false, QString(), QString());
}

void ImportantItemsViewModel::leaveVault()
{
    ++m_authAttempt;
    setAuthState(false, false, QString(), QString());
}

void ImportantItemsViewModel::logOut()
{
    setCryptoMode(false);
    setConsent(false);
    leaveVault();
    setUseDeepSearch(false);
    setSelectedKeywords(setOf(Finder::defaultKeywords()));
    setSelectedFile(std::nullopt);
    setPreviewUrl(QString());
    cancelDebounce();
    engine().reset();
    emit dismissRequested();
}

// ---- results ------------------------------------------------------------------------------------------

void ImportantItemsViewModel::selectFile(const QString& id)
{
    const QUuid uuid(id);
    for (const ScatteredFile& f : std::as_const(m_filtered))
        if (f.id == uuid) {
            setSelectedFile(f);
            return;
        }
}

void ImportantItemsViewModel::toggleGroup(const QString& id)
{
    if (!m_expandedGroups.remove(id))
        m_expandedGroups.insert(id);
    rebuildRows();
}

void ImportantItemsViewModel::refilter()
{
    Finder::FilterState state;
    state.hideSystemFiles = m_hideSystemFiles;
    state.userQuery = m_userQuery;
    state.selectedKeywords = m_selectedKeywords;
    state.smartCategory = m_smartCategory;
    state.ageFilter = m_ageFilter;
    state.customExtension = m_customExtension;
    state.now = m_now();
    m_filtered = Finder::filteredResults(engine().foundFiles().value(RavaVozuvCategory::important), state);
    m_grouped = Finder::groupedStructure(m_filtered, orderedSelectedKeywords());
    rebuildRows();
    emit resultsChanged();
}

FinderResultRow ImportantItemsViewModel::fileRow(const ScatteredFile& f, bool indented, bool masked,
                                                 const QStringList& loweredKeywords)
{
    auto fixed = m_fixedTexts.find(f.id);
    if (fixed == m_fixedTexts.end())
        fixed = m_fixedTexts.insert(
            f.id, {fileUrl(f.path), ByteFormat::file(f.size),
                   f.modificationDate ? DateText::date(*f.modificationDate, DateText::DateStyle::Short) : QStringLiteral("-"),
                   f.mediaInfo().value_or(QString())});
    FinderResultRow r;
    r.kind = FinderResultRow::Kind::file;
    r.fileId = f.id.toString(QUuid::WithoutBraces);
    r.key = QStringLiteral("f:") + r.fileId;
    r.indented = indented;
    r.name = masked ? Finder::maskedFilename(f.name) : f.name;
    r.path = f.path;
    r.url = fixed->url;
    r.sizeText = fixed->sizeText;
    r.dateText = fixed->dateText;
    r.mediaInfo = fixed->mediaInfo;
    // The snippet would give a masked name away.
    if (const std::optional<QString> snippet = masked ? std::nullopt : f.firstSnippet())
        for (const Finder::SnippetRun& run : Finder::highlightedSnippet(*snippet, f.matchedReasons))
            r.snippet << QVariantMap{{"text", run.text}, {"highlighted", run.highlighted}};
    r.reasons = Finder::displayedReasons(f, m_userQuery, m_selectedKeywords, loweredKeywords);
    r.isSelected = m_selectedFile && m_selectedFile->id == f.id;
    r.isMasked = masked;
    return r;
}

void ImportantItemsViewModel::rebuildRows()
{
    const bool masked = namesMasked();
    QStringList loweredKeywords;
    for (const QString& k : std::as_const(m_selectedKeywords))
        loweredKeywords << k.toLower();
    QList<FinderResultRow> rows;
    for (const Finder::FileGroup& g : std::as_const(m_grouped.groups)) {
        FinderResultRow heading;
        heading.kind = FinderResultRow::Kind::group;
        heading.key = QStringLiteral("g:") + g.id;
        heading.groupId = g.id;
        heading.groupCount = int(g.files.size());
        heading.expanded = m_expandedGroups.contains(g.id);
        rows << heading;
        if (heading.expanded)
            for (const ScatteredFile& f : g.files)
                rows << fileRow(f, true, masked, loweredKeywords);
        rows.last().endsGroup = true;
    }
    if (!m_grouped.orphans.isEmpty()) {
        if (!m_grouped.groups.isEmpty()) {
            FinderResultRow heading;
            heading.kind = FinderResultRow::Kind::individualHeader;
            heading.key = QStringLiteral("individual");
            rows << heading;
        }
        for (const ScatteredFile& f : std::as_const(m_grouped.orphans))
            rows << fileRow(f, false, masked, loweredKeywords);
    }
    m_results.setRows(rows);
}

// ---- category and extensions ----------------------------------------------------------------------

void ImportantItemsViewModel::submitCustomExtension()
{
    UserDefaults& defaults = UserDefaults::standard();
    const QString stored = defaults.string(kSavedExtensionsKey, kSavedExtensionsDefault);
    const QString updated = Finder::savedExtensionsAfterSubmit(stored, m_customExtension);
    if (updated != stored) {
        defaults.setValue(kSavedExtensionsKey, updated);
        emit savedExtensionsChanged();
    }
    startScan();
}

void ImportantItemsViewModel::pickRecentExtension(const QString& extension) { setCustomExtension(extension); }

void ImportantItemsViewModel::addDeveloperPack()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(kSavedExtensionsKey,
                      Finder::savedExtensionsWithDeveloperPack(defaults.string(kSavedExtensionsKey, kSavedExtensionsDefault)));
    emit savedExtensionsChanged();
    setCustomExtension(QStringLiteral("xml"));
}

void ImportantItemsViewModel::toggleDeveloperExtension(const QString& extension)
{
    if (!m_activeDeveloperExtensions.remove(extension))
        m_activeDeveloperExtensions.insert(extension);
    emit developerChipsChanged();
    startScan();
}

// ---- keyword manager ----------------------------------------------------------------------------------

void ImportantItemsViewModel::addKeyword()
{
    const QString trimmed = m_newKeyword.trimmed();
    if (trimmed.isEmpty())
        return;
    RavaVozuvService& svc = engine();
    // The exact name of a hidden built-in keyword shows it again.
    if (svc.blacklistedKeywords().contains(trimmed))
        svc.removeBlacklistedKeyword(trimmed);
    else
        svc.addKeyword(trimmed, m_newKeywordCrypto ? RavaVozuvService::KeywordType::crypto
                                                   : RavaVozuvService::KeywordType::general);
    setNewKeyword(QString());
}

void ImportantItemsViewModel::deleteKeyword(const QString& keyword)
{
    if (keyword.isEmpty())
        return;
    RavaVozuvService& svc = engine();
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
    QSet<QString> selected = m_selectedKeywords;
    selected.remove(keyword);
    setSelectedKeywords(selected);
    setKeywordToDelete(QString());
}

} // namespace kv
