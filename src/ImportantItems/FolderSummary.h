#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "Platform/Background.h"

namespace kv::FolderSummary {

inline constexpr int shownEntries = 20;

struct Entry {
    QString name;
    bool isDir = false;
    qint64 size = 0;
};

struct Summary {
    qint64 count = 0;          // visible entries directly inside the folder
    QList<Entry> first;        // the first `shownEntries`, in the order the file system gives
};

// Reads a folder's visible entries without descending; an unreadable
// folder gives an empty summary.
Summary read(const QString& folder);

} // namespace kv::FolderSummary

namespace kv {

// The folder summary's state (QML "FolderSummaryModel"), read on a worker.
class FolderSummaryModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(qint64 count READ count NOTIFY summaryChanged)
    // Rows: { name, isDir, sizeText }.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY summaryChanged)
    // "+ N more items..." when more entries exist than rows, else empty.
    Q_PROPERTY(QString moreText READ moreText NOTIFY summaryChanged)
public:
    using QObject::QObject;
    QString path() const { return m_path; }
    void setPath(const QString& path);
    qint64 count() const { return m_summary.count; }
    QVariantList rows() const;
    QString moreText() const;

signals:
    void pathChanged();
    void summaryChanged();

private:
    QString m_path;
    FolderSummary::Summary m_summary;
    Latest m_load;
};

} // namespace kv
