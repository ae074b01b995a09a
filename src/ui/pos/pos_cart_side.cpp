/*
 * Holds the cashier's view of the cart: a bar for customer and order type, a header with the item
 * count, a full cart panel, and a bottom bar that opens the cart in a sheet. These widgets share
 * no state with each other directly; each reads the notifier behind cartProvider and listens to it
 * for changes. Paying runs through one function for the panel, the bar and the sheet, which checks
 * the cart before it opens the payment page. Choosing a table likewise takes two steps, the picker
 * and then the table's local id, before the cart is changed.
 */
#include "ui/pos/pos_cart_side.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_label.h"
#include "application/sale/cart_notifier.h"
#include "domain/pos/pos_layout.h"
#include "ui/pos/cart_review_panel.h"
#include "ui/pos/pos_cart_actions.h"
#include "ui/pos/pos_menu_row.h"
#include "application/settings/feature_flags.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The flag that decides whether choosing Dine In asks for a table.
const QString tablesFeature = QStringLiteral("feature_tables_enabled");

QString orderTypeLabel(OrderType type)
{
    switch (type) {
    case OrderType::DineIn:
        return QStringLiteral("Dine In");
    case OrderType::Takeaway:
        return QStringLiteral("Takeaway");
    case OrderType::Delivery:
        return QStringLiteral("Delivery");
    }
    // Reached only by a value outside the enum, which gets an empty label.
    return {};
}

BdIcon orderTypeIcon(OrderType type)
{
    switch (type) {
    case OrderType::DineIn:
        return BdIcon::TableRestaurant;
    case OrderType::Takeaway:
        return BdIcon::LocalMall;
    case OrderType::Delivery:
        return BdIcon::LocalShipping;
    }
    return BdIcon::LocalMall;
}

// An icon in a 32-pixel square of the primary container colour.
class IconSquare final : public QWidget
{
public:
    explicit IconSquare(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(32, 32);
    }
    void setIcon(BdIcon icon)
    {
        m_icon = icon;
        // Setting the member paints nothing by itself; this asks for the repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Colours are read at each paint, so a changed theme shows the next time the square is
        // drawn.
        painter.setBrush(toColor(AppTheme::current().colors.primaryContainer));
        painter.drawRoundedRect(rect(), 4, 4);
        // The 20-pixel icon is centred: (32 - 20) / 2 leaves 6 pixels on each side.
        BdIcons::paint(painter, QRectF(6, 6, 20, 20), m_icon,
                       toColor(AppTheme::current().colors.onPrimaryContainer));
    }

private:
    BdIcon m_icon = BdIcon::Person;
};

// One half of the context bar: icon, label above value; the whole item takes taps.
class ContextItem final : public QWidget
{
public:
    // The caption is fixed here, while the icon and value are left for the owner to fill in. The
    // tap callback may be null and set later.
    ContextItem(const QString &caption, std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(10);
        icon = new IconSquare;
        row->addWidget(icon);
        auto *text = new QVBoxLayout;
        text->setSpacing(0);
        // This stretch and the one after the value centre the two texts in whatever height the bar
        // gives.
        text->addStretch();
        text->addWidget(bdTextLabel(caption, AppTextRole::LabelSmall, AppTextTone::Muted));
        // A long customer or table name ends in "…" within the half.
        value = new BdElidedLabel(AppTextRole::LabelLarge, 1, this);
        text->addWidget(value);
        text->addStretch();
        row->addLayout(text, 1);
    }

    // Lets a callback refer to the item itself, which does not exist yet while its constructor
    // arguments are put together.
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    IconSquare *icon = nullptr;
    BdElidedLabel *value = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The widget that got the press also gets the release, even with the pointer outside it.
        // The position test lets a user drag off the item to call the tap off.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// A plain area that takes taps.
class TapArea final : public QWidget
{
public:
    // The callback is run without a test for null, so a real function must be passed.
    explicit TapArea(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

void setElided(BdElidedLabel *target, const QString &text)
{
    // The tooltip carries the full text, as the label may cut it short.
    target->setToolTip(text);
    target->setText(text);
}

} // namespace

// Runs the check, then before, then the payment page. The optional before callback is for closing
// whatever covers the screen.
void runPosPayFlow(QWidget *screen, ProviderContainer &container, std::function<void()> before)
{
    const PosCartActions actions = container.read(posCartActionsProvider);
    // The check says why it stops; its stock read failing opens no payment page either.
    bdRunUseCase(screen, actions.validate(screen),
                 BdOutcome<bool>{.done =
                                     [screen, actions, before](bool mayPay) {
                                         // Stopping here leaves the screen as it was: before has
                                         // not run, so an open cart sheet stays open for the
                                         // cashier to correct the cart.
                                         if (!mayPay)
                                             return;
                                         if (before)
                                             before();
                                         actions.openPayment(screen);
                                     },
                                 .show = [](const QString &) {}});
}

// Changes the cart only after both steps succeed. Leaving the picker, or failing to get a local
// id, keeps the former table and order type.
void pickDiningTable(QWidget *screen, ProviderContainer &container)
{
    const PosCartActions actions = container.read(posCartActionsProvider);
    // Both handlers hold this shared pointer, so the notifier stays alive while the picker is open
    // and the choice goes to the cart it was made for.
    const auto cart = container.read(cartProvider);
    // The picker's answer, then the table's local id: a cloud table is copied here first.
    bdRunUseCase(screen, actions.pickTable(screen, cart->state().diningTableId),
                 BdOutcome<std::optional<PosTableChoice>>{
                     .done =
                         [screen, actions, cart](const std::optional<PosTableChoice> &table) {
                             if (!table)
                                 return;
                             // Copied for the second handler, which runs after the reference given
                             // to this one has ended.
                             const PosTableChoice chosen = *table;
                             bdRunUseCase(
                                 screen, actions.ensureLocalId(chosen),
                                 BdOutcome<QString>{
                                     .done =
                                         [screen, cart, chosen](const QString &localId) {
                                             // Stores the local id, which may differ from the id
                                             // the picker gave, together with the name from the
                                             // picker.
                                             cart->setDiningTable(localId, chosen.name);
                                             BdSnackbar::success(
                                                 screen, chosen.name + QStringLiteral(" dipilih"));
                                         },
                                     .describe = bdSays(QStringLiteral("Gagal memilih meja"))});
                         },
                     .show = [](const QString &) {}});
}

// Builds two equal halves with a rule between them. The texts and icons are kept as pointers into
// the child items, and refresh() fills them.
PosOrderContextBar::PosOrderContextBar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("posOrderContextBar"));
    setFixedHeight(barHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *customer = new ContextItem(QStringLiteral("Pelanggan"), [this] {
        m_container.read(posCartActionsProvider).pickCustomer(this);
    });
    customer->setObjectName(QStringLiteral("customerItem"));
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("orderTypeMenu"));
    // Rows of 48, as the till's other menu has.
    for (const OrderType type : {OrderType::DineIn, OrderType::Takeaway, OrderType::Delivery}) {
        // The guard covers a menu row that is triggered when the bar is already gone.
        const QPointer<PosOrderContextBar> self(this);
        (void)addPosMenuRow(menu, {orderTypeIcon(type), orderTypeLabel(type)}, [self, type] {
            if (self)
                self->chooseOrderType(int(type));
        });
    }
    // Made without a callback first, because the one set next needs the item's own position.
    auto *orderType = new ContextItem(QStringLiteral("Tipe order"), nullptr);
    // Opens the menu with its top left corner at the item's bottom left; popup() returns at once,
    // and the chosen row calls back later.
    orderType->setOnTap(
        [menu, orderType] { menu->popup(orderType->mapToGlobal(QPoint(0, orderType->height()))); });
    orderType->setObjectName(QStringLiteral("orderTypeItem"));
    m_customer = customer->value;
    m_orderType = orderType->value;
    m_customerIcon = customer->icon;
    m_orderTypeIcon = orderType->icon;
    row->addWidget(customer, 1);
    row->addWidget(bdRule(Qt::Vertical));
    row->addWidget(orderType, 1);
    container.listen<std::shared_ptr<CartNotifier>>(cartProvider, this,
                                                    [this](const auto &) { refresh(); });
    refresh();
}

QString PosOrderContextBar::customerText() const
{
    return m_customer->text();
}

QString PosOrderContextBar::orderTypeText() const
{
    return m_orderType->text();
}

// With the tables feature on, Dine In sets nothing here but opens the table picker, so leaving the
// picker keeps the old order type. With the feature off it is set straight away, like Takeaway and
// Delivery.
void PosOrderContextBar::chooseOrderType(int type)
{
    const auto chosen = OrderType(type);
    if (chosen == OrderType::DineIn && m_container.read(featureEnabledProvider(tablesFeature))) {
        pickDiningTable(this, m_container);
        return;
    }
    m_container.read(cartProvider)->setOrderType(chosen);
}

// Shows the cart as it stands: "Umum" when no customer is set, otherwise the customer's name.
void PosOrderContextBar::refresh()
{
    const CartState &cart = m_container.read(cartProvider)->state();
    // The cast holds because the constructor stores the IconSquare of a ContextItem in this field.
    // The same goes for the order type icon.
    static_cast<IconSquare *>(m_customerIcon)
        ->setIcon(cart.customer ? BdIcon::Person : BdIcon::PersonAdd);
    setElided(m_customer, cart.customer ? cart.customer->name : QStringLiteral("Umum"));
    static_cast<IconSquare *>(m_orderTypeIcon)
        ->setIcon(cart.orderType == OrderType::DineIn ? BdIcon::TableRestaurant
                                                      : BdIcon::LocalMall);
    // A bound table's name takes the place of the order type: with a table called "Meja 4" the bar
    // shows that, and without one "Dine In".
    setElided(m_orderType, cart.diningTableName.value_or(orderTypeLabel(cart.orderType)));
}

PosCartHeader::PosCartHeader(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("posCartHeader"));
    setFixedHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(bdTextLabel(QStringLiteral("Pesanan"), AppTextRole::TitleMedium));
    row->addStretch();
    m_count = bdTextLabel(QString(), AppTextRole::LabelLarge, AppTextTone::Muted);
    row->addWidget(m_count);
    auto show = [this](const std::shared_ptr<CartNotifier> &cart) {
        const qint64 count = cart->state().itemCount();
        // The cart also changes in ways that leave the count alone, such as a new note; the label
        // is then not touched.
        if (count == m_shown)
            return;
        m_shown = count;
        m_count->setText(QString::number(count) + QStringLiteral(" item"));
    };
    // The label starts out empty and no direct call fills it, unlike in the other widgets here;
    // the first count comes through this listener as well.
    container.listen<std::shared_ptr<CartNotifier>>(cartProvider, this, show, true);
}

PosCartPanel::PosCartPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("posCartPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    container.listen<std::shared_ptr<CartNotifier>>(cartProvider, this,
                                                    [this](const auto &) { rebuild(); });
    rebuild();
}

// Swaps between the empty state and the review panel, and does nothing else. Going from one line
// to two returns early, since the review panel listens to the cart itself; going from one line to
// none replaces it.
void PosCartPanel::rebuild()
{
    const bool empty = m_container.read(cartProvider)->state().isEmpty();
    if (m_empty == empty)
        return;
    m_empty = empty;
    // Cleared before the loop, which also deletes the review panel, so the field never points at a
    // widget on its way out.
    m_review = nullptr;
    while (QLayoutItem *item = layout()->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // The change may come from the minus button inside the panel being removed, so
            // deletion waits until that click has been dealt with.
            widget->deleteLater();
        }
        delete item;
    }
    // The constructor installed a QVBoxLayout, which is what makes this cast valid; another layout
    // type there would break it.
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (!empty) {
        // Passing a hold callback makes the review panel show both buttons. The result of holding
        // is dropped here because the action shows its own messages.
        m_review = new CartReviewPanel(
            m_container, [this] { runPosPayFlow(this, m_container); },
            [this] { (void)m_container.read(posCartActionsProvider).hold(this); });
        column->addWidget(m_review);
        return;
    }
    // The empty cart keeps a footer with the same two buttons, so the column holds its shape when
    // the first item arrives. They get no press handler, as there is nothing to hold or pay.
    auto *state =
        new BdEmptyState(BdIcons::icon(BdIcon::ShoppingCart), QStringLiteral("Keranjang kosong"));
    state->setMessage(QStringLiteral("Pilih produk untuk menambah ke keranjang."));
    column->addWidget(state, 1);
    column->addWidget(bdRule(Qt::Horizontal));
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 16, 16, 16);
    auto *hold = new BdButton(QStringLiteral("Simpan"), BdButtonVariant::Accent);
    hold->setObjectName(QStringLiteral("holdButton"));
    hold->setIcon(BdIcons::icon(BdIcon::Bookmark));
    hold->setExpand(false);
    hold->setFixedHeight(48);
    auto *pay = new BdButton(QStringLiteral("Bayar"), BdButtonVariant::Primary);
    pay->setObjectName(QStringLiteral("payButton"));
    row->addWidget(hold);
    row->addWidget(pay, 1);
    column->addWidget(footer);
}

// The bar has two targets: everything left of the pay button opens the sheet, and the button pays
// directly.
PosBottomBar::PosBottomBar(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("posBottomBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 9, 16, 8);
    auto *open = new TapArea([this] { openSheet(); });
    open->setObjectName(QStringLiteral("openCartSheet"));
    auto *left = new QHBoxLayout(open);
    left->setContentsMargins(0, 0, 0, 0);
    m_count = bdTextLabel(QString(), AppTextRole::LabelMedium);
    m_count->setAlignment(Qt::AlignCenter);
    // A 32-pixel square with a corner radius of 16 gives a circle.
    m_count->setFixedSize(32, 32);
    m_count->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 16px;")
                               .arg(toColor(AppTheme::current().colors.primary).name(),
                                    toColor(AppTheme::current().colors.onPrimary).name()));
    left->addWidget(m_count);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    text->addWidget(
        bdTextLabel(QStringLiteral("Keranjang"), AppTextRole::LabelSmall, AppTextTone::Muted));
    m_subtotal = bdTextLabel(QString(), AppTextRole::TitleSmall);
    m_subtotal->setObjectName(QStringLiteral("bottomBarSubtotal"));
    text->addWidget(m_subtotal);
    left->addLayout(text);
    auto *arrow = new BdIconButton(BdIcons::icon(BdIcon::KeyboardArrowUp));
    // A button would take the click for itself; made transparent to the mouse, the arrow lets it
    // through to the tap area around it.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    left->addWidget(arrow);
    left->addStretch();
    row->addWidget(open, 1);
    m_pay = new BdButton(QStringLiteral("Bayar"), BdButtonVariant::Primary);
    m_pay->setObjectName(QStringLiteral("bottomBarPay"));
    m_pay->setExpand(false);
    m_pay->setFixedSize(128, 48);
    // No sheet is opened on this road, so there is nothing to close before the payment page.
    m_pay->setOnPressed([this] { runPosPayFlow(this, m_container); });
    row->addWidget(m_pay);
    container.listen<std::shared_ptr<CartNotifier>>(cartProvider, this,
                                                    [this](const auto &) { refresh(); });
    refresh();
}

void PosBottomBar::refresh()
{
    const CartState &cart = m_container.read(cartProvider)->state();
    m_count->setText(QString::number(cart.itemCount()));
    m_subtotal->setText(Money::format(cart.subtotal()));
}

// Paints its own background, then a line along the top edge to set the bar off from the content
// above.
void PosBottomBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toColor(AppTheme::current().colors.surface));
    painter.setPen(toColor(AppTheme::current().colors.outline));
    painter.drawLine(0, 0, width(), 0);
}

void PosBottomBar::openSheet()
{
    QPointer<PosBottomBar> self(this);
    // The pay callback needs the sheet, but the sheet can only be opened with a body that already
    // holds the callback. This shared holder settles the order: it is empty now, filled once the
    // sheet is open, and reads null again when the sheet has been deleted.
    auto sheet = std::make_shared<QPointer<BdBottomSheet>>();
    // The window's height is taken once, at opening, and serves the sheet for as long as it lives.
    auto *body = new PosCartSheet(m_container, window()->height(), [self, sheet] {
        if (!self)
            return;
        // The bar, not the sheet, is the calling screen, so the flow does not hang on a widget
        // that goes away halfway. The sheet is dismissed after the check has passed and before the
        // payment page opens.
        runPosPayFlow(self, self->m_container, [sheet] {
            if (*sheet)
                (*sheet)->dismiss();
        });
    });
    *sheet = BdBottomSheet::open(this, body, 1.0);
    // The sheet closes itself once the cart is empty.
    m_container.listen<std::shared_ptr<CartNotifier>>(
        cartProvider, body, [sheet](const std::shared_ptr<CartNotifier> &cart) {
            // Removing the last line in the sheet leads here. The holder is tested because the
            // sheet may already be gone.
            if (cart->state().isEmpty() && *sheet)
                (*sheet)->dismiss();
        });
}

PosCartSheet::PosCartSheet(ProviderContainer &container, int screenHeight,
                           std::function<void()> pay, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_screenHeight(screenHeight)
{
    setObjectName(QStringLiteral("posCartSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No hold callback is given, so the sheet ends in the single wide pay button.
    m_review = new CartReviewPanel(container, std::move(pay));
    layout->addWidget(m_review);
    container.listen<std::shared_ptr<CartNotifier>>(cartProvider, this,
                                                    [this](const auto &) { fit(); });
    // Sets the first height by hand, before a change to the cart calls for another.
    fit();
}

// Works the height out again on each cart change from the number of lines, from whether the
// resumed order and table banners show, and from the window height given at opening. Adding a
// banner or a new row height to the review panel means changing PosLayout::cartSheetHeight too.
void PosCartSheet::fit()
{
    const CartState &cart = m_container.read(cartProvider)->state();
    m_boxHeight = PosLayout::cartSheetHeight(int(cart.lines.size()), bool(cart.resumedOrderNumber),
                                             bool(cart.diningTableName), m_screenHeight);
    // A fixed height makes the sheet's body follow the computed value instead of the review
    // panel's own size hint.
    setFixedHeight(m_boxHeight);
}
