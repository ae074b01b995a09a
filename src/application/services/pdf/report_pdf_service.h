#pragma once

#include "domain/reports/report_models.h"
#include "domain/reports/report_period.h"

#include <QByteArray>
#include <QString>

#include <optional>

class PdfPrinter;

// The reports of a period as one A4 document: the summary with the change against the previous
// period, payments, products, categories, customers, the busiest hour and weekday, stock and,
// in the full report, finance and purchases. Safe to call off the GUI thread; throws
// AppException when the document cannot be written.
class ReportPdfService final
{
public:
    [[nodiscard]] static QByteArray build(const QString &businessName, const ReportPeriod &period,
                                          const Reports::SalesReport &sales,
                                          const Reports::StockReport &stock,
                                          const std::optional<Reports::FinanceReport> &finance,
                                          const std::optional<Reports::PurchaseReport> &purchase,
                                          bool full);
    // The change column: "+12.5%", "-3.0%", or "-" without a previous value.
    [[nodiscard]] static QString changeText(double current, double previous);
    // Hands the document to the system print dialog unchanged; false when the user cancels.
    static bool printPdf(PdfPrinter &printer, const QByteArray &pdf);
};
