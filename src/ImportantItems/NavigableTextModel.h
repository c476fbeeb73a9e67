#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>

#include "ImportantItems/MatchNavigation.h"


namespace kv {

class MatchHighlighter;

// The navigable text view's state (QML "NavigableTextModel"): the hits of
// the search term in the shown content, marked in the view's document, and
// the moves between them. Applying content or a term again with the same
// values changes nothing; any other application replaces the hits.
class NavigableTextModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QString searchTerm READ searchTerm WRITE setSearchTerm NOTIFY searchTermChanged)
    Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY matchesChanged)
    Q_PROPERTY(int currentMatchIndex READ currentMatchIndex NOTIFY matchesChanged)
public:
    explicit NavigableTextModel(QObject* parent = nullptr);
    ~NavigableTextModel() override;

    QString content() const { return m_content; }
    void setContent(const QString& content);
    QString searchTerm() const { return m_term; }
    void setSearchTerm(const QString& term);
    QQuickTextDocument* textDocument() const { return m_document; }
    void setTextDocument(QQuickTextDocument* document);
    int matchCount() const { return int(m_matches.size()); }
    int currentMatchIndex() const { return m_cursor.index; }
    const QList<TextMatch>& matches() const { return m_matches; }

    Q_INVOKABLE void goToNextMatch();
    Q_INVOKABLE void goToPreviousMatch();

signals:
    void contentChanged();
    void searchTermChanged();
    void textDocumentChanged();
    void matchesChanged();
    // The view scrolls the range into sight and, with `select`, selects it.
    void revealRequested(int start, int end, bool select);

private:
    void apply();
    void move(int index);

    QString m_content;
    QString m_term;
    QPointer<QQuickTextDocument> m_document;
    MatchHighlighter* m_highlighter = nullptr;
    QList<TextMatch> m_matches;
    MatchCursor m_cursor;
    quint64 m_applied = 0;
};

} // namespace kv
