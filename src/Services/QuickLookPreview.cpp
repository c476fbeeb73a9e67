#include "Services/QuickLookPreview.h"

#include "Format/ByteFormat.h"
#include "Format/NameText.h"
#include "Search/DocumentText.h"
#include "Platform/Paths.h"
#include "Platform/PictureInput.h"
#include "Platform/RegularFile.h"
#include "Platform/Thumbnails.h"
#include "Format/FileKinds.h"
#include "Platform/VideoFrame.h"
#include "Platform/Workspace.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>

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

// Also the window's title and what assistive technology reads, which leave
// the program as UTF-8.
QString QuickLookPreview::fileName() const { return NameText::readable(NameText::oneLine(Paths::fileName(m_path))); }

QString QuickLookPreview::imageSource() const
{
    return Thumbnails::pictureSource(m_path);
}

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

namespace {

// The file's type by its name and its first bytes. Paths go to the system as
// their own bytes (a name need not be UTF-8), and only a regular file is
// read, so a pipe in a file's place never holds the window. `st` is the
// name's own (lstat): a link is shown as a link, its target never read.
QMimeType mimeTypeOf(const QString& path, const struct stat& st)
{
    static const QMimeDatabase db;
    if (S_ISDIR(st.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/directory"));
    if (S_ISLNK(st.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/symlink"));
    QFile file;
    if (S_ISREG(st.st_mode) && RegularFile::openForReading(file, path, nullptr, O_NOFOLLOW))
        return db.mimeTypeForFileNameAndData(Paths::fileName(path), &file);
    return db.mimeTypeForFile(Paths::fileName(path), QMimeDatabase::MatchExtension);
}

} // namespace

QString QuickLookPreview::kindOf(const QString& path)
{
    struct stat st {};
    if (::lstat(Paths::toNative(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("other");
    const QMimeType type = mimeTypeOf(path, st);
    const QList<QByteArray> imageTypes = QImageReader::supportedMimeTypes();
    // A picture only when a reader takes its first bytes: a damaged file
    // named like one shows its facts, as any file we cannot show.
    if (imageTypes.contains(type.name().toLatin1()))
        return PictureFile(path, O_NOFOLLOW).reader().canRead() ? QStringLiteral("image") : QStringLiteral("other");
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
    struct stat st {};
    const bool there = ::lstat(Paths::toNative(path).constData(), &st) == 0;
    m_video = there && S_ISREG(st.st_mode) && m_kind == QLatin1String("other") && VideoFrame::isVideo(path);
    const FileKinds::Kind kind = FileKinds::kindOfExtension(FileKinds::extension(path).toLower(), FileKinds::Preview);
    m_media = there && S_ISREG(st.st_mode) && m_kind == QLatin1String("other") &&
              (kind == FileKinds::Kind::Audio || kind == FileKinds::Kind::Video);
    if (!there)
        m_details = QStringLiteral("The file is no longer there.");
    else if (S_ISDIR(st.st_mode))
        m_details = QStringLiteral("Folder");
    else
        m_details = mimeTypeOf(path, st).comment() + QStringLiteral(" — ") + ByteFormat::file(st.st_size);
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
    m_video = false;
    m_media = false;
    if (wasSet)
        emit changed();
}

} // namespace kv
