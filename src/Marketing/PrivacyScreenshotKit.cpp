#include "Marketing/PrivacyScreenshotKit.h"
#include "Platform/SettingsKeys.h"

#include "Marketing/MarketingImages.h"
#include "Marketing/SelectionCapture.h"
#include "Marketing/ScreenshotService.h"
#include "Models/Screens.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/RegularFile.h"
#include "Platform/SystemSound.h"
#include "Platform/UserDefaults.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <fcntl.h>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

namespace kv {

namespace {
struct ResolutionInfo {
    const char* raw;
    const char* display;
    int maxWidth;
};
const ResolutionInfo kResolutions[] = {
    {"Original", "Original (Retina 2x)", 0},     {"720p HD", "720p (1280×720)", 1280},
    {"1080p Full HD", "1080p (1920×1080)", 1920}, {"2K QHD", "2K (2560×1440)", 2560},
    {"4K UHD", "4K (3840×2160)", 3840},
};
} // namespace

QString rawValue(ExportResolution r) { return QString::fromUtf8(kResolutions[int(r)].raw); }
QString displayName(ExportResolution r) { return QString::fromUtf8(kResolutions[int(r)].display); }
std::optional<int> maxWidth(ExportResolution r)
{
    const int w = kResolutions[int(r)].maxWidth;
    return w > 0 ? std::optional<int>(w) : std::nullopt;
}
QString fileSuffix(ExportResolution r)
{
    if (r == ExportResolution::original)
        return {};
    return QLatin1Char('_') + rawValue(r).remove(QLatin1Char(' '));
}
std::optional<ExportResolution> exportResolutionFromRaw(const QString& raw)
{
    for (int i = 0; i < 5; ++i)
        if (raw == QString::fromUtf8(kResolutions[i].raw))
            return ExportResolution(i);
    return std::nullopt;
}

PrivacyScreenshotKit& PrivacyScreenshotKit::shared()
{
    static PrivacyScreenshotKit instance;
    return instance;
}

PrivacyScreenshotKit::PrivacyScreenshotKit(QObject* parent) : QObject(parent) {}

// ---- state ----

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

// ---- configuration and the gate ----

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

bool PrivacyScreenshotKit::gate(CaptureType type)
{
    if (UserDefaults::standard().boolean(SettingsKeys::hasSeenPrivacyNoticeFor(m_config.appName), false))
        return true;
    m_pending = type;
    setShowPrivacyNotice(true);
    return false;
}

void PrivacyScreenshotKit::acknowledgePrivacyNotice(bool dontShowAgain)
{
    if (dontShowAgain)
        UserDefaults::standard().setValue(SettingsKeys::hasSeenPrivacyNoticeFor(m_config.appName), true);
    setShowPrivacyNotice(false);
    const CaptureType type = m_pending;
    QPointer<PrivacyScreenshotKit> self(this);
    QTimer::singleShot(int(500 * m_delayScale), this, [self, type] {
        if (!self)
            return;
        if (type == CaptureType::selection)
            self->startSelectionCapture();
        else
            self->startAppWindowCapture();
    });
}

// ---- captures ----

QQuickWindow* PrivacyScreenshotKit::mainWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->objectName() == QLatin1String("mainWindow"))
            return q;
    return nullptr;
}

void PrivacyScreenshotKit::captureAppWindow()
{
    if (!mainWindow() || !gate(CaptureType::window))
        return;
    startAppWindowCapture();
}

void PrivacyScreenshotKit::startAppWindowCapture()
{
    QPointer<QQuickWindow> window = mainWindow();
    if (!window)
        return;
    setCapturing(true);
    QPointer<PrivacyScreenshotKit> self(this);
    QTimer::singleShot(int(400 * m_delayScale), this, [self, window] {
        if (!self)
            return;
        self->performWindowCapture(window);
        self->setCapturing(false);
    });
}

void PrivacyScreenshotKit::captureWindow(QQuickWindow* window)
{
    if (!gate(CaptureType::window))
        return;
    setCapturing(true);
    QPointer<QQuickWindow> target = window;
    QPointer<PrivacyScreenshotKit> self(this);
    QTimer::singleShot(int(100 * m_delayScale), this, [self, target] {
        if (!self)
            return;
        self->performWindowCapture(target);
        self->setCapturing(false);
    });
}

void PrivacyScreenshotKit::captureCurrentWindow()
{
    // A floating capture button, its menu or a tooltip is never the window
    // the user means.
    const auto capturable = [](QWindow* w) {
        auto* q = qobject_cast<QQuickWindow*>(w);
        if (!q || !q->isVisible())
            return static_cast<QQuickWindow*>(nullptr);
        const Qt::WindowType type = q->type();
        const bool helper = type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
        return helper ? nullptr : q;
    };
    QQuickWindow* target = capturable(QGuiApplication::focusWindow());
    if (!target)
        target = capturable(mainWindow());
    if (!target)
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if ((target = capturable(w)))
                break;
    if (target)
        captureWindow(target);
}

void PrivacyScreenshotKit::performWindowCapture(QQuickWindow* window)
{
    if (!window)
        return;
    QImage image = window->grabWindow();
    if (image.isNull())
        return;
    // A window capture measures in its own pixels.
    image.setDevicePixelRatio(1.0);
    setCapturedImage(image);
    setEditorOpen(true);
}

void PrivacyScreenshotKit::captureSelection()
{
    if (!gate(CaptureType::selection))
        return;
    startSelectionCapture();
}

void PrivacyScreenshotKit::startSelectionCapture()
{
    setCapturing(true);
    QPointer<PrivacyScreenshotKit> self(this);
    QTimer::singleShot(int(100 * m_delayScale), this, [self] {
        if (self)
            self->performSelectionCapture();
    });
}

void PrivacyScreenshotKit::performSelectionCapture()
{
    QPointer<PrivacyScreenshotKit> self(this);
    SelectionCapture::start([self](const QString& path) {
        if (self)
            self->finishSelection(path);
        else if (!path.isEmpty())
            QFile::remove(path);
    });
}

void PrivacyScreenshotKit::finishSelection(const QString& path)
{
    setCapturing(false);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QImage image;
    if (QFile file; RegularFile::openForReading(file, path, nullptr, O_NOFOLLOW))
        image = QImageReader(&file, "png").read();
    QFile::remove(path);
    if (image.isNull())
        return;
    setCapturedImage(image);
    setEditorOpen(true);
}

// ---- redactions ----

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

// ---- canvas and legends ----

void PrivacyScreenshotKit::growInset(const QString& side, double amount)
{
    CanvasInsets i = m_insets;
    if (side == QLatin1String("top"))
        i.top += amount;
    else if (side == QLatin1String("bottom"))
        i.bottom += amount;
    else if (side == QLatin1String("left") || side == QLatin1String("leading"))
        i.leading += amount;
    else if (side == QLatin1String("right") || side == QLatin1String("trailing"))
        i.trailing += amount;
    setCanvasInsets(i);
}

void PrivacyScreenshotKit::resetCanvas() { setCanvasInsets({}); }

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
    if (m_image.isNull())
        return;
    const double w = imageWidth();
    const double h = imageHeight();
    if (!m_background)
        m_background = QColor::fromRgbF(0.05f, 0.08f, 0.12f, 1.0f);
    m_redactions.removeIf([](const RedactionArea& a) { return a.isLegend; });
    const double sideWidth = std::max(w * 0.3, 400.0);
    CanvasInsets in = m_insets;
    double cw = w + in.leading + in.trailing;
    double ch = h + in.top + in.bottom;
    if (side == LegendSide::left && sideWidth > in.leading) {
        cw += sideWidth - in.leading;
        in.leading = sideWidth;
    } else if (side == LegendSide::right && sideWidth > in.trailing) {
        cw += sideWidth - in.trailing;
        in.trailing = sideWidth;
    } else if (side == LegendSide::bottom) {
        const double bottomHeight = std::max(h * 0.25, 250.0);
        if (bottomHeight > in.bottom) {
            ch += bottomHeight - in.bottom;
            in.bottom = bottomHeight;
        }
    }
    const double H1 = ch;
    const double ratio = 16.0 / 9.0;
    if (cw / ch < ratio) {
        const double add = (ratio * ch - cw) / 2;
        in.leading += add;
        in.trailing += add;
    } else if (cw / ch > ratio) {
        const double add = (cw * 9.0 / 16.0 - ch) / 2;
        in.top += add;
        in.bottom += add;
    }
    m_insets = in;
    const double fontSize = std::max(h / 35.0, 24.0);
    const QString text = LegendContentProvider::content(m_screenType, m_contentType);
    QRectF r;
    switch (side) {
    case LegendSide::left: r = QRectF(40 - in.leading, 50 - in.top, in.leading - 80, H1); break;
    case LegendSide::right: r = QRectF(w + 40, 50 - in.top, in.trailing - 80, H1); break;
    case LegendSide::bottom: r = QRectF(40 - in.leading, h + 40, w + in.leading + in.trailing - 80, in.bottom - 80); break;
    }
    RedactionArea a;
    a.rect = r;
    a.type = RedactionType::text;
    a.text = text;
    a.customColor = QColor(Qt::black);
    a.fontSize = fontSize;
    a.fontName = m_fontName;
    a.isLegend = true;
    m_redactions.append(a);
    emit canvasChanged();
    emit redactionsChanged();
}

// ---- rendering and delivery ----

Result<QImage, QString> PrivacyScreenshotKit::applyRedactions() const
{
    RedactionRenderer::Input in;
    in.image = m_image;
    in.insets = m_insets;
    in.background = m_background;
    in.includeBorder = m_includeBorder;
    in.accent = m_config.accentColor;
    in.areas = m_redactions;
    return RedactionRenderer::render(in);
}

QImage PrivacyScreenshotKit::scaleImage(const QImage& image, ExportResolution resolution)
{
    const auto maxW = maxWidth(resolution);
    if (!maxW || image.isNull())
        return image;
    // Sizes are the resolution's pixels whatever the display's density.
    const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const double iw = image.width() / dpr;
    const double ih = image.height() / dpr;
    const double tw = std::min(iw, double(*maxW));
    const int th = std::max(1, int(std::lround(ih / iw * tw)));
    QImage out = image.scaled(int(std::lround(tw)), th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.setDevicePixelRatio(1.0);
    return out;
}

QString PrivacyScreenshotKit::dateString()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString PrivacyScreenshotKit::saveToDesktop()
{
    auto rendered = applyRedactions();
    if (!rendered) {
        setEditorMessage(QStringLiteral("Nothing was saved: the redactions could not be applied (%1)")
                             .arg(rendered.error()));
        Console::line(QStringLiteral("❌ ") + m_editorMessage);
        return {};
    }
    QImage image = scaleImage(rendered.value(), m_resolution);
    image.setDevicePixelRatio(1.0);
    const QString folder = Paths::desktop();
    const QString base = m_config.filePrefix + QLatin1Char('_') + dateString() + fileSuffix(m_resolution);
    auto fail = [this](const QString& why) {
        setEditorMessage(QStringLiteral("The screenshot could not be saved: ") + why);
        Console::line(QStringLiteral("❌ ") + m_editorMessage);
        return QString();
    };
    if (auto made = MarketingImages::ensureFolder(folder); !made)
        return fail(made.error());
    const auto encode = [this, &image](const QByteArray& format) {
        return m_encoder ? m_encoder(image, format) : MarketingImages::encode(image, format);
    };
    auto png = encode("png");
    if (!png)
        return fail(png.error());
    auto pngPath = MarketingImages::writeReplacing(folder, base, QStringLiteral("png"), png.value());
    if (!pngPath)
        return fail(pngPath.error());
    Console::line(QStringLiteral("✅ Saved ") + pngPath.value());
    // The WebP copy is a convenience: without it the PNG is still the screenshot.
    auto webp = encode("webp");
    auto webpPath = webp ? MarketingImages::writeReplacing(folder, base, QStringLiteral("webp"), webp.value())
                         : Result<QString, QString>::failure(webp.error());
    if (!webpPath) {
        Console::line(QStringLiteral("❌ WebP not saved: ") + webpPath.error());
        ScreenshotService::shared().showNotice(
            QStringLiteral("The screenshot was saved as \u201c%1\u201d, but its WebP copy was not: %2")
                .arg(QFileInfo(pngPath.value()).fileName(), webpPath.error()));
    }
    ScreenshotService::shared().revealCapture(pngPath.value());
    cleanup();
    return pngPath.value();
}

bool PrivacyScreenshotKit::copyToClipboard()
{
    if (m_image.isNull())
        return false;
    auto rendered = applyRedactions();
    if (!rendered) {
        setEditorMessage(QStringLiteral("Nothing was copied: the redactions could not be applied (%1)")
                             .arg(rendered.error()));
        return false;
    }
    if (QClipboard* cb = QGuiApplication::clipboard()) {
        QImage image = rendered.value();
        image.setDevicePixelRatio(1.0);
        cb->setImage(image);
    }
    SystemSound::play(QStringLiteral("Glass"));
    cleanup();
    return true;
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

QImage PrivacyKitImageProvider::requestImage(const QString&, QSize* size, const QSize& requestedSize)
{
    QImage image = PrivacyScreenshotKit::shared().capturedImage();
    if (size)
        *size = image.size();
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace kv
