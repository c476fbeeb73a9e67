/*
 * Feeds a screen of category tiles from a scan engine that others share, and starts scans on it.
 * The engine holds the found files; this object keeps only the content switch and the keyword
 * field, and builds the tiles anew on each read. A change of the found files is passed on as
 * categoryTilesChanged, which makes bindings read both the tiles and hasResults again. Scans start
 * on request, when the screen appears or on a demo mode notice, in each case only if none is
 * running.
 */
#include "Hygiene/SystemHygieneViewModel.h"

#include "Demo/DemoDataService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Format/ByteFormat.h"
#include "Platform/NotificationCenter.h"

#include <QVariantMap>

namespace kv {

SystemHygieneViewModel::Services SystemHygieneViewModel::Services::shared()
{
    return Services{&RavaVozuvService::shared()};
}

SystemHygieneViewModel::SystemHygieneViewModel(QObject* parent) : SystemHygieneViewModel(Services::shared(), parent)
{
}

SystemHygieneViewModel::SystemHygieneViewModel(const Services& services, QObject* parent)
    : QObject(parent), m_services(services)
{
    connect(m_services.hygiene, &RavaVozuvService::foundFilesChanged, this, &SystemHygieneViewModel::categoryTilesChanged);
    // The notice's payload is ignored and the mode is read afresh. This scan leaves file contents
    // out, whatever the content switch says.
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        if (DemoDataService::isDemoMode() && !m_services.hygiene->isScanning())
            scanAll(false);
    });
}

bool SystemHygieneViewModel::hasResults() const
{
    return m_services.hygiene->hasResults() && m_services.hygiene->resultsArePlain();
}

QVariantList SystemHygieneViewModel::categoryTiles() const
{
    static const RavaVozuvResults none;
    // Without results to show, the tiles are still built, each with a count of 0 and disabled. The
    // empty set is static so the reference stays valid.
    const RavaVozuvResults& found = hasResults() ? m_services.hygiene->foundFiles() : none;
    QVariantList tiles;
    for (RavaVozuvCategory c : allRavaVozuvCategories) {
        if (c == RavaVozuvCategory::important)
            continue;
        const QList<ScatteredFile> files = found.value(c);
        qint64 total = 0;
        for (const ScatteredFile& f : files)
            total += f.size;
        QVariantMap tile;
        tile.insert(QStringLiteral("category"), rawValue(c));
        tile.insert(QStringLiteral("icon"), icon(c));
        tile.insert(QStringLiteral("color"), colorName(c));
        tile.insert(QStringLiteral("fileCount"), int(files.size()));
        // QML numbers are doubles, which hold whole byte counts exactly up to 2^53.
        tile.insert(QStringLiteral("totalSize"), double(total));
        tile.insert(QStringLiteral("sizeText"), ByteFormat::file(total));
        tile.insert(QStringLiteral("enabled"), !files.isEmpty());
        tiles << tile;
    }
    return tiles;
}

void SystemHygieneViewModel::setUseContentSearch(bool on)
{
    // Setting the same value again emits nothing, so bindings are not re-evaluated for no change.
    if (on == m_useContentSearch)
        return;
    m_useContentSearch = on;
    emit useContentSearchChanged();
}

void SystemHygieneViewModel::setNewKeyword(const QString& text)
{
    if (text == m_newKeyword)
        return;
    m_newKeyword = text;
    emit newKeywordChanged();
}

// Does not look for a running scan itself; callers check isScanning() first.
void SystemHygieneViewModel::scanAll(bool includeContent)
{
    m_services.hygiene->scanForImportantItems({}, includeContent, allRavaVozuvCategorySet());
}

void SystemHygieneViewModel::scanForFiles()
{
    if (!m_services.hygiene->isScanning())
        scanAll(m_useContentSearch);
}

void SystemHygieneViewModel::appeared()
{
    const RavaVozuvService& engine = *m_services.hygiene;
    if (DemoDataService::isDemoMode() && !hasResults() && !engine.isScanning())
        scanAll(false);
}

void SystemHygieneViewModel::addKeyword()
{
    if (m_newKeyword.isEmpty())
        return;
    m_services.hygiene->addKeyword(m_newKeyword, RavaVozuvService::KeywordType::general);
    // Clearing comes last, since the call above still needs the text; the setter also tells the
    // bound field.
    setNewKeyword(QString());
}

} // namespace kv
