#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <optional>

namespace kv {

// The tools of the screenshot editor and the kinds of area they leave.
enum class RedactionType { blackBox, blur, highlight, circle, arrow, brush, text, eraser };

QString rawValue(RedactionType t);
std::optional<RedactionType> redactionTypeFromRaw(const QString& raw);
QList<RedactionType> allRedactionTypes();
// The colour the editor shows for the tool.
QColor toolColor(RedactionType t);
// The palette's red, the editor's first swatch: the colour the kit starts
// in, so that the swatch shows as chosen on the first opening.
QColor editorRed();
// Tools for which the editor offers colour swatches.
bool isColorTool(RedactionType t);
// Tools that hide what lies beneath them.
bool isRedactTool(RedactionType t);

// One redaction or annotation over a captured screenshot. Geometry is in
// points of the captured image, origin top-left, y downward.
struct RedactionArea {
    QUuid id = QUuid::createUuid();
    QRectF rect;
    RedactionType type = RedactionType::blackBox;
    std::optional<QPointF> startPoint;
    std::optional<QPointF> endPoint;
    std::optional<QColor> customColor;
    std::optional<QList<QPointF>> pathPoints;
    std::optional<QString> text;
    std::optional<double> fontSize;
    std::optional<QString> fontName;
    std::optional<QColor> textBackgroundColor;
    bool isLegend = false;

    // For QML: id, x, y, width, height, type, color, text, fontSize,
    // fontName, hasTextBackground, isLegend, start/end, points.
    QVariantMap toVariant() const;
    void offset(double dx, double dy);
};

} // namespace kv
