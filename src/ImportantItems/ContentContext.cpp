/*
 * Finds keywords in a file and cuts a short excerpt around the first hit of each, for a view that
 * shows one excerpt at a time. Excerpts supplied from outside win; only without them does a
 * background task read the file and search its texts. Either way the result ends in the same step,
 * which sorts the keywords, settles the selection and announces the new state. Excerpts are keyed
 * by lower-cased keyword while the keyword list keeps the given spelling, so every lookup must
 * lower-case first. Two Latest counters keep outdated reloads and search results from taking
 * effect.
 */
#include "ImportantItems/ContentContext.h"

#include "Format/Markup.h"
#include "Format/TextOrder.h"
#include "ImportantItems/PreviewRules.h"
#include "ImportantItems/TextPreview.h"
#include "Platform/RegularFile.h"
#include "Platform/Thumbnails.h"

#include "Search/DocumentText.h"

#include <QFile>
#include <QMimeDatabase>
#include <QPdfDocument>
#include <QTimer>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <fcntl.h>

namespace kv::ContentContext {

namespace {

bool containsIgnoringCase(const QStringList& list, const QString& s)
{
    return std::any_of(list.cbegin(), list.cend(),
                       [&](const QString& e) { return e.compare(s, Qt::CaseInsensitive) == 0; });
}

// Moves `count` grapheme clusters back from `pos` (or to the start).
qsizetype graphemesBack(QTextBoundaryFinder& finder, qsizetype pos, int count)
{
    finder.setPosition(pos);
    // One cluster can span several QChars, such as a letter with a combining accent, so counting
    // clusters keeps an excerpt from starting inside one. Fewer than `count` clusters before `pos`
    // give 0.
    for (int i = 0; i < count; ++i)
        if (finder.toPreviousBoundary() < 0)
            return 0;
    return finder.position();
}

// The counterpart towards the end of the text; `end` is the answer when the text runs out first.
qsizetype graphemesForward(QTextBoundaryFinder& finder, qsizetype pos, int count, qsizetype end)
{
    finder.setPosition(pos);
    for (int i = 0; i < count; ++i)
        if (finder.toNextBoundary() < 0)
            return end;
    return finder.position();
}

// Judged from the bytes already read: a second look by name could meet a
// pipe put there meanwhile.
bool isTextLike(const QString& path, const QString& ext, const QByteArray& head)
{
    if (PreviewRules::paneViewerFor(ext) == PreviewRules::PaneViewer::text)
        return true;
    static const QMimeDatabase db;
    // inherits() also accepts types derived from plain text, so a text file with an extension the
    // pane viewer does not list can still pass.
    return db.mimeTypeForFileNameAndData(path, head).inherits(QStringLiteral("text/plain"));
}

} // namespace

void takePrecomputed(Snippets& s, const QList<QPair<QString, QString>>& precomputed)
{
    for (const auto& [keyword, excerpt] : precomputed) {
        const QString key = keyword.toLower();
        // "Tax" and "tax" share one key; the first of them keeps its excerpt.
        if (s.snippetMap.contains(key))
            continue;
        s.snippetMap.insert(key, excerpt);
        if (!containsIgnoringCase(s.sortedMatchedKeywords, keyword))
            s.sortedMatchedKeywords << keyword;
    }
}

QStringList keywordList(const QString& priorityKeyword, const QStringList& activeKeywords, const QStringList& keywords)
{
    QStringList list;
    if (!priorityKeyword.isEmpty())
        list << priorityKeyword;
    QStringList active = activeKeywords;
    // With priority "Tax" and active "invoice", "tax" and "Bank", the list becomes "Tax", "Bank",
    // "invoice".
    std::sort(active.begin(), active.end());
    for (const QString& k : active)
        if (!containsIgnoringCase(list, k))
            list << k;
    // The known keywords serve only when there is neither a priority nor an active one, and they
    // keep their given order.
    if (list.isEmpty())
        for (const QString& k : keywords)
            if (!containsIgnoringCase(list, k))
                list << k;
    return list;
}

void searchInAllText(Snippets& s, const QString& text, const QStringList& list)
{
    if (list.isEmpty() || text.isEmpty())
        return;
    // Building the finder analyses the whole text, so one is shared by all keywords and
    // repositioned for each.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (const QString& keyword : list) {
        if (keyword.isEmpty())
            continue;
        const qsizetype at = text.indexOf(keyword, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const QString key = keyword.toLower();
        // This is called once per text, for example per PDF page, so an excerpt from an earlier
        // page is kept.
        if (s.snippetMap.contains(key))
            continue;
        // In a long plain ASCII text, "tax" at 100 gives start 60 and end 143, an excerpt of 83
        // characters.
        const qsizetype start = graphemesBack(finder, at, contextCharacters);
        const qsizetype end = graphemesForward(finder, at + keyword.size(), contextCharacters, text.size());
        QString excerpt = text.mid(start, end - start);
        // Each line-break character becomes one space, so a CR LF pair gives two.
        for (QChar& c : excerpt)
            if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
                c == QChar(0x2029))
                c = u' ';
        s.snippetMap.insert(key, excerpt);
        if (!s.sortedMatchedKeywords.contains(keyword))
            s.sortedMatchedKeywords << keyword;
    }
}

void sortMatched(Snippets& s)
{
    TextOrder::sortTexts(s.sortedMatchedKeywords);
}

QString chooseSelection(const Snippets& s, const QString& current)
{
    // Keeps the current spelling even if the matched one differs in case; lookups lower-case it
    // anyway.
    if (!current.isEmpty() && containsIgnoringCase(s.sortedMatchedKeywords, current))
        return current;
    return s.sortedMatchedKeywords.isEmpty() ? current : s.sortedMatchedKeywords.first();
}

QStringList readTexts(const QString& path)
{
    const QString ext = PreviewRules::extensionOf(path);
    if (ext == QLatin1String("pdf")) {
        QStringList pages;
        Pdf::withDocument(path, [&pages](QPdfDocument& doc) {
            // Each page is a text of its own, so a keyword split across a page break is not found.
            for (int p = 0; p < std::min(doc.pageCount(), maxPdfPages); ++p)
                pages << doc.getAllText(p).text();
        });
        return pages;
    }
    if (ext == QLatin1String("rtf") || ext == QLatin1String("doc") || ext == QLatin1String("docx")) {
        const DocumentText doc = extractDocumentText(path, readLimit);
        return doc.readable ? QStringList{doc.text} : QStringList{};
    }
    QFile file;
    if (!RegularFile::openForReading(file, path, nullptr, O_NOFOLLOW))
        return {};
    // The kind is judged from the first 64 KiB, so a large file of another kind costs no more than
    // that. The rest then comes from the same open file, up to 4 MiB in all.
    QByteArray bytes = file.read(std::min<qint64>(readLimit, 64 * 1024));
    if (!isTextLike(path, ext, bytes))
        return {};
    bytes += file.read(readLimit - bytes.size());
    // This recognises a byte order mark. UTF-16 and UTF-32 are decoded here, before the attempts
    // meant for other bytes; a UTF-8 mark or none falls through.
    if (const auto encoding = QStringConverter::encodingForData(bytes); encoding && *encoding != QStringConverter::Utf8)
        return {QStringDecoder(*encoding).decode(bytes)};
    // UTF-8 goes before the legacy decoding because its strict byte patterns seldom fit other text
    // by chance, while a single-byte encoding fits almost anything.
    if (std::optional<QString> text = TextPreview::decodeUtf8(bytes))
        return {*text};
    if (std::optional<QString> text = decodeLegacyText(bytes))
        return {*text};
    return {};
}

QList<QPair<int, int>> highlightRanges(const QString& excerpt, const QString& keyword)
{
    QList<QPair<int, int>> ranges;
    // An empty keyword would match everywhere without moving `from` on, and the loop would not
    // end.
    if (keyword.isEmpty())
        return ranges;
    const int shownLength = int(shownPrefix.size() + excerpt.size() + shownSuffix.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype at = excerpt.indexOf(keyword, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        // Positions count from the start of the shown text, whose prefix is 4 characters long:
        // "tax" in "my tax and Tax" gives (7, 3) and (15, 3).
        const int start = int(at + shownPrefix.size());
        const int end = start + int(keyword.size());
        if (start >= 0 && end <= shownLength && start < end)
            ranges.append({start, end - start});
        // Resuming behind the hit prevents overlaps: "aa" in "aaaa" gives two ranges, not three.
        from = at + keyword.size();
    }
    return ranges;
}

} // namespace kv::ContentContext

namespace kv {

ContentContextModel::ContentContextModel(QObject* parent) : QObject(parent)
{
    // The shown texts depend on both the selection and the snippets, so a change of either must
    // announce them.
    connect(this, &ContentContextModel::selectedSnippetKeywordChanged, this, &ContentContextModel::shownSnippetChanged);
    connect(this, &ContentContextModel::stateChanged, this, &ContentContextModel::shownSnippetChanged);
}

void ContentContextModel::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    // Starts once the view has handed over every input of this change.
    const Latest::Ticket change = m_pathChange.next();
    // Set here already, since the old path's snippets stay in place until the deferred reload
    // clears them.
    m_loading = true;
    emit stateChanged();
    // Fires when control returns to the event loop. Two path changes before that cause one reload,
    // as the first ticket is then outdated. With `this` as context, the call is dropped if the
    // model is destroyed first.
    QTimer::singleShot(0, this, [this, change] {
        if (change.isCurrent())
            reload();
    });
}

void ContentContextModel::setSelectedSnippetKeyword(const QString& k)
{
    if (k == m_selected)
        return;
    m_selected = k;
    emit selectedSnippetKeywordChanged();
}

void ContentContextModel::reload()
{
    m_loading = true;
    // Only the excerpts are dropped; the selection stays, so it can be kept if its keyword matches
    // again.
    m_snippets = {};
    emit stateChanged();

    QList<QPair<QString, QString>> precomputed;
    // The map iterates in key order, so of two keys differing only in case the same one wins each
    // time.
    for (auto it = m_precomputed.cbegin(); it != m_precomputed.cend(); ++it)
        precomputed.append({it.key(), it.value().toString()});
    ContentContext::Snippets start;
    ContentContext::takePrecomputed(start, precomputed);
    auto finish = [this](ContentContext::Snippets s) {
        // The order matters: the default selection is the first sorted keyword, and changing the
        // selection makes the view read m_snippets, which must already be the new ones.
        ContentContext::sortMatched(s);
        m_snippets = std::move(s);
        setSelectedSnippetKeyword(ContentContext::chooseSelection(m_snippets, m_selected));
        m_loading = false;
        emit stateChanged();
    };
    // Supplied excerpts make reading the file unnecessary.
    if (!start.snippetMap.isEmpty() || m_path.isEmpty()) {
        // Outdates a search still under way, so its late result cannot replace this one.
        m_load.supersede();
        finish(std::move(start));
        return;
    }
    const QStringList list = ContentContext::keywordList(m_priorityKeyword, m_activeKeywords, m_keywords);
    runInBackground(
        this,
        [start, list, path = m_path]() mutable {
            for (const QString& text : ContentContext::readTexts(path))
                ContentContext::searchInAllText(start, text, list);
            return start;
        },
        m_load.next().ifCurrent(finish));
}

QString ContentContextModel::shownText() const
{
    const auto it = m_snippets.snippetMap.constFind(m_selected.toLower());
    // A selection can outlive its excerpt, because it is kept when nothing matched; the shown text
    // is then empty.
    if (m_selected.isEmpty() || it == m_snippets.snippetMap.cend())
        return {};
    return ContentContext::shownPrefix + *it + ContentContext::shownSuffix;
}

QVariantList ContentContextModel::shownMarks() const
{
    const auto it = m_snippets.snippetMap.constFind(m_selected.toLower());
    if (m_selected.isEmpty() || it == m_snippets.snippetMap.cend())
        return {};
    QVariantList marks;
    for (const auto& [start, length] : ContentContext::highlightRanges(*it, m_selected))
        marks.append(QVariant(QVariantList{start, length}));
    return marks;
}

QString ContentContextModel::markStyle() const
{
    // A hit is marked in the body text's style, bold, whatever the excerpt's own.
    QString style = QStringLiteral("background-color:#FFFF00;color:#000000;font-weight:bold;font-style:normal");
    // A size of 14 adds ";font-size:14px".
    if (m_markPixelSize > 0)
        style += QStringLiteral(";font-size:%1px").arg(m_markPixelSize);
    return style;
}

QString ContentContextModel::shownSnippet() const
{
    const auto it = m_snippets.snippetMap.constFind(m_selected.toLower());
    if (m_selected.isEmpty() || it == m_snippets.snippetMap.cend())
        return {};
    // The ranges already count the prefix, so they fit shownText() and not the bare excerpt.
    return Markup::marked(shownText(), ContentContext::highlightRanges(*it, m_selected), markStyle());
}

} // namespace kv
