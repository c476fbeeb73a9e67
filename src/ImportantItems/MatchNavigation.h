#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace kv {

// Where a viewer stands among its hits. Moves wrap around at both ends and
// do nothing while there are no hits.
struct MatchCursor {
    int index = 0;
    int count = 0;
    // The index moved to, or -1 when there are no hits.
    int next();
    int previous();
};

// One hit in a text: start and length in UTF-16 units of the shown text.
struct TextMatch {
    int start = 0;
    int length = 0;
    bool operator==(const TextMatch&) const = default;
};

// Every occurrence of `term` in `text`, ignoring case, in text order; the
// search goes on after each hit's end, so hits never overlap. Positions are
// found in the shown text itself, so a hit always lies inside it.
QList<TextMatch> findTextMatches(const QString& text, const QString& term);

// Calls `next` / `previous` whenever the match navigator posts
// goToNextMatch / goToPreviousMatch, until `context` goes away.
void observeMatchNavigation(QObject* context, std::function<void()> next, std::function<void()> previous);

// The match navigator's buttons and shortcuts (singleton "MatchNavigator").
class MatchNavigatorQml : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void goToNextMatch();
    Q_INVOKABLE void goToPreviousMatch();
};

} // namespace kv
