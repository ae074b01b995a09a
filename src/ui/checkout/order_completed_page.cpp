/*
 * Shows the finished sale: its total, the change and the receipt, with actions to print, share or
 * start the next transaction. The order is loaded through a provider, and m_async passes the
 * loaded detail to render(), which keeps a copy and calls rebuild(). rebuild() replaces the single
 * body widget with a phone or a tablet layout, and resizeEvent() calls it again when the window
 * crosses the breakpoint, using the kept copy without another load. The top-bar actions live as
 * long as the page and are only hidden on tablets, where the body has buttons of its own.
 */
#include "ui/checkout/order_completed_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/checkout/order_detail_provider.h"
#include "ui/checkout/receipt_actions.h"
#include "ui/checkout/receipt_view.h"
#include "application/common/locale_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// Written as alpha, red, green, blue, so the leading FF makes it opaque. It is not taken from the
// theme, so the mark keeps this green whatever the theme's colours are.
constexpr QRgb successGreen = 0xFF2E7D32;

// A green round mark bearing a check.
class SuccessMark final : public QWidget
{
public:
    // The fixed square keeps the painted ellipse a circle, whatever room the layout has to give.
    SuccessMark(int side, QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would draw a thin outline round the disc.
        painter.setPen(Qt::NoPen);
        painter.setBrush(toColor(successGreen));
        painter.drawEllipse(rect());
        // A fifth of the width on each side, so the check scales with the mark: a side of 36 gives
        // an inset of 7.2 and a check 21.6 wide, a side of 72 gives 14.4 and 43.2.
        const double inset = width() * 0.2;
        BdIcons::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                       BdIcon::Check, Qt::white);
    }
};

QLabel *text(const QString &value, AppTextRole role, QWidget *parent,
             AppTextTone tone = AppTextTone::Default)
{
    auto *label = new QLabel(value, parent);
    // Keeps Qt from guessing at rich text, so a value such as an order number is shown exactly as
    // stored.
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

// The style rule selects by object name, so the background stays on this widget and does not
// spread to the labels and cards inside it. The colour is worked out from the theme when the
// widget is built, and name() writes it as #rrggbb without alpha.
QWidget *tinted(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("orderCompletedBackground"));
    const QRgb tint =
        blend(AppTheme::current().colors.surface, AppTheme::current().colors.primary, 0.05);
    widget->setStyleSheet(
        QStringLiteral("#orderCompletedBackground { background: %1; }").arg(toColor(tint).name()));
    // Makes Qt paint the style sheet's background on this widget.
    widget->setAttribute(Qt::WA_StyledBackground);
    return widget;
}

// Payment minus total: 50000 paid on a total of 42000 gives 8000. An order without a payment
// amount counts as 0 paid.
qint64 changeOf(const OrderRow &order)
{
    return order.paymentAmount.value_or(0) - order.total;
}

} // namespace

OrderCompletedPage::OrderCompletedPage(ProviderContainer &container, const QString &orderId,
                                       const QString &location, bool pushed, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_orderId(orderId)
{
    setObjectName(QStringLiteral("orderCompletedPage"));
    auto *printOrderAction = new BdTopBarAction(BdIcons::icon(BdIcon::FormatListBulleted),
                                                QStringLiteral("Cetak Order"));
    printOrderAction->setObjectName(QStringLiteral("printOrderAction"));
    printOrderAction->setOnPressed([this] { printOrder(this, m_container, m_orderId); });
    auto *newAction = new BdIconButton(BdIcons::icon(BdIcon::PointOfSale));
    newAction->setObjectName(QStringLiteral("newTransactionAction"));
    newAction->setToolTip(QStringLiteral("Transaksi Baru"));
    connect(newAction, &QAbstractButton::clicked, this, [this] { newTransaction(); });
    // Kept as a member besides being given to the shell, because resizeEvent() and rebuild()
    // switch the visibility of these widgets later.
    m_phoneActions = {printOrderAction, newAction};

    // This container and its layout stay for the page's whole life; rebuild() swaps only the body
    // inside, so m_async keeps the same widget throughout.
    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_async = new BdAsyncView(m_content);

    AppShellOptions options;
    options.title = QStringLiteral("Transaksi Selesai");
    options.body = m_async;
    options.actions = m_phoneActions;
    options.hideBackArrow = true;
    m_shell = new AppShell(container, location, pushed, std::move(options), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);

    // Subscribed for this one order id. Every state goes to m_async, and render() is its builder
    // for a loaded detail.
    container.listen<std::shared_ptr<FutureNotifier<OrderDetail>>>(
        orderDetailProvider(orderId), this,
        [this](const std::shared_ptr<FutureNotifier<OrderDetail>> &notifier) {
            m_async->setValue(notifier->state(),
                              [this](const OrderDetail &detail) { render(detail); });
        },
        true);
}

QString OrderCompletedPage::locationFor(const QString &orderId)
{
    return AppRoutes::orderCompletedLocation(orderId);
}

// Takes what follows the first question mark and decodes the id: "/done?id=A%2F1" gives "A/1". A
// location without a query, or with a query that has no id, gives an empty string.
QString OrderCompletedPage::orderIdOf(const QString &location)
{
    const qsizetype mark = location.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return {};
    return QUrlQuery(location.mid(mark + 1))
        .queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
}

bool OrderCompletedPage::isTablet() const
{
    // Measures the window and not this page, so the choice of layout does not depend on how much
    // room the shell leaves for the body.
    return BreakpointX::isTablet(window()->size());
}

void OrderCompletedPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // m_builtTablet is empty until the first body exists, so resizes before the order has loaded
    // build nothing. Afterwards a rebuild happens only when the layout kind changes, not on every
    // pixel of a drag.
    if (m_builtTablet && *m_builtTablet != isTablet())
        rebuild();
    // Also runs when nothing was rebuilt, so the actions already match the window while the order
    // is still loading.
    for (QWidget *action : m_phoneActions)
        action->setVisible(!isTablet());
}

void OrderCompletedPage::render(const OrderDetail &detail)
{
    // The copy lets a later switch between phone and tablet rebuild the body from memory.
    m_detail = detail;
    rebuild();
}

void OrderCompletedPage::rebuild()
{
    if (!m_detail)
        return;
    const bool tablet = isTablet();
    // Recorded before the body is swapped, so a resize event arising during the build compares
    // against the new layout and does not start a second rebuild.
    m_builtTablet = tablet;
    for (QWidget *action : m_phoneActions)
        action->setVisible(!tablet);
    // Deleting null is harmless on the first build. Later, destroying the old body also takes it
    // out of the layout; both branches below then assign m_built anew before it is used.
    delete m_built;
    // The detail can load successfully and still hold no order; that is shown as a message of its
    // own and not as an error.
    if (!m_detail->order) {
        QLabel *missing =
            text(QStringLiteral("Order tidak ditemukan"), AppTextRole::BodyMedium, m_content);
        missing->setObjectName(QStringLiteral("orderNotFound"));
        missing->setAlignment(Qt::AlignCenter);
        m_built = missing;
    } else {
        m_built = tablet ? tabletBody(*m_detail, *m_detail->order)
                         : phoneBody(*m_detail, *m_detail->order);
    }
    m_contentLayout->addWidget(m_built);
}

// Shared by both layouts. The view data is filled by position, so the values must keep the order
// of its fields; the last one is true when the app's locale is English. The locale is read at this
// moment, and a later change shows with the next rebuild.
QWidget *OrderCompletedPage::receiptCard(const OrderDetail &detail, const OrderRow &order)
{
    const auto locale = m_container.read(localeControllerProvider)->state();
    ReceiptViewData data{order,
                         detail.lines,
                         detail.customerName,
                         detail.paymentMethodLabel,
                         detail.receiptHeader,
                         detail.receiptFooter,
                         locale == QStringLiteral("en")};
    auto *card = new BdCard;
    card->setChild(new ReceiptView(data));
    return card;
}

// The receipt scrolls while the button bar sits outside the scroll area, so printing and sharing
// stay in reach however long the receipt is. Printing the kitchen order and starting a new
// transaction are left to the top-bar actions, which are visible in this layout.
QWidget *OrderCompletedPage::phoneBody(const OrderDetail &detail, const OrderRow &order)
{
    auto *root = new QWidget(m_content);
    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    auto *scroll = new QScrollArea(root);
    // Lets the content follow the viewport's width, so the card fills the screen and only its
    // height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QWidget *inner = tinted(scroll);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SuccessMark(36, inner), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(QStringLiteral("Pembayaran berhasil"), AppTextRole::TitleMedium, inner));
    titles->addWidget(text(order.number, AppTextRole::BodySmall, inner, AppTextTone::Muted));
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto *total = new QHBoxLayout;
    total->addWidget(text(QStringLiteral("Total"), AppTextRole::TitleMedium, inner));
    total->addStretch(1);
    QLabel *totalValue = text(Money::format(order.total), AppTextRole::HeadlineSmall, inner);
    totalValue->setObjectName(QStringLiteral("orderTotal"));
    // Copied after the text role was applied, so the role's size and family remain and only the
    // weight changes.
    QFont bold = totalValue->font();
    bold.setBold(true);
    totalValue->setFont(bold);
    total->addWidget(totalValue);
    column->addLayout(total);

    auto *change = new QHBoxLayout;
    change->addWidget(text(QStringLiteral("Kembalian"), AppTextRole::BodySmall, inner));
    change->addStretch(1);
    QLabel *changeValue = text(Money::format(changeOf(order)), AppTextRole::BodySmall, inner);
    changeValue->setObjectName(QStringLiteral("orderChange"));
    change->addWidget(changeValue);
    column->addLayout(change);

    column->addWidget(receiptCard(detail, order));
    column->addStretch(1);
    // Called once the inner layout is set, as QScrollArea requires; the scroll area owns the
    // widget from here on.
    scroll->setWidget(inner);
    // The stretch gives the scroll area all the height the bar does not need.
    rootLayout->addWidget(scroll, 1);

    auto *bar = new QWidget(root);
    bar->setObjectName(QStringLiteral("orderCompletedBar"));
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(16, 8, 16, 12);
    buttons->setSpacing(12);
    auto *print = new BdButton(QStringLiteral("Cetak Nota"), BdButtonVariant::Primary, bar);
    print->setIcon(BdIcons::icon(BdIcon::Print));
    print->setOnPressed([this] { printNota(this, m_container, m_orderId); });
    auto *share = new BdButton(QStringLiteral("Bagikan"), BdButtonVariant::Neutral, bar);
    share->setIcon(BdIcons::icon(BdIcon::Share));
    share->setOnPressed([this] { shareReceipt(this, m_container, m_orderId); });
    buttons->addWidget(print, 1);
    buttons->addWidget(share, 1);
    rootLayout->addWidget(bar);
    return root;
}

// Two columns of equal stretch: the scrolling receipt on the left, the result and the buttons on
// the right. All four actions are in the panel because the top-bar ones are hidden on tablets.
QWidget *OrderCompletedPage::tabletBody(const OrderDetail &detail, const OrderRow &order)
{
    auto *root = new QWidget(m_content);
    auto *columns = new QHBoxLayout(root);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto *scroll = new QScrollArea(root);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *left = new QWidget(scroll);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(24, 24, 24, 24);
    leftLayout->addWidget(receiptCard(detail, order));
    leftLayout->addStretch(1);
    scroll->setWidget(left);
    columns->addWidget(scroll, 1);

    QWidget *right = tinted(root);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(24, 24, 24, 24);
    auto *panel = new QWidget(right);
    panel->setMaximumWidth(420);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(8);
    panelLayout->addWidget(new SuccessMark(72, panel), 0, Qt::AlignHCenter);
    panelLayout->addSpacing(8);
    // A braced list is evaluated from left to right, so the labels are created and added in the
    // order written: the message, then the order number.
    for (QLabel *line :
         {text(QStringLiteral("Pembayaran berhasil"), AppTextRole::TitleLarge, panel),
          text(order.number, AppTextRole::BodyMedium, panel, AppTextTone::Muted)}) {
        line->setAlignment(Qt::AlignHCenter);
        panelLayout->addWidget(line);
    }
    QLabel *totalValue = text(Money::format(order.total), AppTextRole::HeadlineMedium, panel);
    totalValue->setObjectName(QStringLiteral("orderTotal"));
    QFont bold = totalValue->font();
    bold.setBold(true);
    totalValue->setFont(bold);
    totalValue->setAlignment(Qt::AlignHCenter);
    panelLayout->addWidget(totalValue);
    QLabel *changeValue = text(QStringLiteral("Kembalian ") + Money::format(changeOf(order)),
                               AppTextRole::BodyMedium, panel);
    changeValue->setObjectName(QStringLiteral("orderChange"));
    changeValue->setAlignment(Qt::AlignHCenter);
    panelLayout->addWidget(changeValue);
    panelLayout->addSpacing(16);

    // Equal stretch makes the two buttons the same width, so the two rows line up as a grid.
    const auto row = [panelLayout](BdButton *first, BdButton *second) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->addWidget(first, 1);
        buttons->addWidget(second, 1);
        panelLayout->addLayout(buttons);
    };
    auto *print = new BdButton(QStringLiteral("Cetak Nota"), BdButtonVariant::Primary, panel);
    print->setIcon(BdIcons::icon(BdIcon::Print));
    print->setOnPressed([this] { printNota(this, m_container, m_orderId); });
    auto *ticket = new BdButton(QStringLiteral("Cetak Order"), BdButtonVariant::Neutral, panel);
    ticket->setIcon(BdIcons::icon(BdIcon::FormatListBulleted));
    ticket->setOnPressed([this] { printOrder(this, m_container, m_orderId); });
    auto *share = new BdButton(QStringLiteral("Bagikan"), BdButtonVariant::Neutral, panel);
    share->setIcon(BdIcons::icon(BdIcon::Share));
    share->setOnPressed([this] { shareReceipt(this, m_container, m_orderId); });
    auto *again = new BdButton(QStringLiteral("Transaksi Baru"), BdButtonVariant::Neutral, panel);
    again->setObjectName(QStringLiteral("newTransactionButton"));
    again->setIcon(BdIcons::icon(BdIcon::PointOfSale));
    again->setOnPressed([this] { newTransaction(); });
    row(print, ticket);
    row(share, again);

    // As wide as the column allows, up to 420, centred both ways.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // The weight of 100 against 1 on either side hands nearly all the width to the panel until its
    // maximum is reached. With 408 available it gets about 400; with 800 its share of about 784 is
    // cut to 420 and the remaining 380 is split into 190 on each side.
    centred->addWidget(panel, 100);
    centred->addStretch(1);
    rightLayout->addStretch(1);
    rightLayout->addLayout(centred);
    rightLayout->addStretch(1);
    columns->addWidget(right, 1);
    return root;
}

// Going back returns to the page this one was pushed from. When there is nothing to go back to, as
// when the page was opened directly, it navigates to the sale page instead.
void OrderCompletedPage::newTransaction()
{
    // Held in a local shared pointer, so the router outlives the call even though the navigation
    // may take this page away.
    const std::shared_ptr<AppRouter> router = m_container.read(routerProvider);
    if (router->canPop())
        router->pop();
    else
        router->go(QStringLiteral("/pOSPage"));
}
