#pragma once

#include "data/local/daos/sales_report_dao.h"
#include "domain/reports/report_models.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What the home dashboard shows: today, a short range ending today, and what runs low.
namespace Home {

// One local day of the range; the dashboard's own, apart from the report trend point.
struct DailyPoint
{
    QDateTime date{}; // 00:00 local
    qint64 netto = 0;

    bool operator==(const DailyPoint &) const = default;
};

struct ProductSales
{
    QString name{};
    qint64 qty = 0;
    qint64 revenue = 0;

    bool operator==(const ProductSales &) const = default;
};

struct PaymentSlice
{
    QString method{}; // "Lainnya" when the order has none
    qint64 total = 0;
    qint64 count = 0;

    bool operator==(const PaymentSlice &) const = default;
};

struct LowStockItem
{
    QString productName{}; // "-" without a product name
    QString itemName{};
    qint64 balance = 0; // base units; may be 0 or negative

    bool operator==(const LowStockItem &) const = default;
};

// Items at or below this balance are running out.
inline constexpr qint64 LowStockLimit = 5;
inline constexpr int TopProductsLimit = 5;

struct DashboardData
{
    Reports::SalesSummary todaySummary{};
    Reports::SalesSummary rangeSummary{};
    qint64 cashBankTotal = 0;
    EntityCounts counts{};
    QList<DailyPoint> trend{};         // one per day of the range, today last
    QList<ProductSales> topProducts{}; // at most five, most sold first
    QList<PaymentSlice> payments{};    // largest total first
    QList<LowStockItem> lowStock{};    // lowest balance first, not cut

    bool operator==(const DashboardData &) const = default;
};

} // namespace Home
