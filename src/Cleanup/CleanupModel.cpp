/*
 * Turns safety levels and cleanup categories into their texts and back, and decides how much care
 * a category needs. The lookups from text go through rawValue, so a label is written once and both
 * directions agree. The header's initiallySelected rests on safetyLevel, so moving a category
 * there also changes whether its items start selected.
 */
#include "Cleanup/CleanupModel.h"

namespace kv {

QString rawValue(SafetyLevel level)
{
    switch (level) {
    case SafetyLevel::safe: return QStringLiteral("Safe");
    case SafetyLevel::review: return QStringLiteral("Review");
    case SafetyLevel::critical: return QStringLiteral("Critical");
    }
    return {};
}

std::optional<SafetyLevel> safetyLevelFromRaw(const QString& raw)
{
    // A level missing from this list could be written by rawValue but not read back.
    for (SafetyLevel l : {SafetyLevel::safe, SafetyLevel::review, SafetyLevel::critical})
        if (rawValue(l) == raw)
            return l;
    return std::nullopt;
}

QString rawValue(CleanupCategory category)
{
    switch (category) {
    case CleanupCategory::cache: return QStringLiteral("System Cache");
    case CleanupCategory::logs: return QStringLiteral("Log Files");
    case CleanupCategory::trash: return QStringLiteral("Trash");
    case CleanupCategory::downloads: return QStringLiteral("Old Downloads");
    case CleanupCategory::xcodeCache: return QStringLiteral("Xcode Cache");
    case CleanupCategory::npmCache: return QStringLiteral("npm Cache");
    case CleanupCategory::cargoCache: return QStringLiteral("Cargo Cache");
    case CleanupCategory::gradleCache: return QStringLiteral("Gradle Cache");
    case CleanupCategory::goCache: return QStringLiteral("Go Cache");
    case CleanupCategory::brewCache: return QStringLiteral("Homebrew Cache");
    case CleanupCategory::pipCache: return QStringLiteral("pip Cache");
    case CleanupCategory::browserCache: return QStringLiteral("Browser Cache");
    case CleanupCategory::systemJunk: return QStringLiteral("System Junk");
    }
    return {};
}

std::optional<CleanupCategory> cleanupCategoryFromRaw(const QString& raw)
{
    // Walks allCleanupCategories, so a new category must join that array as well as the switch in
    // rawValue; a text that is no label gives nullopt.
    for (CleanupCategory c : allCleanupCategories)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

SafetyLevel safetyLevel(CleanupCategory category)
{
    switch (category) {
    case CleanupCategory::downloads:
    case CleanupCategory::systemJunk:
        return SafetyLevel::review;
    // A category without a case of its own counts as safe and so starts selected.
    default:
        return SafetyLevel::safe;
    }
}

bool isDeveloperToolCache(CleanupCategory category)
{
    switch (category) {
    case CleanupCategory::xcodeCache:
    case CleanupCategory::npmCache:
    case CleanupCategory::cargoCache:
    case CleanupCategory::gradleCache:
    case CleanupCategory::goCache:
        return true;
    // brewCache and pipCache land here too, although they are caches.
    default:
        return false;
    }
}

} // namespace kv
