/*
 * Names the screens and the kinds of text, converts both to and from their display names, and
 * gives the text for a pair through content().
 */
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kv {

// The fixed legend texts: one for each screen and kind of text.
namespace LegendContentProvider {

// The order is the row order of the name and text tables, so a new screen takes the same place in
// each.
enum class ScreenType {
    dashboard,
    systemJunk,
    bigFiles,
    tetherfold,
    farsift,
    duplicates,
    diskBreakdown,
    flickdeck,
    systemHygiene,
    performance,
    appManager,
    diskExplorer,
    externalDrives,
    affiliate,
};
enum class ContentType { specs, marketing, training };

// Update with the enum.
inline constexpr int kScreenTypeCount = 14;
inline constexpr int kContentTypeCount = 3;

QString rawValue(ScreenType t);
QString rawValue(ContentType t);
std::optional<ScreenType> screenTypeFromRaw(const QString& raw);
std::optional<ContentType> contentTypeFromRaw(const QString& raw);
QStringList screenTypeNames();
QStringList contentTypeNames();

QString content(ScreenType screen, ContentType type);

} // namespace LegendContentProvider

} // namespace kv
