// The full job upload over 1,000 photos of 200 KB against a scripted server: the first run reads,
// hashes and uploads every file; the second finds every checksum in the cache and reads none.
#include "bench_size.h"
#include "application/jobs/data/job_cloud_fixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

const int kPhotos = BenchSize::of(1000, 10);
constexpr qint64 kPhotoBytes = 200 * 1024;

JobCloudFixture &fixture()
{
    static JobCloudFixture *shared = [] {
        auto *made = new JobCloudFixture;
        for (int i = 0; i < kPhotos; ++i)
            made->addAttachment(QString("a%1").arg(i, 4, 10, QChar('0')), QString("p%1.jpg").arg(i),
                                kPhotoBytes);
        return made;
    }();
    return *shared;
}

void migrate(benchmark::State &state)
{
    JobCloudFixture &f = fixture();
    for (auto _ : state)
        f.service->migrateLocal();
    state.counters["uploads"] = f.uploads;
}

void BM_JobMigrate_FirstRun(benchmark::State &state)
{
    migrate(state);
}

void BM_JobMigrate_SecondRun(benchmark::State &state)
{
    migrate(state);
}

} // namespace

BENCHMARK(BM_JobMigrate_FirstRun)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobMigrate_SecondRun)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
