#pragma once

#include "Marketing/LegendContent.h"
#include "Marketing/PrivacyKitCapture.h"
#include "Marketing/PrivacyKitConfig.h"
#include "Marketing/PrivacyKitEdit.h"
#include "Marketing/PrivacyKitExport.h"
#include "Marketing/RedactionArea.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <optional>

namespace kv {

class ScreenshotService;

// The privacy screenshot kit: captures the application's window or an area
// of the screen, keeps the redactions and annotations laid over it, renders,
// saves and copies the result. One instance; used on the main thread.
// The picture under edit is edit(); capture() fills it and exporter() hands
// it over. The kit holds the configuration, the switch, the editor's
// visibility and the choices that outlast one edit (colour, font, legend).
class PrivacyScreenshotKit : public QObject {
    Q_OBJECT
    Q_PROPERTY(kv::PrivacyKitEdit* edit READ editForQml CONSTANT)
    Q_PROPERTY(kv::PrivacyKitCapture* capture READ captureForQml CONSTANT)
    Q_PROPERTY(kv::PrivacyKitExport* exporter READ exporterForQml CONSTANT)
    Q_PROPERTY(bool isEditorOpen READ isEditorOpen WRITE setEditorOpen NOTIFY isEditorOpenChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool isFlickdeckActive READ isFlickdeckActive WRITE setFlickdeckActive NOTIFY isFlickdeckActiveChanged)
    Q_PROPERTY(QColor selectedColor READ selectedColor WRITE setSelectedColor NOTIFY styleChanged)
    Q_PROPERTY(QString selectedFontName READ selectedFontName WRITE setSelectedFontName NOTIFY styleChanged)
    Q_PROPERTY(double selectedFontSize READ selectedFontSize WRITE setSelectedFontSize NOTIFY styleChanged)
    Q_PROPERTY(QString selectedScreenType READ selectedScreenTypeRaw WRITE setSelectedScreenTypeRaw NOTIFY legendChoiceChanged)
    Q_PROPERTY(QString selectedContentType READ selectedContentTypeRaw WRITE setSelectedContentTypeRaw NOTIFY legendChoiceChanged)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY configChanged)
    Q_PROPERTY(QString privacyTitle READ privacyTitle NOTIFY configChanged)
    Q_PROPERTY(QString privacyMessage READ privacyMessage NOTIFY configChanged)
    Q_PROPERTY(QString appName READ appName NOTIFY configChanged)
    Q_PROPERTY(QStringList screenTypes READ screenTypes CONSTANT)
    Q_PROPERTY(QStringList contentTypes READ contentTypes CONSTANT)
public:
    using CaptureType = PrivacyKitCapture::CaptureType;
    using LegendSide = PrivacyKitEdit::LegendSide;

    // The services the kit uses, none of them owned.
    struct Services {
        ScreenshotService* screenshots = nullptr;
        // The process-wide instances, as the window's kit uses them.
        static Services shared();
    };
    static PrivacyScreenshotKit& shared();
    explicit PrivacyScreenshotKit(QObject* parent = nullptr);
    PrivacyScreenshotKit(const Services& services, QObject* parent);

    PrivacyKitEdit& edit() { return m_edit; }
    const PrivacyKitEdit& edit() const { return m_edit; }
    PrivacyKitCapture& capture() { return m_capture; }
    const PrivacyKitCapture& capture() const { return m_capture; }
    PrivacyKitExport& exporter() { return m_export; }
    const PrivacyKitExport& exporter() const { return m_export; }

    const PrivacyScreenshotConfig& config() const { return m_config; }
    // Where captures are taken and saved captures are shown.
    ScreenshotService& screenshots() const { return *m_services.screenshots; }
    bool isEditorOpen() const { return m_editorOpen; }
    void setEditorOpen(bool on);
    bool isEnabled() const { return m_enabled; }
    bool isFlickdeckActive() const { return m_flickdeckActive; }
    void setFlickdeckActive(bool on);
    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor& c);
    QString selectedFontName() const { return m_fontName; }
    void setSelectedFontName(const QString& name);
    double selectedFontSize() const { return m_fontSize; }
    void setSelectedFontSize(double size);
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
    QStringList screenTypes() const { return LegendContentProvider::screenTypeNames(); }
    QStringList contentTypes() const { return LegendContentProvider::contentTypeNames(); }

    Q_INVOKABLE void configure(const QString& appName, const QColor& accentColor, const QString& privacyMessage = {});
    // The application's configuration, used at launch and by the root view.
    Q_INVOKABLE void configureForApp();
    Q_INVOKABLE void setEnabled(bool enabled);
    // Neither changes anything: the floating panel is shown and hidden by its
    // own controller.
    Q_INVOKABLE void showFloatingButton() {}
    Q_INVOKABLE void hideFloatingButton() {}

    // Adds an area to the edit in the selected colour, font and size unless
    // the call gives its own.
    void addRedaction(const QRectF& rect, RedactionType type, std::optional<QPointF> startPoint = {},
                      std::optional<QPointF> endPoint = {}, std::optional<QList<QPointF>> pathPoints = {},
                      std::optional<QString> text = {}, std::optional<QColor> textBackgroundColor = {},
                      std::optional<QColor> customColor = {}, std::optional<double> fontSize = {},
                      bool isLegend = false);
    // Lays the selected screen's legend text on `side` of the edit.
    void addLegend(LegendSide side);
    Q_INVOKABLE void addLegend(const QString& side);
    // Ends the edit without handing it over.
    Q_INVOKABLE void discard() { cleanup(); }

    // The legend screen type for a root-view tab.
    Q_INVOKABLE static QString screenTypeForTab(int tab);

signals:
    void isEditorOpenChanged();
    void isEnabledChanged();
    void isFlickdeckActiveChanged();
    void styleChanged();
    void legendChoiceChanged();
    void configChanged();

private:
    PrivacyKitEdit* editForQml() { return &m_edit; }
    PrivacyKitCapture* captureForQml() { return &m_capture; }
    PrivacyKitExport* exporterForQml() { return &m_export; }
    void cleanup();

    Services m_services;
    PrivacyScreenshotConfig m_config;
    PrivacyKitEdit m_edit;
    PrivacyKitCapture m_capture;
    PrivacyKitExport m_export;
    bool m_editorOpen = false;
    bool m_enabled = false;
    bool m_flickdeckActive = false;
    QColor m_selectedColor = editorRed();
    QString m_fontName = QStringLiteral("Helvetica-Bold");
    double m_fontSize = 24;
    LegendContentProvider::ScreenType m_screenType = LegendContentProvider::ScreenType::dashboard;
    LegendContentProvider::ContentType m_contentType = LegendContentProvider::ContentType::specs;
};

} // namespace kv
