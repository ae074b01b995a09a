#pragma once

#include "application/transactions/data/transaction_filter.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The order list "Daftar Transaksi" of one filter: A4 portrait, a title block with the period
// and the count and total, then one table row per order flowing over as many pages as needed,
// "<business> — Daftar Transaksi" at the top from the second page and "Hal. n/N" at every foot.
// Safe to call off the GUI thread; throws AppException when the document cannot be written.
class TransactionsPdfService final
{
public:
    [[nodiscard]] static QByteArray build(const QString &businessName, const TxFilter &filter,
                                          const QList<TransactionListItem> &orders,
                                          const TxSummary &summary);

    // The period as printed: one date when from and to fall on the same day, else both.
    [[nodiscard]] static QString periodText(const TxFilter &filter);
    // "Selesai", "Pending", "Dibatalkan" for the stored statuses, other text as it is.
    [[nodiscard]] static QString statusText(const std::optional<QString> &status);
    // "transaksi-dd-MM-yyyy.pdf" of the filter's first day.
    [[nodiscard]] static QString fileName(const TxFilter &filter);
};
