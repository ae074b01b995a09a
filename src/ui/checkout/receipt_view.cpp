/*
 * Lays out a stored order as a receipt, built once in the constructor as a single column of
 * widgets. keyValue, item and dashed each append to the end of m_layout, so the order of the calls
 * is the order on the receipt. Money amounts are shown as the order stores them; only the item
 * count and the change are worked out here.
 */
#include "ui/checkout/receipt_view.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "domain/loyalty/loyalty_receipt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A dashed rule as wide as the view: 4×1 dashes spread evenly from edge to edge.
class DashedLine final : public QWidget
{
public:
    explicit DashedLine(QWidget *parent)
        : QWidget(parent)
    {
        // The height equals that of one dash, while the width follows the view.
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is looked up at each paint, so a repaint picks up the current theme.
        const QColor color = toColor(AppTheme::current().colors.outline);
        // One dash per 7 pixels, and at least one however narrow the view is. At width 100 this
        // gives 14 dashes with a step of 96 / 13, about 7.38, so the last starts at 96 and ends
        // exactly at the edge. A single dash takes step 0, which avoids dividing by zero.
        const int count = std::clamp(width() / 7, 1, 9999);
        const double step = count > 1 ? double(width() - 4) / (count - 1) : 0;
        for (int i = 0; i < count; ++i)
            painter.fillRect(QRectF(i * step, 0, 4, 1), color);
    }
};

QLabel *label(const QString &text, AppTextRole role, QWidget *parent,
              AppTextTone tone = AppTextTone::Default)
{
    auto *widget = new QLabel(text, parent);
    AppTheme::setTextRole(widget, role);
    AppTheme::setTextTone(widget, tone);
    // QLabel would otherwise detect rich text by itself; plain text shows a name or note
    // containing markup literally.
    widget->setTextFormat(Qt::PlainText);
    return widget;
}

// Text made only of spaces counts as absent, so a blank header or footer leaves no gap behind.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace

ReceiptView::ReceiptView(const ReceiptViewData &data, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("receiptView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // With no spacing of its own, the column gets its gaps from the explicit addSpacing calls and
    // the rows' margins.
    m_layout->setSpacing(0);
    const OrderRow &order = data.order;

    if (hasText(data.header)) {
        QLabel *header = label(*data.header, AppTextRole::TitleMedium, this);
        header->setAlignment(Qt::AlignHCenter);
        header->setWordWrap(true);
        m_layout->addWidget(header);
        m_layout->addSpacing(4);
    }
    // An order without a creation time shows the moment this view is built.
    for (const QString &text :
         {order.number, DateX::dateTime(order.createdAt.value_or(Clock::nowUnix()))}) {
        QLabel *line = label(text, AppTextRole::BodySmall, this, AppTextTone::Muted);
        line->setAlignment(Qt::AlignHCenter);
        m_layout->addWidget(line);
    }
    m_layout->addSpacing(12);
    keyValue(QStringLiteral("Pelanggan"),
             data.customerName.value_or(QStringLiteral("Pelanggan umum")));
    keyValue(QStringLiteral("Tipe order"),
             orderTypeLabel(order.orderType, order.diningTable.has_value()));
    // Without a payment method the row is left out; with a method but no label, the stored method
    // text is shown.
    if (order.paymentMethod)
        keyValue(QStringLiteral("Metode"), data.paymentMethodLabel.value_or(*order.paymentMethod));
    m_layout->addSpacing(8);
    dashed();
    m_layout->addSpacing(8);

    qint64 itemCount = 0;
    for (const ReceiptLine &line : data.lines) {
        item(line);
        // Quantities are summed, not lines: two lines of 2 and 3 give 5 items.
        itemCount += line.qty;
    }
    m_layout->addSpacing(4);
    dashed();
    m_layout->addSpacing(8);

    keyValue(QStringLiteral("Jumlah item"), QString::number(itemCount));
    keyValue(QStringLiteral("Subtotal"), Money::format(order.subtotal));
    // Adds a row only for a value above zero, so missing amounts, passed in as 0, leave no row.
    // Subtotal, total, paid and change bypass it and are shown even at zero.
    const auto amount = [this](const QString &text, qint64 value, bool negative = false) {
        if (value > 0)
            keyValue(text, (negative ? QStringLiteral("-") : QString()) + Money::format(value));
    };
    amount(QStringLiteral("Loyalty"), order.loyaltyDiscountAmount.value_or(0), true);
    // The values are matched by position, so their order here must stay in step with
    // LoyaltyReceiptOrder.
    const LoyaltyReceiptOrder loyalty{order.status,        order.loyaltyState,
                                      order.loyaltyReason, order.loyaltyAccount,
                                      order.loyaltyEarned, order.loyaltyRedeemed};
    for (const LoyaltyReceiptLine &row : loyaltyReceiptLines(loyalty, data.english))
        keyValue(row.first, row.second);
    amount(QStringLiteral("Diskon"), order.discountAmount.value_or(0), true);
    amount(QStringLiteral("Biaya tambahan"), order.additionalCostAmount.value_or(0));
    // The amount decides whether the row appears, not the percentage. In the label only %1 is
    // replaced and the last percent sign stays: 10 gives "Service 10%".
    amount(QStringLiteral("Service %1%").arg(order.serviceChargePercentage.value_or(0)),
           order.serviceChargeAmount.value_or(0));
    amount(QStringLiteral("Pajak %1%").arg(order.taxPercentage.value_or(0)),
           order.taxAmount.value_or(0));
    keyValue(QStringLiteral("Total"), Money::format(order.total), true);
    m_layout->addSpacing(4);
    dashed();
    m_layout->addSpacing(8);
    const qint64 paid = order.paymentAmount.value_or(0);
    keyValue(QStringLiteral("Bayar"), Money::format(paid));
    // Change is the paid amount less the total: 50000 paid on 42000 gives 8000.
    keyValue(QStringLiteral("Kembalian"), Money::format(paid - order.total));

    // The footer brings its own rule and gaps, so without one the receipt ends at the change row.
    if (hasText(data.footer)) {
        m_layout->addSpacing(12);
        dashed();
        m_layout->addSpacing(8);
        QLabel *footer = label(*data.footer, AppTextRole::BodySmall, this, AppTextTone::Muted);
        footer->setAlignment(Qt::AlignHCenter);
        footer->setWordWrap(true);
        m_layout->addWidget(footer);
    }
}

void ReceiptView::keyValue(const QString &text, const QString &value, bool bold)
{
    const AppTextRole role = bold ? AppTextRole::TitleMedium : AppTextRole::BodyMedium;
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("receiptRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(12);
    QLabel *left = label(text, role, row);
    left->setObjectName(QStringLiteral("receiptLabel"));
    QLabel *right = label(value, role, row);
    right->setObjectName(QStringLiteral("receiptValue"));
    right->setAlignment(Qt::AlignRight | Qt::AlignTop);
    right->setWordWrap(true);
    // At most two lines, cut with an ellipsis.
    const QFontMetrics metrics(right->font());
    // Caps the height at two lines plus 2 pixels: a line spacing of 18 allows 38.
    right->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    right->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The tooltip carries the whole value, including what the height cap hides.
    right->setToolTip(value);
    layout->addWidget(left, 0, Qt::AlignTop);
    // The stretch gives the value all the spare width, which its right alignment needs to reach
    // the edge.
    layout->addWidget(right, 1);
    m_layout->addWidget(row);
}

void ReceiptView::item(const ReceiptLine &line)
{
    auto *block = new QWidget(this);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(0);
    QLabel *name = label(line.name, AppTextRole::BodyMedium, block);
    name->setWordWrap(true);
    layout->addWidget(name);
    if (line.variant && !line.variant->isEmpty()) {
        QLabel *variant = label(*line.variant, AppTextRole::BodySmall, block, AppTextTone::Muted);
        // The label's font is copied, changed and set back, which keeps its other attributes and
        // alters only the weight.
        QFont font = variant->font();
        font.setWeight(QFont::Light);
        variant->setFont(font);
        layout->addWidget(variant);
    }
    if (line.note && !line.note->isEmpty()) {
        QLabel *note = label(QStringLiteral("Catatan: ") + *line.note, AppTextRole::BodySmall,
                             block, AppTextTone::Muted);
        QFont font = note->font();
        font.setItalic(true);
        note->setFont(font);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    // Created without a parent; addLayout below hands it to the block's layout, while its labels
    // already belong to the block.
    auto *amounts = new QHBoxLayout;
    amounts->addWidget(
        label(QString::number(line.qty) + QStringLiteral(" x ") + Money::format(line.price),
              AppTextRole::BodySmall, block, AppTextTone::Muted));
    amounts->addStretch(1);
    // The line's subtotal is taken as stored, not multiplied from the quantity and price beside
    // it.
    amounts->addWidget(label(Money::format(line.subtotal), AppTextRole::BodyMedium, block));
    layout->addLayout(amounts);
    m_layout->addWidget(block);
}

void ReceiptView::dashed()
{
    m_layout->addWidget(new DashedLine(this));
}
