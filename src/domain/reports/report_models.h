#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// What the sales, finance, stock and purchase reports show, whether built from the local
// database or from cloud rows. Money, counts and quantities are whole numbers; only the margin
// is real. Kept apart from the data-access rows, one of which is also called SalesSummary.
namespace Reports {

// Key figures of the completed orders of a window.
struct SalesSummary
{
    qint64 netto = 0;    // sum of the orders' totals
    qint64 discount = 0; // sum of the orders' discounts
    qint64 count = 0;    // orders
    qint64 cogs = 0;     // cost of the live lines sold; 0 when costs are withheld
    qint64 qty = 0;      // units on those lines

    // Average order value, halves rounded away from zero; 0 without orders.
    [[nodiscard]] qint64 aov() const;
    // (netto - cogs) / netto x 100; 0 only when netto is 0.
    [[nodiscard]] double marginPct() const;
    [[nodiscard]] qint64 grossProfit() const { return netto - cogs; }

    bool operator==(const SalesSummary &) const = default;
};

// One point of the sales trend: a day, or a month (dated the 1st) in a long window.
struct DailyPoint
{
    QDateTime date{}; // 00:00 local
    qint64 netto = 0;
    qint64 count = 0;

    bool operator==(const DailyPoint &) const = default;
};

struct PaymentSlice
{
    QString method{}; // "Lainnya" when the order has none
    qint64 total = 0;
    qint64 count = 0;

    bool operator==(const PaymentSlice &) const = default;
};

struct OrderTypeSlice
{
    QString orderType{}; // else "DineIn" with a dining table, else "Lainnya"
    qint64 total = 0;
    qint64 count = 0;

    bool operator==(const OrderTypeSlice &) const = default;
};

struct ProductLine
{
    QString name{}; // "(tanpa nama)" for an unknown product
    qint64 qty = 0;
    qint64 revenue = 0; // sum of the lines' subtotals

    bool operator==(const ProductLine &) const = default;
};

struct CategoryLine
{
    QString name{}; // "(Tanpa kategori)" without a known category
    qint64 qty = 0;
    qint64 revenue = 0;

    bool operator==(const CategoryLine &) const = default;
};

struct CustomerLine
{
    QString name{}; // "Umum" for orders without a customer
    qint64 count = 0;
    qint64 total = 0;

    bool operator==(const CustomerLine &) const = default;
};

struct HourBucket
{
    int hour = 0; // 0 .. 23, local
    qint64 netto = 0;

    bool operator==(const HourBucket &) const = default;
};

struct WeekdayBucket
{
    int weekday = 0; // 0 = Sunday .. 6 = Saturday, local
    qint64 netto = 0;

    bool operator==(const WeekdayBucket &) const = default;
};

struct SalesReport
{
    SalesSummary summary{};
    SalesSummary previous{}; // the window of the same length just before
    QList<DailyPoint> trend{};
    bool trendMonthly = false;                 // true from 46 days on: one point per month
    QList<PaymentSlice> payments{};            // largest total first
    QList<OrderTypeSlice> orderTypes{};        // largest total first
    QList<ProductLine> topProducts{};          // at most 8, qty above 0, most sold first
    QList<ProductLine> topProductsByRevenue{}; // at most 8, revenue above 0, highest first
    QList<CategoryLine> categories{};          // highest revenue first
    QList<HourBucket> hours{};                 // hours with orders, ascending
    QList<WeekdayBucket> weekdays{};           // weekdays with orders, ascending
    QList<CustomerLine> topCustomers{};        // at most 8, highest total first

    bool operator==(const SalesReport &) const = default;
};

// Money movements of the cash and bank accounts.
struct FinanceReport
{
    qint64 cashIn = 0;        // positive amounts of the window
    qint64 cashOut = 0;       // magnitudes of the negative amounts of the window
    qint64 manualExpense = 0; // magnitudes of the negative manual entries of the window
    qint64 grossProfit = 0;   // netto - cogs of the window's sales
    qint64 totalCashBank = 0; // every live amount of every account, at any time

    bool operator==(const FinanceReport &) const = default;
};

// A tracked item with stock on hand that no completed sale of the window touched.
struct DeadStockLine
{
    QString productName{}; // "-" without a product
    QString itemName{};    // empty without one
    qint64 balance = 0;    // above 0

    bool operator==(const DeadStockLine &) const = default;
};

// The current stock state; only the dead-stock list depends on the window.
struct StockReport
{
    qint64 stockValue = 0; // balance x cost over tracked items; 0 when costs are withheld
    qint64 itemCount = 0;  // tracked items that have movements
    qint64 lowStock = 0;   // of those, balances of 5 or less
    QList<DeadStockLine> deadStock{}; // largest balance first

    bool operator==(const StockReport &) const = default;
};

struct SupplierLine
{
    QString name{}; // as stored on the purchase
    qint64 count = 0;
    qint64 total = 0;

    bool operator==(const SupplierLine &) const = default;
};

struct PurchaseReport
{
    qint64 total = 0; // completed purchases of the window
    qint64 count = 0;
    QList<SupplierLine> bySupplier{}; // at most 8, largest total first

    bool operator==(const PurchaseReport &) const = default;
};

} // namespace Reports
