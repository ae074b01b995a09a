#pragma once

#include "application/core/providers/provider_container.h"
#include "domain/stock/stock_models.h"
#include "application/services/pdf/export_outcome.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PdfSharer;

enum class StockExportAction { SavePdf, SaveCsv, SharePdf };

using StockExportOutcome = ExportOutcome;

// The stock export: every stock-tracked item's balance as a CSV file or as the PDF report,
// saved into the downloads folder or, for the PDF, shared. Search text and filter of the stock
// page do not apply.
namespace StockExport {

// Product, item ("-" when empty), balance, status word; one list per item.
[[nodiscard]] QList<QStringList> rows(const QList<ItemBalance> &items);
// "stok-" + today as yyMMdd + "." + extension; a second export that day replaces the first.
[[nodiscard]] QString fileName(const QString &extension);
// UTF-8 with a byte-order mark; the header line first.
[[nodiscard]] QByteArray csv(const QList<ItemBalance> &items);

// Where an export reads from and what it hands its file to.
struct Sources
{
    std::function<QFuture<QList<ItemBalance>>()> items;
    std::function<QFuture<QString>()> businessName;
    // Writes the bytes under the file name and returns the path; throws on failure.
    std::function<QString(const QByteArray &, const QString &)> save;
    std::shared_ptr<PdfSharer> sharer;
};

// Runs one export; the outcome arrives on context's thread, where sharing runs too. The rows
// and the document are read and built off that thread. Never fails: a failure is an outcome.
[[nodiscard]] QFuture<StockExportOutcome> run(QObject *context, const Sources &sources,
                                              StockExportAction action);
// The sources of the running application: balances cloud first, the business name, the
// downloads folder and the share dialog.
[[nodiscard]] Sources sourcesOf(ProviderContainer &container);

} // namespace StockExport
