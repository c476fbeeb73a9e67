#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>

#include "ImportantItems/PathLoadModel.h"

namespace kv::ArchiveListing {

// Rows the listing shows; the rest are only counted.
inline constexpr int shownEntries = 50;
inline const QString readError = QStringLiteral("Unable to read archive");

struct Listing {
    bool ok = false;
    qint64 count = 0;         // every entry of the archive
    QStringList firstNames;   // the first `shownEntries` names, folders ending in "/"
};

// Lists an archive's entries (zip, rar, 7z, tar, compressed tars, a single
// gzip file) without extracting anything. `cancel` stops a long listing.
Listing list(const QString& path, const std::atomic<bool>* cancel = nullptr);

} // namespace kv::ArchiveListing

namespace kv {

// The archive listing's state (QML "ZipContentsModel"), read on a worker.
// The base is named in full: the QML type registrar looks it up by that name.
class ZipContentsModel : public kv::PathLoadModel {
    Q_OBJECT
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(qint64 count READ count NOTIFY stateChanged)
    Q_PROPERTY(QStringList shownNames READ shownNames NOTIFY stateChanged)
    // "...and N more" when more entries exist than are shown, else empty.
    Q_PROPERTY(QString moreText READ moreText NOTIFY stateChanged)
public:
    using PathLoadModel::PathLoadModel;
    QString errorMessage() const { return m_error; }
    qint64 count() const { return m_listing.count; }
    QStringList shownNames() const { return m_listing.firstNames; }
    QString moreText() const;

private:
    void clearResult() override;
    void startLoad(const QString& path) override;

    QString m_error;
    ArchiveListing::Listing m_listing;
};

} // namespace kv
