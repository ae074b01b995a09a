/*
 * Prints the filtered order history as a PDF and saves or shares it. run collects the read sources
 * and the business name first, then reads the orders, builds the document and, if asked, stores it
 * on a worker, and delivers the outcome in a callback tied to the context object. A standard
 * exception along the way settles the outcome as one fixed failure message.
 */
#include "application/transactions/transactions_export.h"

#include "foundation/utils/file_export.h"
#include "foundation/utils/run_async.h"
#include "data/cloud_read/cloud_first.h"
#include "data/cloud_read/cloud_read_api.h"
#include "application/settings/settings_providers.h"
#include "application/transactions/data/transaction_cloud_repository.h"
#include "application/transactions/data/transaction_repository.h"
#include "application/services/pdf/pdf_output.h"
#include "application/services/pdf/pdf_output_providers.h"
#include "application/transactions/transactions_pdf_service.h"

#include <QPointer>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

const QString kFailed = QStringLiteral("Gagal membuat PDF transaksi");

// Carries the worker's output to the delivery step.
struct Built
{
    QByteArray pdf;
    QString path; // empty when the document is to be shared
};

} // namespace

namespace TransactionsExport {

QList<TransactionListItem> rows(const TransactionsPaged::Sources &sources, const TxFilter &filter)
{
    if (!sources.repository)
        throw std::logic_error("no order history");
    // The rows come from the one source that answers, so the printed count and total always
    // describe the printed table.
    return cloudFirst(
        sources.reader.get(),
        [&](CloudReadApi &reader) { return TransactionCloudRepository(reader).listAll(filter); },
        [&] {
            // The local list needs a limit, so the orders are counted first with the same filter:
            // 320 matches give a limit of 320. With no matches the limit is 1, never 0, and the
            // list is still empty.
            const qint64 count = sources.repository->summary(filter).count;
            return sources.repository->list(filter, int(std::max<qint64>(count, 1)));
        },
        sources.online);
}

// Adds up the rows that will be printed instead of asking a source again: orders of 10000 and
// 25000 add 35000 to the total, with a count of 2.
TxSummary summaryOf(const QList<TransactionListItem> &orders)
{
    TxSummary summary;
    summary.count = orders.size();
    for (const TransactionListItem &order : orders)
        summary.total += order.total;
    return summary;
}

QFuture<TxExportOutcome> run(QObject *context, const Sources &sources, const TxFilter &filter,
                             bool save)
{
    auto ending = std::make_shared<ExportEnding>();
    QFuture<TxExportOutcome> result = ending->future();
    QFuture<QString> name;
    TransactionsPaged::Sources reads;
    // Both calls may throw when the container is gone. Catching that here means the caller gets a
    // settled future, not an exception.
    try {
        reads = sources.reads();
        name = sources.businessName();
    } catch (const std::exception &) {
        ending->settle(ExportOutcome::failed(kFailed));
        return result;
    }
    const QString fileName = TransactionsPdfService::fileName(filter);
    // The functions are copied out of sources because it is a reference that may be gone when the
    // callback runs.
    whenFinished(
        name, context,
        [=, store = sources.save, sharer = sources.sharer](const QFuture<QString> &business) {
            // Runs on the worker, file writing included. resultOf(business) rethrows a failed name
            // lookup here, so that error reaches the same catch below as a failed read.
            const auto build = [=]() -> Built {
                const QList<TransactionListItem> orders = rows(reads, filter);
                const QByteArray pdf = TransactionsPdfService::build(resultOf(business), filter,
                                                                     orders, summaryOf(orders));
                return {pdf, save ? store(pdf, fileName) : QString()};
            };
            whenFinished(runAsync(build), context, [=](const QFuture<Built> &done) {
                try {
                    const Built built = resultOf(done);
                    ending->settle(
                        deliverPdf(built.pdf, !save, built.path, fileName, sharer.get()));
                } catch (const std::exception &) {
                    ending->settle(ExportOutcome::failed(kFailed));
                }
            });
        });
    return result;
}

Sources sourcesOf(ProviderContainer &container)
{
    Sources sources;
    QPointer<ProviderContainer> owner(&container);
    // These functions may be called after the container is destroyed, hence the guarded pointer;
    // run turns the exception into a failed outcome.
    sources.reads = [owner] {
        if (!owner)
            throw std::logic_error("container gone");
        return txReadSources(*owner);
    };
    sources.businessName = [owner] {
        if (!owner)
            throw std::logic_error("container gone");
        return businessNameOrDefault(*owner);
    };
    // Called on the worker thread, so it captures nothing from the container.
    sources.save = [](const QByteArray &bytes, const QString &name) {
        return FileExport::save(bytes, name);
    };
    sources.sharer = container.read(pdfSharerProvider);
    return sources;
}

} // namespace TransactionsExport
