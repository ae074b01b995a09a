/*
 * Maps a settings key to a divider style by exact, case-sensitive comparison, so "Dashed" ends as
 * Full, just as an absent key does.
 */
#include "domain/checkout/receipt_separator.h"

ReceiptSeparator ReceiptSeparatorX::fromKey(const std::optional<QString> &key)
{
    if (!key)
        return ReceiptSeparator::Full;
    if (*key == QLatin1String("dashed"))
        return ReceiptSeparator::Dashed;
    if (*key == QLatin1String("dotted"))
        return ReceiptSeparator::Dotted;
    if (*key == QLatin1String("blank"))
        return ReceiptSeparator::Blank;
    if (*key == QLatin1String("none"))
        return ReceiptSeparator::None;
    return ReceiptSeparator::Full;
}
