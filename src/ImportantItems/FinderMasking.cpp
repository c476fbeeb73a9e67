#include "ImportantItems/FinderRules.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

// What the finder shows of a file without giving it away: the masked name,
// and the snippet of its text with the matched keywords marked.

namespace kv::Finder {

QString maskedFilename(const QString& name)
{
    QString base = name;
    QString extension;
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c != QLatin1Char('.'); })) {
        qsizetype start = 0;
        while (name[start] == QLatin1Char('.'))
            ++start;
        const qsizetype dot = name.indexOf(QLatin1Char('.'), start);
        base = dot < 0 ? name.mid(start) : name.mid(start, dot - start);
        if (dot >= 0 && dot + 1 < name.size())
            extension = name.mid(dot);
    }
    // Counted in user-perceived characters, so an accent or an emoji is one.
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, base);
    for (qsizetype b = finder.toNextBoundary(); b > 0; b = finder.toNextBoundary())
        boundaries << b;
    const qsizetype count = boundaries.size();
    if (count <= 4)
        return QString(count, QLatin1Char('*')) + extension;
    return base.left(boundaries[2]) + QString(std::min<qsizetype>(count - 3, 5), QLatin1Char('*')) + extension;
}

QList<SnippetRun> highlightedSnippet(const QString& text, const QSet<QString>& reasons)
{
    const QString lowered = text.toLower();
    std::vector<char> lit(size_t(text.size()), 0);
    for (const QString& reason : reasons) {
        if (reason == RavaVozuvReasons::containsText)
            continue;
        const QString sought = reason.toLower();
        if (sought.isEmpty())
            continue;
        // Occurrences of one reason never overlap.
        for (qsizetype at = lowered.indexOf(sought); at >= 0; at = lowered.indexOf(sought, at + sought.size())) {
            const qsizetype end = at + sought.size();
            if (end <= text.size())
                std::fill(lit.begin() + at, lit.begin() + end, 1);
        }
    }
    QList<SnippetRun> runs;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype j = i;
        while (j < text.size() && lit[size_t(j)] == lit[size_t(i)])
            ++j;
        runs << SnippetRun{text.mid(i, j - i), lit[size_t(i)] != 0};
        i = j;
    }
    return runs;
}

} // namespace kv::Finder
