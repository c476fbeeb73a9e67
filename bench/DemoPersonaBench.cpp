// How long the demo personas take to build, and what a read of the active
// profile costs once the largest one is held by the service.
#include "BenchHome.h"
#include "Demo/DemoDataFactory.h"
#include "Demo/DemoDataService.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_ContentCreatorProfile(benchmark::State& state)
{
    for (auto _ : state) {
        kv::DemoProfile p = kv::DemoDataFactory::createContentCreatorProfile(QDateTime::currentDateTimeUtc(), 86400);
        benchmark::DoNotOptimize(p.rootFileSystem.size());
    }
}
BENCHMARK(BM_ContentCreatorProfile)->Unit(benchmark::kMillisecond);

void BM_LogicCreatorProfile(benchmark::State& state)
{
    for (auto _ : state) {
        kv::DemoProfile p = kv::DemoDataFactory::createLogicCreatorProfile(QDateTime::currentDateTimeUtc(), 86400);
        benchmark::DoNotOptimize(p.rootFileSystem.size());
    }
}
BENCHMARK(BM_LogicCreatorProfile)->Unit(benchmark::kMicrosecond);

void BM_ReadContentCreatorProfile(benchmark::State& state)
{
    kv::DemoDataService& service = kv::DemoDataService::shared();
    service.setUseJSONDemoData(false);
    service.setDemoModeType(QStringLiteral("silicon"));
    service.updatePersona(kv::DemoPersona::contentCreator);
    for (auto _ : state) {
        kv::DemoProfile p = service.profile();
        benchmark::DoNotOptimize(p.rootFileSystem.size());
    }
}
BENCHMARK(BM_ReadContentCreatorProfile)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    // Building a persona writes the demo documents and reads the settings:
    // keep both inside a throwaway home.
    QTemporaryDir home;
    pointHomeAt(home.path());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
