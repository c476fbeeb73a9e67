// Sorting names in plain text order (TextOrder): each name composed once per
// sort against composing both names on every comparison, as the lists sorted
// before; and the link registry's Name (Z-A) order over many rows.
//   - 200,000 names of 8 to 40 characters, one in eight with a decomposed
//     accent;
//   - six names of 10,000 combining marks each (out of canonical order, so
//     composing has to reorder them).
#include "Format/TextOrder.h"
#include "Linking/LinkSearch.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace kv;

namespace {

QStringList manyNames(int count)
{
    QRandomGenerator random(42);
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name;
        const int length = 8 + int(random.bounded(33));
        for (int c = 0; c < length; ++c)
            name += QChar(u'a' + char16_t(random.bounded(26)));
        if (i % 8 == 0)
            name.insert(int(random.bounded(length)), QStringLiteral("e\u0301"));
        names << name + QStringLiteral(".pdf");
    }
    return names;
}

QStringList heavyNames()
{
    QString marks;
    for (int i = 0; i < 5000; ++i)
        marks += QStringLiteral("\u0301\u0323");
    QStringList names;
    for (const char* letter : {"c", "a", "f", "b", "e", "d"})
        names << QString::fromLatin1(letter) + marks;
    return names;
}

const QStringList& names(int which)
{
    static const QStringList many = manyNames(200000);
    static const QStringList heavy = heavyNames();
    return which == 0 ? many : heavy;
}

void BM_SortKeysOnce(benchmark::State& state)
{
    const QStringList& input = names(int(state.range(0)));
    for (auto _ : state) {
        QStringList list = input;
        TextOrder::sortTexts(list, TextOrder::Direction::descending);
        benchmark::DoNotOptimize(list);
    }
    state.SetLabel(state.range(0) == 0 ? "200,000 names" : "6 names of 10,000 marks");
}
BENCHMARK(BM_SortKeysOnce)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The way every list sorted before: both names composed on each comparison.
void BM_SortComposingEachComparison(benchmark::State& state)
{
    const QStringList& input = names(int(state.range(0)));
    for (auto _ : state) {
        QStringList list = input;
        std::stable_sort(list.begin(), list.end(),
                         [](const QString& a, const QString& b) { return TextOrder::compare(a, b) > 0; });
        benchmark::DoNotOptimize(list);
    }
    state.SetLabel(state.range(0) == 0 ? "200,000 names" : "6 names of 10,000 marks");
}
BENCHMARK(BM_SortComposingEachComparison)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The registry's Name (Z-A) order over 200,000 rows.
void BM_RegistryNameOrder(benchmark::State& state)
{
    QList<LinkedFile> rows;
    for (const QString& n : names(0)) {
        LinkedFile f;
        f.fileName = n;
        rows << f;
    }
    for (auto _ : state) {
        const QList<LinkedFile> sorted =
            LinkSearch::sort(rows, LinkSortOrder::nameDesc, [](const LinkedFile&) { return true; });
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_RegistryNameOrder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
