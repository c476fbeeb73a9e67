/*
 * Holds the finder screen's state and turns each change of it into a new filtering of the files
 * already found, a new scan, or both. Setters return early when nothing changes; otherwise they
 * store the value, signal it and call refilter, which hands a full filter state to the results.
 * Scans all pass through startScan, either at once or after a pause timed by debouncedScan. Files
 * found come back through the engine's signals, which refilter again and, on completion, show the
 * results. Crypto mode ties the keywords, deep search and the vault together, so it is entered and
 * left through methods that change them in a fixed order.
 */
#include "ImportantItems/ImportantItemsViewModel.h"

#include "Demo/DemoDataService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Platform/MountWatcher.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Settings.h"
#include "Platform/Paths.h"


namespace kv {

namespace {

// The list's order is lost here, so code that needs a stable order goes through
// orderedSelectedKeywords.
QSet<QString> setOf(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }


// A missing date becomes an invalid QVariant, so the map keeps its key and the view can tell that
// there is no date.
QVariant optionalDate(const std::optional<QDateTime>& d) { return d ? QVariant(*d) : QVariant(); }

} // namespace

// ---- the screen ------------------------------------------------------------------------------

ImportantItemsViewModel::Services ImportantItemsViewModel::Services::shared()
{
    return Services{&RavaVozuvService::shared(), &MountWatcher::shared()};
}

ImportantItemsViewModel::ImportantItemsViewModel(QObject* parent) : ImportantItemsViewModel(Services::shared(), parent)
{
}

// Both services are dereferenced here and used later through plain pointers, so they must be
// non-null and outlive this object. The default scan starter captures the finder pointer by value
// and does not depend on the `services` argument after construction.
ImportantItemsViewModel::ImportantItemsViewModel(const Services& services, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_activeDeveloperExtensions(setOf(Finder::developerExtensions())),
      m_vault(this),
      m_keywordManager(*services.finder, this),
      m_drives(*services.mounts, this),
      m_results(this),
      m_scanStarter([finder = services.finder](const ScanRequest& r) {
          finder->scanForImportantItems(r.keywords, r.includeContent, allRavaVozuvCategorySet(), r.drives,
                                         r.allowedExtensions, r.overrideDefaults);
      }),
      m_now(&QDateTime::currentDateTime)
{
    // Each start of this timer begins the 4000 ms anew: changes at 0 s and 3 s give one scan at 7
    // s.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(4000);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        setIsDebouncing(false);
        startScan();
    });

    RavaVozuvService& svc = engine();
    // Refiltering on each change of the found files lets the results fill while a scan is still
    // running.
    connect(&svc, &RavaVozuvService::foundFilesChanged, this, &ImportantItemsViewModel::refilter);
    connect(&svc, &RavaVozuvService::isScanningChanged, this, &ImportantItemsViewModel::isScanningChanged);
    connect(&svc, &RavaVozuvService::hasCompletedScanChanged, this, [this] {
        if (engine().hasCompletedScan())
            onScanCompleted();
    });
    // The offered keywords are worked out from these three lists, so a change in one of them makes
    // both the lists and the chips stale. The selection itself is left alone.
    for (auto signal : {&RavaVozuvService::customKeywordsChanged, &RavaVozuvService::customCryptoKeywordsChanged,
                        &RavaVozuvService::blacklistedKeywordsChanged})
        connect(&svc, signal, this, [this] {
            emit keywordListsChanged();
            emit keywordChipsChanged();
        });
    connect(&m_vault, &ImportantItemsVault::isResultsMaskedChanged, this, [this] {
        emit namesMaskedChanged();
        m_results.setNamesMasked(namesMasked());
    });
    connect(&m_keywordManager, &ImportantItemsKeywords::keywordDeleted, this, [this](const QString& keyword) {
        // A copy is edited because setSelectedKeywords compares its argument with the current set;
        // removing the keyword in place would look like no change and skip the refilter.
        QSet<QString> selected = m_selectedKeywords;
        selected.remove(keyword);
        setSelectedKeywords(selected);
    });
    NotificationCenter::defaultCenter().addObserver(Notifications::triggerPreviewMatch, this,
                                                    [this](const QVariant&) { onTriggerPreviewMatch(); });
    // The demo documents go with demo data (their folder is removed): the
    // detail pane and the preview must not keep showing one.
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        // Only the end of demo mode clears the pane; turning it on leaves the selection as it is.
        if (DemoDataService::isDemoMode())
            return;
        setSelectedFile(std::nullopt);
        setPreviewUrl(QString());
    });
}

ImportantItemsViewModel::~ImportantItemsViewModel() = default;

// ---- setters ------------------------------------------------------------------------------------

void ImportantItemsViewModel::setCryptoModeEnabled(bool on)
{
    // This flag does not switch the mode. It is read by initializeSelectedKeywords, which enters
    // crypto mode when the screen first appears.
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
    // Masking and the offered keywords both follow the mode, hence the extra signals. Keywords,
    // deep search and the vault are not touched here; the callers set those.
    m_isCryptoMode = on;
    emit isCryptoModeChanged();
    emit namesMaskedChanged();
    emit keywordListsChanged();
    emit keywordChipsChanged();
    m_results.setNamesMasked(namesMasked());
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
    // The first list that holds a keyword fixes its place, and the check on `out` drops repeats.
    // If a, b, c are offered and the set holds c, x and a, with x in no list, the result is a, c,
    // x.
    for (const QStringList& list : {allKeywords(), Finder::cryptoKeywords(), Finder::defaultKeywords()})
        for (const QString& k : list)
            if (m_selectedKeywords.contains(k) && !out.contains(k))
                out << k;
    QStringList rest;
    for (const QString& k : m_selectedKeywords)
        if (!out.contains(k))
            rest << k;
    // Keywords in none of the lists come out of the set in hash order, so they are sorted to keep
    // their order the same between runs.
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
    // The refilter must come before the selection check below, which looks for the selected file
    // in the new results and drops it if the filter no longer lets it through. No scan starts
    // here; callers that want one ask for it.
    refilter();
    const QList<ScatteredFile>& filtered = m_results.filteredResults();
    if (m_selectedFile && std::none_of(filtered.begin(), filtered.end(),
                                       [&](const ScatteredFile& f) { return f.id == m_selectedFile->id; }))
        setSelectedFile(std::nullopt);
}

void ImportantItemsViewModel::setSmartCategoryIndex(int index)
{
    // An index outside the list, such as -1 from a view with no choice made, is ignored.
    if (index >= 0 && index < int(Finder::allSmartCategories.size()))
        setSmartCategory(Finder::allSmartCategories[size_t(index)]);
}

void ImportantItemsViewModel::setSmartCategory(SmartCategory category)
{
    if (category == m_smartCategory)
        return;
    m_smartCategory = category;
    // Entering the developer category turns all its extensions back on, whatever was switched off
    // earlier. This has to happen before startScan, which reads the set for the allowed
    // extensions.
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
    // Age is not part of a scan request, so filtering the files at hand is enough and no scan is
    // started.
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
    // The text matters to the filter only in the custom category. A scan with it waits for
    // submitCustomExtension, so typing does not start one per letter.
    if (m_smartCategory == SmartCategory::custom)
        refilter();
}

QStringList ImportantItemsViewModel::savedExtensions() const
{
    return Finder::savedExtensions(Settings::shared().savedCustomExtensions());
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
    // Only going from no file to no file is skipped. Setting a file with the same id again still
    // stores and signals it, since its other fields may differ.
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
    // The id has no braces, the same form that setSelectedId receives. The size goes out as a
    // double, which holds whole numbers exactly up to 2^53.
    return {{"id", f.id.toString(QUuid::WithoutBraces)},
            {"url", f.url()},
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
    // The new text is stored before the keywords are cleared, because setSelectedKeywords
    // refilters and must see it. Going from empty to "t" clears the keywords; going from "t" to
    // "ta" keeps any chosen since.
    m_userQuery = text;
    emit userQueryChanged();
    if (startsTyping) {
        setSelectedKeywords({});
        setPreviewActiveKeyword(QString());
    }
    // Still needed after the clearing above, which returns without refiltering when no keyword was
    // selected. Emptying the field refilters but schedules no scan.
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

QStringList ImportantItemsViewModel::allKeywords() const
{
    RavaVozuvService& svc = engine();
    // The mode picks which custom list is offered, while the blacklist is passed in both modes.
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

// ---- lifecycle and scans ----------------------------------------------------------------------

void ImportantItemsViewModel::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    // The results are filtered once the keywords are known: filtering the
    // engine's earlier results without them first listed every one of them.
    const QSet<QString> before = m_selectedKeywords;
    initializeSelectedKeywords();
    // A changed selection has already refiltered inside setSelectedKeywords; an unchanged one has
    // not, so the engine's earlier results would stay unlisted without this call.
    if (m_selectedKeywords == before)
        refilter();
    m_drives.watch();
    // Passing `this` as the timer's context drops the call if the screen is destroyed within the
    // 500 ms.
    if (DemoDataService::isDemoMode())
        QTimer::singleShot(500, this, &ImportantItemsViewModel::startScan);
}

void ImportantItemsViewModel::initializeSelectedKeywords()
{
    // Crypto mode replaces whatever was selected. Otherwise a selection made before the screen
    // appeared is kept, and only an empty one is filled with all offered keywords.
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
    // The typed text joins as the last keyword unless it is already among them: a and b selected
    // with c typed gives a, b, c. Typed text also sets overrideDefaults.
    if (!m_userQuery.isEmpty() && !r.keywords.contains(m_userQuery))
        r.keywords << m_userQuery;
    r.overrideDefaults = !m_userQuery.isEmpty();
    r.includeContent = m_useDeepSearch;
    r.drives = m_drives.searchScopes();
    m_scanStarter(r);
}

void ImportantItemsViewModel::debouncedScan()
{
    // Starting a running QTimer restarts it, so a burst of changes leads to one scan after the
    // last of them.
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
    // Without this the pending timer would fire later and start the same scan a second time.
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
    // Clearing the text refilters but starts no scan, so the screen waits for the user. The
    // selected keywords stay as they were.
    setUserQuery(QString());
}

void ImportantItemsViewModel::onScanCompleted()
{
    setShowResults(true);
    // A file picked while the scan was running is let go, so the results open with nothing
    // selected.
    setSelectedFile(std::nullopt);
}

void ImportantItemsViewModel::onTriggerPreviewMatch()
{
    // The filter's first entry, wherever the grouping lists it.
    const QList<ScatteredFile>& filtered = m_results.filteredResults();
    if (filtered.isEmpty())
        return;
    // A copy, not a reference into the filtered list: selecting emits signals, and a handler that
    // refilters would replace that list before the url is read.
    const ScatteredFile file = filtered.first();
    setSelectedFile(file);
    setPreviewUrl(file.url());
}

// ---- keywords and crypto mode --------------------------------------------------------------------

void ImportantItemsViewModel::toggleKeyword(const QString& keyword)
{
    QSet<QString> keywords = m_selectedKeywords;
    // QSet::remove returns false when the keyword was absent, and that is the case in which it is
    // added.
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
    // A scan still waiting was asked for under the other mode, so it must not fire after the
    // switch. Entering schedules a new one; leaving resets the engine and schedules none.
    cancelDebounce();
    if (m_isCryptoMode) {
        leaveCryptoMode();
    } else {
        setCryptoMode(true);
        setUseDeepSearch(true);
        setSelectedKeywords(setOf(Finder::cryptoKeywords()));
        debouncedScan();
    }
}

void ImportantItemsViewModel::leaveCryptoMode()
{
    // The mode goes off first, so the refilter set off by the keyword change already orders them
    // by the ordinary list. Locking withdraws consent and abandons a password check under way. The
    // selection returns to the default keywords, without the custom ones.
    setCryptoMode(false);
    m_vault.lock();
    setUseDeepSearch(false);
    setSelectedKeywords(setOf(Finder::defaultKeywords()));
    setSelectedFile(std::nullopt);
    setPreviewUrl(QString());
    engine().reset();
}

void ImportantItemsViewModel::logOut()
{
    leaveCryptoMode();
    // leaveCryptoMode does not stop the timer itself, so a waiting scan is cancelled here before
    // the screen is asked to close.
    cancelDebounce();
    emit dismissRequested();
}

// ---- results ------------------------------------------------------------------------------------------

void ImportantItemsViewModel::selectFile(const QString& id)
{
    const QUuid uuid(id);
    // Only files that pass the current filter can be selected; an id not among them leaves the
    // selection unchanged.
    for (const ScatteredFile& f : m_results.filteredResults())
        if (f.id == uuid) {
            setSelectedFile(f);
            return;
        }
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
    // The time is read anew for each filtering, so the age filter measures from now and not from
    // when the screen was opened.
    state.now = m_now();
    // Only the important category is taken from the engine's findings; if it has no entry, value()
    // gives an empty list and the results become empty.
    m_results.update(engine().foundFiles().value(RavaVozuvCategory::important), state, orderedSelectedKeywords());
}

// ---- category and extensions ----------------------------------------------------------------------

void ImportantItemsViewModel::submitCustomExtension()
{
    Settings& settings = Settings::shared();
    const QString stored = settings.savedCustomExtensions();
    const QString updated = Finder::savedExtensionsAfterSubmit(stored, m_customExtension);
    // Settings are written and the signal sent only if the submit altered the saved list. The scan
    // starts either way, so submitting a known extension still searches.
    if (updated != stored) {
        settings.setSavedCustomExtensions(updated);
        emit savedExtensionsChanged();
    }
    startScan();
}

void ImportantItemsViewModel::pickRecentExtension(const QString& extension) { setCustomExtension(extension); }

void ImportantItemsViewModel::addDeveloperPack()
{
    Settings& settings = Settings::shared();
    settings.setSavedCustomExtensions(Finder::savedExtensionsWithDeveloperPack(settings.savedCustomExtensions()));
    emit savedExtensionsChanged();
    // Setting the field refilters only in the custom category and starts no scan; the user still
    // has to submit it.
    setCustomExtension(QStringLiteral("xml"));
}

void ImportantItemsViewModel::toggleDeveloperExtension(const QString& extension)
{
    if (!m_activeDeveloperExtensions.remove(extension))
        m_activeDeveloperExtensions.insert(extension);
    emit developerChipsChanged();
    // The filter state carries no developer extensions, so the change reaches the results only
    // through a new scan and a refilter alone would not show it.
    startScan();
}

} // namespace kv
