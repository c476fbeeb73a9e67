// The finder's work on the main thread for one change of its inputs, on
// 2,000 and 20,000 found records (a large home): the filter with the merge of paths
// found twice and the grouping, and the whole update of the screen's list
// (filter, grouping and every row's texts) after a keyword is unticked.
//
//   build/bench/finder_results_bench
#include "Hygiene/RavaVozuvService.h"
#include "ImportantItems/FinderRules.h"
#include "ImportantItems/ImportantItemsViewModel.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

QList<kv::ScatteredFile> records(int count)
{
    {
        const QStringList& keywords = kv::Finder::defaultKeywords();
        QList<kv::ScatteredFile> out;
        for (int i = 0; i < count; ++i) {
            kv::ScatteredFile f;
            f.name = QStringLiteral("%1 scan %2.pdf").arg(keywords[i % keywords.size()]).arg(i);
            // Every tenth path found a second time, by the content query.
            f.path = QStringLiteral("/home/u/Documents/folder%1/%2").arg(i % 97).arg(f.name);
            f.category = kv::RavaVozuvCategory::important;
            f.matchedReasons = {keywords[i % keywords.size()], QStringLiteral("Contains Text")};
            f.matchSnippets = {{keywords[i % keywords.size()], QStringLiteral("...the ") + keywords[i % keywords.size()] + QStringLiteral(" of 2023...")}};
            f.size = 1000 + i;
            f.modificationDate = QDateTime::currentDateTime().addDays(-(i % 400));
            out << f;
            if (i % 10 == 0) {
                kv::ScatteredFile again = f;
                again.id = QUuid::createUuid();
                again.matchedReasons = {QStringLiteral("Contains Text")};
                out << again;
            }
        }
        return out;
    }
}

void BM_FilterAndGroup(benchmark::State& state)
{
    const QList<kv::ScatteredFile> found = records(int(state.range(0)));
    kv::Finder::FilterState filter;
    filter.selectedKeywords = QSet<QString>(kv::Finder::defaultKeywords().begin(), kv::Finder::defaultKeywords().end());
    filter.ageFilter = kv::Finder::AgeFilter::lastYear;
    for (auto _ : state) {
        const QList<kv::ScatteredFile> filtered = kv::Finder::filteredResults(found, filter);
        benchmark::DoNotOptimize(kv::Finder::groupedStructure(filtered, kv::Finder::defaultKeywords()));
    }
}
BENCHMARK(BM_FilterAndGroup)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_ScreenUpdateAfterKeywordChange(benchmark::State& state)
{
    kv::RavaVozuvService::shared().setFoundFiles({{kv::RavaVozuvCategory::important, records(int(state.range(0)))}});
    kv::ImportantItemsViewModel vm;
    vm.setScanStarter([](const kv::ImportantItemsViewModel::ScanRequest&) {});
    vm.appear();
    // Every group open, so every record has a row.
    for (const QString& k : kv::Finder::defaultKeywords())
        vm.results()->toggleGroup(k);
    for (auto _ : state)
        vm.toggleKeyword(QStringLiteral("passport"));  // unticked, ticked again, ...
    state.counters["rows"] = vm.results()->model()->rowCount();
}
BENCHMARK(BM_ScreenUpdateAfterKeywordChange)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
