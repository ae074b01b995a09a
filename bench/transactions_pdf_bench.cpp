// The order history PDF of a long filter ("Semua" on a busy shop): laid out twice (page count,
// then paint) and written, as the export does on its worker. Reports the peak resident memory.
// Run by hand: ./build/release/bench/transactions_pdf_bench

#include "bench_size.h"
#include "application/transactions/transactions_pdf_service.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

void BM_TransactionsPdf(benchmark::State &state)
{
    QList<TransactionListItem> orders;
    for (int i = 0; i < state.range(0); ++i) {
        orders.append({QStringLiteral("o%1").arg(i),
                       QStringLiteral("SO-2406%1").arg(i, 6, 10, QLatin1Char('0')), 15000 + i,
                       1719705600 - 60 * i,
                       i % 4 ? std::optional<QString>(QStringLiteral("Pelanggan %1").arg(i % 300))
                             : std::nullopt,
                       QStringLiteral("cash"), QStringLiteral("Tunai"),
                       i % 9 ? QStringLiteral("Completed") : QStringLiteral("Void")});
    }
    TxFilter filter;
    filter.to = 1719705600;
    filter.periodLabel = QStringLiteral("Semua");
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = TransactionsPdfService::build(QStringLiteral("Toko Contoh"), filter, orders,
                                              {qint64(orders.size()), 0})
                    .size();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["bytes"] = double(bytes);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_TransactionsPdf)
    ->Arg(BenchSize::of(10000, 50))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
