/*
 * Defines the categories, a list of them to loop over, their conversion to and from text, and a
 * hash so that they can be keys in Qt containers.
 */
#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <optional>

namespace kv {

// Categories of the scattered-file search, in display order.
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

// A new enumerator must be added here too, or loops over this list, such as the one in
// ravaVozuvCategoryFromRaw, never meet it.
inline constexpr std::array<RavaVozuvCategory, 11> allRavaVozuvCategories = {
    RavaVozuvCategory::images,        RavaVozuvCategory::movies,    RavaVozuvCategory::fullLengthMovies,
    RavaVozuvCategory::documents,     RavaVozuvCategory::spreadsheets, RavaVozuvCategory::presentations,
    RavaVozuvCategory::audio,         RavaVozuvCategory::songs,     RavaVozuvCategory::stems,
    RavaVozuvCategory::archives,      RavaVozuvCategory::important,
};

QString rawValue(RavaVozuvCategory c);
std::optional<RavaVozuvCategory> ravaVozuvCategoryFromRaw(const QString& raw);

// The :: is needed because this overload hides Qt's own qHash inside the namespace.
inline size_t qHash(RavaVozuvCategory c, size_t seed = 0) { return ::qHash(static_cast<int>(c), seed); }

} // namespace kv
