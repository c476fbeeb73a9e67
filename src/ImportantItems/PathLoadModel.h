#pragma once

#include "Platform/Background.h"

#include <QObject>
#include <QString>
#include <atomic>

namespace kv {

// A preview's state read from one path on a worker. Setting a path forgets
// the result shown, marks the model loading and starts a read; a result for
// an earlier path is dropped. An empty path starts nothing and stays loading.
class PathLoadModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
public:
    using QObject::QObject;
    QString path() const { return m_path; }
    void setPath(const QString& path);
    bool isLoading() const { return m_loading; }

signals:
    void pathChanged();
    void stateChanged();

protected:
    // Forgets the result of the previous path.
    virtual void clearResult() = 0;
    // Starts the read of `path` through load().
    virtual void startLoad(const QString& path) = 0;

    // Runs `work(cancel)` on a worker (`cancel` turns true once a newer path
    // is set) and, while its path is still the newest, hands the result to
    // `land` on this object's thread; then the model stops loading.
    template <typename Work, typename Land>
    void load(Work work, Land land)
    {
        const Latest::Ticket ticket = m_load.next();
        runInBackground(
            this, [work = std::move(work), ticket]() mutable { return work(ticket.superseded()); },
            ticket.ifCurrent([this, land = std::move(land)](auto result) mutable {
                land(std::move(result));
                m_loading = false;
                emit stateChanged();
            }));
    }

private:
    QString m_path;
    bool m_loading = true;
    Latest m_load;
};

} // namespace kv
