/*
 * Collects the reports, the business name and the finished PDF in one shared structure through a
 * list of steps, then prints or shares the result. Each step stores what a later one reads: the
 * build step needs the reports and the name, and the output step needs the bytes. Their order must
 * therefore stay as it is.
 */
#include "application/reports/report_export.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/providers/provider_container.h"
#include "application/reports/report_await.h"
#include "application/reports/report_pdf.h"
#include "application/reports/report_period_provider.h"
#include "application/reports/report_providers.h"
#include "application/services/pdf/pdf_output_providers.h"
#include "application/services/pdf/report_pdf_service.h"
#include "application/settings/settings_providers.h"
#include "foundation/models/staff_role.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>
#include <utility>

QFuture<void> exportReportPdf(ProviderContainer &container, bool share, QString fileName)
{
    struct Collected
    {
        Reports::SalesReport sales;
        Reports::StockReport stock;
        std::optional<Reports::FinanceReport> finance;
        std::optional<Reports::PurchaseReport> purchase;
        QString business;
        QByteArray pdf;
    };
    // The steps can run after this function has returned, so they share ownership of the results
    // instead of referring to locals. The container is captured as a plain pointer and must
    // outlive them.
    auto got = std::make_shared<Collected>();
    // Read once, so the choice of steps and the full flag given to the PDF agree even if the role
    // changes meanwhile.
    const bool kasir = container.read(effectiveRoleProvider) == StaffRole::Kasir;
    const ReportPeriod period = container.read(reportPeriodProvider)->state();
    ProviderContainer *c = &container;
    QList<Step> steps;
    steps << [c, got] {
        return thenOn(c, awaitReport(*c, reportSalesProvider, c),
                      [got](const QFuture<Reports::SalesReport> &f) { got->sales = resultOf(f); });
    };
    steps << [c, got] {
        return thenOn(c, awaitReport(*c, reportStockProvider, c),
                      [got](const QFuture<Reports::StockReport> &f) { got->stock = resultOf(f); });
    };
    // For a cashier neither step is added: finance and purchase stay empty optionals and the PDF
    // is built with full false.
    if (!kasir) {
        steps << [c, got] {
            return thenOn(
                c, awaitReport(*c, reportFinanceProvider, c),
                [got](const QFuture<Reports::FinanceReport> &f) { got->finance = resultOf(f); });
        };
        steps << [c, got] {
            return thenOn(
                c, awaitReport(*c, reportPurchaseProvider, c),
                [got](const QFuture<Reports::PurchaseReport> &f) { got->purchase = resultOf(f); });
        };
    }
    steps << [c, got] {
        return thenOn(c, businessNameOrDefault(*c),
                      [got](const QFuture<QString> &f) { got->business = resultOf(f); });
    };
    steps << [c, got, period, kasir] {
        // The parameters are taken by value, so the worker gets copies and never touches the
        // shared structure.
        return thenOn(c,
                      buildReportPdf(got->business, period, got->sales, got->stock, got->finance,
                                     got->purchase, !kasir),
                      [got](const QFuture<QByteArray> &f) { got->pdf = resultOf(f); });
    };
    steps << [c, got, share, fileName = std::move(fileName)] {
        // The dialogs belong on this thread.
        if (share)
            (void)c->read(pdfSharerProvider)->share(got->pdf, fileName);
        else
            (void)ReportPdfService::printPdf(*c->read(pdfPrinterProvider), got->pdf);
        // What the sharer or printer returns is dropped, so a finished export means the PDF was
        // built and handed over, not that it was printed.
        return QFuture<void>(QtFuture::makeReadyFuture());
    };
    return thenOn(c, runSteps(c, steps), [](QFuture<void> done) {
        try {
            // Rethrows the failure of whichever step ended the run, so that the catch can replace
            // it with the one message users see.
            done.waitForFinished();
        } catch (...) {
            throw AppException(QStringLiteral("Gagal membuat laporan PDF"));
        }
    });
}
