// The stock report of a large catalogue: laid out twice (page count, then paint) and written.
// Run by hand: ./build/release/bench/stock_pdf_bench

#include "bench_size.h"
#include "application/services/pdf/stock_pdf_service.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_StockPdf(benchmark::State &state)
{
    QList<ItemBalance> rows;
    for (int i = 0; i < state.range(0); ++i) {
        rows.append({QString::number(i), i % 3 ? QStringLiteral("Varian %1").arg(i) : QString(),
                     QStringLiteral("Produk %1").arg(i, 6, 10, QLatin1Char('0')), i % 40 - 5});
    }
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = StockPdfService::build(QStringLiteral("Toko Contoh"), rows).size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_StockPdf)->Arg(BenchSize::of(20000, 50))->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The document needs the font database, as in the application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
