#pragma once

#include "Demo/DemoProfile.h"
#include "Platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kv {

// One persona's fictitious computer as a hand-written JSON file
// ("manifest.json"). Keys are matched exactly; unknown keys are ignored.
// Every list but "farsiftItems" is strict: one bad entry fails the manifest.
struct DemoManifest {
    struct Persona {
        QString id;
        QString name;
        QString macModel;
        QString icon;
    };
    struct Drive {
        QString name;
        double totalSpaceGB = 0;
        double usedSpaceGB = 0;
        std::optional<qint64> usagePercent;
    };
    struct Hardware {
        Drive internalDrive;
        QList<Drive> externalDrives;
    };
    struct File {
        bool sample = false;
        QString name;
        std::optional<QString> displayName;
        QString path;
        std::optional<double> sizeGB;
        std::optional<double> sizeMB;
        std::optional<double> sizeKB;
        QString category;
        bool isFolder = false;
        std::optional<QString> thumbnail;
        std::optional<qint64> daysOld;
        qint64 sizeBytes() const;
    };
    struct CleanupItem {
        bool sample = false;
        QString name;
        QString path;
        std::optional<double> sizeGB;
        std::optional<double> sizeMB;
        std::optional<QString> category;
        qint64 sizeBytes() const;
    };
    struct Tetherfold {
        bool sample = false;
        QString name;
        QString originPath;
        QString targetPath;
        double sizeGB = 0;
        std::optional<qint64> daysLinked;
        qint64 sizeBytes() const;
    };
    struct App {
        bool sample = false;
        QString name;
        std::optional<double> sizeGB;
        std::optional<double> sizeMB;
        qint64 daysUnused = 0;
        qint64 sizeBytes() const;
    };
    struct FarsiftItem {
        bool sample = false;
        QString name;
        QString displayName;
        QString path;
        QString keyword;
        std::optional<QString> thumbnail;
        std::optional<double> sizeMB;
        std::optional<double> sizeKB;
        qint64 sizeBytes() const;
    };
    struct Duplicate {
        bool sample = false;
        QString filename;
        double sizePerFileMB = 0;
        qint64 count = 0;
        std::optional<QStringList> locations;
    };
    struct NetworkStats {
        double downloadMbps = 0;
        double uploadMbps = 0;
        double pingMs = 0;
    };
    struct VirtualGen {
        bool enabled = false;
        QStringList categories;
        qint64 heroItemsPerCategory = 0;
        qint64 fillerItemsPerCategory = 0;
    };

    Persona persona;
    Hardware hardware;
    QList<File> files;
    QList<CleanupItem> cleanupCandidates;
    QList<Tetherfold> tetherfolds;
    QList<App> installedApps;
    QList<FarsiftItem> farsiftItems;
    QList<Duplicate> duplicates;
    QStringList swipeCardOrder;
    NetworkStats networkStats;
    std::optional<VirtualGen> virtualDataGeneration;

    // Decodes manifest bytes; the error is a readable description of the
    // first fault. Malformed found items are skipped and written to the
    // debug log instead of failing the manifest.
    static Result<DemoManifest, QString> decode(const QByteArray& json);
};

// Byte count of a decimal size (`value` × `unit`), rounded to the nearest
// byte; nothing when it is not finite or does not fit in 64 bits.
std::optional<qint64> bytesFromUnits(double value, qint64 unit);

// A file entry's category text, lower-cased and matched against the manifest
// names ("video", "audio", "documents" …); anything else is Other.
DemoFileCategory manifestCategory(const QString& text);

} // namespace kv
