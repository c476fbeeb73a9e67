/*
 * Finds a term's hits, steps a cursor round them, and carries the navigator's moves to viewers
 * through the notification center, so neither side holds the other.
 */
#include "ImportantItems/MatchNavigation.h"

#include "Platform/NotificationCenter.h"

namespace kv {

int MatchCursor::next()
{
    if (count <= 0)
        return -1;
    index = (index + 1) % count;
    return index;
}

int MatchCursor::previous()
{
    if (count <= 0)
        return -1;
    // C++ keeps the sign in %, so count is added back: from 0 with 3 hits, -1 % 3 is -1, plus 3
    // gives 2, the last hit.
    index = ((index - 1) % count + count) % count;
    return index;
}

QList<TextMatch> findTextMatches(const QString& text, const QString& term)
{
    QList<TextMatch> hits;
    // An empty term would match without moving the search on, so the loop below would never end.
    if (term.isEmpty())
        return hits;
    qsizetype from = 0;
    while (from <= text.size()) {
        const qsizetype at = text.indexOf(term, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        hits.append({int(at), int(term.size())});
        from = at + term.size();
    }
    return hits;
}

void observeMatchNavigation(QObject* context, std::function<void()> next, std::function<void()> previous)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(Notifications::goToNextMatch, context, [next](const QVariant&) { next(); });
    center.addObserver(Notifications::goToPreviousMatch, context, [previous](const QVariant&) { previous(); });
}

void MatchNavigatorQml::goToNextMatch() { NotificationCenter::defaultCenter().post(Notifications::goToNextMatch); }

void MatchNavigatorQml::goToPreviousMatch()
{
    NotificationCenter::defaultCenter().post(Notifications::goToPreviousMatch);
}

} // namespace kv
