#include "Marketing/PrivacyScreenshotKit.h"

#include <QUuid>

namespace kv {

void PrivacyScreenshotKit::addRedaction(const QRectF& rect, RedactionType type, std::optional<QPointF> startPoint,
                                        std::optional<QPointF> endPoint, std::optional<QList<QPointF>> pathPoints,
                                        std::optional<QString> text, std::optional<QColor> textBackgroundColor,
                                        std::optional<QColor> customColor, std::optional<double> fontSize,
                                        bool isLegend)
{
    RedactionArea a;
    a.rect = rect;
    a.type = type;
    a.startPoint = startPoint;
    a.endPoint = endPoint;
    a.pathPoints = std::move(pathPoints);
    a.text = std::move(text);
    a.textBackgroundColor = textBackgroundColor;
    a.customColor = customColor ? customColor : std::optional<QColor>(m_selectedColor);
    a.fontSize = fontSize ? fontSize : std::optional<double>(m_fontSize);
    a.fontName = m_fontName;
    a.isLegend = isLegend;
    appendArea(a);
}

void PrivacyScreenshotKit::appendArea(const RedactionArea& area)
{
    m_redactions.append(area);
    emit redactionsChanged();
}

void PrivacyScreenshotKit::deleteRedaction(const QString& id)
{
    const QUuid uuid(id);
    const auto removed = m_redactions.removeIf([&](const RedactionArea& a) { return a.id == uuid; });
    if (removed > 0)
        emit redactionsChanged();
}

void PrivacyScreenshotKit::undoLastRedaction()
{
    if (m_redactions.isEmpty())
        return;
    m_redactions.removeLast();
    emit redactionsChanged();
}

void PrivacyScreenshotKit::updateRedaction(const QUuid& id, std::optional<QColor> color, std::optional<double> fontSize,
                                           std::optional<QString> fontName, std::optional<QColor> textBackgroundColor,
                                           std::optional<QString> text)
{
    for (RedactionArea& a : m_redactions) {
        if (a.id != id)
            continue;
        if (color)
            a.customColor = color;
        if (fontSize)
            a.fontSize = fontSize;
        if (fontName)
            a.fontName = fontName;
        if (textBackgroundColor)
            a.textBackgroundColor = textBackgroundColor;
        if (text)
            a.text = text;
        emit redactionsChanged();
        return;
    }
}

void PrivacyScreenshotKit::clearRedactions()
{
    if (m_redactions.isEmpty())
        return;
    m_redactions.clear();
    emit redactionsChanged();
}

void PrivacyScreenshotKit::moveLastRedaction(double dx, double dy)
{
    if (m_redactions.isEmpty())
        return;
    RedactionArea last = m_redactions.takeLast();
    last.offset(dx, dy);
    m_redactions.append(last);
    emit redactionsChanged();
}

const RedactionArea* PrivacyScreenshotKit::find(const QUuid& id) const
{
    for (const RedactionArea& a : m_redactions)
        if (a.id == id)
            return &a;
    return nullptr;
}

} // namespace kv
