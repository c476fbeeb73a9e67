#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <memory>

#include "Platform/Background.h"
#include "ImportantItems/MatchNavigation.h"

namespace kv::PdfSearch {

// One hit: its page and its rectangles there, in points from the page's top left.
struct Hit {
    int page = 0;
    QList<QRectF> rects;
};

struct Document {
    bool ok = false;
    QList<QSizeF> pageSizes;  // points
    QList<Hit> hits;          // in reading order, page by page
};

// Opens a PDF, measures its pages and finds every occurrence of `term`
// (ignoring case, the term as given); `cancel` stops between pages.
Document read(const QString& path, const QString& term, const std::atomic<bool>* cancel = nullptr);

} // namespace kv::PdfSearch

namespace kv {

// The PDF viewer's state (QML "PdfPreviewModel"): the pages of one document
// and the hits of one term, found on a worker; the match navigator and
// Ctrl+G move between the hits with wrap-around.
class PdfPreviewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString searchTerm READ searchTerm WRITE setSearchTerm NOTIFY searchTermChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY documentChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY documentChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY documentChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY documentChanged)
    // The hit last moved to, or -1 before the first move.
    Q_PROPERTY(int selectedMatch READ selectedMatch NOTIFY selectedMatchChanged)
public:
    explicit PdfPreviewModel(QObject* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    QString searchTerm() const { return m_term; }
    void setSearchTerm(const QString& term);
    bool isLoading() const { return m_loading; }
    bool failed() const { return m_failed; }
    int pageCount() const { return int(m_doc.pageSizes.size()); }
    int matchCount() const { return int(m_doc.hits.size()); }
    int selectedMatch() const { return m_selected; }

    Q_INVOKABLE QSizeF pageSize(int page) const;
    // Rectangles of every hit on a page: { rect, match } with rect in points.
    Q_INVOKABLE QVariantList highlightsOnPage(int page) const;
    Q_INVOKABLE void goToNextMatch();
    Q_INVOKABLE void goToPreviousMatch();

signals:
    void pathChanged();
    void searchTermChanged();
    void documentChanged();
    void selectedMatchChanged();
    // The view scrolls the hit's first rectangle on `page` into sight.
    void revealRequested(int page, QRectF rect);

private:
    void reload();
    void select(int index);

    QString m_path;
    QString m_term;
    bool m_loading = true;
    bool m_failed = false;
    PdfSearch::Document m_doc;
    MatchCursor m_cursor;
    int m_selected = -1;
    Latest m_load;
};

} // namespace kv
