/*
 * Decides how a found file is previewed and labelled. A URL or path is reduced to a local path,
 * then to an extension, and the extension's kind picks the viewer for the pane or the full window.
 * Separate rules thin out the reason tags and choose the term to highlight. The free functions
 * keep no state; the QML class at the end wraps them, turning viewer enums into strings and paths
 * into display names.
 */
#include "ImportantItems/PreviewRules.h"

#include "Format/FileKinds.h"
#include "Format/NameText.h"
#include "Format/TextOrder.h"
#include "Platform/Paths.h"
#include "Platform/Thumbnails.h"

#include <QLocale>
#include <QUrl>
#include <algorithm>

namespace kv::PreviewRules {

namespace {

using FileKinds::Kind;

Kind previewKind(const QString& ext) { return FileKinds::kindOfExtension(ext, FileKinds::Preview); }

bool isMedia(Kind k) { return k == Kind::Audio || k == Kind::Video; }

// What the text viewer shows whole; word-processor files only in the full preview.
bool isPlainText(Kind k) { return k == Kind::Text || k == Kind::Code || k == Kind::Log || k == Kind::Spreadsheet; }

// Lowers both sides by the default locale's rules, unlike the locale-independent toLower in
// deduplicateTags. An empty needle is found in every haystack.
bool localizedContains(const QString& haystack, const QString& needle)
{
    return QLocale().toLower(haystack).contains(QLocale().toLower(needle));
}

} // namespace

QString localPath(const QString& urlOrPath)
{
    QString path = Paths::fromUrlOrPath(urlOrPath);
    // The size check keeps the root "/" from becoming empty; repeated slashes all go, so "/a/b//"
    // gives "/a/b".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString extensionOf(const QString& urlOrPath)
{
    return FileKinds::extension(localPath(urlOrPath));
}

// Needs the URL as it was given, since localPath strips the slash tested here. A lone "/" does not
// count as a folder.
bool isFolderUrl(const QString& url) { return url.size() > 1 && url.endsWith(QLatin1Char('/')); }

bool isArchiveExtension(const QString& ext) { return previewKind(ext) == Kind::Archive; }
bool isMediaExtension(const QString& ext) { return isMedia(previewKind(ext)); }
bool isAudioExtension(const QString& ext) { return previewKind(ext) == Kind::Audio; }

PaneViewer paneViewerFor(const QString& ext)
{
    const Kind kind = previewKind(ext);
    if (isMedia(kind))
        return PaneViewer::media;
    if (kind == Kind::Pdf)
        return PaneViewer::pdf;
    if (isPlainText(kind))
        return PaneViewer::text;
    return PaneViewer::thumbnail;
}

ExpandedViewer expandedViewerFor(const QString& ext)
{
    const Kind kind = previewKind(ext);
    if (kind == Kind::Image)
        return ExpandedViewer::image;
    if (isMedia(kind))
        return ExpandedViewer::media;
    // Asked of a separate table, and before the PDF and text cases, so an extension listed there
    // gets quickLook even when its preview kind is Pdf or Text. Images and media are settled
    // earlier and never reach it.
    if (FileKinds::kindOfExtension(ext, FileKinds::PreviewQuickLook) != Kind::None)
        return ExpandedViewer::quickLook;
    if (kind == Kind::Pdf)
        return ExpandedViewer::pdf;
    if (isPlainText(kind) || kind == Kind::Document)
        return ExpandedViewer::text;
    return ExpandedViewer::card;
}

QStringList deduplicateTags(const QStringList& reasons)
{
    QStringList sorted = reasons;
    // Longest first means a tag can only be contained in one already kept. The stable sort leaves
    // equal lengths in input order, so of "Tax" and "TAX" the first given survives.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList kept;
    QStringList keptLower;
    for (const QString& tag : sorted) {
        const QString lower = tag.toLower();
        // With "tax", "Tax Return" and "return", "Tax Return" is kept first and the other two are
        // dropped as parts of it.
        if (std::any_of(keptLower.cbegin(), keptLower.cend(), [&](const QString& k) { return k.contains(lower); }))
            continue;
        kept << tag;
        keptLower << lower;
    }
    TextOrder::sortTexts(kept);
    return kept;
}

QStringList displayedTags(const QStringList& reasons, const QString& userQuery, const QStringList& selectedKeywords)
{
    const QStringList tags = deduplicateTags(reasons);
    if (!userQuery.isEmpty() || selectedKeywords.isEmpty())
        return tags;
    QStringList passing;
    for (const QString& tag : tags) {
        // Containment counts in either direction: the keyword "tax" keeps the tag "tax return",
        // and the keyword "tax return" keeps the tag "tax".
        const bool related = std::any_of(selectedKeywords.cbegin(), selectedKeywords.cend(), [&](const QString& k) {
            return localizedContains(k, tag) || localizedContains(tag, k);
        });
        if (related)
            passing << tag;
    }
    // A filter that matches nothing is ignored, so a file with reasons still shows its tags.
    return passing.isEmpty() ? tags : passing;
}

QString paneSearchTerm(const QString& activeKeyword, const QString& userQuery, const QStringList& reasons)
{
    if (!activeKeyword.isEmpty())
        return activeKeyword;
    if (!userQuery.isEmpty())
        return userQuery;
    return reasons.isEmpty() ? QString() : reasons.first();
}

QString viewerIdentity(const QString& url, const QString& term, const QString& suffix)
{
    return url + QLatin1Char('-') + term + suffix;
}

} // namespace kv::PreviewRules

namespace kv {

QString PreviewRulesQml::fileUrl(const QString& path) const { return Paths::fileUrl(path); }

QString PreviewRulesQml::imageSource(const QString& path) const { return Thumbnails::pictureSource(path); }

QString PreviewRulesQml::paneViewer(const QString& url) const
{
    // The switch has no default; the last enumerator breaks out to the return below, which serves
    // as the fallback.
    switch (PreviewRules::paneViewerFor(PreviewRules::extensionOf(url))) {
    case PreviewRules::PaneViewer::media: return QStringLiteral("media");
    case PreviewRules::PaneViewer::pdf: return QStringLiteral("pdf");
    case PreviewRules::PaneViewer::text: return QStringLiteral("text");
    case PreviewRules::PaneViewer::thumbnail: break;
    }
    return QStringLiteral("thumbnail");
}

QString PreviewRulesQml::expandedViewer(const QString& url) const
{
    switch (PreviewRules::expandedViewerFor(PreviewRules::extensionOf(url))) {
    case PreviewRules::ExpandedViewer::image: return QStringLiteral("image");
    case PreviewRules::ExpandedViewer::media: return QStringLiteral("media");
    case PreviewRules::ExpandedViewer::quickLook: return QStringLiteral("quickLook");
    case PreviewRules::ExpandedViewer::pdf: return QStringLiteral("pdf");
    case PreviewRules::ExpandedViewer::text: return QStringLiteral("text");
    case PreviewRules::ExpandedViewer::card: break;
    }
    return QStringLiteral("card");
}

bool PreviewRulesQml::isArchive(const QString& url) const
{
    return PreviewRules::isArchiveExtension(PreviewRules::extensionOf(url));
}
bool PreviewRulesQml::isMedia(const QString& url) const
{
    return PreviewRules::isMediaExtension(PreviewRules::extensionOf(url));
}
bool PreviewRulesQml::isAudio(const QString& url) const
{
    return PreviewRules::isAudioExtension(PreviewRules::extensionOf(url));
}

QString PreviewRulesQml::containingFolder(const QString& url) const
{
    const QString path = PreviewRules::localPath(url);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Covers both no slash (-1) and an item directly under the root (0): "/notes.txt" gives "/",
    // while "/home/a/b/" gives "/home/a".
    return NameText::oneLine(slash <= 0 ? QStringLiteral("/") : path.left(slash));
}

QString PreviewRulesQml::fileName(const QString& url) const
{
    const QString path = PreviewRules::localPath(url);
    // Without a slash, lastIndexOf gives -1, so the cut starts at 0 and the whole text is the
    // name. The root "/" leaves an empty name.
    return NameText::oneLine(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

QString PreviewRulesQml::oneLine(const QString& name) const { return NameText::oneLine(name); }

} // namespace kv
