#include "ImportantItems/NavigableTextModel.h"

#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace kv {

// Marks the hits that fall in each block of the document; hits are global
// positions, so one that runs over a line break is marked on both lines.
class MatchHighlighter : public QSyntaxHighlighter {
public:
    MatchHighlighter(QTextDocument* doc, const NavigableTextModel* model) : QSyntaxHighlighter(doc), m_model(model)
    {
        m_format.setBackground(QColor(0xFF, 0xFF, 0x00));
        m_format.setForeground(Qt::black);
    }

protected:
    void highlightBlock(const QString& text) override
    {
        const QList<TextMatch>& hits = m_model->matches();
        if (hits.isEmpty())
            return;
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + int(text.size());
        auto it = std::lower_bound(hits.cbegin(), hits.cend(), blockStart,
                                   [](const TextMatch& m, int pos) { return m.start + m.length <= pos; });
        for (; it != hits.cend() && it->start < blockEnd; ++it) {
            const int from = std::max(it->start, blockStart);
            const int to = std::min(it->start + it->length, blockEnd);
            if (to > from)
                setFormat(from - blockStart, to - from, m_format);
        }
    }

private:
    const NavigableTextModel* m_model;
    QTextCharFormat m_format;
};

NavigableTextModel::NavigableTextModel(QObject* parent) : QObject(parent)
{
    observeMatchNavigation(this, [this] { goToNextMatch(); }, [this] { goToPreviousMatch(); });
}

NavigableTextModel::~NavigableTextModel() = default;

void NavigableTextModel::setContent(const QString& content)
{
    if (content == m_content)
        return;
    m_content = content;
    emit contentChanged();
    apply();
}

void NavigableTextModel::setSearchTerm(const QString& term)
{
    // An empty and an absent term are both "no marks" here.
    if (term == m_term)
        return;
    m_term = term;
    emit searchTermChanged();
    apply();
}

void NavigableTextModel::setTextDocument(QQuickTextDocument* document)
{
    if (document == m_document)
        return;
    delete m_highlighter;
    m_highlighter = nullptr;
    m_document = document;
    if (document && document->textDocument())
        m_highlighter = new MatchHighlighter(document->textDocument(), this);
    emit textDocumentChanged();
}

void NavigableTextModel::apply()
{
    // New content always drops the old hits, so a move can never select a
    // range of text that is no longer shown.
    // Hits are positions in the view's document, which holds a CR LF pair
    // as one line break: counted in the raw text, every hit after a CR LF
    // would be marked one character further on per pair.
    m_matches = findTextMatches(QString(m_content).replace(QLatin1String("\r\n"), QLatin1String("\n")), m_term);
    m_cursor = {0, int(m_matches.size())};
    const quint64 applied = ++m_applied;
    if (m_highlighter)
        m_highlighter->rehighlight();
    emit matchesChanged();
    if (m_matches.isEmpty())
        return;
    // The view lays the new text out first; then the first hit comes into sight.
    QTimer::singleShot(100, this, [this, applied] {
        if (applied == m_applied && !m_matches.isEmpty())
            emit revealRequested(m_matches.first().start, m_matches.first().start + m_matches.first().length, false);
    });
}

void NavigableTextModel::goToNextMatch() { move(m_cursor.next()); }

void NavigableTextModel::goToPreviousMatch() { move(m_cursor.previous()); }

void NavigableTextModel::move(int index)
{
    if (index < 0)
        return;
    emit matchesChanged();
    const TextMatch& m = m_matches.at(index);
    emit revealRequested(m.start, m.start + m.length, true);
}

} // namespace kv
