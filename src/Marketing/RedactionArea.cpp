/*
 * Ties the editor's tools to their display names, colours and groups, and lets an area be handed
 * to QML or moved. The name table and the enum share one numeric order, so a plain cast between
 * index and RedactionType serves the lookups in both directions. An area's optional parts are
 * flattened by toVariant into plain values with has-flags beside some of them, while offset shifts
 * whatever geometry is present.
 */
#include "Marketing/RedactionArea.h"

#include <QVariantList>

namespace kv {

namespace {
// Indexed by the enum's numeric value, so "Blur" at index 1 stands for RedactionType::blur. A type
// added or moved in the enum needs the same change here and in kCount, or rawValue gives a wrong
// name or reads past the end.
const char* const kRaw[] = {"Black Box", "Blur", "Highlight", "Circle", "Arrow", "Brush", "Text", "Eraser"};
constexpr int kCount = 8;
} // namespace

QString rawValue(RedactionType t) { return QString::fromLatin1(kRaw[int(t)]); }

// The match is exact and case-sensitive: "Blur" gives the type, "blur" gives nullopt.
std::optional<RedactionType> redactionTypeFromRaw(const QString& raw)
{
    for (int i = 0; i < kCount; ++i)
        if (raw == QLatin1String(kRaw[i]))
            return RedactionType(i);
    return std::nullopt;
}

QList<RedactionType> allRedactionTypes()
{
    QList<RedactionType> all;
    for (int i = 0; i < kCount; ++i)
        all << RedactionType(i);
    return all;
}

QColor toolColor(RedactionType t)
{
    switch (t) {
    case RedactionType::blackBox: return Qt::black;
    case RedactionType::blur: return QColor::fromRgbF(0.04f, 0.52f, 1.0f, 0.3f);
    case RedactionType::highlight: return QColor::fromRgbF(1.0f, 0.84f, 0.04f, 0.5f);
    case RedactionType::circle:
    case RedactionType::arrow: return editorRed();
    case RedactionType::brush: return QColor(0xBF, 0x5A, 0xF2);
    case RedactionType::text: return Qt::white;
    case RedactionType::eraser: return QColor(0xFF, 0x37, 0x5F);
    }
    return Qt::white;
}

QColor editorRed() { return QColor(0xFF, 0x45, 0x3A); }

bool isColorTool(RedactionType t)
{
    return t == RedactionType::highlight || t == RedactionType::circle || t == RedactionType::arrow
           || t == RedactionType::brush || t == RedactionType::text;
}

bool isRedactTool(RedactionType t)
{
    return t == RedactionType::blackBox || t == RedactionType::blur;
}

// An unset colour travels as an invalid QColor, so hasColor tells the two cases apart. The font
// defaults, 24 and Helvetica-Bold, equal those the renderer falls back on and must stay equal for
// both to agree.
QVariantMap RedactionArea::toVariant() const
{
    QVariantMap m{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
                  {QStringLiteral("x"), rect.x()},
                  {QStringLiteral("y"), rect.y()},
                  {QStringLiteral("width"), rect.width()},
                  {QStringLiteral("height"), rect.height()},
                  {QStringLiteral("type"), rawValue(type)},
                  {QStringLiteral("hasColor"), customColor.has_value()},
                  {QStringLiteral("color"), customColor.value_or(QColor())},
                  {QStringLiteral("hasText"), text.has_value()},
                  {QStringLiteral("text"), text.value_or(QString())},
                  {QStringLiteral("fontSize"), fontSize.value_or(24.0)},
                  {QStringLiteral("fontName"), fontName.value_or(QStringLiteral("Helvetica-Bold"))},
                  {QStringLiteral("hasTextBackground"), textBackgroundColor.has_value()},
                  {QStringLiteral("isLegend"), isLegend},
                  {QStringLiteral("hasEnds"), startPoint.has_value() && endPoint.has_value()}};
    // The four end keys exist only when both points are set; hasEnds says so before they are read.
    if (startPoint && endPoint) {
        m.insert(QStringLiteral("startX"), startPoint->x());
        m.insert(QStringLiteral("startY"), startPoint->y());
        m.insert(QStringLiteral("endX"), endPoint->x());
        m.insert(QStringLiteral("endY"), endPoint->y());
    }
    QVariantList pts;
    if (pathPoints)
        for (const QPointF& p : *pathPoints)
            pts << QVariant::fromValue(p);
    // Inserted even when there is no path, so a reader finds an empty list and not a missing key.
    m.insert(QStringLiteral("points"), pts);
    return m;
}

// Moves ends and path along with the rectangle, because the renderer draws an arrow from its ends
// and a brush stroke from its points without looking at rect.
void RedactionArea::offset(double dx, double dy)
{
    rect.translate(dx, dy);
    if (startPoint)
        *startPoint += QPointF(dx, dy);
    if (endPoint)
        *endPoint += QPointF(dx, dy);
    if (pathPoints)
        for (QPointF& p : *pathPoints)
            p += QPointF(dx, dy);
}

} // namespace kv
