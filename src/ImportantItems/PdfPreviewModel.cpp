/*
 * Reads a PDF's page sizes and search hits in the background and serves them to a preview. A new
 * path or term goes through reload(), which empties the state and starts a read; the result lands
 * as one document whose hits the cursor then steps through. Both the landing and later moves ask
 * the view to reveal a hit by page and box.
 */
#include "ImportantItems/PdfPreviewModel.h"

#include "Platform/Thumbnails.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QVariantMap>

namespace kv::PdfSearch {

namespace {

// Glyph boxes of one line become one box; a hit that wraps keeps one per line.
void addToLine(QList<QRectF>& lines, const QRectF& box)
{
    // Boxes share a line when they overlap vertically by more than half the shorter one's height:
    // a line at 100 to 112 takes in a box at 103 to 111 (8 > 4), while one at 114 to 126 starts a
    // new line.
    for (QRectF& line : lines) {
        const qreal overlap = std::min(line.bottom(), box.bottom()) - std::max(line.top(), box.top());
        if (overlap > 0.5 * std::min(line.height(), box.height())) {
            line = line.united(box);
            return;
        }
    }
    lines << box;
}

} // namespace

Document read(const QString& path, const QString& term, const std::atomic<bool>* cancel)
{
    Document out;
    out.ok = Pdf::withDocument(path, [&](QPdfDocument& doc) {
        const int pages = doc.pageCount();
        for (int p = 0; p < pages; ++p)
            out.pageSizes << doc.pagePointSize(p);
        // The sizes are complete by now, so pages can be laid out even with no term to look for.
        if (term.isEmpty())
            return;
        for (int p = 0; p < pages; ++p) {
            // Stopping here leaves the hits incomplete; ifCurrent() in reload() keeps such a
            // result from landing.
            if (cancel && cancel->load())
                return;
            // The same matching as the text view, on the page's text; the
            // document then gives the hit's outline on the page.
            for (const TextMatch& m : findTextMatches(doc.getAllText(p).text(), term)) {
                QList<QRectF> rects;
                for (const QPolygonF& poly : doc.getSelectionAtIndex(p, m.start, m.length).bounds())
                    addToLine(rects, poly.boundingRect());
                // A stored hit has at least one box, which select() and reload() rely on when they
                // take rects.first().
                if (!rects.isEmpty())
                    out.hits.append({p, rects});
            }
        }
    });
    return out;
}

} // namespace kv::PdfSearch

namespace kv {

PdfPreviewModel::PdfPreviewModel(QObject* parent) : QObject(parent)
{
    observeMatchNavigation(this, [this] { goToNextMatch(); }, [this] { goToPreviousMatch(); });
}

void PdfPreviewModel::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    reload();
}

void PdfPreviewModel::setSearchTerm(const QString& term)
{
    if (term == m_term)
        return;
    m_term = term;
    emit searchTermChanged();
    reload();
}

void PdfPreviewModel::reload()
{
    m_loading = !m_path.isEmpty();
    m_failed = false;
    m_doc = {};
    m_cursor = {};
    // -1 stands for no selection and skips the hit lookup, as m_doc is already empty.
    select(-1);
    emit documentChanged();
    if (m_path.isEmpty()) {
        m_load.supersede();
        return;
    }
    const Latest::Ticket load = m_load.next();
    runInBackground(
        this, [path = m_path, term = m_term, load] { return PdfSearch::read(path, term, &load.superseded()); },
        load.ifCurrent([this](PdfSearch::Document doc) {
            m_doc = std::move(doc);
            m_failed = !m_doc.ok;
            m_loading = false;
            m_cursor.count = int(m_doc.hits.size());
            emit documentChanged();
            // The first hit is brought into sight, not selected.
            if (!m_doc.hits.isEmpty()) {
                const PdfSearch::Hit& first = m_doc.hits.first();
                emit revealRequested(first.page, first.rects.first());
            }
        }));
}

QSizeF PdfPreviewModel::pageSize(int page) const
{
    return page >= 0 && page < m_doc.pageSizes.size() ? m_doc.pageSizes.at(page) : QSizeF();
}

QVariantList PdfPreviewModel::highlightsOnPage(int page) const
{
    QVariantList out;
    for (int i = 0; i < m_doc.hits.size(); ++i) {
        const PdfSearch::Hit& hit = m_doc.hits.at(i);
        if (hit.page != page)
            continue;
        // The match number counts through the whole document, as in select(), and repeats for each
        // line of a wrapped hit.
        for (const QRectF& r : hit.rects)
            out << QVariantMap{{QStringLiteral("rect"), r}, {QStringLiteral("match"), i}};
    }
    return out;
}

void PdfPreviewModel::goToNextMatch() { select(m_cursor.next()); }

void PdfPreviewModel::goToPreviousMatch() { select(m_cursor.previous()); }

void PdfPreviewModel::select(int index)
{
    if (index != m_selected) {
        m_selected = index;
        emit selectedMatchChanged();
    }
    // Runs even when the index is unchanged, so with a single hit a move still brings it back into
    // sight.
    if (index >= 0) {
        const PdfSearch::Hit& hit = m_doc.hits.at(index);
        emit revealRequested(hit.page, hit.rects.first());
    }
}

} // namespace kv
