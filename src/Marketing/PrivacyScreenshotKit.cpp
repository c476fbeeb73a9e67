#include "Marketing/PrivacyScreenshotKit.h"

#include "Marketing/ScreenshotService.h"
#include "Models/Screens.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"

namespace kv {

PrivacyScreenshotKit& PrivacyScreenshotKit::shared()
{
    static PrivacyScreenshotKit instance;
    return instance;
}

PrivacyScreenshotKit::Services PrivacyScreenshotKit::Services::shared() { return Services{&ScreenshotService::shared()}; }

PrivacyScreenshotKit::PrivacyScreenshotKit(QObject* parent) : PrivacyScreenshotKit(Services::shared(), parent) {}

PrivacyScreenshotKit::PrivacyScreenshotKit(const Services& services, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_edit(this),
      m_capture(m_config, m_edit, *services.screenshots, this),
      m_export(m_config, m_edit, *services.screenshots, this)
{
    connect(&m_capture, &PrivacyKitCapture::captured, this, [this] { setEditorOpen(true); });
    connect(&m_export, &PrivacyKitExport::delivered, this, &PrivacyScreenshotKit::cleanup);
}

void PrivacyScreenshotKit::configure(const QString& appName, const QColor& accentColor, const QString& privacyMessage)
{
    m_config.appName = appName;
    m_config.filePrefix = appName + QStringLiteral("_Screenshot");
    m_config.accentColor = accentColor;
    if (!privacyMessage.isEmpty())
        m_config.privacyMessage = privacyMessage;
    emit configChanged();
    const bool enabled = UserDefaults::standard().boolean(SettingsKeys::screenshotEnabledFor(appName), false);
    if (enabled != m_enabled) {
        m_enabled = enabled;
        emit isEnabledChanged();
    }
}

void PrivacyScreenshotKit::configureForApp()
{
    configure(QStringLiteral("Kestrelvault"), QColor::fromRgbF(0.0f, 122.0f / 255.0f, 1.0f, 1.0f),
              QStringLiteral("We value our partners and affiliates. This tool helps ensure personal information stays "
                             "protected in your marketing materials."));
}

void PrivacyScreenshotKit::setEnabled(bool enabled)
{
    UserDefaults::standard().setValue(SettingsKeys::screenshotEnabledFor(m_config.appName), enabled);
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit isEnabledChanged();
}

void PrivacyScreenshotKit::setEditorOpen(bool on)
{
    if (on == m_editorOpen)
        return;
    m_editorOpen = on;
    if (!on)
        m_export.clearEditorMessage();
    emit isEditorOpenChanged();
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
    m_edit.appendArea(a);
}

void PrivacyScreenshotKit::addLegend(const QString& side)
{
    if (side == QLatin1String("right"))
        addLegend(LegendSide::right);
    else if (side == QLatin1String("bottom"))
        addLegend(LegendSide::bottom);
    else
        addLegend(LegendSide::left);
}

void PrivacyScreenshotKit::addLegend(LegendSide side)
{
    m_edit.addLegend(side, LegendContentProvider::content(m_screenType, m_contentType), m_fontName);
}

// Ending a cycle drops the picture and its redactions and closes the editor;
// the canvas and every choice stay for the next capture.
void PrivacyScreenshotKit::cleanup()
{
    m_edit.clear();
    setEditorOpen(false);
}

QString PrivacyScreenshotKit::screenTypeForTab(int tab)
{
    using LegendContentProvider::ScreenType;
    // The finder in crypto mode and the joystick test view have no legends
    // of their own.
    ScreenType t = ScreenType::dashboard;
    switch (Screens::forTab(tab).screen) {
    case Screen::systemJunk: t = ScreenType::systemJunk; break;
    case Screen::bigFiles: t = ScreenType::bigFiles; break;
    case Screen::duplicates: t = ScreenType::duplicates; break;
    case Screen::linkRegistry: t = ScreenType::tetherfold; break;
    case Screen::performance: t = ScreenType::performance; break;
    case Screen::appManager: t = ScreenType::appManager; break;
    case Screen::diskExplorer: t = ScreenType::diskExplorer; break;
    case Screen::externalDrives: t = ScreenType::externalDrives; break;
    case Screen::diskBreakdown: t = ScreenType::diskBreakdown; break;
    case Screen::flickdeck: t = ScreenType::flickdeck; break;
    case Screen::systemHygiene: t = ScreenType::systemHygiene; break;
    case Screen::importantItems: t = ScreenType::farsift; break;
    case Screen::dashboard:
    case Screen::joystick:
    case Screen::importantItemsCrypto: break;
    }
    return LegendContentProvider::rawValue(t);
}

} // namespace kv
