#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "Platform/Background.h"

namespace kv::ContentContext {

// Characters of context kept on each side of a keyword.
inline constexpr int contextCharacters = 40;
// Pages of a PDF searched for keywords.
inline constexpr int maxPdfPages = 5;
// Bytes of a file read for keywords.
inline constexpr qint64 readLimit = 4 * 1024 * 1024;
inline const QString shownPrefix = QStringLiteral("\"...");
inline const QString shownSuffix = QStringLiteral("...\"");

struct Snippets {
    QHash<QString, QString> snippetMap;    // lower-cased keyword -> excerpt
    QStringList sortedMatchedKeywords;     // keywords as given, letter case kept
};

// Takes over excerpts the search engine made (in the map's own order).
void takePrecomputed(Snippets& s, const QList<QPair<QString, QString>>& precomputed);

// The keywords searched: the priority keyword, then the active ones in
// code-point order, else every known keyword; no two equal ignoring case.
QStringList keywordList(const QString& priorityKeyword, const QStringList& activeKeywords,
                        const QStringList& keywords);

// Adds an excerpt for each keyword of `list` found in `text` that has none yet.
void searchInAllText(Snippets& s, const QString& text, const QStringList& list);

// Code-point order of the matched keywords.
void sortMatched(Snippets& s);

// The keyword to select after a search: the current one when it matched
// (ignoring case), else the first matched; the current one when none did.
QString chooseSelection(const Snippets& s, const QString& current);

// The texts a file offers for snippets: the first pages of a PDF, a rich
// document's text, a text file's text; nothing for other kinds (images,
// archives, media), which are never read.
QStringList readTexts(const QString& path);

// Ranges (start, length) of `keyword` in the shown text (prefix, excerpt,
// suffix), ignoring case and never overlapping.
QList<QPair<int, int>> highlightRanges(const QString& excerpt, const QString& keyword);

} // namespace kv::ContentContext

namespace kv {

// The snippet view's state (QML "ContentContextModel"). The extraction runs
// on a worker whenever the path changes; results for an earlier path are dropped.
class ContentContextModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QStringList keywords MEMBER m_keywords NOTIFY inputsChanged)
    Q_PROPERTY(QStringList activeKeywords MEMBER m_activeKeywords NOTIFY inputsChanged)
    Q_PROPERTY(QString priorityKeyword MEMBER m_priorityKeyword NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap precomputedSnippets MEMBER m_precomputed NOTIFY inputsChanged)
    Q_PROPERTY(QString selectedSnippetKeyword READ selectedSnippetKeyword WRITE setSelectedSnippetKeyword NOTIFY
                   selectedSnippetKeywordChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QStringList sortedMatchedKeywords READ sortedMatchedKeywords NOTIFY stateChanged)
    // The excerpt of the selected keyword as shown (plain text), its hits as
    // [start, length] pairs and the marks' style: the view builds the rich
    // text from them through Format.marked.
    Q_PROPERTY(QString shownText READ shownText NOTIFY shownSnippetChanged)
    Q_PROPERTY(QVariantList shownMarks READ shownMarks NOTIFY shownSnippetChanged)
    Q_PROPERTY(QString markStyle READ markStyle NOTIFY shownSnippetChanged)
    // The marks' text size in pixels (the body text's), set by the view from
    // the theme; 0 leaves them at the excerpt's own size.
    Q_PROPERTY(int markPixelSize MEMBER m_markPixelSize NOTIFY shownSnippetChanged)
public:
    explicit ContentContextModel(QObject* parent = nullptr);
    QString path() const { return m_path; }
    void setPath(const QString& path);
    QString selectedSnippetKeyword() const { return m_selected; }
    void setSelectedSnippetKeyword(const QString& k);
    bool isLoading() const { return m_loading; }
    QStringList sortedMatchedKeywords() const { return m_snippets.sortedMatchedKeywords; }
    QString shownText() const;
    QVariantList shownMarks() const;
    QString markStyle() const;
    // What the view shows: the excerpt with its hits marked, as rich text.
    QString shownSnippet() const;

    // Starts the extraction again (the view calls it once its inputs are set).
    Q_INVOKABLE void reload();

signals:
    void pathChanged();
    void inputsChanged();
    void selectedSnippetKeywordChanged();
    void stateChanged();
    void shownSnippetChanged();

private:
    QString m_path;
    QStringList m_keywords;
    QStringList m_activeKeywords;
    QString m_priorityKeyword;
    QVariantMap m_precomputed;
    QString m_selected;
    bool m_loading = true;
    int m_markPixelSize = 0;
    ContentContext::Snippets m_snippets;
    Latest m_pathChange;   // only the newest path's deferred reload runs
    Latest m_load;
};

} // namespace kv
