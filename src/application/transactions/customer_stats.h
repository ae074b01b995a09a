#pragma once

#include <QList>
#include <QString>

struct TransactionListItem;

// The three figures over a customer's orders, as the detail page writes them.
struct CustomerStats
{
    QString count; // "Transaksi"
    QString total; // "Total Belanja"
    QString last;  // "Terakhir": the newest order's date, "—" without one

    bool operator==(const CustomerStats &) const = default;
};

// orders: newest first, as the customer's order list gives them.
[[nodiscard]] CustomerStats customerStats(const QList<TransactionListItem> &orders);
