#include "Hygiene/SystemHygieneViewModel.h"

#include "Demo/DemoDataService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Format/ByteFormat.h"
#include "Platform/NotificationCenter.h"

#include <QVariantMap>

namespace kv {

SystemHygieneViewModel::SystemHygieneViewModel(QObject* parent) : QObject(parent)
{
    RavaVozuvService& engine = RavaVozuvService::shared();
    connect(&engine, &RavaVozuvService::foundFilesChanged, this, &SystemHygieneViewModel::categoryTilesChanged);
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        if (DemoDataService::isDemoMode() && !RavaVozuvService::shared().isScanning())
            scanAll(false);
    });
}

QVariantList SystemHygieneViewModel::categoryTiles() const
{
    const RavaVozuvResults& found = RavaVozuvService::shared().foundFiles();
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
        tile.insert(QStringLiteral("totalSize"), double(total));
        tile.insert(QStringLiteral("sizeText"), ByteFormat::file(total));
        tile.insert(QStringLiteral("enabled"), !files.isEmpty());
        tiles << tile;
    }
    return tiles;
}

void SystemHygieneViewModel::setUseContentSearch(bool on)
{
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

void SystemHygieneViewModel::scanAll(bool includeContent)
{
    RavaVozuvService::shared().scanForImportantItems({}, includeContent, allRavaVozuvCategorySet());
}

void SystemHygieneViewModel::scanForFiles()
{
    if (!RavaVozuvService::shared().isScanning())
        scanAll(m_useContentSearch);
}

void SystemHygieneViewModel::appeared()
{
    const RavaVozuvService& engine = RavaVozuvService::shared();
    if (DemoDataService::isDemoMode() && engine.foundFiles().isEmpty() && !engine.isScanning())
        scanAll(false);
}

void SystemHygieneViewModel::addKeyword()
{
    if (m_newKeyword.isEmpty())
        return;
    RavaVozuvService::shared().addKeyword(m_newKeyword, RavaVozuvService::KeywordType::general);
    setNewKeyword(QString());
}

} // namespace kv
