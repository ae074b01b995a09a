/*
 * Turns a self-order's age and a line's quantity into short display text.
 */
#include "application/self_order/self_order_labels.h"

#include <cmath>

QString selfOrderAge(const std::optional<QDateTime> &incomingAt, const QDateTime &now)
{
    if (!incomingAt || !incomingAt->isValid())
        return QStringLiteral("-");
    const qint64 seconds = incomingAt->secsTo(now);
    if (seconds < 60)
        return QStringLiteral("Baru saja");
    // Integer division drops the remainder: 3599 seconds give "59 mnt" and 3600 give "1 jam".
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" mnt");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral(" jam");
    return QString::number(seconds / 86400) + QStringLiteral(" hari");
}

QString selfOrderQuantity(double qty)
{
    // 2.0 gives "2" and 1.5 gives "1.50".
    if (qty == std::floor(qty))
        return QString::number(qint64(qty));
    return QString::number(qty, 'f', 2);
}
