#pragma once

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

struct SalesSummary
{
    qint64 netto = 0;    // sum of orders.total
    qint64 bruto = 0;    // sum of orders.subtotal
    qint64 discount = 0; // sum of orders.discount_amount
    qint64 cnt = 0;      // number of orders
    qint64 cogs = 0;     // sum of the lines' total_cost
    qint64 qty = 0;      // sum of the lines' qty

    bool operator==(const SalesSummary &other) const = default;
};

struct SalesDayRow
{
    QString day{}; // local calendar date, "yyyy-MM-dd"
    qint64 netto = 0;
    qint64 cnt = 0;

    bool operator==(const SalesDayRow &other) const = default;
};

struct SalesWeekdayRow
{
    int wd = 0; // local weekday, 0 = Sunday .. 6 = Saturday
    qint64 netto = 0;
    qint64 cnt = 0;

    bool operator==(const SalesWeekdayRow &other) const = default;
};

struct SalesHourRow
{
    int hour = 0; // local hour, 0 .. 23
    qint64 netto = 0;
    qint64 cnt = 0;

    bool operator==(const SalesHourRow &other) const = default;
};

struct CategorySalesRow
{
    QString name{}; // "(Tanpa kategori)" without a category row
    qint64 revenue = 0;
    qint64 qty = 0;

    bool operator==(const CategorySalesRow &other) const = default;
};

struct ProductSalesRow
{
    QString name{}; // "(tanpa nama)" without a product row
    qint64 qty = 0;
    qint64 revenue = 0;

    bool operator==(const ProductSalesRow &other) const = default;
};

struct CustomerSalesRow
{
    QString name{}; // "Umum" for walk-in orders and missing customer rows
    qint64 cnt = 0;
    qint64 total = 0;

    bool operator==(const CustomerSalesRow &other) const = default;
};

struct OrderTypeSalesRow
{
    QString orderType{}; // stored type, else "DineIn" with a table, else "Lainnya"
    qint64 total = 0;
    qint64 cnt = 0;

    bool operator==(const OrderTypeSalesRow &other) const = default;
};

struct PaymentSalesRow
{
    QString method{}; // stored method, "Lainnya" when null or empty
    qint64 total = 0;
    qint64 cnt = 0;

    bool operator==(const PaymentSalesRow &other) const = default;
};

// Orders of one local hour of one local day.
struct SalesSlotRow
{
    QString day{}; // "yyyy-MM-dd"
    int hour = 0;
    qint64 netto = 0;
    qint64 discount = 0;
    qint64 cnt = 0;

    bool operator==(const SalesSlotRow &other) const = default;
};

// Orders of one payment label and one order-type label (the labels of the breakdowns).
struct SalesChannelRow
{
    QString method{};
    QString orderType{};
    qint64 total = 0;
    qint64 cnt = 0;

    bool operator==(const SalesChannelRow &other) const = default;
};

// Live lines of one product, with the product's category.
struct ProductCategorySalesRow
{
    QString name{};                    // "(tanpa nama)" without a product row
    std::optional<QString> category{}; // the product's category id
    QString categoryName{};            // "(Tanpa kategori)" without a category row
    qint64 qty = 0;
    qint64 revenue = 0;
    qint64 cogs = 0;

    bool operator==(const ProductCategorySalesRow &other) const = default;
};

// The product side of the sales report from one grouping of the range's live lines.
struct ProductRanking
{
    qint64 qty = 0;  // every live line
    qint64 cogs = 0; // every live line
    // Most sold and highest revenue, above 0 only; ties in product id order.
    QList<ProductSalesRow> byQty{};
    QList<ProductSalesRow> byRevenue{};
    // Grouped by the product's category id, highest revenue first; ties in the order their first
    // product comes by id.
    QList<CategorySalesRow> categories{};

    bool operator==(const ProductRanking &other) const = default;
};

struct EntityCounts
{
    qint64 products = 0;
    qint64 customers = 0;
    qint64 items = 0;

    bool operator==(const EntityCounts &other) const = default;
};

// The aggregates of the sales report and the dashboard. Each reads completed, non-deleted orders
// created within [from, to], both ends included (line-level ones also skip deleted lines), of
// every branch the device holds. Days, weekdays and hours are taken in the device's local time.
class SalesReportDao final
{
public:
    explicit SalesReportDao(DatabaseContext &db);

    [[nodiscard]] SalesSummary salesSummary(qint64 from, qint64 to) const;
    // One row per local day with sales, oldest first.
    [[nodiscard]] QList<SalesDayRow> salesTrend(qint64 from, qint64 to) const;
    [[nodiscard]] QList<SalesWeekdayRow> salesByWeekday(qint64 from, qint64 to) const;
    [[nodiscard]] QList<SalesHourRow> salesByHour(qint64 from, qint64 to) const;
    // Grouped by the product's category id, highest revenue first.
    [[nodiscard]] QList<CategorySalesRow> salesByCategory(qint64 from, qint64 to) const;
    // Grouped by product, most sold first (ties in product id order); products whose quantity
    // sums to 0 or less are left out.
    [[nodiscard]] QList<ProductSalesRow> topProducts(qint64 from, qint64 to, int limit) const;
    // The statement behind topProducts (bound: from, to, limit), for a look at its plan.
    [[nodiscard]] static QString topProductsQuery();
    // The eight products of highest revenue above 0.
    [[nodiscard]] QList<ProductSalesRow> topProductsByRevenue(qint64 from, qint64 to) const;
    // Grouped by customer id, highest total first; no limit when none is given.
    [[nodiscard]] QList<CustomerSalesRow> topCustomers(qint64 from, qint64 to,
                                                       std::optional<int> limit = {}) const;
    [[nodiscard]] QList<OrderTypeSalesRow> orderTypeBreakdown(qint64 from, qint64 to) const;
    [[nodiscard]] QList<PaymentSalesRow> paymentBreakdown(qint64 from, qint64 to) const;
    // Non-deleted products, customers and items.
    [[nodiscard]] EntityCounts entityCounts() const;

    // One pass over the orders for the trend, hours, weekdays and order totals, oldest first.
    [[nodiscard]] QList<SalesSlotRow> salesBySlot(qint64 from, qint64 to) const;
    // One pass over the orders for the payment and order-type breakdowns, unordered.
    [[nodiscard]] QList<SalesChannelRow> salesByChannel(qint64 from, qint64 to) const;
    // One pass over the lines for both top lists, the categories and the line totals; one row
    // per product, unordered.
    [[nodiscard]] QList<ProductCategorySalesRow> productSales(qint64 from, qint64 to) const;
    // The same grouping ranked in SQL: the totals, the top `limit` of each list and the categories.
    [[nodiscard]] ProductRanking productRanking(qint64 from, qint64 to, int limit) const;

private:
    DatabaseContext &m_db;
};
