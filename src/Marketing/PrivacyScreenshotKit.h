#pragma once

#include "Marketing/ExportResolution.h"
#include "Marketing/LegendContent.h"
#include "Marketing/RedactionArea.h"
#include "Marketing/RedactionRenderer.h"
#include "Platform/Result.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>

class QQuickWindow;

namespace kv {

// Texts, colour and names of the privacy screenshot kit.
struct PrivacyScreenshotConfig {
    QString appName = QStringLiteral("App");
    QString privacyMessage =
        QStringLiteral("We value our partners and want to ensure personal information stays protected.");
    QString privacyTitle = QStringLiteral("Privacy-First Screenshots");
    QString filePrefix = QStringLiteral("Screenshot");
    QColor accentColor = QColor(0x00, 0x7A, 0xFF);
};

// The privacy screenshot kit: captures the application's window or an area
// of the screen, keeps the redactions and annotations laid over it, renders,
// saves and copies the result. One instance; used on the main thread.
// Its members live by job in PrivacyKitConsent.cpp (configuration and the
// privacy notice), PrivacyKitCapture.cpp, PrivacyKitRedactions.cpp,
// PrivacyKitCanvas.cpp (insets and legends) and PrivacyKitExport.cpp (render,
// save, copy); PrivacyScreenshotKit.cpp holds its state.
class PrivacyScreenshotKit : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY capturedImageChanged)
    Q_PROPERTY(double imageWidth READ imageWidth NOTIFY capturedImageChanged)
    Q_PROPERTY(double imageHeight READ imageHeight NOTIFY capturedImageChanged)
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY capturedImageChanged)
    Q_PROPERTY(QVariantList redactions READ redactionsForQml NOTIFY redactionsChanged)
    Q_PROPERTY(int redactionCount READ redactionCount NOTIFY redactionsChanged)
    Q_PROPERTY(bool isEditorOpen READ isEditorOpen WRITE setEditorOpen NOTIFY isEditorOpenChanged)
    Q_PROPERTY(bool showPrivacyNotice READ showPrivacyNotice WRITE setShowPrivacyNotice NOTIFY showPrivacyNoticeChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QString exportResolution READ exportResolutionRaw WRITE setExportResolutionRaw NOTIFY exportResolutionChanged)
    Q_PROPERTY(bool includeBorder READ includeBorder WRITE setIncludeBorder NOTIFY includeBorderChanged)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    Q_PROPERTY(bool isFlickdeckActive READ isFlickdeckActive WRITE setFlickdeckActive NOTIFY isFlickdeckActiveChanged)
    Q_PROPERTY(QColor selectedColor READ selectedColor WRITE setSelectedColor NOTIFY styleChanged)
    Q_PROPERTY(QString selectedFontName READ selectedFontName WRITE setSelectedFontName NOTIFY styleChanged)
    Q_PROPERTY(double selectedFontSize READ selectedFontSize WRITE setSelectedFontSize NOTIFY styleChanged)
    Q_PROPERTY(double insetTop READ insetTop NOTIFY canvasChanged)
    Q_PROPERTY(double insetLeading READ insetLeading NOTIFY canvasChanged)
    Q_PROPERTY(double insetBottom READ insetBottom NOTIFY canvasChanged)
    Q_PROPERTY(double insetTrailing READ insetTrailing NOTIFY canvasChanged)
    Q_PROPERTY(bool hasCanvasBackground READ hasCanvasBackground NOTIFY canvasChanged)
    Q_PROPERTY(QColor canvasBackgroundColor READ canvasBackgroundColorForQml NOTIFY canvasChanged)
    Q_PROPERTY(QString selectedScreenType READ selectedScreenTypeRaw WRITE setSelectedScreenTypeRaw NOTIFY legendChoiceChanged)
    Q_PROPERTY(QString selectedContentType READ selectedContentTypeRaw WRITE setSelectedContentTypeRaw NOTIFY legendChoiceChanged)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY configChanged)
    Q_PROPERTY(QString privacyTitle READ privacyTitle NOTIFY configChanged)
    Q_PROPERTY(QString privacyMessage READ privacyMessage NOTIFY configChanged)
    Q_PROPERTY(QString appName READ appName NOTIFY configChanged)
    Q_PROPERTY(QString editorMessage READ editorMessage NOTIFY editorMessageChanged)
    Q_PROPERTY(QStringList screenTypes READ screenTypes CONSTANT)
    Q_PROPERTY(QStringList contentTypes READ contentTypes CONSTANT)
public:
    enum class CaptureType { window, selection };
    enum class LegendSide { left, right, bottom };
    Q_ENUM(LegendSide)

    static PrivacyScreenshotKit& shared();
    explicit PrivacyScreenshotKit(QObject* parent = nullptr);

    const PrivacyScreenshotConfig& config() const { return m_config; }
    const QImage& capturedImage() const { return m_image; }
    // Replaces the image and empties the redactions (a fresh edit).
    void setCapturedImage(const QImage& image);
    const QList<RedactionArea>& redactions() const { return m_redactions; }
    void setRedactions(const QList<RedactionArea>& areas);
    QVariantList redactionsForQml() const;
    int redactionCount() const { return int(m_redactions.size()); }

    bool hasImage() const { return !m_image.isNull(); }
    double imageWidth() const;
    double imageHeight() const;
    QString imageSource() const;
    bool isEditorOpen() const { return m_editorOpen; }
    void setEditorOpen(bool on);
    bool showPrivacyNotice() const { return m_showNotice; }
    void setShowPrivacyNotice(bool on);
    bool isEnabled() const { return m_enabled; }
    ExportResolution exportResolution() const { return m_resolution; }
    void setExportResolution(ExportResolution r);
    QString exportResolutionRaw() const { return rawValue(m_resolution); }
    void setExportResolutionRaw(const QString& raw);
    bool includeBorder() const { return m_includeBorder; }
    void setIncludeBorder(bool on);
    bool isCapturing() const { return m_capturing; }
    CaptureType pendingCaptureType() const { return m_pending; }
    bool isFlickdeckActive() const { return m_flickdeckActive; }
    void setFlickdeckActive(bool on);
    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor& c);
    QString selectedFontName() const { return m_fontName; }
    void setSelectedFontName(const QString& name);
    double selectedFontSize() const { return m_fontSize; }
    void setSelectedFontSize(double size);
    const CanvasInsets& canvasInsets() const { return m_insets; }
    void setCanvasInsets(const CanvasInsets& insets);
    double insetTop() const { return m_insets.top; }
    double insetLeading() const { return m_insets.leading; }
    double insetBottom() const { return m_insets.bottom; }
    double insetTrailing() const { return m_insets.trailing; }
    const std::optional<QColor>& canvasBackgroundColor() const { return m_background; }
    void setCanvasBackgroundColor(const std::optional<QColor>& c);
    bool hasCanvasBackground() const { return m_background.has_value(); }
    QColor canvasBackgroundColorForQml() const { return m_background.value_or(QColor(Qt::transparent)); }
    LegendContentProvider::ScreenType selectedScreenType() const { return m_screenType; }
    LegendContentProvider::ContentType selectedContentType() const { return m_contentType; }
    QString selectedScreenTypeRaw() const { return LegendContentProvider::rawValue(m_screenType); }
    void setSelectedScreenTypeRaw(const QString& raw);
    QString selectedContentTypeRaw() const { return LegendContentProvider::rawValue(m_contentType); }
    void setSelectedContentTypeRaw(const QString& raw);
    QColor accentColor() const { return m_config.accentColor; }
    QString privacyTitle() const { return m_config.privacyTitle; }
    QString privacyMessage() const { return m_config.privacyMessage; }
    QString appName() const { return m_config.appName; }
    QString editorMessage() const { return m_editorMessage; }
    QStringList screenTypes() const { return LegendContentProvider::screenTypeNames(); }
    QStringList contentTypes() const { return LegendContentProvider::contentTypeNames(); }

    // ---- configuration and the privacy gate ----
    Q_INVOKABLE void configure(const QString& appName, const QColor& accentColor, const QString& privacyMessage = {});
    // The application's configuration, used at launch and by the root view.
    Q_INVOKABLE void configureForApp();
    Q_INVOKABLE void setEnabled(bool enabled);
    Q_INVOKABLE void acknowledgePrivacyNotice(bool dontShowAgain);
    Q_INVOKABLE void showFloatingButton() {}
    Q_INVOKABLE void hideFloatingButton() {}

    // ---- captures ----
    Q_INVOKABLE void captureAppWindow();
    void captureWindow(QQuickWindow* window);
    Q_INVOKABLE void captureCurrentWindow();
    void performWindowCapture(QQuickWindow* window);
    Q_INVOKABLE void captureSelection();
    void performSelectionCapture();
    // The application's main window, or none.
    static QQuickWindow* mainWindow();
    // Multiplies the capture delays (1 in the application).
    void setDelayScale(double scale) { m_delayScale = scale; }

    // ---- the redaction list ----
    void addRedaction(const QRectF& rect, RedactionType type, std::optional<QPointF> startPoint = {},
                      std::optional<QPointF> endPoint = {}, std::optional<QList<QPointF>> pathPoints = {},
                      std::optional<QString> text = {}, std::optional<QColor> textBackgroundColor = {},
                      std::optional<QColor> customColor = {}, std::optional<double> fontSize = {},
                      bool isLegend = false);
    void appendArea(const RedactionArea& area);
    Q_INVOKABLE void deleteRedaction(const QString& id);
    Q_INVOKABLE void undoLastRedaction();
    void updateRedaction(const QUuid& id, std::optional<QColor> color, std::optional<double> fontSize = {},
                         std::optional<QString> fontName = {}, std::optional<QColor> textBackgroundColor = {},
                         std::optional<QString> text = {});
    Q_INVOKABLE void clearRedactions();
    Q_INVOKABLE void moveLastRedaction(double dx, double dy);
    const RedactionArea* find(const QUuid& id) const;

    // ---- canvas ----
    Q_INVOKABLE void growInset(const QString& side, double amount);
    Q_INVOKABLE void resetCanvas();
    Q_INVOKABLE void setWhiteBackground() { setCanvasBackgroundColor(QColor(Qt::white)); }
    Q_INVOKABLE void setTransparentBackground() { setCanvasBackgroundColor(std::nullopt); }
    void addLegend(LegendSide side);
    Q_INVOKABLE void addLegend(const QString& side);

    // ---- rendering and delivery ----
    // The canvas with every area burnt in; fails when there is no image or
    // the redactions cannot be applied.
    Result<QImage, QString> applyRedactions() const;
    // Writes "<prefix>_<date><suffix>.png" and ".webp" on the Desktop,
    // replacing files of those names, and closes the editor. When the PNG
    // cannot be made or written nothing is written, the editor stays open and
    // editorMessage says why. A WebP copy that cannot be made (no encoder on
    // this system) or written costs only itself: the PNG stays, the editor
    // closes and the screenshot service's notice names the failure. Gives
    // the PNG path.
    Q_INVOKABLE QString saveToDesktop();
    // Replaces the image encoder of saveToDesktop (tests stand in for a
    // system without a WebP encoder).
    using Encoder = std::function<Result<QByteArray, QString>(const QImage&, const QByteArray& format)>;
    void setEncoder(Encoder encoder) { m_encoder = std::move(encoder); }
    Q_INVOKABLE bool copyToClipboard();
    Q_INVOKABLE void discard();
    Q_INVOKABLE void clearEditorMessage() { setEditorMessage({}); }
    // What the editor shows when a save or copy failed; the edit stays.
    void setEditorMessage(const QString& message);
    static QImage scaleImage(const QImage& image, ExportResolution resolution);
    static QString dateString();

    // The legend screen type for a root-view tab.
    Q_INVOKABLE static QString screenTypeForTab(int tab);

signals:
    void capturedImageChanged();
    void redactionsChanged();
    void isEditorOpenChanged();
    void showPrivacyNoticeChanged();
    void isEnabledChanged();
    void exportResolutionChanged();
    void includeBorderChanged();
    void isCapturingChanged();
    void isFlickdeckActiveChanged();
    void styleChanged();
    void canvasChanged();
    void legendChoiceChanged();
    void configChanged();
    void editorMessageChanged();

private:
    bool gate(CaptureType type);
    void setCapturing(bool on);
    void startAppWindowCapture();
    void startSelectionCapture();
    void cleanup();
    void finishSelection(const QString& tempPath);

    PrivacyScreenshotConfig m_config;
    QImage m_image;
    int m_imageRevision = 0;
    QList<RedactionArea> m_redactions;
    bool m_editorOpen = false;
    bool m_showNotice = false;
    bool m_enabled = false;
    ExportResolution m_resolution = ExportResolution::fullHD1080p;
    bool m_includeBorder = true;
    bool m_capturing = false;
    CaptureType m_pending = CaptureType::window;
    bool m_flickdeckActive = false;
    QColor m_selectedColor = QColor(0xFF, 0x3B, 0x30);
    QString m_fontName = QStringLiteral("Helvetica-Bold");
    double m_fontSize = 24;
    CanvasInsets m_insets;
    std::optional<QColor> m_background;
    LegendContentProvider::ScreenType m_screenType = LegendContentProvider::ScreenType::dashboard;
    LegendContentProvider::ContentType m_contentType = LegendContentProvider::ContentType::specs;
    QString m_editorMessage;
    double m_delayScale = 1.0;
    Encoder m_encoder;
};

} // namespace kv
