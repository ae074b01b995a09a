/*
 * Shows a product's variants in a bottom sheet, where a tap on a row adds that variant and the
 * sheet stays open for more. The row values combine the stock balances handed over at opening with
 * the live cart, so a tap changes the cart, the cart notifies the sheet, and the rows and totals
 * are rebuilt. The sheet knows neither the add flow nor its own container sheet; it reaches both
 * through two callbacks that the opening function supplies.
 */
#include "ui/pos/pos_variant_sheet.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_text_label.h"
#include "application/sale/cart_notifier.h"
#include "ui/pos/pos_catalog_view.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Size and drawing come from the same pair of helpers, so the widget fits what it paints.
class Badge final : public QWidget
{
public:
    Badge() { setFixedSize(outOfStockBadgeSize()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintOutOfStockBadge(painter, QPoint(0, 0));
    }
};

// A row that reacts to a whole-row tap.
class TapRow final : public QWidget
{
public:
    // The callback must not be empty, since a tap calls it without a check and an empty
    // std::function throws.
    explicit TapRow(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release inside the row, so pressing and then dragging off it cancels the tap.
        // The callback may retire this row, so nothing of the row should be used after it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// What is still free after the cart's share, never below zero: balance 5 with 2 in the cart gives
// 3, balance 2 with 3 in the cart gives 0. No value means there is no figure to show, which
// differs from 0.
std::optional<qint64> PosVariantRowValues::remaining() const
{
    if (!balance || soldOut())
        return std::nullopt;
    return std::max<qint64>(0, *balance - inCart);
}

PosVariantRowValues PosVariantRowValues::of(const Item &item, const CartState &cart,
                                            const QHash<QString, qint64> &balances)
{
    PosVariantRowValues out;
    out.name = item.name.value_or(QString());
    // An item with a missing or empty name still needs a readable row.
    if (out.name.isEmpty())
        out.name = QStringLiteral("Varian");
    out.price = item.price.value_or(0);
    // An item not in the cart has no line, and inCart keeps its default.
    if (const CartLine *line = cart.lineOf(item.id))
        out.inCart = line->qty;
    // The balance is set for an item that tracks stock and has a known figure; otherwise it stays
    // unset, so an unknown stock is not taken for zero.
    if (item.stockEnabled && balances.contains(item.id))
        out.balance = balances.value(item.id);
    return out;
}

PosVariantSheet::PosVariantSheet(ProviderContainer &container, PosVariantChoice choice,
                                 std::function<void(const Item &)> add, std::function<void()> close,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_choice(std::move(choice))
    , m_add(std::move(add))
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("posVariantSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 8, 8);
    // Reads the member, because the parameter of nearly the same name has already been moved from.
    header->addWidget(bdTextLabel(m_choice.row.name, AppTextRole::TitleMedium), 1);
    auto *closeButton = new BdIconButton(BdIcons::icon(BdIcon::Close));
    closeButton->setObjectName(QStringLiteral("variantSheetClose"));
    closeButton->setToolTip(QStringLiteral("Selesai"));
    connect(closeButton, &QAbstractButton::clicked, this, [this] { m_close(); });
    header->addWidget(closeButton);
    column->addLayout(header);
    column->addWidget(bdRule(Qt::Horizontal));
    auto *rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addWidget(rows);
    column->addWidget(bdRule(Qt::Horizontal));
    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(16, 12, 16, 16);
    footer->setSpacing(12);
    auto *totals = new QHBoxLayout;
    m_footer = bdTextLabel(QString(), AppTextRole::BodyMedium, AppTextTone::Muted);
    m_footer->setObjectName(QStringLiteral("variantSheetCount"));
    m_subtotal = bdTextLabel(QString(), AppTextRole::TitleSmall);
    totals->addWidget(m_footer, 1);
    totals->addWidget(m_subtotal);
    footer->addLayout(totals);
    auto *done = new BdButton(QStringLiteral("Selesai"), BdButtonVariant::Primary);
    done->setObjectName(QStringLiteral("variantSheetDone"));
    done->setOnPressed([this] { m_close(); });
    footer->addWidget(done);
    column->addLayout(footer);
    // The cart drives the redraw: a tap does not update its row directly, and a cart change made
    // elsewhere shows up here too.
    container.listen<std::shared_ptr<CartNotifier>>(cartProvider, this,
                                                    [this](const auto &) { rebuild(); });
    rebuild();
}

// Replaces all rows and rewrites the totals. The balances in m_choice are not reloaded here; the
// remaining figure falls because inCart rises.
void PosVariantSheet::rebuild()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // A rebuild can start inside a row's own tap, through m_add and the cart's
            // notification, so the row must outlive its handler; hiding it takes it off screen
            // meanwhile.
            widget->deleteLater();
        }
        delete item;
    }
    const CartState &cart = m_container.read(cartProvider)->state();
    for (qsizetype i = 0; i < m_choice.items.size(); ++i) {
        // A copy, which the row's callback then holds for itself instead of pointing into the
        // list.
        const Item item = m_choice.items.at(i);
        const PosVariantRowValues values = PosVariantRowValues::of(item, cart, m_choice.balances);
        // Rules go between rows, so three variants get two; the constructor draws the outer ones.
        if (i > 0)
            m_rows->addWidget(bdRule(Qt::Horizontal));
        auto *row = new TapRow([this, item] { m_add(item); });
        row->setObjectName(QStringLiteral("variant_") + item.id);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 10, 16, 10);
        auto *text = new QWidget;
        auto *v = new QVBoxLayout(text);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto *nameRow = new QHBoxLayout;
        QLabel *name = bdTextLabel(values.name, AppTextRole::BodyLarge);
        name->setObjectName(QStringLiteral("variantName"));
        nameRow->addWidget(name);
        if (values.soldOut())
            nameRow->addWidget(new Badge);
        nameRow->addStretch();
        v->addLayout(nameRow);
        auto *second = new QHBoxLayout;
        second->setSpacing(0);
        second->addWidget(bdTextLabel(Money::format(values.price), AppTextRole::BodyMedium));
        // No label at all without a figure; a remaining 0 turns it bold and into the error tone.
        if (const std::optional<qint64> left = values.remaining()) {
            QLabel *stock = bdTextLabel(QStringLiteral("  ·  sisa ") + QString::number(*left),
                                        AppTextRole::BodyMedium,
                                        *left == 0 ? AppTextTone::Error : AppTextTone::Muted);
            stock->setObjectName(QStringLiteral("variantRemaining"));
            if (*left == 0)
                stock->setStyleSheet(QStringLiteral("font-weight: 600;"));
            second->addWidget(stock);
        }
        second->addStretch();
        v->addLayout(second);
        // A sold-out variant already in the cart stays at full strength, so its chosen quantity
        // does not look inactive. The dimming covers the text part and leaves the tap working.
        if (values.soldOut() && values.inCart == 0) {
            auto *dim = new QGraphicsOpacityEffect(text);
            dim->setOpacity(0.6);
            text->setGraphicsEffect(dim);
        }
        h->addWidget(text, 1);
        if (values.inCart < 1) {
            auto *plus = new BdIconButton(BdIcons::icon(BdIcon::AddCircle));
            plus->setTone(values.soldOut() ? AppTextTone::Muted : AppTextTone::Primary);
            // The icon is display only: the button would otherwise take the click itself and the
            // row would never see it.
            plus->setAttribute(Qt::WA_TransparentForMouseEvents);
            h->addWidget(plus);
        } else {
            QLabel *qty = bdTextLabel(QString::number(values.inCart), AppTextRole::LabelMedium);
            qty->setObjectName(QStringLiteral("variantQty"));
            qty->setAlignment(Qt::AlignCenter);
            // A radius of 14, half of the 28 pixel side, makes the background a circle.
            qty->setFixedSize(28, 28);
            qty->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px;")
                                   .arg(toColor(AppTheme::current().colors.primary).name(),
                                        toColor(AppTheme::current().colors.onPrimary).name()));
            h->addWidget(qty);
        }
        m_rows->addWidget(row);
    }
    // Both totals describe the whole cart, so they include items of other products.
    m_footer->setText(QString::number(cart.itemCount()) + QStringLiteral(" item di keranjang"));
    m_subtotal->setText(Money::format(cart.subtotal()));
}

void openPosVariantSheet(QWidget *screen, ProviderContainer &container, PosAddFlow &flow,
                         const PosVariantChoice &choice)
{
    // Takes the focus from the field that holds it before the sheet covers the screen; the
    // dismissed handler below clears it again.
    if (QWidget *focused = screen->window()->focusWidget())
        focused->clearFocus();
    // The flow may be destroyed while the sheet is open; a tap then does nothing.
    QPointer<PosAddFlow> adder(&flow);
    // The body needs its close callback before the sheet exists, so both share this slot, which is
    // filled once open() returns. The QPointer inside turns null when the sheet is destroyed,
    // which makes a late close harmless.
    auto sheet = std::make_shared<QPointer<BdBottomSheet>>();
    auto *body = new PosVariantSheet(
        container, choice,
        [adder, choice](const Item &item) {
            if (adder)
                (void)adder->addVariant(choice, item);
        },
        [sheet] {
            if (*sheet)
                (*sheet)->dismiss();
        });
    *sheet = BdBottomSheet::open(screen, body, 1.0);
    QPointer<QWidget> shown(screen);
    // The screen is the connection's context, so the handler is dropped if the screen is destroyed
    // first.
    QObject::connect(*sheet, &BdBottomSheet::dismissed, screen, [shown] {
        if (shown && shown->window()->focusWidget())
            shown->window()->focusWidget()->clearFocus();
    });
}
