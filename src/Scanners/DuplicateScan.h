#pragma once

#include "Platform/Background.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace kv {

// One copy of a duplicated file. Copies are equal when their paths are.
struct DuplicateFile {
    QUuid id = QUuid::createUuid();
    QString path;
    qint64 size = 0;
    std::optional<QDateTime> modificationDate;
    qint64 linkCount = 1;
    // Which file on disk the path leads to (0 when not known): hard links to
    // one file share their bytes.
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const DuplicateFile& o) const { return path == o.path; }
};

// One set of copies with the same content, newest first.
struct DuplicateGroup {
    QUuid id = QUuid::createUuid();
    QList<DuplicateFile> files;
    // The partial digest (64 hex digits; short fixed texts in demo groups).
    // Empty when the scan had no ignored or skipped groups to leave out: it
    // is worked out when the group is ignored or skipped.
    QString fileHash;
    qint64 size = 0;    // of one copy
    // Bytes that hard links share count once.
    qint64 wastedSpace() const;
};

// The duplicate finder's scan: runs DuplicateEngine off the main thread
// (or answers with the demo groups when demo data is shown) and publishes
// its progress and status line. One scan at a time: a new one stops the
// one before and drops its results.
class DuplicateScan : public QObject {
    Q_OBJECT
public:
    explicit DuplicateScan(QObject* parent = nullptr);
    ~DuplicateScan() override;

    bool isScanning() const { return m_isScanning; }
    double scanProgress() const { return m_scanProgress; }
    QString statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const QString& text);

    struct Request {
        QString folder;
        qint64 minSize = 0;
        // Digests of the groups to leave out of the result.
        QSet<QByteArray> leaveOut;
        bool showDeveloperFiles = false;
        int demoPauseMs = 800;
    };
    // The groups found, on this thread, and whether they are the demo answer.
    using Found = std::function<void(QList<DuplicateGroup> groups, bool demo)>;
    // Starts a scan; the caller ends it with finish() once it has taken the
    // groups.
    void start(const Request& request, Found found);
    void finish(const QString& status);
    void stop();
    // The last finished scan's folder is a system folder, which is never searched.
    bool folderWasNotSearched() const { return m_folderNotSearched; }
    // Stops a scan started on the other kind of data than is shown now.
    void stopIfDataKindChanged();

    // The groups of a demo answer, dated from `now`.
    static QList<DuplicateGroup> demoGroups(const QDateTime& now);

signals:
    void isScanningChanged();
    void scanProgressChanged();
    void statusMessageChanged();

private:
    struct State;
    void setIsScanning(bool on);
    void setScanProgress(double p);
    void end();

    bool m_isScanning = false;
    double m_scanProgress = 0;
    QString m_statusMessage;
    bool m_folderNotSearched = false;
    std::shared_ptr<State> m_state;
    Latest m_scans;   // the current scan's ticket; a stopped or finished scan is superseded
};

} // namespace kv
