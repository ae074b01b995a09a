/*
 * Runs the PDF build on a worker and returns its future.
 */
#include "application/reports/report_pdf.h"

#include "foundation/utils/run_async.h"
#include "application/services/pdf/report_pdf_service.h"

#include <utility>

QFuture<QByteArray> buildReportPdf(QString businessName, ReportPeriod period,
                                   Reports::SalesReport sales, Reports::StockReport stock,
                                   std::optional<Reports::FinanceReport> finance,
                                   std::optional<Reports::PurchaseReport> purchase, bool full)
{
    // Everything is moved into the task, which then owns its data; the caller may change or
    // destroy its own objects while the document is being built.
    return runAsync([businessName = std::move(businessName), period = std::move(period),
                     sales = std::move(sales), stock = std::move(stock),
                     finance = std::move(finance), purchase = std::move(purchase), full] {
        return ReportPdfService::build(businessName, period, sales, stock, finance, purchase, full);
    });
}
