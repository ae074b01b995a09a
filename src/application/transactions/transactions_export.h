#pragma once

#include "application/core/providers/provider_container.h"
#include "application/transactions/transaction_providers.h"
#include "application/transactions/data/transaction_filter.h"
#include "application/services/pdf/export_outcome.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class PdfSharer;

using TxExportOutcome = ExportOutcome;

// The order history of one filter as the PDF list, saved into the downloads folder or shared.
namespace TransactionsExport {

// Every order of the filter, read where the history reads: the whole cloud list when online,
// else the local list (limit = its count). Blocking; for worker threads.
[[nodiscard]] QList<TransactionListItem> rows(const TransactionsPaged::Sources &sources,
                                              const TxFilter &filter);
// The count and total of exactly these orders.
[[nodiscard]] TxSummary summaryOf(const QList<TransactionListItem> &orders);

struct Sources
{
    std::function<TransactionsPaged::Sources()> reads;
    std::function<QFuture<QString>()> businessName;
    // Writes the bytes under the file name and returns the path; throws on failure.
    std::function<QString(const QByteArray &, const QString &)> save;
    std::shared_ptr<PdfSharer> sharer;
};

// Runs one export; the outcome arrives on context's thread, where sharing runs too. The orders
// are read and the document built off that thread. Never fails: a failure is an outcome.
[[nodiscard]] QFuture<TxExportOutcome> run(QObject *context, const Sources &sources,
                                           const TxFilter &filter, bool save);
// The sources of the running application.
[[nodiscard]] Sources sourcesOf(ProviderContainer &container);

} // namespace TransactionsExport
