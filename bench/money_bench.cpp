/*
 * Times formatting a rising amount and parsing one fixed rupiah text; DoNotOptimize keeps the
 * compiler from dropping calls whose results are otherwise unused.
 */
#include "foundation/utils/money.h"

#include <benchmark/benchmark.h>

static void BM_MoneyFormat(benchmark::State &state)
{
    qint64 amount = 1234567;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Money::format(amount));
        ++amount;
    }
}
BENCHMARK(BM_MoneyFormat);

static void BM_MoneyParse(benchmark::State &state)
{
    const QString text = QStringLiteral("Rp1.234.567");
    for (auto _ : state)
        benchmark::DoNotOptimize(Money::parse(text));
}
BENCHMARK(BM_MoneyParse);

BENCHMARK_MAIN();
