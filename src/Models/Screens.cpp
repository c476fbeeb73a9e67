/*
 * Expands the KV_SCREENS list into one table and answers lookups by tab, by screen and by
 * arrow-key step from it. The arrow-key order is derived from that table, so a change to the list
 * reaches both. Each is built on first use and stays unchanged, which keeps the returned
 * references valid.
 */
#include "Models/Screens.h"

namespace kv::Screens {

namespace {
// Through a function, so that a literal section is not compared with null.
bool present(const char* text) { return text != nullptr; }
// A null section and "" both become an empty string here, so only hasRow, filled through
// present(), still tells a screen without a row from the pinned one.
QString utf8(const char* text) { return present(text) ? QString::fromUtf8(text) : QString(); }
} // namespace

const QList<ScreenEntry>& all()
{
#define KV_SCREEN_ENTRY(name, qmlName, tab, view, section, title, symbol, color)                                       \
    ScreenEntry{Screen::name,                                                                                          \
                tab,                                                                                                   \
                QStringLiteral(#name),                                                                                 \
                QStringLiteral(view),                                                                                  \
                present(section),                                                                                      \
                utf8(section),                                                                                         \
                QString::fromUtf8(title),                                                                              \
                QStringLiteral(symbol),                                                                                \
                QStringLiteral(color)},
    static const QList<ScreenEntry> table{KV_SCREENS(KV_SCREEN_ENTRY)};
#undef KV_SCREEN_ENTRY
    return table;
}

const ScreenEntry& forTab(int tab)
{
    // Searched by value, since tab numbers do not follow the row order: tab 13 stands in the
    // second row.
    for (const ScreenEntry& e : all())
        if (e.tab == tab)
            return e;
    return of(Screen::dashboard);
}

const ScreenEntry& of(Screen screen)
{
    for (const ScreenEntry& e : all())
        if (e.screen == screen)
            return e;
    return all().front();   // unreachable: every enumerator has its row
}

const QList<int>& keyOrder()
{
    // The pinned dashboard counts as a row and importantItemsCrypto does not, so the order runs 0,
    // 13, 1, 2, 4 and so on to 14.
    static const QList<int> order = [] {
        QList<int> tabs;
        for (const ScreenEntry& e : all())
            if (e.hasRow)
                tabs << e.tab;
        return tabs;
    }();
    return order;
}

int tabAfterStep(int current, int step)
{
    const qsizetype at = keyOrder().indexOf(current);
    if (at < 0)
        return current;
    // The step counts positions, not tab numbers: from tab 13 at position 1, a step of 1 reaches
    // position 2, which is tab 1.
    const qsizetype next = at + step;
    // Tab 14 is last at position 13, so a step of 1 gives 14, the list's size, and the tab stays.
    if (next < 0 || next >= keyOrder().size())
        return current;
    return keyOrder().at(next);
}

} // namespace kv::Screens
