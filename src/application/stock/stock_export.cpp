/*
 * Turns the stock balances into a CSV or PDF file and reports how that went as one outcome. The
 * reads are started first; whenFinished then chains the build and the save onto a worker, and the
 * last step settles an ending shared by the whole chain. A failed read is not checked on its own:
 * it throws where its result is taken and ends as the failed outcome of the action.
 */
#include "application/stock/stock_export.h"

#include "foundation/utils/csv.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/file_export.h"
#include "foundation/utils/run_async.h"
#include "application/settings/settings_providers.h"
#include "application/stock/stock_providers.h"
#include "application/services/pdf/pdf_output.h"
#include "application/services/pdf/pdf_output_providers.h"
#include "application/services/pdf/stock_pdf_service.h"

#include <QPointer>

#include <stdexcept>
#include <utility>

namespace {

const QString kPdfFailed = QStringLiteral("Gagal membuat PDF stok");
const QString kCsvFailed = QStringLiteral("Gagal membuat Excel/CSV stok");

StockExportOutcome failed(StockExportAction action)
{
    return ExportOutcome::failed(action == StockExportAction::SaveCsv ? kCsvFailed : kPdfFailed);
}

} // namespace

namespace StockExport {

QList<QStringList> rows(const QList<ItemBalance> &items)
{
    QList<QStringList> out;
    out.reserve(items.size());
    for (const ItemBalance &item : items) {
        out << QStringList{item.productName,
                           item.itemName.isEmpty() ? QStringLiteral("-") : item.itemName,
                           QString::number(item.balance), stockStatusText(item.balance)};
    }
    return out;
}

QString fileName(const QString &extension)
{
    return QStringLiteral("stok-") + DateX::receiptDate() + QLatin1Char('.') + extension;
}

QByteArray csv(const QList<ItemBalance> &items)
{
    return Csv::bytes(rows(items));
}

QFuture<StockExportOutcome> run(QObject *context, const Sources &sources, StockExportAction action)
{
    // The continuations run after this call has returned, so they share ownership of the ending.
    // Its future is taken once, and every return below hands back that one.
    auto ending = std::make_shared<ExportEnding>();
    QFuture<StockExportOutcome> result = ending->future();
    QFuture<QList<ItemBalance>> items;
    QFuture<QString> name;
    // A source may throw before it has a future to return, as those of sourcesOf do once the
    // container is gone. That also becomes an outcome instead of reaching the caller.
    try {
        items = sources.items();
        // The CSV has no use for the business name, so name stays a default future there and must
        // not be waited on.
        if (action != StockExportAction::SaveCsv)
            name = sources.businessName();
    } catch (const std::exception &) {
        ending->settle(failed(action));
        return result;
    }

    if (action == StockExportAction::SaveCsv) {
        // save is copied out of sources, since the caller's object may be gone by the time the
        // rows arrive.
        whenFinished(items, context, [context, ending, save = sources.save](const auto &done) {
            // The result is taken inside the worker task, so a failed balance read throws there
            // and arrives at the catch below through the path's future.
            const auto write = [done, save] {
                return save(csv(resultOf(done)), fileName(QStringLiteral("csv")));
            };
            whenFinished(runAsync(write), context, [ending](const QFuture<QString> &path) {
                try {
                    ending->settle(ExportOutcome::saved(resultOf(path)));
                } catch (const std::exception &) {
                    ending->settle(failed(StockExportAction::SaveCsv));
                }
            });
        });
        return result;
    }

    const bool share = action == StockExportAction::SharePdf;
    // Both sources were called above, so nesting the two waits does not delay the start of the
    // second read.
    whenFinished(
        items, context,
        [=, save = sources.save, sharer = sources.sharer](const QFuture<QList<ItemBalance>> &rows) {
            whenFinished(name, context, [=](const QFuture<QString> &business) {
                // The document is built, and saved, off the context's thread; a share dialog
                // belongs to it.
                const auto build = [rows, business, save,
                                    share]() -> std::pair<QByteArray, QString> {
                    const QByteArray pdf =
                        StockPdfService::build(resultOf(business), resultOf(rows));
                    // A document to be shared is not saved here: it goes on to deliverPdf with an
                    // empty path.
                    if (share)
                        return {pdf, QString()};
                    return {pdf, save(pdf, fileName(QStringLiteral("pdf")))};
                };
                whenFinished(runAsync(build), context,
                             [ending, sharer, share,
                              action](const QFuture<std::pair<QByteArray, QString>> &done) {
                                 try {
                                     const auto [pdf, path] = resultOf(done);
                                     // Delivery sits inside the try as well, so an exception
                                     // thrown while sharing settles the ending too instead of
                                     // leaving it open.
                                     ending->settle(deliverPdf(pdf, share, path,
                                                               fileName(QStringLiteral("pdf")),
                                                               sharer.get()));
                                 } catch (const std::exception &) {
                                     ending->settle(failed(action));
                                 }
                             });
            });
        });
    return result;
}

Sources sourcesOf(ProviderContainer &container)
{
    Sources sources;
    // The closures hold the container weakly: sources kept longer than it throw rather than follow
    // a dangling pointer. The sharer is read right away instead and stays the one of this moment.
    QPointer<ProviderContainer> owner(&container);
    sources.items = [owner] {
        if (!owner)
            throw std::logic_error("container gone");
        // The capture is evaluated on the calling thread, so only the blocking read itself runs on
        // the worker.
        return runAsync([read = stockReadSources(*owner)] { return readItemBalancesAll(read); });
    };
    sources.businessName = [owner] {
        if (!owner)
            throw std::logic_error("container gone");
        return businessNameOrDefault(*owner);
    };
    sources.save = [](const QByteArray &bytes, const QString &name) {
        return FileExport::save(bytes, name);
    };
    sources.sharer = container.read(pdfSharerProvider);
    return sources;
}

} // namespace StockExport
