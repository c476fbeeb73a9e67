#include "Flickdeck/FlickdeckService.h"

#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Platform/Paths.h"
#include "Platform/ByteFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>

namespace kv {

namespace {

QList<FlickdeckService::Card> largestFirst(QList<FlickdeckService::Card> cards)
{
    std::stable_sort(cards.begin(), cards.end(),
                     [](const FlickdeckService::Card& a, const FlickdeckService::Card& b) { return a.size > b.size; });
    if (cards.size() > FlickdeckService::kMaxCards)
        cards.resize(FlickdeckService::kMaxCards);
    return cards;
}

} // namespace

FlickdeckService& FlickdeckService::shared()
{
    static FlickdeckService instance;
    return instance;
}

QString FlickdeckService::batchSizeText() const { return ByteFormat::file(m_batchSize); }

QString FlickdeckService::currentSourceName() const
{
    return m_source == Source::systemHygiene ? QStringLiteral("systemHygiene") : QStringLiteral("flickdeck");
}

void FlickdeckService::start(Source source)
{
    ++m_generation;
    m_source = source;
    m_queue.clear();
    m_batchSize = 0;
    emit queueChanged();
    if (!m_isScanning) {
        m_isScanning = true;
        emit isScanningChanged();
    }
}

void FlickdeckService::publish(quint64 generation, QList<Card> cards, const std::function<void()>& done)
{
    if (generation != m_generation)
        return;
    m_queue = std::move(cards);
    m_batchSize = 0;
    for (const Card& c : std::as_const(m_queue))
        m_batchSize += c.size;
    m_isScanning = false;
    emit queueChanged();
    emit isScanningChanged();
    if (done)
        done();
}

void FlickdeckService::loadRavaVozuvCategory(const QString& category)
{
    const std::optional<RavaVozuvCategory> c = ravaVozuvCategoryFromRaw(category);
    const QList<ScatteredFile> files = c ? RavaVozuvService::shared().foundFiles().value(*c) : QList<ScatteredFile>{};
    if (files.isEmpty())
        return;
    loadRavaVozuvQueue(files, [this] { emit queueLoaded(); });
}

void FlickdeckService::loadDownloads()
{
    loadDownloadsQueue(Paths::downloads(), [this] { emit queueLoaded(); });
}

void FlickdeckService::loadRavaVozuvQueue(const QList<ScatteredFile>& files, const std::function<void()>& done)
{
    start(Source::systemHygiene);
    const QSet<QString> linked = LinkService::shared().linkedOriginalPaths();
    const quint64 generation = m_generation;
    QPointer<FlickdeckService> self(this);
    (void)QtConcurrent::run([self, files, linked, generation, done] {
        QList<Card> cards;
        for (const ScatteredFile& f : files)
            if (!linked.contains(f.path) && QFileInfo(f.path).isFile())
                cards << Card{f.path, f.name, f.size};
        cards = largestFirst(cards);
        QMetaObject::invokeMethod(qApp, [self, generation, cards, done] {
            if (self)
                self->publish(generation, cards, done);
        }, Qt::QueuedConnection);
    });
}

void FlickdeckService::loadDownloadsQueue(const QString& folder, const std::function<void()>& done)
{
    start(Source::flickdeck);
    const QSet<QString> linked = LinkService::shared().linkedOriginalPaths();
    const quint64 generation = m_generation;
    QPointer<FlickdeckService> self(this);
    (void)QtConcurrent::run([self, folder, linked, generation, done] {
        QList<Card> cards;
        for (const QFileInfo& e : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            if (!e.isSymLink() && !linked.contains(e.absoluteFilePath()))
                cards << Card{e.absoluteFilePath(), e.fileName(), e.size()};
        cards = largestFirst(cards);
        QMetaObject::invokeMethod(qApp, [self, generation, cards, done] {
            if (self)
                self->publish(generation, cards, done);
        }, Qt::QueuedConnection);
    });
}

} // namespace kv
