#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kv::PreviewRules {

// The viewer the detail pane puts in its preview frame.
enum class PaneViewer { media, pdf, text, thumbnail };
// The viewer of the full-window preview.
enum class ExpandedViewer { image, media, quickLook, pdf, text, card };

// The lower-cased text after the last dot of the last path component of a
// file URL or path ("logs.tar.gz" -> "gz"); empty when there is none.
QString extensionOf(const QString& urlOrPath);
// A found folder is told by its directory URL: a trailing slash.
bool isFolderUrl(const QString& url);
// The local path of a file URL (a plain path is returned as it is), without
// a folder's trailing slash.
QString localPath(const QString& urlOrPath);

PaneViewer paneViewerFor(const QString& extension);
ExpandedViewer expandedViewerFor(const QString& extension);
bool isArchiveExtension(const QString& extension);
bool isMediaExtension(const QString& extension);
bool isAudioExtension(const QString& extension);

// Tags of a file's reasons: longest first, a tag dropped when a kept one
// contains it (ignoring case), the rest in code-point order. `reasons` is
// given in the set's own order, which decides between tags of equal length.
QStringList deduplicateTags(const QStringList& reasons);

// The tags the pane shows: with no typed query and some selected keywords,
// only the tags related to a selected keyword (all when none is).
QStringList displayedTags(const QStringList& reasons, const QString& userQuery, const QStringList& selectedKeywords);

// The term the pane's PDF and text viewers highlight: the active keyword,
// else the typed query, else the first reason; empty when there is none.
QString paneSearchTerm(const QString& activeKeyword, const QString& userQuery, const QStringList& reasons);

// Identity of a PDF or text viewer: a change rebuilds the viewer.
QString viewerIdentity(const QString& url, const QString& term, const QString& suffix = {});

} // namespace kv::PreviewRules

namespace kv {

// The same rules for the views (singleton "PreviewRules").
class PreviewRulesQml : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString extensionOf(const QString& url) const { return PreviewRules::extensionOf(url); }
    Q_INVOKABLE bool isFolderUrl(const QString& url) const { return PreviewRules::isFolderUrl(url); }
    Q_INVOKABLE QString localPath(const QString& url) const { return PreviewRules::localPath(url); }
    Q_INVOKABLE QString fileUrl(const QString& path) const;
    // An image element's source for the picture at `path`: the picture
    // provider's (Thumbnails::pictureSource), which reads regular files only
    // and takes the name's own bytes.
    Q_INVOKABLE QString imageSource(const QString& path) const;
    // "media", "pdf", "text" or "thumbnail".
    Q_INVOKABLE QString paneViewer(const QString& url) const;
    // "image", "media", "quickLook", "pdf", "text" or "card".
    Q_INVOKABLE QString expandedViewer(const QString& url) const;
    Q_INVOKABLE bool isArchive(const QString& url) const;
    Q_INVOKABLE bool isMedia(const QString& url) const;
    Q_INVOKABLE bool isAudio(const QString& url) const;
    Q_INVOKABLE QStringList displayedTags(const QStringList& reasons, const QString& userQuery,
                                          const QStringList& selectedKeywords) const
    {
        return PreviewRules::displayedTags(reasons, userQuery, selectedKeywords);
    }
    Q_INVOKABLE QString paneSearchTerm(const QString& activeKeyword, const QString& userQuery,
                                       const QStringList& reasons) const
    {
        return PreviewRules::paneSearchTerm(activeKeyword, userQuery, reasons);
    }
    Q_INVOKABLE QString viewerIdentity(const QString& url, const QString& term, const QString& suffix = {}) const
    {
        return PreviewRules::viewerIdentity(url, term, suffix);
    }
    // The folder that holds the item, as a path.
    Q_INVOKABLE QString containingFolder(const QString& url) const;
    Q_INVOKABLE QString fileName(const QString& url) const;
    // A name as one line, with "⏎" for each line break in it.
    Q_INVOKABLE QString oneLine(const QString& name) const;
};

} // namespace kv
