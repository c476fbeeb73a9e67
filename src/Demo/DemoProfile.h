#pragma once

#include "Models/RavaVozuvCategory.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <array>
#include <optional>

namespace kv {

enum class DemoFileCategory { apps, system, bin, trash, documents, images, audio, video, archives, other, developer, logs };

inline constexpr std::array<DemoFileCategory, 12> allDemoFileCategories = {
    DemoFileCategory::apps,     DemoFileCategory::system, DemoFileCategory::bin,   DemoFileCategory::trash,
    DemoFileCategory::documents, DemoFileCategory::images, DemoFileCategory::audio, DemoFileCategory::video,
    DemoFileCategory::archives, DemoFileCategory::other,  DemoFileCategory::developer, DemoFileCategory::logs,
};

QString rawValue(DemoFileCategory c);
std::optional<DemoFileCategory> demoFileCategoryFromRaw(const QString& raw);

enum class DemoPersona { logicCreator, xcodeDev, photographer, gamer, contentCreator };

inline constexpr std::array<DemoPersona, 5> allDemoPersonas = {
    DemoPersona::logicCreator, DemoPersona::xcodeDev, DemoPersona::photographer, DemoPersona::gamer,
    DemoPersona::contentCreator,
};

QString rawValue(DemoPersona p);            // the label, e.g. "Logic Pro Creator"
QString jsonId(DemoPersona p);              // e.g. "logicCreator"
QString macModel(DemoPersona p);            // e.g. "Mini PC Ryzen 7"
QString demoChip(DemoPersona p);            // the model's processor, e.g. "AMD Ryzen 7 8845HS"
QString description(DemoPersona p);         // e.g. "245GB • 94% Full"
QString fullLabel(DemoPersona p);           // label • model • description
std::optional<DemoPersona> demoPersonaFromRaw(const QString& raw);

struct DemoDrive {
    QString name;
    qint64 totalSpace = 0;
    qint64 usedSpace = 0;
    QString icon;
    qint64 freeSpace() const { return totalSpace - usedSpace; }
};

struct DemoFile {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    qint64 size = 0;
    DemoFileCategory category = DemoFileCategory::other;
    QDateTime dateModified;
    bool isFolder = false;
    std::optional<QList<DemoFile>> children;
    std::optional<QString> thumbnail;
};

struct DemoLink {
    QString name;
    QString originPath;
    QString targetPath;
    qint64 size = 0;
    QDateTime dateLinked;
};

struct DemoDuplicateGroup {
    QString filename;
    qint64 sizePerFile = 0;
    int count = 0;
    qint64 totalWasted = 0;
};

struct DemoApp {
    QString name;
    qint64 size = 0;
    std::optional<QDateTime> lastUsed;
    QString iconName;
};

struct DemoNetworkStats {
    double downloadMbps = 0;
    double uploadMbps = 0;
    double pingMs = 0;
    double packetLoss = 0;
};

struct DemoFarsiftItem {
    QString name;
    QString displayName;
    QString path;
    QString keyword;
    qint64 size = 0;
    std::optional<QString> thumbnailName;
};

struct DemoProfile {
    DemoDrive internalDrive;
    QList<DemoDrive> externalDrives;
    QList<DemoFile> rootFileSystem;
    std::optional<QUrl> baseURL;
    QList<DemoLink> activeTetherfolds;
    QList<DemoDuplicateGroup> duplications;
    QList<DemoApp> installedApps;
    DemoNetworkStats networkStats;
    QHash<RavaVozuvCategory, QList<DemoFile>> hygieneScatters;
    QList<DemoFile> cleanupCandidates;
    QList<DemoFarsiftItem> farsiftItems;

    // The picture `name` in the persona's folder (baseURL): for a folder on
    // disk, the regular file it names there, where it really is; nothing when
    // either is missing or empty, or the name leads out of the folder (which
    // is told on the console).
    std::optional<QUrl> resolveAssetPath(const QString& name) const;
};

} // namespace kv
