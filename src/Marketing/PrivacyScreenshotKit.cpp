#include "Marketing/PrivacyScreenshotKit.h"

namespace kv {

PrivacyScreenshotKit& PrivacyScreenshotKit::shared()
{
    static PrivacyScreenshotKit instance;
    return instance;
}

PrivacyScreenshotKit::PrivacyScreenshotKit(QObject* parent) : QObject(parent) {}

void PrivacyScreenshotKit::setCapturedImage(const QImage& image)
{
    m_image = image;
    ++m_imageRevision;
    m_redactions.clear();
    emit capturedImageChanged();
    emit redactionsChanged();
}

void PrivacyScreenshotKit::setRedactions(const QList<RedactionArea>& areas)
{
    m_redactions = areas;
    emit redactionsChanged();
}

QVariantList PrivacyScreenshotKit::redactionsForQml() const
{
    QVariantList list;
    for (const RedactionArea& a : m_redactions)
        list << a.toVariant();
    return list;
}

double PrivacyScreenshotKit::imageWidth() const
{
    return m_image.isNull() ? 0 : m_image.width() / std::max(1e-9, m_image.devicePixelRatio());
}

double PrivacyScreenshotKit::imageHeight() const
{
    return m_image.isNull() ? 0 : m_image.height() / std::max(1e-9, m_image.devicePixelRatio());
}

QString PrivacyScreenshotKit::imageSource() const
{
    return m_image.isNull() ? QString() : QStringLiteral("image://privacykit/%1").arg(m_imageRevision);
}

void PrivacyScreenshotKit::setEditorOpen(bool on)
{
    if (on == m_editorOpen)
        return;
    m_editorOpen = on;
    if (!on)
        setEditorMessage({});
    emit isEditorOpenChanged();
}

void PrivacyScreenshotKit::setShowPrivacyNotice(bool on)
{
    if (on == m_showNotice)
        return;
    m_showNotice = on;
    emit showPrivacyNoticeChanged();
}

void PrivacyScreenshotKit::setExportResolution(ExportResolution r)
{
    if (r == m_resolution)
        return;
    m_resolution = r;
    emit exportResolutionChanged();
}

void PrivacyScreenshotKit::setExportResolutionRaw(const QString& raw)
{
    if (auto r = exportResolutionFromRaw(raw))
        setExportResolution(*r);
}

void PrivacyScreenshotKit::setIncludeBorder(bool on)
{
    if (on == m_includeBorder)
        return;
    m_includeBorder = on;
    emit includeBorderChanged();
}

void PrivacyScreenshotKit::setCapturing(bool on)
{
    if (on == m_capturing)
        return;
    m_capturing = on;
    emit isCapturingChanged();
}

void PrivacyScreenshotKit::setFlickdeckActive(bool on)
{
    if (on == m_flickdeckActive)
        return;
    m_flickdeckActive = on;
    emit isFlickdeckActiveChanged();
}

void PrivacyScreenshotKit::setSelectedColor(const QColor& c)
{
    if (c == m_selectedColor)
        return;
    m_selectedColor = c;
    emit styleChanged();
}

void PrivacyScreenshotKit::setSelectedFontName(const QString& name)
{
    if (name == m_fontName)
        return;
    m_fontName = name;
    emit styleChanged();
}

void PrivacyScreenshotKit::setSelectedFontSize(double size)
{
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    emit styleChanged();
}

void PrivacyScreenshotKit::setCanvasInsets(const CanvasInsets& insets)
{
    if (insets == m_insets)
        return;
    m_insets = insets;
    emit canvasChanged();
}

void PrivacyScreenshotKit::setCanvasBackgroundColor(const std::optional<QColor>& c)
{
    m_background = c;
    emit canvasChanged();
}

void PrivacyScreenshotKit::setSelectedScreenTypeRaw(const QString& raw)
{
    auto t = LegendContentProvider::screenTypeFromRaw(raw);
    if (!t || *t == m_screenType)
        return;
    m_screenType = *t;
    emit legendChoiceChanged();
}

void PrivacyScreenshotKit::setSelectedContentTypeRaw(const QString& raw)
{
    auto t = LegendContentProvider::contentTypeFromRaw(raw);
    if (!t || *t == m_contentType)
        return;
    m_contentType = *t;
    emit legendChoiceChanged();
}

void PrivacyScreenshotKit::setEditorMessage(const QString& message)
{
    if (message == m_editorMessage)
        return;
    m_editorMessage = message;
    emit editorMessageChanged();
}

void PrivacyScreenshotKit::discard() { cleanup(); }

void PrivacyScreenshotKit::cleanup()
{
    m_image = QImage();
    ++m_imageRevision;
    m_redactions.clear();
    emit capturedImageChanged();
    emit redactionsChanged();
    setEditorOpen(false);
}

} // namespace kv
