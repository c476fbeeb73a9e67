#pragma once

#include "Search/MetadataPredicate.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace kv {

// One file or folder a query found, with the attributes an index would hold.
struct MetadataItem {
    QString path;
    bool isFolder = false;  // found by its name; its size is 0
    qint64 size = 0;
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
    std::optional<double> duration;
    std::optional<int> width;
    std::optional<int> height;
    // The entry found (device and inode, its link not followed); 0 when unknown.
    quint64 device = 0;
    quint64 inode = 0;
};

// What the gathering met on its way, for logs.
struct MetadataGatherStats {
    qint64 filesVisited = 0;
    qint64 foldersUnreadable = 0;
    qint64 textsRead = 0;        // documents whose text was extracted
    qint64 textsFromCache = 0;   // documents whose text came from the cache
    QList<QPair<QString, QString>> unreadable;  // document path, why its text could not be read
    QStringList truncated;       // documents whose text stops at the limit
    qsizetype maxChars = 0;
};

class MetadataGatherJob;
class TextCache;

// Our stand-in for a search-index query. Set a predicate and search scopes,
// start it, and wait for didFinishGathering; the results can then be read.
// Queries started in the same turn of the event loop over the same scopes
// share one walk of the file tree and one reading of each document's text.
// The walk never follows links, stays on each scope's file system and, like
// an index, leaves out hidden folders. Regular files are found, and folders
// by their names (a folder has no text).
class MetadataQuery : public QObject {
    Q_OBJECT
public:
    // The services a query reads through, none of them owned.
    struct Services {
        // Where document texts are kept between scans; it outlives the
        // gathering (see waitForMetadataGathering).
        TextCache* texts = nullptr;
        // The process-wide instances, as the application's queries use them.
        static Services shared();
    };
    explicit MetadataQuery(QObject* parent = nullptr);
    MetadataQuery(const Services& services, QObject* parent);
    ~MetadataQuery() override;

    void setPredicate(const MetadataPredicate& predicate) { m_predicate = predicate; }
    const MetadataPredicate& predicate() const { return m_predicate; }
    void setSearchScopes(const QStringList& scopes) { m_scopes = scopes; }
    const QStringList& searchScopes() const { return m_scopes; }
    // Texts longer than this are read only this far (UTF-16 units).
    void setMaxTextChars(qsizetype chars) { m_maxChars = chars; }

    // False when there is nothing to run (no valid predicate, no scopes) or
    // the query was already started; otherwise gathering begins shortly.
    bool startQuery();
    // Stops gathering; a stopped query never reports.
    void stopQuery();
    bool isStarted() const { return m_started; }
    bool isGathering() const { return m_gathering; }
    bool isStopped() const { return m_stopped; }

    // Present for callers written against a live index; results never change
    // after gathering, so there is nothing to hold back.
    void disableUpdates() {}
    void enableUpdates() {}

    int resultCount() const { return int(m_results.size()); }
    const MetadataItem& resultAtIndex(int i) const { return m_results.at(i); }
    const QList<MetadataItem>& results() const { return m_results; }
    // Hands the results over and keeps none: a big result list is then held
    // only as long as its new owner needs it.
    QList<MetadataItem> takeResults() { return std::exchange(m_results, {}); }
    const MetadataGatherStats& stats() const { return m_stats; }

signals:
    void didFinishGathering();

private:
    friend class MetadataGatherJob;
    void deliver(quint64 generation, QList<MetadataItem> results, MetadataGatherStats stats);

    Services m_services;
    MetadataPredicate m_predicate;
    QStringList m_scopes;
    qsizetype m_maxChars = 0;
    bool m_started = false;
    bool m_gathering = false;
    bool m_stopped = false;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QList<MetadataItem> m_results;
    MetadataGatherStats m_stats;
};

} // namespace kv
