#pragma once

#include "Linking/LinkedFile.h"
#include "Platform/Result.h"

#include "Drives/TimedRun.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace kv {

class LinkService;

// Brings every linked item back to its place on this computer and removes
// its link, one item after another through the link service, after checking
// that the items fit. Published state changes on the main thread only.
// The base is named in full: the QML type registrar looks it up by that name.
class RevertService : public kv::TimedRun {
    Q_OBJECT
    Q_PROPERTY(bool isReverting READ isReverting NOTIFY isRevertingChanged)
public:
    struct RevertError {
        enum class Kind { notEnoughSpace, restoreFailed, cancelled };
        Kind kind = Kind::restoreFailed;
        qint64 required = 0;
        qint64 available = 0;
        QString detail;
        QString message() const;
    };
    using Done = std::function<void(const Result<void, RevertError>&)>;

    // The bytes the items (of the given sizes) need on each file system they
    // return to, keyed by a path on it; items whose copy is missing need nothing.
    struct Need {
        QString volumePath;
        qint64 required = 0;
    };
    static QList<Need> spaceNeeded(const QList<LinkedFile>& rows, const QList<qint64>& sizes);
    // Refuses when `available` is below `required`; exactly enough passes.
    static std::optional<RevertError> checkSpace(qint64 required, qint64 available);

    static RevertService& shared();
    explicit RevertService(LinkService& links, QObject* parent = nullptr);

    bool isReverting() const { return m_isReverting; }

    // Starts the revert of every linked item. `location` is not used: each
    // item returns to the place its link stands. Returns at once; `done`
    // runs once, later, on the main thread.
    void revertTetherfold(const QString& location, Done done);
    // The same from the storage settings; `finished` tells the outcome.
    Q_INVOKABLE void revertAll();

    // Replaces the free-space reading (tests); nothing when unreadable.
    void setFreeSpaceReader(std::function<std::optional<qint64>(const QString&)> reader)
    {
        m_freeSpace = std::move(reader);
    }

signals:
    void isRevertingChanged();
    void finished(bool ok, const QString& title, const QString& message);

private:
    void setReverting(bool on);
    void restoreNext(int index);
    void finish(std::optional<RevertError> error);

    LinkService& m_links;
    bool m_isReverting = false;

    QList<LinkedFile> m_rows;
    QList<qint64> m_sizes;
    qint64 m_totalBytes = 0;
    qint64 m_doneBytes = 0;
    int m_restored = 0;
    QStringList m_failures;
    Done m_done;
    std::function<std::optional<qint64>(const QString&)> m_freeSpace;
    QMetaObject::Connection m_progressConnection;
};

} // namespace kv
