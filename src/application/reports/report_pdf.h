#pragma once

#include "domain/reports/report_models.h"
#include "domain/reports/report_period.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

// The report PDF of a period, built on a worker from reports already read (the full one with
// finance and purchases); fails with the document's error.
[[nodiscard]] QFuture<QByteArray>
buildReportPdf(QString businessName, ReportPeriod period, Reports::SalesReport sales,
               Reports::StockReport stock, std::optional<Reports::FinanceReport> finance,
               std::optional<Reports::PurchaseReport> purchase, bool full);
