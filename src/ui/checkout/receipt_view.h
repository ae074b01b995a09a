#pragma once

#include "data/local/tables/order_tables.h"
#include "domain/checkout/receipt_line.h"

#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// What the on-screen receipt shows.
struct ReceiptViewData
{
    OrderRow order;
    QList<ReceiptLine> lines;
    std::optional<QString> customerName;
    std::optional<QString> paymentMethodLabel;
    std::optional<QString> header;
    std::optional<QString> footer;
    bool english = false; // the loyalty rows follow the interface language
};

// One stored order as a receipt on screen: the printed receipt's facts in the app's theme, with
// amounts in currency form. The variant stands on its own line, and "Bayar" and "Kembalian"
// always show; the business name and logo are left to paper.
class ReceiptView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceiptView)

public:
    explicit ReceiptView(const ReceiptViewData &data, QWidget *parent = nullptr);

private:
    void keyValue(const QString &label, const QString &value, bool bold = false);
    void item(const ReceiptLine &line);
    void dashed();

    QVBoxLayout *m_layout = nullptr;
};
