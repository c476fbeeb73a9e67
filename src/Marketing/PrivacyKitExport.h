#pragma once

#include "Marketing/ExportResolution.h"
#include "Marketing/PrivacyKitConfig.h"
#include "Platform/Result.h"

#include <QImage>
#include <QObject>
#include <functional>

namespace kv {

class PrivacyKitEdit;
class ScreenshotService;

// Renders the privacy screenshot kit's edit and hands it over: files on the
// Desktop or the clipboard. Keeps the output choices and what the editor
// shows when a hand-over failed. A hand-over that succeeded emits
// delivered(), which ends the edit. Used on the main thread.
class PrivacyKitExport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString exportResolution READ exportResolutionRaw WRITE setExportResolutionRaw NOTIFY exportResolutionChanged)
    Q_PROPERTY(bool includeBorder READ includeBorder WRITE setIncludeBorder NOTIFY includeBorderChanged)
    Q_PROPERTY(QString editorMessage READ editorMessage NOTIFY editorMessageChanged)
public:
    // `config` and `edit` outlive the export (the kit owns all three); the
    // window captures, notices and reveals go through `screenshots`.
    PrivacyKitExport(const PrivacyScreenshotConfig& config, const PrivacyKitEdit& edit, ScreenshotService& screenshots,
                    QObject* parent = nullptr);

    ExportResolution exportResolution() const { return m_resolution; }
    void setExportResolution(ExportResolution r);
    QString exportResolutionRaw() const { return rawValue(m_resolution); }
    void setExportResolutionRaw(const QString& raw);
    bool includeBorder() const { return m_includeBorder; }
    void setIncludeBorder(bool on);
    QString editorMessage() const { return m_editorMessage; }
    // What the editor shows when a save or copy failed; the edit stays.
    void setEditorMessage(const QString& message);
    Q_INVOKABLE void clearEditorMessage() { setEditorMessage({}); }

    // The canvas with every area burnt in, framed as chosen; fails when
    // there is no image or the redactions cannot be applied.
    Result<QImage, QString> applyRedactions() const;
    // Writes "<prefix>_<date><suffix>.png" and ".webp" on the Desktop,
    // replacing files of those names, and ends the edit. When the PNG cannot
    // be made or written nothing is written, the edit stays and
    // editorMessage says why. A WebP copy that cannot be made (no encoder on
    // this system) or written costs only itself: the PNG stays, the edit
    // ends and the screenshot service's notice names the failure. Gives the
    // PNG path.
    Q_INVOKABLE QString saveToDesktop();
    // Replaces the image encoder of saveToDesktop (tests stand in for a
    // system without a WebP encoder).
    using Encoder = std::function<Result<QByteArray, QString>(const QImage&, const QByteArray& format)>;
    void setEncoder(Encoder encoder) { m_encoder = std::move(encoder); }
    Q_INVOKABLE bool copyToClipboard();
    static QImage scaleImage(const QImage& image, ExportResolution resolution);
    static QString dateString();

signals:
    void exportResolutionChanged();
    void includeBorderChanged();
    void editorMessageChanged();
    // The edit was saved or copied.
    void delivered();

private:
    const PrivacyScreenshotConfig& m_config;
    const PrivacyKitEdit& m_edit;
    ScreenshotService& m_screenshots;
    ExportResolution m_resolution = ExportResolution::fullHD1080p;
    bool m_includeBorder = true;
    QString m_editorMessage;
    Encoder m_encoder;
};

} // namespace kv
