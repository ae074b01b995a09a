/*
 * Builds the payment screen for the current cart and takes it from choosing a method and an amount
 * to a stored sale. The constructor makes the lasting controls, subscribes to the providers and
 * calls rebuild(), which lays those controls out for phone or tablet; the refresh methods then
 * fill them from the providers' state, so a cart change reaches the screen through a listener and
 * not from the control that caused it. Defaults are filled in a later turn of the event loop. A
 * press on the pay button runs process(), whose busy flags keep a second payment from starting.
 */
#include "ui/checkout/payment_page.h"

#include "ui/core/navigation/app_shell.h"
#include "application/core/providers/future_reads.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/account_display_name.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_tappable.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/sale/cart_notifier.h"
#include "application/checkout/checkout_busy_provider.h"
#include "application/settings/payment_methods.h"
#include "application/checkout/sale_actions.h"
#include "domain/checkout/checkout_rules.h"
#include "ui/checkout/adjustment_sheets.h"
#include "ui/checkout/order_completed_route.h"
#include "application/finance/finance_providers.h"
#include "ui/loyalty/loyalty_member_card.h"
#include "ui/loyalty/loyalty_recovery_card.h"
#include "application/checkout/self_order_payment_info_provider.h"
#include "application/settings/settings_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QRgb paidGreen = 0xFF2E7D32;
constexpr int methodCardMinWidth = 104;

using MethodsNotifier = FutureNotifier<QList<SettingPaymentMethod>>;
using AccountsNotifier = FutureNotifier<QList<Account>>;
using PaymentInfoNotifier = FutureNotifier<std::optional<SelfOrderPaymentInfo>>;

// Plain text keeps a product, customer or account name that contains markup from being rendered as
// rich text; QLabel would otherwise guess the format from the string.
QLabel *text(const QString &value, AppTextRole role, QWidget *parent = nullptr,
             AppTextTone tone = AppTextTone::Default)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

QLabel *bold(QLabel *label)
{
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, toColor(AppTheme::current().colors.outline));
    line->setPalette(palette);
    return line;
}

// A label on the left, a value on the right.
QWidget *valueRow(const QString &label, const QString &value, bool strong = false,
                  QLabel **valueOut = nullptr)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const AppTextRole role = strong ? AppTextRole::TitleMedium : AppTextRole::BodyMedium;
    QLabel *left = text(label, role, row);
    QLabel *right = text(value, role, row);
    if (strong) {
        bold(left);
        bold(right);
    }
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(left);
    layout->addWidget(right, 1);
    // A long value (a customer's name) wraps and is cut rather than widening the page.
    right->setWordWrap(true);
    // Ignored makes the layout disregard the label's width hint, and the zero minimum lets it
    // shrink, so the value takes what the left label leaves over through the stretch of 1.
    right->setMinimumWidth(0);
    right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (valueOut)
        *valueOut = right;
    return row;
}

} // namespace

BdIcon paymentMethodIcon(const QString &name)
{
    if (name == QLatin1String("cash"))
        return BdIcon::Payments;
    if (name == QLatin1String("debit"))
        return BdIcon::CreditCard;
    if (name == QLatin1String("credit"))
        return BdIcon::Payment;
    if (name == QLatin1String("qris"))
        return BdIcon::QrCode;
    if (name == QLatin1String("transfer"))
        return BdIcon::AccountBalance;
    return BdIcon::AccountBalanceWallet;
}

namespace {

// One payment method: icon, label and its receiving account; inverted while chosen.
class MethodCard final : public BdTappable
{
public:
    MethodCard(const SettingPaymentMethod &method, const QString &accountLine, bool selected,
               QWidget *parent)
        : BdTappable(parent)
        , m_name(method.name)
    {
        setObjectName(QStringLiteral("paymentMethod_") + method.name);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(4);
        m_icon = new BdIconLabel(this);
        m_icon->setIcon(BdIcons::icon(paymentMethodIcon(method.name)));
        m_icon->setIconSize(22);
        m_label = text(method.label, AppTextRole::LabelLarge, this);
        m_account = text(accountLine, AppTextRole::BodySmall, this);
        layout->addWidget(m_icon, 0, Qt::AlignLeft);
        layout->addWidget(m_label);
        layout->addWidget(m_account);
        // Wide enough for both lines in the fonts the style sheet gives them, the label bold as
        // when chosen, so that a choice moves no card.
        setSelected(true);
        // ensurePolished() applies the style sheet's font before sizeHint() is asked, since an
        // unpolished label could report the width of another font. The wider of the two lines
        // decides.
        int textWidth = 0;
        for (QLabel *line : {m_label, m_account}) {
            line->ensurePolished();
            textWidth = std::max(textWidth, line->sizeHint().width());
        }
        // 24 is the layout's left and right margin of 12. A widest line of 70 pixels gives 94, so
        // the floor of 104 holds; one of 120 gives 144, which wins.
        setMinimumWidth(std::max(methodCardMinWidth, textWidth + 24));
        setSelected(selected);
    }

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] bool isSelected() const { return m_selected; }

    void setSelected(bool selected)
    {
        m_selected = selected;
        setProperty("selected", selected);
        const AppTheme &theme = AppTheme::current();
        const QColor fore = toColor(selected ? theme.colors.surface : theme.colors.onSurface);
        QFont font = m_label->font();
        font.setBold(selected);
        m_label->setFont(font);
        for (QLabel *line : {m_label, m_account}) {
            QPalette palette = line->palette();
            palette.setColor(QPalette::WindowText, fore);
            line->setPalette(palette);
            // A colour from a style sheet outranks the palette, so the line needs its own rule for
            // the inverted colour to show where the application's sheet sets one.
            line->setStyleSheet(QStringLiteral("color: %1;").arg(fore.name()));
        }
        m_icon->setStyleSheet(selected ? QStringLiteral("color: %1;").arg(fore.name())
                                       : QString());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel of inset puts the one-pixel outline on pixel centres and keeps it within
        // the widget: on a card 104 wide it runs from 0.5 to 103.5.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppTheme::radius,
                            AppTheme::radius);
        painter.fillPath(path, toColor(m_selected ? theme.colors.onSurface : theme.colors.surface));
        if (const auto shade = tapShade())
            painter.fillPath(path, *shade);
        painter.setPen(QPen(toColor(theme.colors.outline), 1));
        painter.drawPath(path);
    }

private:
    QString m_name;
    BdIconLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_account = nullptr;
    bool m_selected = false;
};

// The methods' row, scrolled sideways on a narrow screen: it keeps the chosen card in view,
// when chosen and whenever the row is laid out again.
class MethodRow final : public QScrollArea
{
public:
    // refreshMethods() calls this before the scroll area has its widget; then the card is just
    // remembered, and a later resize or show event scrolls to it.
    void keepInView(QWidget *card)
    {
        m_kept = card;
        bringIntoView();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        bringIntoView();
    }
    void showEvent(QShowEvent *event) override
    {
        QScrollArea::showEvent(event);
        bringIntoView();
    }

private:
    void bringIntoView()
    {
        if (!m_kept || !widget())
            return;
        // A card just added or changed may still have its old position while the layout is
        // pending. Activating the layout settles the positions that ensureWidgetVisible() goes by.
        if (QLayout *cards = widget()->layout())
            cards->activate();
        ensureWidgetVisible(m_kept, 8, 0);
    }

    QPointer<QWidget> m_kept;
};

} // namespace

// Order matters here: the lasting controls must exist before the listeners, whose callbacks use
// them, and loyaltySection() must run before rebuild(), which decides from the card whether the
// loyalty part shows.
PaymentPage::PaymentPage(ProviderContainer &container, const QString &location, bool pushed,
                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("paymentPage"));
    auto *host = new QWidget;
    // Both pages stay alive in the stack, and refreshSummary() switches between them, so an
    // emptied cart that fills again finds the controls with the typed amount still in place.
    m_stack = new QStackedLayout(host);
    auto *empty =
        new BdEmptyState(BdIcons::icon(BdIcon::ShoppingCart), QStringLiteral("Keranjang kosong"));
    empty->setMessage(QStringLiteral("Tidak ada yang perlu dibayar."));
    m_empty = empty;
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_body);

    // The controls that keep their state across layouts and cart changes.
    m_paidNotice = new QWidget(this);
    {
        auto *row = new QHBoxLayout(m_paidNotice);
        row->setContentsMargins(12, 10, 12, 10);
        auto *icon = new BdIconLabel(m_paidNotice);
        icon->setIcon(BdIcons::icon(BdIcon::VerifiedUser));
        QLabel *notice =
            text(QStringLiteral("Sudah dibayar online. Proses hanya memfinalisasi order, stok, dan "
                                "akun—pelanggan tidak ditagih lagi."),
                 AppTextRole::BodyMedium, m_paidNotice);
        notice->setWordWrap(true);
        // The sheet has no selector, so it reaches the icon and the text as well. HexArgb is
        // needed for the background: the plain name() drops the alpha, and the tint would be solid
        // green.
        m_paidNotice->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 4px;")
                .arg(toColor(paidGreen).name(), withOpacity(paidGreen, 0.1).name(QColor::HexArgb)));
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(notice, 1);
    }
    m_methodLabel = text(QStringLiteral("Metode pembayaran"), AppTextRole::LabelLarge, this);
    m_methodsHost = new QWidget(this);
    m_methodsLayout = new QVBoxLayout(m_methodsHost);
    m_methodsLayout->setContentsMargins(0, 0, 0, 0);
    m_paid = new BdTextField(this);
    m_paid->setObjectName(QStringLiteral("paidField"));
    m_paid->setLabel(QStringLiteral("Nominal bayar"));
    m_paid->setMoney(true);
    m_paid->setInputFormatters({BdInputFormatters::lengthLimit(15 + 4)});
    m_paid->setOnChanged([this](const QString &) { refreshAction(); });
    auto *exact = new BdButton(QStringLiteral("Uang pas"), BdButtonVariant::Text);
    exact->setObjectName(QStringLiteral("exactAmountButton"));
    exact->setExpand(false);
    // The total is read at the press, not when the button is made, so it includes the latest
    // discount or charge. refreshAction() is called outright, which keeps the button right whether
    // or not setText() reports a change.
    exact->setOnPressed([this] {
        m_paid->setText(Money::plain(m_container.read(cartProvider)->state().total()));
        refreshAction();
    });
    m_exactButton = exact;
    m_paid->setSuffix(exact);

    m_changeRow = new QWidget(this);
    {
        auto *row = new QHBoxLayout(m_changeRow);
        row->setContentsMargins(0, 0, 0, 0);
        m_changeLabel = bold(text(QString(), AppTextRole::TitleSmall, m_changeRow));
        m_changeValue = bold(text(QString(), AppTextRole::TitleSmall, m_changeRow));
        m_changeLabel->setObjectName(QStringLiteral("changeLabel"));
        m_changeValue->setObjectName(QStringLiteral("changeValue"));
        row->addWidget(m_changeLabel, 1);
        row->addWidget(m_changeValue);
    }
    m_pay = new BdButton(QString(), BdButtonVariant::Primary, this);
    m_pay->setObjectName(QStringLiteral("payButton"));
    m_pay->setIcon(BdIcons::icon(BdIcon::Check));
    m_loyaltyHost = new QWidget(this);
    m_loyaltyHost->setObjectName(QStringLiteral("loyaltySection"));
    (new QVBoxLayout(m_loyaltyHost))->setContentsMargins(0, 0, 0, 0);

    AppShellOptions options;
    options.title = QStringLiteral("Pembayaran");
    options.body = host;
    m_shell = new AppShell(container, location, pushed, std::move(options), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);

    // watchPaymentInfo() goes first: the cart may now hold another resumed order, and the steps
    // after it ask paidOnline(). The loyalty card, the methods and the button depend on that
    // answer, and the defaults come last because they may change the choice.
    container.listen<std::shared_ptr<CartNotifier>>(cartProvider, this,
                                                    [this](const std::shared_ptr<CartNotifier> &) {
                                                        watchPaymentInfo();
                                                        loyaltySection();
                                                        refreshSummary();
                                                        refreshMethods();
                                                        refreshAction();
                                                        scheduleDefaults();
                                                    });
    container.listen<std::shared_ptr<MethodsNotifier>>(
        activePaymentMethodsProvider, this, [this](const std::shared_ptr<MethodsNotifier> &) {
            refreshMethods();
            scheduleDefaults();
        });
    container.listen<std::shared_ptr<AccountsNotifier>>(
        accountsProvider, this,
        [this](const std::shared_ptr<AccountsNotifier> &) { refreshMethods(); });
    // The settings name the method for orders paid online. If they arrive after the payment info,
    // this second call makes the prefill that the first had to leave.
    container.listen<std::shared_ptr<FutureNotifier<RestaurantSettings>>>(
        restaurantSettingsProvider, this,
        [this](const std::shared_ptr<FutureNotifier<RestaurantSettings>> &) {
            scheduleDefaults();
        });
    container.listen<std::shared_ptr<ValueNotifier<bool>>>(
        checkoutBusyProvider, this,
        [this](const std::shared_ptr<ValueNotifier<bool>> &) { refreshAction(); });
    watchPaymentInfo();
    loyaltySection();
    rebuild();
    scheduleDefaults();
}

LoyaltyMemberCard *PaymentPage::loyaltyCard() const
{
    return m_loyaltyCard;
}

// Brings the loyalty card in line with the cart. No customer means no card; another customer is
// passed to the existing card, which is kept so that cart changes do not build it anew.
void PaymentPage::loyaltySection()
{
    const CartState &cart = m_container.read(cartProvider)->state();
    if (!cart.customer) {
        delete m_loyaltyCard;
        m_loyaltyHost->hide();
        return;
    }
    const bool locked = paidOnline();
    // The redeem lock is set through the options at creation, so a changed lock needs a new card.
    // The guarded pointer turns null on delete, which sends the next test into the branch that
    // creates one.
    if (m_loyaltyCard && m_loyaltyCard->isRedeemLocked() != locked)
        delete m_loyaltyCard;
    if (m_loyaltyCard) {
        m_loyaltyCard->setCustomerId(cart.customer->id);
    } else {
        LoyaltyMemberCardOptions options;
        options.customerId = cart.customer->id;
        options.checkout = true;
        options.redeemLocked = locked;
        m_loyaltyCard = new LoyaltyMemberCard(m_container, options);
        m_loyaltyHost->layout()->addWidget(m_loyaltyCard);
    }
    m_loyaltyHost->show();
}

bool PaymentPage::isTablet() const
{
    // Before the first layout the page may have no area; it is then measured as 390 × 844, and
    // resizeEvent() corrects the choice once the real size is known.
    return BreakpointX::isTablet(size().isEmpty() ? QSize(390, 844) : size());
}

void PaymentPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout is built again only when the answer of isTablet() changes, so resizing a window
    // within one kind keeps the widgets and their scroll positions.
    if (m_builtTablet != isTablet())
        rebuild();
}

void PaymentPage::rebuild()
{
    m_builtTablet = isTablet();
    // The lasting controls leave the old layout before it goes.
    for (QWidget *w : {m_paidNotice, m_methodLabel, m_methodsHost, static_cast<QWidget *>(m_paid),
                       m_changeRow, static_cast<QWidget *>(m_pay), m_loyaltyHost}) {
        // setParent() also hides a widget, so each control has to be shown again on purpose: the
        // button below, the amount field in paymentCard(), the loyalty part at the end, and the
        // others by refreshMethods() and refreshAction().
        w->hide();
        w->setParent(this);
    }
    // Deleting the old tree takes its children along, which is why the controls were moved to the
    // page first. The total label and the summary layout go with it; summaryCard() must set both
    // again before refreshSummary() runs.
    delete m_built;
    m_built = new QWidget;
    const bool tablet = *m_builtTablet;
    QWidget *summary = summaryCard();
    QWidget *payment = paymentCard();

    auto *actionBar = new QWidget;
    auto *actionLayout = new QVBoxLayout(actionBar);
    actionLayout->setContentsMargins(16, 8, 16, 16);
    actionLayout->setSpacing(8);
    actionLayout->addWidget(m_changeRow);
    actionLayout->addWidget(m_pay);
    m_pay->show();

    auto scrolling = [](QWidget *content) {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(content);
        return scroll;
    };

    if (tablet) {
        auto *columns = new QHBoxLayout(m_built);
        columns->setContentsMargins(16, 16, 16, 0);
        columns->setSpacing(16);
        columns->addWidget(summary, 1);
        auto *right = new QWidget;
        auto *rightLayout = new QVBoxLayout(right);
        rightLayout->setContentsMargins(0, 0, 0, 0);
        auto *scrolled = new QWidget;
        auto *scrolledLayout = new QVBoxLayout(scrolled);
        scrolledLayout->setContentsMargins(0, 0, 0, 0);
        scrolledLayout->setSpacing(12);
        scrolledLayout->addWidget(payment);
        scrolledLayout->addWidget(m_loyaltyHost);
        scrolledLayout->addStretch(1);
        rightLayout->addWidget(scrolling(scrolled), 1);
        // The columns already keep 16 pixels at the sides, so the bar drops its own side margins
        // and lines up with the cards above it.
        actionLayout->setContentsMargins(0, 8, 0, 16);
        rightLayout->addWidget(actionBar);
        columns->addWidget(right, 1);
    } else {
        auto *column = new QVBoxLayout(m_built);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *list = new QWidget;
        auto *listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(16, 16, 16, 16);
        listLayout->setSpacing(12);
        listLayout->addWidget(summary);
        listLayout->addWidget(payment);
        listLayout->addWidget(m_loyaltyHost);
        listLayout->addStretch(1);
        column->addWidget(scrolling(list), 1);
        actionBar->setAutoFillBackground(true);
        column->addWidget(actionBar);
    }
    m_bodyLayout->addWidget(m_built);
    m_loyaltyHost->setVisible(!m_loyaltyCard.isNull());
    refreshSummary();
    refreshMethods();
    refreshAction();
}

// Builds the frame and leaves the rows to refreshSummary(), which can then replace the content on
// a cart change without rebuilding the card. It reads m_builtTablet, so rebuild() has to set that
// first.
QWidget *PaymentPage::summaryCard()
{
    auto *card = new BdCard;
    card->setObjectName(QStringLiteral("summaryCard"));
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_summaryContent = new QWidget;
    m_summaryLayout = new QVBoxLayout(m_summaryContent);
    m_summaryLayout->setContentsMargins(0, 0, 0, 0);
    m_summaryLayout->setSpacing(8);
    if (*m_builtTablet) {
        // On tablets the lines scroll while the total stays at the card's foot.
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *holder = new QWidget;
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addWidget(m_summaryContent);
        holderLayout->addStretch(1);
        scroll->viewport()->setAutoFillBackground(false);
        holder->setAutoFillBackground(false);
        scroll->setWidget(holder);
        layout->addWidget(scroll, 1);
    } else {
        layout->addWidget(m_summaryContent);
    }
    layout->addWidget(divider());
    layout->addWidget(valueRow(QStringLiteral("Total"), QString(), true, &m_totalValue));
    m_totalValue->setObjectName(QStringLiteral("totalValue"));
    card->setChild(inner);
    return card;
}

void PaymentPage::refreshSummary()
{
    const std::shared_ptr<CartNotifier> notifier = m_container.read(cartProvider);
    const CartState &cart = notifier->state();
    // An empty cart shows the empty page, except during a commit: the failed callback in process()
    // clears the flag and calls here again to settle which page is due.
    m_stack->setCurrentWidget(cart.isEmpty() && !m_processing ? m_empty : m_body);
    if (!m_summaryLayout)
        return;
    bdClearLayout(m_summaryLayout);
    m_summaryLayout->addWidget(
        valueRow(QStringLiteral("Pelanggan"),
                 cart.customer ? cart.customer->name : QStringLiteral("Pelanggan umum")));

    auto *types = new BdSegmented;
    types->setObjectName(QStringLiteral("orderTypeControl"));
    types->setSegments({{int(OrderType::DineIn), QStringLiteral("Dine In")},
                        {int(OrderType::Takeaway), QStringLiteral("Takeaway")},
                        {int(OrderType::Delivery), QStringLiteral("Delivery")}});
    // The value is set before the callback is attached, so showing the cart's order type cannot
    // write it back to the cart.
    types->setValue(int(cart.orderType));
    types->setOnChanged(
        [notifier](const QVariant &value) { notifier->setOrderType(OrderType(value.toInt())); });
    m_summaryLayout->addWidget(types);
    if (cart.diningTableId) {
        m_summaryLayout->addWidget(divider());
        m_summaryLayout->addWidget(
            valueRow(QStringLiteral("Meja"), cart.diningTableName.value_or(QString())));
    }
    m_summaryLayout->addWidget(divider());
    m_summaryLayout->addWidget(
        bold(text(QStringLiteral("Item Penjualan"), AppTextRole::TitleSmall)));
    for (const CartLine &line : cart.lines) {
        auto *entry = new QWidget;
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        auto *left = new QVBoxLayout;
        left->setSpacing(2);
        // A long name takes two lines and is cut, so the amounts keep their place.
        BdElidedLabel *name = new BdElidedLabel(AppTextRole::BodyMedium, 2);
        name->setObjectName(QStringLiteral("lineName"));
        name->setText(line.name);
        left->addWidget(name);
        if (line.variant && !line.variant->isEmpty())
            left->addWidget(
                text(*line.variant, AppTextRole::BodySmall, nullptr, AppTextTone::Muted));
        if (line.note && !line.note->isEmpty()) {
            QLabel *note = text(QStringLiteral("Catatan: ") + *line.note, AppTextRole::BodySmall,
                                nullptr, AppTextTone::Muted);
            QFont font = note->font();
            font.setItalic(true);
            note->setFont(font);
            left->addWidget(note);
        }
        left->addWidget(
            text(QString::number(line.qty) + QStringLiteral(" × ") + Money::format(line.price),
                 AppTextRole::BodySmall, nullptr, AppTextTone::Muted));
        row->addLayout(left, 1);
        row->addWidget(text(Money::format(line.amount()), AppTextRole::BodyMedium), 0,
                       Qt::AlignTop);
        m_summaryLayout->addWidget(entry);
    }
    m_summaryLayout->addWidget(divider());
    m_summaryLayout->addWidget(
        valueRow(QStringLiteral("Subtotal"), Money::format(cart.subtotal())));
    m_summaryLayout->addWidget(divider());
    m_summaryLayout->addWidget(
        bold(text(QStringLiteral("Diskon & Biaya Tambahan"), AppTextRole::TitleSmall)));
    m_summaryLayout->addWidget(adjustmentRows(cart));
    if (m_totalValue)
        m_totalValue->setText(Money::format(cart.total()));
}

// Returns the four rows for discount, extra cost, service charge and tax. Their edit and clear
// callbacks write to the cart through the notifier; the amounts on screen change when the cart
// listener has the summary built again.
QWidget *PaymentPage::adjustmentRows(const CartState &cart)
{
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const std::shared_ptr<CartNotifier> notifier = m_container.read(cartProvider);
    const QPointer<PaymentPage> self(this);

    // The lambda captures by reference and so must not outlive this method; the edit and clear
    // callbacks it stores in the buttons are copies with captures of their own.
    auto addRow = [&](const QString &key, BdIcon icon, const QString &label, qint64 amount,
                      bool negative, std::function<void()> edit, std::function<void()> clear) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("adjust_") + key);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *iconLabel = new BdIconLabel(row);
        iconLabel->setIcon(BdIcons::icon(icon));
        line->addWidget(iconLabel);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(text(label, AppTextRole::BodyMedium, row));
        // An amount below 1 reads as not set, so a discount of 5000 shows a minus and the
        // formatted amount, while 0 shows the placeholder even if a type is stored.
        QLabel *value =
            text(amount < 1 ? QStringLiteral("Belum ada")
                            : (negative ? QStringLiteral("-") : QString()) + Money::format(amount),
                 AppTextRole::BodySmall, row, AppTextTone::Muted);
        value->setObjectName(QStringLiteral("adjustAmount"));
        texts->addWidget(value);
        line->addLayout(texts, 1);
        if (clear) {
            auto *clearButton = new BdIconButton(BdIcons::icon(BdIcon::Close), row);
            clearButton->setObjectName(QStringLiteral("adjustClear"));
            connect(clearButton, &QAbstractButton::clicked, row, clear);
            line->addWidget(clearButton);
        }
        auto *editButton = new BdButton(QStringLiteral("Atur"), BdButtonVariant::Text, row);
        editButton->setObjectName(QStringLiteral("adjustEdit"));
        editButton->setExpand(false);
        editButton->setOnPressed(edit);
        line->addWidget(editButton);
        layout->addWidget(row);
    };

    // Discount and extra cost share the adjust sheet; each stores through its own setter.
    using Setter = void (CartNotifier::*)(std::optional<AdjustType>, qint64);
    // A copy is enough: a changed subtotal comes with a cart change, which replaces these rows and
    // their callbacks.
    const qint64 subtotal = cart.subtotal();
    // isSet looks at the stored type and not at the amount, so an adjustment that works out at
    // zero can still be cleared. Clearing passes no type and the value 0 to the same setter.
    auto adjusted = [&](const QString &key, BdIcon icon, const QString &label, qint64 amount,
                        bool isDiscount, bool isSet, Setter setter) {
        addRow(
            key, icon, label, amount, isDiscount,
            [self, notifier, subtotal, label, isDiscount, setter] {
                if (!self)
                    return;
                showAdjustSheet(self, label, isDiscount, subtotal,
                                [notifier, setter](std::optional<AdjustSheet::Result> result) {
                                    if (result)
                                        (notifier.get()->*setter)(result->type, result->value);
                                });
            },
            isSet ? std::function<void()>(
                [notifier, setter] { (notifier.get()->*setter)(std::nullopt, 0); })
                  : std::function<void()>());
    };
    adjusted(QStringLiteral("discount"), BdIcon::Sell, QStringLiteral("Diskon"),
             cart.discountAmount(), true, cart.discountType.has_value(),
             &CartNotifier::setDiscount);
    adjusted(QStringLiteral("additional"), BdIcon::CreditCard, QStringLiteral("Biaya tambahan"),
             cart.additionalAmount(), false, cart.additionalType.has_value(),
             &CartNotifier::setAdditional);
    // The notifier takes both percentages in one call, so each row must pass the other's value
    // along. With service 5 and tax 10, setting service to 7 calls setRestaurantCharges(7, 10),
    // and clearing the tax calls setRestaurantCharges(5, 0).
    const int service = cart.serviceChargePercentage;
    const int tax = cart.taxPercentage;
    addRow(
        QStringLiteral("service"), BdIcon::CreditCard,
        QStringLiteral("Service charge (%1%)").arg(service), cart.serviceChargeAmount(), false,
        [self, notifier, service, tax] {
            if (!self)
                return;
            showPercentageSheet(self, QStringLiteral("Service charge"), service,
                                [notifier, tax](std::optional<int> value) {
                                    if (value)
                                        notifier->setRestaurantCharges(*value, tax);
                                });
        },
        service >= 1 ? std::function<void()>(
            [notifier] { notifier->setRestaurantCharges(0, notifier->state().taxPercentage); })
                     : std::function<void()>());
    addRow(
        QStringLiteral("tax"), BdIcon::CreditCard, QStringLiteral("Pajak / PB1 (%1%)").arg(tax),
        cart.taxAmount(), false,
        [self, notifier, service, tax] {
            if (!self)
                return;
            showPercentageSheet(self, QStringLiteral("Pajak / PB1"), tax,
                                [notifier, service](std::optional<int> value) {
                                    if (value)
                                        notifier->setRestaurantCharges(service, *value);
                                });
        },
        tax >= 1 ? std::function<void()>([notifier] {
            notifier->setRestaurantCharges(notifier->state().serviceChargePercentage, 0);
        })
                 : std::function<void()>());
    return host;
}

// Places the lasting controls in a new card. Just the amount field is shown here, since it stays
// in view for paid orders too; refreshMethods() decides on the notice, the label and the methods.
QWidget *PaymentPage::paymentCard()
{
    auto *card = new BdCard;
    card->setObjectName(QStringLiteral("paymentCard"));
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new LoyaltyRecoveryCard(m_container));
    layout->addWidget(bold(text(QStringLiteral("Pembayaran"), AppTextRole::TitleMedium)));
    layout->addWidget(m_paidNotice);
    layout->addWidget(m_methodLabel);
    layout->addWidget(m_methodsHost);
    layout->addWidget(m_paid);
    m_paid->show();
    card->setChild(inner);
    return card;
}

// Fills the part for the method from three sources: paidOnline(), the active methods and the
// accounts. An error is tested first, then a missing value, then an empty list, so value() is read
// only once it exists.
void PaymentPage::refreshMethods()
{
    const bool online = paidOnline();
    m_paidNotice->setVisible(online);
    m_methodLabel->setVisible(!online);
    m_methodsHost->setVisible(!online);
    m_paid->setEnabled(!online);
    m_exactButton->setVisible(!online);
    // An order paid online needs no choice, so the cards are left as they are, hidden. They are
    // built again when paidOnline() turns false and this runs once more.
    if (online)
        return;
    bdClearLayout(m_methodsLayout);
    // Clearing the layout discards the row, and the paths that return early leave none, so
    // markSelectedMethod() must find null here.
    m_methodRow = nullptr;
    const AsyncValue<QList<SettingPaymentMethod>> &methods =
        m_container.read(activePaymentMethodsProvider)->state();
    if (methods.hasError()) {
        m_methodsLayout->addWidget(text(QStringLiteral("Gagal memuat metode pembayaran"),
                                        AppTextRole::BodyMedium, nullptr, AppTextTone::Error));
        return;
    }
    if (!methods.hasValue()) {
        auto *bar = new QProgressBar;
        bar->setRange(0, 0);
        bar->setFixedHeight(4);
        bar->setTextVisible(false);
        m_methodsLayout->addWidget(bar);
        return;
    }
    if (methods.value().isEmpty()) {
        m_methodsLayout->addWidget(text(QStringLiteral("Belum ada metode pembayaran aktif"),
                                        AppTextRole::BodyMedium, nullptr, AppTextTone::Muted));
        return;
    }
    const AsyncValue<QList<Account>> &accounts = m_container.read(accountsProvider)->state();
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    auto *scroll = new MethodRow;
    for (const SettingPaymentMethod &method : PaymentMethods::sorted(methods.value())) {
        // Without a receiving account the card says so. With one it shows the loading text until
        // the accounts are there and one has the same id; the accounts listener calls this method
        // again when they arrive.
        QString accountLine = QStringLiteral("Akun belum diatur");
        if (method.receiptAccount && !method.receiptAccount->isEmpty()) {
            accountLine = QStringLiteral("Memuat…");
            if (accounts.hasValue()) {
                for (const Account &account : accounts.value()) {
                    if (account.id == *method.receiptAccount) {
                        accountLine = QStringLiteral("Akun: ")
                                      + titleCaseDisplayName(account.name, account.id);
                    }
                }
            }
        }
        const bool chosen = method.name == m_selectedMethod;
        auto *card = new MethodCard(method, accountLine, chosen, row);
        const QString name = method.name;
        card->setOnTap([this, name] { selectMethod(name); });
        rowLayout->addWidget(card);
        if (chosen)
            scroll->keepInView(card);
    }
    // The cards keep their natural width; the row scrolls sideways.
    row->adjustSize();
    scroll->setFrameShape(QFrame::NoFrame);
    // With resizing on, the area would fit the row to the viewport instead of leaving it the width
    // it got from adjustSize().
    scroll->setWidgetResizable(false);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(row);
    // Room for the scroll bar is added to the cards' height, so it does not cover them when it
    // appears: a row of 90 and a bar of 14 give 108.
    scroll->setFixedHeight(row->height() + scroll->horizontalScrollBar()->sizeHint().height() + 4);
    m_methodsLayout->addWidget(scroll);
    m_methodRow = scroll;
}

// Moves the mark to the card of m_selectedMethod without rebuilding the row. False means there is
// no row or no such card, and the marks are unchanged; selectMethod() then falls back on
// refreshMethods().
bool PaymentPage::markSelectedMethod()
{
    // The row is a MethodRow and its direct children its cards (neither class has meta-object
    // data of its own to cast by).
    if (!m_methodRow || !m_methodRow->widget())
        return false;
    auto *row = static_cast<MethodRow *>(m_methodRow.data());
    QList<MethodCard *> cards;
    for (BdTappable *card :
         row->widget()->findChildren<BdTappable *>(Qt::FindDirectChildrenOnly))
        cards << static_cast<MethodCard *>(card);
    const auto chosen = std::find_if(cards.begin(), cards.end(), [this](const MethodCard *card) {
        return card->name() == m_selectedMethod;
    });
    if (chosen == cards.end())
        return false;
    for (MethodCard *card : cards)
        card->setSelected(card == *chosen);
    row->keepInView(*chosen);
    return true;
}

void PaymentPage::selectMethod(const QString &name)
{
    m_selectedMethod = name;
    // The row stays where the cashier scrolled it; only the marks move.
    if (!markSelectedMethod())
        refreshMethods();
    refreshAction();
}

qint64 PaymentPage::amountPaid() const
{
    return Money::parse(m_paid->text());
}

// Derives the change row, the label and the handler of the button from the cart, the amount and
// the flags. It does not watch them itself, so code that changes one of these calls it afterwards.
void PaymentPage::refreshAction()
{
    const CartState &cart = m_container.read(cartProvider)->state();
    const qint64 total = cart.total();
    // With a total of 45000, a payment of 50000 gives 5000 as change; 40000 gives -5000, shown
    // below as a shortage of 5000 without the sign.
    const qint64 change = amountPaid() - total;
    const bool typed = !m_paid->text().trimmed().isEmpty();
    m_changeRow->setVisible(typed);
    if (typed) {
        m_changeLabel->setText(change < 0 ? QStringLiteral("Kurang") : QStringLiteral("Kembalian"));
        m_changeValue->setText(Money::format(change < 0 ? -change : change));
    }
    m_pay->setLabel(paidOnline() ? QStringLiteral("Finalisasi pesanan lunas")
                                 : QStringLiteral("Proses ") + Money::format(total));
    // A busy till takes the handler away but shows no spinner, which is kept for work begun on
    // this page.
    const bool tillBusy = m_container.read(checkoutBusyProvider)->state();
    m_pay->setLoading(m_processing || m_preparingLoyalty);
    // An exact payment is enough, as a change of 0 passes. m_pressRunning is not asked here;
    // process() turns such a press away itself.
    if (m_selectedMethod && change >= 0 && !m_processing && !m_preparingLoyalty && !tillBusy)
        m_pay->setOnPressed([this] { process(); });
    else
        m_pay->setOnPressed({});
}

// Keeps one listener, on the payment info of the order the cart was resumed from. The cart
// listener calls this on each change, so an unchanged id returns at once and the subscription
// stays.
void PaymentPage::watchPaymentInfo()
{
    const std::optional<QString> id = m_container.read(cartProvider)->state().resumedOrderId;
    if (id == m_watchedOrderId)
        return;
    // 0 stands for no listener. The old one goes first, or a later result for the previous order
    // would still refresh the page.
    if (m_infoListener)
        m_container.removeListener(m_infoListener);
    m_infoListener = 0;
    m_watchedOrderId = id;
    if (!id)
        return;
    m_infoListener = m_container.listen<std::shared_ptr<PaymentInfoNotifier>>(
        selfOrderPaymentInfoProvider(*id), this,
        [this](const std::shared_ptr<PaymentInfoNotifier> &) {
            // The result can flip paidOnline(): the card's redeem lock, the method part, the
            // button's label and the defaults all hang on it.
            loyaltySection();
            refreshMethods();
            refreshAction();
            scheduleDefaults();
        });
}

// True only for a finished, error-free result that says the order is paid. While the info is
// loading or has failed, the order counts as unpaid and the page offers the usual methods.
bool PaymentPage::paidOnline() const
{
    const std::optional<QString> &id = m_container.read(cartProvider)->state().resumedOrderId;
    if (!id)
        return false;
    const AsyncValue<std::optional<SelfOrderPaymentInfo>> &info =
        m_container.read(selfOrderPaymentInfoProvider(*id))->state();
    return !info.isLoading() && !info.hasError() && info.hasValue() && info.value()
           && info.value()->isPaid();
}

// An unset and an empty setting both give nothing, as do settings not yet loaded, so
// scheduleDefaults() has one case to handle.
std::optional<QString> PaymentPage::selfOrderMethod() const
{
    const AsyncValue<RestaurantSettings> &settings =
        m_container.read(restaurantSettingsProvider)->state();
    if (!settings.hasValue())
        return std::nullopt;
    const std::optional<QString> &method = settings.value().selfOrderReceiptPaymentMethod;
    if (!method || method->isEmpty())
        return std::nullopt;
    return method;
}

// Preselects a method, along two paths: an order paid online gets the configured method and the
// full total, other carts just the default method. Several listeners call it, so each path has a
// mark against scheduling twice.
void PaymentPage::scheduleDefaults()
{
    const CartState &cart = m_container.read(cartProvider)->state();
    const QPointer<PaymentPage> self(this);
    if (paidOnline()) {
        const std::optional<QString> method = selfOrderMethod();
        // Leaving without a method sets no mark, so the call made when the settings arrive can
        // still fill the order in. The mark holds one id: after order A, repeated calls for A stop
        // here, and order B is filled in its turn.
        if (!method || cart.resumedOrderId == m_autoFilledOrderId)
            return;
        const QString orderId = *cart.resumedOrderId;
        m_autoFilledOrderId = orderId;
        // Zero delay moves the change out of the provider notification that led here and into the
        // event loop. The page may be gone or the cart may hold another order by then, so both are
        // tested.
        QTimer::singleShot(0, this, [self, orderId, method] {
            if (!self)
                return;
            const CartState &now = self->m_container.read(cartProvider)->state();
            if (now.resumedOrderId != orderId)
                return;
            self->m_selectedMethod = method;
            self->m_paid->setText(Money::plain(now.total()));
            self->refreshMethods();
            self->refreshAction();
        });
        return;
    }
    if (m_selectedMethod || m_defaultScheduled)
        return;
    const AsyncValue<QList<SettingPaymentMethod>> &methods =
        m_container.read(activePaymentMethodsProvider)->state();
    if (!methods.hasValue())
        return;
    const std::optional<QString> fallback = PaymentMethods::defaultMethod(methods.value());
    if (!fallback)
        return;
    m_defaultScheduled = true;
    QTimer::singleShot(0, this, [self, fallback] {
        if (!self)
            return;
        // The flag is lowered whatever follows, and a method the cashier tapped in the meantime is
        // kept.
        self->m_defaultScheduled = false;
        if (!self->m_selectedMethod)
            self->selectMethod(*fallback);
    });
}

// Starts the payment unless one is under way. The flags are tested here as well as in
// refreshAction(): m_processing covers the commit, m_preparingLoyalty the loyalty read, and
// m_pressRunning the whole run of pay().
void PaymentPage::process()
{
    if (m_processing || m_preparingLoyalty || m_pressRunning)
        return;
    if (m_container.read(checkoutBusyProvider)->state())
        return;
    const QPointer<PaymentPage> self(this);
    // The callbacks read the page when pay() calls them, so the amount and method are those on
    // screen at that time and not at the press.
    SaleActions::PayScreen screen{
        .from = SaleActions::PayFrom::PaymentPage,
        .shown = this,
        .chosen =
            [self] {
                return SaleActions::Payment{.amount = self->amountPaid(),
                                            .method = self->m_selectedMethod.value_or(QString())};
            },
        .loyaltyReady = [self] { return self->loyaltyReady(); },
        // Still processing once sold: the emptied cart must not show before the page goes.
        .committing =
            [self] {
                self->m_processing = true;
                self->refreshAction();
            }};
    // bdRunUseCase() reports the run through these callbacks. A result with a stored sale leads to
    // the completed page; without one no page is opened and just a non-empty notice is shown.
    bdRunUseCase(this, SaleActions::pay(m_container, std::move(screen)),
                 BdOutcome<SaleActions::Paid>{
                     .busy =
                         [this](bool running) {
                             m_pressRunning = running;
                             refreshAction();
                         },
                     .done =
                         [this](const SaleActions::Paid &paid) {
                             if (paid.stored)
                                 return openSoldOrder(this, m_container, *paid.stored);
                             if (!paid.notice.isEmpty())
                                 BdSnackbar::info(this, paid.notice);
                         },
                     .failed =
                         [this] {
                             // The flag must fall before the two refreshes, as refreshSummary()
                             // picks the page by it and refreshAction() the spinner and the
                             // handler.
                             m_processing = false;
                             refreshSummary();
                             refreshAction();
                         },
                     .failure = QStringLiteral("Gagal memproses pesanan")});
}

// Tells pay() whether the loyalty part is ready for the sale. Without a card there is nothing to
// wait for, so the answer is an immediate true.
QFuture<bool> PaymentPage::loyaltyReady()
{
    if (!m_loyaltyCard)
        return QtFuture::makeReadyFuture(true);
    QFuture<bool> ready = m_loyaltyCard->prepareCheckout();
    // The button spins while the card reads the customer's points again; the card says why it
    // is not ready.
    bdRunUseCase(this, ready,
                 BdOutcome<bool>{.busy =
                                     [this](bool reading) {
                                         m_preparingLoyalty = reading;
                                         refreshAction();
                                     },
                                 .show = [](const QString &) {}});
    return ready;
}
