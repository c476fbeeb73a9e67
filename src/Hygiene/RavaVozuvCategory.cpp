/*
 * Maps each category to a fixed text and back. The way back compares against the way there, so a
 * text changed in the switch changes both directions at once.
 */
#include "Hygiene/RavaVozuvCategory.h"

namespace kv {

QString rawValue(RavaVozuvCategory c)
{
    switch (c) {
    case RavaVozuvCategory::images: return QStringLiteral("Photos / Images");
    case RavaVozuvCategory::movies: return QStringLiteral("Movies / Videos");
    case RavaVozuvCategory::fullLengthMovies: return QStringLiteral("Full Length Movies");
    case RavaVozuvCategory::documents: return QStringLiteral("Documents");
    case RavaVozuvCategory::spreadsheets: return QStringLiteral("Spreadsheets");
    case RavaVozuvCategory::presentations: return QStringLiteral("Presentations");
    case RavaVozuvCategory::audio: return QStringLiteral("Audio");
    case RavaVozuvCategory::songs: return QStringLiteral("Songs / Music");
    case RavaVozuvCategory::stems: return QStringLiteral("Stems");
    case RavaVozuvCategory::archives: return QStringLiteral("Archive / Zipped");
    case RavaVozuvCategory::important: return QStringLiteral("Important Items");
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an int; the
    // result is a null string.
    return {};
}

std::optional<RavaVozuvCategory> ravaVozuvCategoryFromRaw(const QString& raw)
{
    // The match is exact, case and spaces included: "Songs / Music" gives songs, "songs / music"
    // gives nullopt.
    for (RavaVozuvCategory c : allRavaVozuvCategories)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

} // namespace kv
