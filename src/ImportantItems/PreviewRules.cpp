#include "ImportantItems/PreviewRules.h"

#include <QLocale>
#include <QSet>
#include <QUrl>
#include <algorithm>

namespace kv::PreviewRules {

namespace {

bool in(const QString& ext, std::initializer_list<const char*> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == QLatin1String(e); });
}

constexpr std::initializer_list<const char*> mediaList = {"mp4", "mov", "m4v", "mp3", "wav", "m4a", "aiff", "flac"};
constexpr std::initializer_list<const char*> audioList = {"mp3", "wav", "m4a", "aiff", "flac"};
constexpr std::initializer_list<const char*> paneTextList = {"txt", "md",    "json", "xml", "html", "css", "js",
                                                             "ts",  "swift", "c",    "cpp", "h",    "py",  "sh",
                                                             "yml", "yaml",  "log",  "csv", "rtf"};
constexpr std::initializer_list<const char*> archiveList = {"zip", "rar", "7z", "tar", "gz"};
constexpr std::initializer_list<const char*> imageList = {"png", "jpg", "jpeg", "heic", "svg", "webp", "gif"};
constexpr std::initializer_list<const char*> quickLookList = {"pages", "key", "numbers", "rtfd"};

bool localizedContains(const QString& haystack, const QString& needle)
{
    return QLocale().toLower(haystack).contains(QLocale().toLower(needle));
}

} // namespace

QString localPath(const QString& urlOrPath)
{
    QString path = urlOrPath.startsWith(QLatin1String("file:")) ? QUrl(urlOrPath).toLocalFile() : urlOrPath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString extensionOf(const QString& urlOrPath)
{
    const QString path = localPath(urlOrPath);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name that is only a dot and a word (".bashrc") has no extension.
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

bool isFolderUrl(const QString& url) { return url.size() > 1 && url.endsWith(QLatin1Char('/')); }

bool isArchiveExtension(const QString& ext) { return in(ext, archiveList); }
bool isMediaExtension(const QString& ext) { return in(ext, mediaList); }
bool isAudioExtension(const QString& ext) { return in(ext, audioList); }

PaneViewer paneViewerFor(const QString& ext)
{
    if (in(ext, mediaList))
        return PaneViewer::media;
    if (ext == QLatin1String("pdf"))
        return PaneViewer::pdf;
    if (in(ext, paneTextList))
        return PaneViewer::text;
    return PaneViewer::thumbnail;
}

ExpandedViewer expandedViewerFor(const QString& ext)
{
    if (in(ext, imageList))
        return ExpandedViewer::image;
    if (in(ext, mediaList))
        return ExpandedViewer::media;
    if (in(ext, quickLookList))
        return ExpandedViewer::quickLook;
    if (ext == QLatin1String("pdf"))
        return ExpandedViewer::pdf;
    if (in(ext, paneTextList) || ext == QLatin1String("doc") || ext == QLatin1String("docx"))
        return ExpandedViewer::text;
    return ExpandedViewer::card;
}

QStringList deduplicateTags(const QStringList& reasons)
{
    QStringList sorted = reasons;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList kept;
    QStringList keptLower;
    for (const QString& tag : sorted) {
        const QString lower = tag.toLower();
        if (std::any_of(keptLower.cbegin(), keptLower.cend(), [&](const QString& k) { return k.contains(lower); }))
            continue;
        kept << tag;
        keptLower << lower;
    }
    std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C) < b.normalized(QString::NormalizationForm_C);
    });
    return kept;
}

QStringList displayedTags(const QStringList& reasons, const QString& userQuery, const QStringList& selectedKeywords)
{
    const QStringList tags = deduplicateTags(reasons);
    if (!userQuery.isEmpty() || selectedKeywords.isEmpty())
        return tags;
    QStringList passing;
    for (const QString& tag : tags) {
        const bool related = std::any_of(selectedKeywords.cbegin(), selectedKeywords.cend(), [&](const QString& k) {
            return localizedContains(k, tag) || localizedContains(tag, k);
        });
        if (related)
            passing << tag;
    }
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

QString PreviewRulesQml::fileUrl(const QString& path) const { return QUrl::fromLocalFile(path).toString(); }

QString PreviewRulesQml::paneViewer(const QString& url) const
{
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
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString PreviewRulesQml::fileName(const QString& url) const
{
    const QString path = PreviewRules::localPath(url);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace kv
