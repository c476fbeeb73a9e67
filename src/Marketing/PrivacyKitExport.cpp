#include "Marketing/PrivacyKitExport.h"

#include "Marketing/MarketingImages.h"
#include "Marketing/PrivacyKitEdit.h"

#include "Marketing/ScreenshotService.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/SystemSound.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace kv {

// Rendering the edit and handing it over: saved files and the clipboard.

PrivacyKitExport::PrivacyKitExport(const PrivacyScreenshotConfig& config, const PrivacyKitEdit& edit,
                                 ScreenshotService& screenshots, QObject* parent)
    : QObject(parent), m_config(config), m_edit(edit), m_screenshots(screenshots)
{
}

void PrivacyKitExport::setExportResolution(ExportResolution r)
{
    if (r == m_resolution)
        return;
    m_resolution = r;
    emit exportResolutionChanged();
}

void PrivacyKitExport::setExportResolutionRaw(const QString& raw)
{
    if (auto r = exportResolutionFromRaw(raw))
        setExportResolution(*r);
}

void PrivacyKitExport::setIncludeBorder(bool on)
{
    if (on == m_includeBorder)
        return;
    m_includeBorder = on;
    emit includeBorderChanged();
}

void PrivacyKitExport::setEditorMessage(const QString& message)
{
    if (message == m_editorMessage)
        return;
    m_editorMessage = message;
    emit editorMessageChanged();
}

Result<QImage, QString> PrivacyKitExport::applyRedactions() const
{
    return m_edit.render(m_includeBorder, m_config.accentColor);
}

QImage PrivacyKitExport::scaleImage(const QImage& image, ExportResolution resolution)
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

QString PrivacyKitExport::dateString()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString PrivacyKitExport::saveToDesktop()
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
        m_screenshots.showNotice(
            QStringLiteral("The screenshot was saved as \u201c%1\u201d, but its WebP copy was not: %2")
                .arg(QFileInfo(pngPath.value()).fileName(), webpPath.error()));
    }
    m_screenshots.revealCapture(pngPath.value());
    emit delivered();
    return pngPath.value();
}

bool PrivacyKitExport::copyToClipboard()
{
    if (!m_edit.hasImage())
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
    emit delivered();
    return true;
}

} // namespace kv
