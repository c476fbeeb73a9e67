#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

// The plain order of texts: character by character by Unicode scalar value,
// after canonical composition, never by locale rules and never numerically
// ("B" before "a", "file10" before "file2", "😀" after "！"). Every list that
// sorts names, keywords or labels as plain text sorts through here.
namespace kv::TextOrder {

// `text` canonically composed: what the comparison reads. Composing costs
// far more than comparing (a name of thousands of combining marks takes a
// good part of a second), so a sort works each key out once: sortByText.
QString key(const QString& text);

// Negative, zero or positive as `a` orders before, with or after `b`; both
// are keys already. UTF-16 code units would put U+E000 and above after
// every character beyond the first 65,536.
int compareKeys(QStringView a, QStringView b);

// The same on texts as they come, for a single comparison. Never sort with
// it: a sort would compose each text again on every comparison.
int compare(const QString& a, const QString& b);

enum class Direction { ascending, descending };

// A stable sort of `items` in the plain order of the text `textOf(item)`,
// each item's key composed once. `tieLess(a, b)` orders items whose texts are
// equal (they keep their order when it says neither comes first).
template <typename List, typename TextOf, typename TieLess>
void sortByText(List& items, TextOf&& textOf, Direction direction, TieLess&& tieLess)
{
    if (items.size() < 2)
        return;
    std::vector<std::pair<QString, qsizetype>> keyed;
    keyed.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i)
        keyed.emplace_back(key(textOf(items[i])), i);
    const bool descending = direction == Direction::descending;
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const int c = compareKeys(a.first, b.first);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return tieLess(items[a.second], items[b.second]);
    });
    List sorted;
    sorted.reserve(items.size());
    for (const auto& k : keyed)
        sorted.push_back(std::move(items[k.second]));
    items = std::move(sorted);
}

template <typename List, typename TextOf>
void sortByText(List& items, TextOf&& textOf, Direction direction = Direction::ascending)
{
    sortByText(items, std::forward<TextOf>(textOf), direction, [](const auto&, const auto&) { return false; });
}

// Texts themselves, in plain order.
inline void sortTexts(QStringList& texts, Direction direction = Direction::ascending)
{
    sortByText(texts, [](const QString& t) -> const QString& { return t; }, direction);
}

} // namespace kv::TextOrder
