/*
 * Builds the texts shown for stock: item names, status words and the message for a removal larger
 * than the balance.
 */
#include "domain/stock/stock_models.h"

namespace {

// The low band of the status words; the summary on the stock page asks with the same figure.
constexpr qint64 kLowUpTo = 5;

// Shared by the constructor and text(), so the detail given to AppException and the later text
// stay identical. Each arg call fills the lowest-numbered marker left, so available has to come
// first.
QString insufficientText(qint64 available, qint64 requested)
{
    return QStringLiteral("InsufficientStockException(available: %1, requested: %2)")
        .arg(available)
        .arg(requested);
}

} // namespace

QString ItemBalance::displayName() const
{
    return stockItemName(productName, itemName);
}

InsufficientStockException::InsufficientStockException(qint64 available, qint64 requested)
    : AppException(QStringLiteral("Stok tidak mencukupi. Tersedia %1, diminta %2.")
                       .arg(available)
                       .arg(requested),
                   insufficientText(available, requested).toStdString())
    , m_available(available)
    , m_requested(requested)
{}

QString InsufficientStockException::text() const
{
    return insufficientText(m_available, m_requested);
}

QString stockItemName(const QString &productName, const QString &itemName)
{
    // Only the item name is tested; an empty product name would still leave the separator in
    // front.
    return itemName.isEmpty() ? productName : productName + QStringLiteral(" · ") + itemName;
}

QString stockStatusText(qint64 balance)
{
    // Zero and below must be tested first, since those balances would also pass the low check. So
    // 0 gives "Habis", 5 "Menipis" and 6 "Aman".
    if (balance <= 0)
        return QStringLiteral("Habis");
    return balance <= kLowUpTo ? QStringLiteral("Menipis") : QStringLiteral("Aman");
}
