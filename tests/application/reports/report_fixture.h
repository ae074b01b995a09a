/*
 * Gives report tests fixed sales figures and a provider container whose report providers hand out
 * notifiers that the test itself holds. ReportContainer starts with a settled notifier in each
 * slot and points the matching provider at that slot, so a reader gets a finished answer without a
 * repository or a database. The overrides look at the members when a provider builds, so putting a
 * new notifier in a slot takes effect only after the provider is invalidated, which answer() does.
 * findAll is separate from this and searches a widget tree.
 */
#pragma once

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "application/reports/report_providers.h"
#include "domain/reports/report_models.h"

#include <QDateTime>
#include <QWidget>

#include <memory>

// Three sales this week against one of 40.000 the week before: the figures the report builder
// gives for its small sales fixture.
inline Reports::SalesReport sampleSales()
{
    Reports::SalesReport r;
    // The breakdowns below add up to this 105000: 55000 + 50000 by payment, order type, weekday
    // and customer, 60000 + 45000 by product, 50000 + 30000 + 25000 by hour. A change to one
    // figure has to be carried into the others.
    r.summary = {105000, 5000, 3, 60000, 7};
    r.previous = {40000, 0, 1, 30000, 2};
    const QDate saturday(2025, 3, 1);
    // Only i = 2 and i = 4 carry an amount. They are Monday 3 and Wednesday 5 March, which
    // weekdays below repeats as days 1 and 3.
    for (int i = 0; i < 7; ++i)
        r.trend << Reports::DailyPoint{QDateTime(saturday.addDays(i), QTime(0, 0)),
                                       i == 2 ? 55000 : (i == 4 ? 50000 : 0), i == 2 ? 2 : 1};
    r.payments = {{QStringLiteral("cash"), 55000, 2}, {QStringLiteral("qris"), 50000, 1}};
    r.orderTypes = {{QStringLiteral("DineIn"), 55000, 2}, {QStringLiteral("Takeaway"), 50000, 1}};
    r.topProducts = {{QStringLiteral("Kopi"), 4, 60000}, {QStringLiteral("Teh"), 3, 45000}};
    r.topProductsByRevenue = r.topProducts;
    r.categories = {{QStringLiteral("Minuman"), 7, 105000}};
    r.hours = {{9, 50000}, {12, 30000}, {23, 25000}};
    r.weekdays = {{1, 55000}, {3, 50000}};
    r.topCustomers = {{QStringLiteral("Umum"), 2, 55000}, {QStringLiteral("Budi"), 1, 50000}};
    return r;
}

template<typename T>
std::shared_ptr<FutureNotifier<T>> settled(T value)
{
    // The state is data from the start, so a reader does not see a loading phase first.
    return std::make_shared<FutureNotifier<T>>(AsyncValue<T>::data(std::move(value)));
}

// A container whose report providers answer what the test puts in their slots.
struct ReportContainer
{
    ReportContainer()
    {
        // Reads role when the provider builds, so a role changed after that needs an invalidate.
        // Capturing this ties the override to this object's address: a copied or moved container
        // would still read the old one.
        container.overrideWith<StaffRole>(effectiveRoleProvider,
                                          [this](ProviderRef &) { return role; });
        slot(reportSalesProvider, sales);
        slot(reportStockProvider, stock);
        slot(reportFinanceProvider, finance);
        slot(reportPurchaseProvider, purchase);
        slot(reportAllCustomersProvider, customers);
    }

    template<typename T>
    void slot(const NotifierProvider<FutureNotifier<T>> &provider,
              std::shared_ptr<FutureNotifier<T>> &held)
    {
        // Holds the slot by reference, not the notifier in it, which is what lets answer() swap
        // the notifier later. The slot must therefore stay at its address while the provider can
        // build.
        container.overrideWith<std::shared_ptr<FutureNotifier<T>>>(
            provider, [&held](ProviderRef &) { return held; });
    }

    // Replaces what a provider answers and rebuilds it.
    template<typename T>
    void answer(const NotifierProvider<FutureNotifier<T>> &provider,
                std::shared_ptr<FutureNotifier<T>> &held, AsyncValue<T> state)
    {
        // The slot changes before the invalidate, because the rebuild reads it. In the other order
        // a rebuild could pick up the old notifier again.
        held = std::make_shared<FutureNotifier<T>>(std::move(state));
        container.invalidate(provider);
    }

    ProviderContainer container;
    StaffRole role = StaffRole::Owner;
    std::shared_ptr<FutureNotifier<Reports::SalesReport>> sales = settled(sampleSales());
    std::shared_ptr<FutureNotifier<Reports::StockReport>> stock = settled(Reports::StockReport{});
    std::shared_ptr<FutureNotifier<Reports::FinanceReport>> finance =
        settled(Reports::FinanceReport{});
    std::shared_ptr<FutureNotifier<Reports::PurchaseReport>> purchase =
        settled(Reports::PurchaseReport{});
    std::shared_ptr<FutureNotifier<QList<Reports::CustomerLine>>> customers =
        settled(QList<Reports::CustomerLine>{});
};

// Every widget of type W under root whose text-like accessor matches.
template<typename W, typename Pred>
QList<W *> findAll(QWidget *root, Pred pred)
{
    QList<W *> out;
    // findChildren goes through the whole subtree but leaves out root itself.
    for (W *w : root->findChildren<W *>()) {
        if (pred(w))
            out << w;
    }
    return out;
}
