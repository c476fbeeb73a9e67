#pragma once

#include "Files/ListedItem.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>

namespace kv {

// How safe an item of a category is to remove without looking at it first.
enum class SafetyLevel { safe, review, critical };

QString rawValue(SafetyLevel level);
std::optional<SafetyLevel> safetyLevelFromRaw(const QString& raw);

// The kind of junk; the raw value is the label every screen shows. Each
// developer tool's and package manager's cache carries its own label.
enum class CleanupCategory {
    cache, logs, trash, downloads, xcodeCache, npmCache, cargoCache, gradleCache, goCache, brewCache, pipCache,
    browserCache, systemJunk,
};

inline constexpr std::array<CleanupCategory, 13> allCleanupCategories = {
    CleanupCategory::cache,       CleanupCategory::logs,       CleanupCategory::trash,
    CleanupCategory::downloads,   CleanupCategory::xcodeCache, CleanupCategory::npmCache,
    CleanupCategory::cargoCache,  CleanupCategory::gradleCache, CleanupCategory::goCache,
    CleanupCategory::brewCache,   CleanupCategory::pipCache,   CleanupCategory::browserCache,
    CleanupCategory::systemJunk,
};

QString rawValue(CleanupCategory category);
// Exact, case-sensitive match of one of the labels.
std::optional<CleanupCategory> cleanupCategoryFromRaw(const QString& raw);
SafetyLevel safetyLevel(CleanupCategory category);
// The caches of developer tools (Xcode, npm, Cargo, Gradle, Go), which the
// tools fill again on their next build.
bool isDeveloperToolCache(CleanupCategory category);
// Items start selected exactly when their category is safe to remove.
inline bool initiallySelected(CleanupCategory category) { return safetyLevel(category) == SafetyLevel::safe; }

// One reclaimable file or folder found by a scan. Identity is the id alone:
// a copy whose selection was toggled still equals its original.
struct CleanableItem {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    qint64 size = 0;
    CleanupCategory category = CleanupCategory::cache;
    bool isSelected = false;
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;
    std::optional<QString> fileType;
    std::optional<int> itemCount;
    // The entry the scan listed: what a removal or a move acts on.
    ListedItem listed;

    bool operator==(const CleanableItem& other) const { return id == other.id; }
};

inline size_t qHash(const CleanableItem& item, size_t seed = 0) { return qHash(item.id, seed); }

} // namespace kv
