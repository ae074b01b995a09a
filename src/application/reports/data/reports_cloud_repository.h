#pragma once

#include "foundation/utils/json_fwd.h"
#include "domain/reports/report_models.h"

#include <QList>
#include <QString>

#include <optional>

class CloudReadApi;
struct ReportPeriod;

// Builds the reports from the cloud's raw rows, aggregated here in one pass per list, with the
// meanings and orderings of the local builder. Staff get a branch that orders, stock and sold
// lines are limited to, and a kasir no cost data at all: cost fields are then never requested.
// Blocking: call it off the GUI thread. A failed read reaches the caller unchanged.
class ReportsCloudRepository final
{
public:
    ReportsCloudRepository(CloudReadApi &api, std::optional<QString> branchId, bool includeCosts);

    // Completed orders created within [from, to], both included.
    [[nodiscard]] Reports::SalesSummary summary(qint64 from, qint64 to) const;
    [[nodiscard]] Reports::SalesReport salesReport(const ReportPeriod &period) const;
    [[nodiscard]] Reports::FinanceReport financeReport(const ReportPeriod &period) const;
    [[nodiscard]] Reports::StockReport stockReport(const ReportPeriod &period) const;
    [[nodiscard]] Reports::PurchaseReport purchaseReport(const ReportPeriod &period) const;
    // Every customer of the period, largest total first.
    [[nodiscard]] QList<Reports::CustomerLine> topCustomersAll(const ReportPeriod &period) const;

    // The filters of completed orders, and of their live sold lines, within [from, to].
    [[nodiscard]] static Json completedInRange(qint64 from, qint64 to);
    [[nodiscard]] static Json orderItemsInRange(qint64 from, qint64 to);

private:
    // Every matching row, unsorted, with the branch clause for the branch-bound collections.
    [[nodiscard]] QList<Json> list(const QString &collection, const QString &fields,
                                   const Json &filter) const;

    CloudReadApi &m_api;
    std::optional<QString> m_branchId;
    bool m_includeCosts;
};
