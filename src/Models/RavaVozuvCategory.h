#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace kv {

// Categories of the scattered-file search, in declaration order (also the
// order of allRavaVozuvCategories and of the System Hygiene tiles).
enum class RavaVozuvCategory {
    images,
    movies,
    fullLengthMovies,
    documents,
    spreadsheets,
    presentations,
    audio,
    songs,
    stems,
    archives,
    important,
};

inline constexpr std::array<RavaVozuvCategory, 11> allRavaVozuvCategories = {
    RavaVozuvCategory::images,        RavaVozuvCategory::movies,    RavaVozuvCategory::fullLengthMovies,
    RavaVozuvCategory::documents,     RavaVozuvCategory::spreadsheets, RavaVozuvCategory::presentations,
    RavaVozuvCategory::audio,         RavaVozuvCategory::songs,     RavaVozuvCategory::stems,
    RavaVozuvCategory::archives,      RavaVozuvCategory::important,
};

// The on-screen label, also the category's id ("Photos / Images").
QString rawValue(RavaVozuvCategory c);
// Exact, case-sensitive match of a label.
std::optional<RavaVozuvCategory> ravaVozuvCategoryFromRaw(const QString& raw);
// System symbol name of the category's tile ("photo.fill").
QString icon(RavaVozuvCategory c);
// Lower-case extensions without the dot, in their fixed order; none for important.
const QStringList& extensions(RavaVozuvCategory c);
// The standard colour name that tints the tile ("pink").
QString colorName(RavaVozuvCategory c);

inline size_t qHash(RavaVozuvCategory c, size_t seed = 0) { return ::qHash(static_cast<int>(c), seed); }

inline QSet<RavaVozuvCategory> allRavaVozuvCategorySet()
{
    return QSet<RavaVozuvCategory>(allRavaVozuvCategories.begin(), allRavaVozuvCategories.end());
}

} // namespace kv
