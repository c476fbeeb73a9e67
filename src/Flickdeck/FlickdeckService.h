#pragma once

#include "Hygiene/ScatteredFile.h"

#include <QList>
#include <QObject>
#include <QString>

namespace kv {

// The swipe review's queue, as far as the System Hygiene screen hands it
// files: a category's scattered files or the Downloads folder, largest first,
// at most 500 cards, files already linked elsewhere left out.
class FlickdeckService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int totalCount READ totalCount NOTIFY queueChanged)
    Q_PROPERTY(double originalBatchSize READ originalBatchSizeValue NOTIFY queueChanged)
    Q_PROPERTY(QString batchSizeText READ batchSizeText NOTIFY queueChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QString currentSource READ currentSourceName NOTIFY queueChanged)
public:
    enum class Source { flickdeck, systemHygiene };
    struct Card {
        QString path;
        QString name;
        qint64 size = 0;
    };
    static constexpr int kMaxCards = 500;

    static FlickdeckService& shared();

    const QList<Card>& queue() const { return m_queue; }
    int totalCount() const { return int(m_queue.size()); }
    qint64 originalBatchSize() const { return m_batchSize; }
    double originalBatchSizeValue() const { return double(m_batchSize); }
    QString batchSizeText() const;
    bool isScanning() const { return m_isScanning; }
    Source currentSource() const { return m_source; }
    QString currentSourceName() const;

    // The found files of one scattered-file category (its label), then queueLoaded.
    Q_INVOKABLE void loadRavaVozuvCategory(const QString& category);
    // The user's Downloads folder, then queueLoaded.
    Q_INVOKABLE void loadDownloads();

    // Build the queue off the main thread and call `done` on it when published.
    void loadRavaVozuvQueue(const QList<ScatteredFile>& files, const std::function<void()>& done = {});
    void loadDownloadsQueue(const QString& folder, const std::function<void()>& done = {});

signals:
    void queueChanged();
    void isScanningChanged();
    void queueLoaded();

private:
    FlickdeckService() = default;
    void start(Source source);
    void publish(quint64 generation, QList<Card> cards, const std::function<void()>& done);

    QList<Card> m_queue;
    qint64 m_batchSize = 0;
    bool m_isScanning = false;
    Source m_source = Source::flickdeck;
    quint64 m_generation = 0;
};

} // namespace kv
