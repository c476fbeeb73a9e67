#include "Services/QuickLookPreview.h"

#include "Format/ByteFormat.h"
#include "Search/DocumentText.h"
#include "Platform/Workspace.h"
#include "Platform/RegularFile.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

namespace kv {

QuickLookPreview& QuickLookPreview::shared()
{
    static QuickLookPreview instance;
    return instance;
}

QuickLookPreview::QuickLookPreview(QObject* parent) : QObject(parent)
{
    revealFallback = [](const QString& path) { Workspace::reveal(path); };
}

QString QuickLookPreview::fileName() const { return QFileInfo(m_path).fileName(); }

void QuickLookPreview::setHasPanel(bool on)
{
    if (m_hasPanel == on)
        return;
    m_hasPanel = on;
    emit hasPanelChanged();
}

void QuickLookPreview::setPanelVisible(bool on)
{
    if (m_panelVisible == on)
        return;
    m_panelVisible = on;
    emit panelVisibleChanged();
}

QString QuickLookPreview::kindOf(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return QStringLiteral("other");
    const QMimeType type = RegularFile::mimeTypeOf(path);
    const QList<QByteArray> imageTypes = QImageReader::supportedMimeTypes();
    if (imageTypes.contains(type.name().toLatin1()))
        return QStringLiteral("image");
    if (type.inherits(QStringLiteral("text/plain")))
        return QStringLiteral("text");
    return QStringLiteral("other");
}

void QuickLookPreview::showFile(const QString& path)
{
    if (!m_hasPanel) {
        if (revealFallback)
            revealFallback(path);
        return;
    }
    closePreview();
    m_path = path;
    m_active = true;
    m_kind = kindOf(path);
    m_text.clear();
    if (m_kind == QLatin1String("text")) {
        // A text name does not make text content: binary bytes get the
        // file's facts, not a screen of garbage.
        const DocumentText read = extractPlainText(path, textLimit);
        if (read.readable && !read.text.contains(QChar(0)))
            m_text = read.truncated ? read.text + QStringLiteral("\n…") : read.text;
        else
            m_kind = QStringLiteral("other");
    }
    const QFileInfo fi(path);
    const QString comment = fi.isDir() ? QStringLiteral("Folder") : RegularFile::mimeTypeOf(path).comment();
    if (!fi.exists())
        m_details = QStringLiteral("The file is no longer there.");
    else
        m_details = fi.isDir() ? comment : comment + QStringLiteral(" — ") + ByteFormat::file(fi.size());
    emit changed();
    emit presentRequested();
}

void QuickLookPreview::closePreview()
{
    const bool wasSet = m_active || !m_path.isEmpty();
    m_active = false;
    m_path.clear();
    m_kind.clear();
    m_text.clear();
    m_details.clear();
    if (wasSet)
        emit changed();
}

} // namespace kv
