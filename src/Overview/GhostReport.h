#pragma once

#include "Platform/Background.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace kv {

// The plain-text report behind the dashboard's quick-clean figure: the Trash
// and the caches folder measured entry by entry.
namespace GhostReport {

// Entries of at most this many bytes count as small and are not listed.
inline constexpr qint64 smallEntryLimit = 100'000;

struct FileInfo {
    QString path;   // home folder written as "~"
    qint64 size = 0;
};

struct FolderScan {
    QList<FileInfo> listed;   // entries above the small limit, largest first
    qint64 all = 0;
    qint64 ignored = 0;       // entries whose name is an ignored cache
    qint64 small = 0;         // non-ignored entries of at most the limit
};

// `home` is replaced by "~" in every path.
FolderScan scan(const QString& folder, const QString& home);

// The report's text for the given folders (each headed with its own path
// written with "~") at the given moment.
QString build(const QString& trashFolder, const QString& cachesFolder, const QString& home, const QDateTime& now);

} // namespace GhostReport

// State of the report sheet: "Scanning..." until the report is ready.
class GhostReportViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString report READ report NOTIFY reportChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY reportChanged)
public:
    explicit GhostReportViewModel(QObject* parent = nullptr);

    QString report() const { return m_report; }
    bool isScanning() const { return m_isScanning; }

    // Measures the home Trash and caches in the background.
    Q_INVOKABLE void generateReport();
    // Puts the current text on the clipboard.
    Q_INVOKABLE void copyReport() const;

signals:
    void reportChanged();

private:
    QString m_report = QStringLiteral("Scanning...");
    bool m_isScanning = true;
    Latest m_reports;
};

} // namespace kv
