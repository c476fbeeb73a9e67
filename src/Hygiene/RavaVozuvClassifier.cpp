#include "Hygiene/RavaVozuvClassifier.h"

#include "Format/FileKinds.h"
#include "Platform/Background.h"
#include "Platform/Paths.h"
#include "Platform/SystemFolders.h"
#include "Search/TextCache.h"
#include "Search/TextMatch.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace kv {

namespace RavaVozuvLists {

const QStringList& defaultSmartKeywords()
{
    static const QStringList list = {
        "tax return", "passport", "survey", "license", "birth certificate", "marriage certificate",
        "social security", "resume", "cv", "1040", "1099", "w2", "w-2", "contract", "agreement", "invoice",
        "receipt", "driver license", "driver's license", "passwords", "password", "user name", "username",
        "credential", "bank statement", "financial statement", "mortgage", "budget", "proposal", "offer"};
    return list;
}

const QStringList& wholeWordKeywords()
{
    static const QStringList list = {"matic", "ether", "ripple", "ledger", "polygon", "foundation", "rainbow",
                                     "phantom"};
    return list;
}

const QStringList& skippedPathParts()
{
    static const QStringList list = {"/System/", "/.git/", "/.Trash/", "/node_modules/", "/Caches/", "/.npm/",
                                     "/.yarn/", "/Pods/", "/.svn/", "/.hg/", "/DerivedData/", "/.build/",
                                     "/__pycache__/", "/venv/", "/.venv/", "/dist/", "/build/", "/tmp/", "/var/",
                                     "/private/"};
    return list;
}

const QStringList& contentCheckExtensions()
{
    static const QStringList list = FileKinds::extensions(FileKinds::TextSearch);
    return list;
}

} // namespace RavaVozuvLists

int characterCount(const QString& s)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

bool isWholeWordKeyword(const QString& keyword)
{
    return characterCount(keyword) <= 4 || RavaVozuvLists::wholeWordKeywords().contains(keyword.toLower());
}

QString capitalizedKeyword(const QString& keyword)
{
    QString out = keyword.toLower();
    bool startOfWord = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isSpace()) {
            startOfWord = true;
        } else if (startOfWord) {
            out[i] = out[i].toUpper();
            startOfWord = false;
        }
    }
    return out;
}

bool isStemName(const QString& fileName)
{
    const QString lower = fileName.toLower();
    qsizetype i = 0;
    while (i < lower.size()) {
        while (i < lower.size() && !lower[i].isLetterOrNumber())
            ++i;
        const qsizetype start = i;
        while (i < lower.size() && lower[i].isLetterOrNumber())
            ++i;
        const QStringView word = QStringView(lower).mid(start, i - start);
        if (word == u"stem" || word == u"stems")
            return true;
    }
    return false;
}

PathMatch isPotentiallyImportantSync(const QString& path, const QStringList& activeKeywords, const QStringList& ignored)
{
    PathMatch m;
    const QString lowerPath = path.toLower();
    for (const QString& keyword : activeKeywords) {
        const QString lower = keyword.toLower();
        const bool skip = std::any_of(ignored.begin(), ignored.end(),
                                      [&](const QString& i) { return i.toLower() == lower; });
        if (!skip && lowerPath.contains(lower))
            m.keywords << keyword;
    }
    m.matched = !m.keywords.isEmpty();
    return m;
}

ContentCheck checkTextForKeywords(const QString& text, const QStringList& keywords)
{
    ContentCheck c;
    c.searched = true;
    if (text.isEmpty() || keywords.isEmpty())
        return c;
    QStringList folded;
    std::vector<char> wholeWord;
    for (const QString& k : keywords) {
        folded << foldCase(k);
        wholeWord.push_back(isWholeWordKeyword(k));
    }
    // Occurrences of one keyword do not overlap: the next is looked for after
    // the end of the previous one, as a sequential search would.
    std::vector<qsizetype> resumeAt(size_t(keywords.size()), 0);
    const QString foldedText = foldCase(text);
    KeywordScanner(folded).scan(foldedText, [&](int k, qsizetype start, qsizetype end) {
        if (start < resumeAt[size_t(k)] || folded[k].isEmpty())
            return;
        if (wholeWord[size_t(k)] && !(isWordBoundary(foldedText, start) && isWordBoundary(foldedText, end)))
            return;
        resumeAt[size_t(k)] = end;
        ++c.hits;
        const QString cap = capitalizedKeyword(keywords[k]);
        c.matched.insert(cap);
        if (!c.snippets.contains(cap)) {
            const qsizetype from = std::max<qsizetype>(0, start - 30);
            const qsizetype to = std::min<qsizetype>(text.size(), end + 50);
            QString excerpt = text.mid(from, to - from);
            excerpt.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
            c.snippets.insert(cap, QStringLiteral("...") + excerpt.trimmed() + QStringLiteral("..."));
        }
    });
    return c;
}

ContentCheck checkContentForKeywordsSync(TextCache& texts, const QString& path, const QStringList& keywords,
                                         qsizetype maxChars)
{
    if (!RavaVozuvLists::contentCheckExtensions().contains(FileKinds::extension(path)))
        return {};
    const DocumentText d = texts.text(path, maxChars);
    if (!d.readable) {
        ContentCheck c;
        c.searched = true;
        c.readable = false;
        c.error = d.error;
        return c;
    }
    ContentCheck c = checkTextForKeywords(d.text, keywords);
    c.truncated = d.truncated;
    return c;
}

QString resultSourceName(ResultSource source)
{
    // The log is read by the user: the name query is named for what it
    // searches, not after the other system's index.
    return source == ResultSource::content ? QStringLiteral("content") : QStringLiteral("filename");
}

namespace {

std::optional<RavaVozuvCategory> categoryByExtension(const QString& ext, const QString& lowerName, QSet<QString>& reasons)
{
    const QStringList& audio = extensions(RavaVozuvCategory::audio);
    const QStringList& songs = extensions(RavaVozuvCategory::songs);
    if ((audio.contains(ext) || songs.contains(ext)) && isStemName(lowerName)) {
        reasons.insert(RavaVozuvReasons::audioStem);
        return RavaVozuvCategory::stems;
    }
    if (songs.contains(ext))
        return RavaVozuvCategory::songs;
    if (audio.contains(ext))
        return RavaVozuvCategory::audio;
    for (RavaVozuvCategory c : allRavaVozuvCategories) {
        if (c == RavaVozuvCategory::important || c == RavaVozuvCategory::fullLengthMovies ||
            c == RavaVozuvCategory::stems)
            continue;
        if (extensions(c).contains(ext))
            return c;
    }
    return std::nullopt;
}

struct Outcome {
    std::optional<ScatteredFile> file;
    ContentCheck content;
};

// A file that applications keep for themselves rather than one the user put
// somewhere: in the user's application data folders, in the system's own
// trees, or inside an application's folder in /opt.
bool isApplicationsOwn(const QString& path, const ClassifyContext& ctx)
{
    // A folder set to the home itself (or above it) would hide everything.
    for (const QString& folder : ctx.applicationDataFolders)
        if (!folder.isEmpty() && !Paths::isSameOrInside(ctx.home, folder) && Paths::isSameOrInside(path, folder))
            return true;
    const QByteArray native = Paths::toNative(path);
    const std::string_view p(native.constData(), size_t(native.size()));
    return SystemFolders::isSystemPath(p) || SystemFolders::isSameOrInside(p, SystemFolders::applications);
}

Outcome classifyOne(const MetadataItem& item, const ClassifyContext& ctx)
{
    Outcome out;
    const QString& path = item.path;
    // Below the home folder only: homes themselves may lie under /var or /tmp.
    const QString home = ctx.home.isEmpty() || ctx.home.endsWith(QLatin1Char('/')) ? ctx.home : ctx.home + QLatin1Char('/');
    const QStringView below = !home.isEmpty() && path.startsWith(home) ? QStringView(path).mid(home.size() - 1)
                                                                        : QStringView(path);
    for (const QString& part : RavaVozuvLists::skippedPathParts())
        if (below.contains(part))
            return out;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString ext = info.suffix().toLower();
    const QString lowerName = name.toLower();
    if (isApplicationsOwn(path, ctx) || name.startsWith(QLatin1Char('.'))) {
        const bool vip = ctx.vipExtensions &&
                         (ctx.vipExtensions->contains(ext) || ctx.vipExtensions->contains(lowerName));
        if (!vip)
            return out;
    }
    if (ctx.ignoreList.contains(path))
        return out;

    QSet<QString> reasons;
    // The home folder's own path is the same for every file: a keyword in the
    // user's name would otherwise mark them all.
    const PathMatch pm = isPotentiallyImportantSync(below.toString(), ctx.keywords, ctx.keywordIgnoreList.value(path));
    if (pm.matched)
        for (const QString& k : pm.keywords)
            reasons.insert(k);
    // A folder has no text of its own; its files are results of their own.
    if (!item.isFolder)
        out.content = checkContentForKeywordsSync(*ctx.texts, path, ctx.keywords, ctx.maxChars);
    if (!out.content.matched.isEmpty()) {
        reasons.unite(out.content.matched);
        reasons.insert(RavaVozuvReasons::containsText);
    }

    RavaVozuvCategory category;
    if (!reasons.isEmpty()) {
        category = RavaVozuvCategory::important;
    } else if (ctx.source == ResultSource::content) {
        reasons.insert(RavaVozuvReasons::containsText);
        category = RavaVozuvCategory::important;
    } else {
        const std::optional<RavaVozuvCategory> c = categoryByExtension(ext, lowerName, reasons);
        if (!c)
            return out;
        category = *c;
    }
    if (category == RavaVozuvCategory::movies && item.size >= kFullLengthMovieBytes)
        category = RavaVozuvCategory::fullLengthMovies;

    ScatteredFile f;
    f.path = path;
    f.isFolder = item.isFolder;
    f.name = name;
    f.size = item.size;
    f.category = category;
    f.matchedReasons = reasons;
    f.matchSnippets = out.content.snippets;
    f.matchCount = out.content.hits;
    f.creationDate = item.created;
    f.modificationDate = item.modified;
    f.duration = item.duration;
    f.width = item.width;
    f.height = item.height;
    f.listed = item.inode != 0 ? ListedItem::capture(path, item.device, item.inode) : ListedItem::capture(path);
    out.file = std::move(f);
    return out;
}

} // namespace

void ReasonSets::share(QSet<QString>& reasons)
{
    if (reasons.isEmpty())
        return;
    const auto it = m_sets.constFind(reasons);
    if (it != m_sets.constEnd())
        reasons = *it;
    else
        m_sets.insert(reasons);
}

Classification classifyResults(const QList<MetadataItem>& items, const ClassifyContext& context)
{
    // Texts are read in parallel, on threads of this call's own: it runs as
    // a task of the global pool, and a task that waits on that pool for more
    // of its own never wakes where the pool has no other thread (one core,
    // or every thread so waiting), and the window, whose painting queues
    // there too, freezes with it. The order of the items is kept.
    std::vector<Outcome> outcomes(size_t(items.size()));
    parallelFor(int(items.size()), [&](int i) { outcomes[size_t(i)] = classifyOne(items[i], context); });
    Classification result;
    QHash<QString, qsizetype> indexOfPath;
    ReasonSets reasonSets;
    for (qsizetype i = 0; i < qsizetype(outcomes.size()); ++i) {
        const Outcome& o = outcomes[size_t(i)];
        if (o.content.searched && !o.content.readable)
            result.unreadable.push_back({items[i].path, o.content.error});
        else if (o.content.truncated)
            result.truncated << items[i].path;
        if (!o.file)
            continue;
        ScatteredFile file = *o.file;
        reasonSets.share(file.matchedReasons);
        const auto it = indexOfPath.constFind(file.path);
        if (it != indexOfPath.constEnd()) {
            result.files[*it] = std::move(file);  // a later item of the same path replaces the earlier
        } else {
            indexOfPath.insert(file.path, result.files.size());
            result.files << std::move(file);
        }
    }
    return result;
}

} // namespace kv
