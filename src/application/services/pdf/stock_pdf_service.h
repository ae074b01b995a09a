#pragma once

#include "domain/stock/stock_models.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The stock report "Laporan Stok": A4 portrait, a title block with the figures, then a table of
// every item that flows over as many pages as it needs, its header repeated on each page, and
// "Hal. n/N" at the foot of every page. Safe to call off the GUI thread; throws AppException
// when the document cannot be written.
class StockPdfService final
{
public:
    [[nodiscard]] static QByteArray build(const QString &businessName,
                                          const QList<ItemBalance> &rows);
};
