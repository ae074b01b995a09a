/*
 * Shows one transaction with its actions: print, share, void and, for a held order, loading it
 * back into the cart. The constructor builds the tablet and phone controls side by side and then
 * listens to the order's provider. What arrives passes through show into m_order, and
 * refreshChrome works out from m_order and the window size which controls appear. voidOrder and
 * resume read the same m_order and both turn back while m_busy is set.
 */
#include "ui/transactions/transaction_detail_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_cancel_dialog.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/checkout/order_detail_provider.h"
#include "application/transactions/saved_orders.h"
#include "ui/checkout/receipt_actions.h"
#include "ui/transactions/saved_orders_sheet.h"
#include "application/common/data/write_support.h"
#include "application/transactions/transaction_providers.h"
#include "ui/transactions/widgets/transaction_detail_view.h"
#include "ui/transactions/widgets/tx_status_badge.h"
#include "application/transactions/data/void_result.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The top byte is the alpha, here FF for opaque; colouredIcon reads the value with fromRgba, which
// keeps that byte, so a colour written without it would paint nothing.
constexpr QRgb cancelColour = 0xFFD1436D;
// Glyphs of the icon font that only this page uses.
constexpr BdIcon cancelGlyph = BdIcon(0xe5c9);
constexpr BdIcon moreGlyph = BdIcon(0xe5d4);

// Paints the glyph once into a 48 by 48 pixmap, so the icon carries its own colour wherever it is
// used, on a button or in a menu.
QIcon colouredIcon(BdIcon glyph, QRgb colour)
{
    QPixmap pixmap(48, 48);
    // A new QPixmap holds undefined pixels, so it is cleared before the glyph is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    BdIcons::paint(painter, QRectF(0, 0, 48, 48), glyph, QColor::fromRgba(colour));
    // The painter must let go of the pixmap before QIcon takes a copy of it.
    painter.end();
    return QIcon(pixmap);
}

BdIconButton *iconButton(BdIcon glyph, const QString &tip, const QString &name)
{
    auto *button = new BdIconButton(BdIcons::icon(glyph));
    button->setToolTip(tip);
    button->setObjectName(name);
    return button;
}

// The status is optional, and an empty optional compares unequal to any text. An order without a
// status is therefore neither held nor void, and voidOrder treats it as an ordinary transaction.
bool isHeld(const OrderRow &order)
{
    return order.status == QStringLiteral("Saved");
}

bool isVoid(const OrderRow &order)
{
    return order.status == QStringLiteral("Void");
}

} // namespace

// Both sets of controls are created whatever the screen, so a later change of window size only
// switches visibility and builds nothing but the badge anew.
TransactionDetailPage::TransactionDetailPage(ProviderContainer &container, const QString &orderId,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_orderId(orderId)
{
    setObjectName(QStringLiteral("transactionDetailPage"));
    setAutoFillBackground(true);
    auto *bar = new PushedPageBar(QStringLiteral("Detail Transaksi"));

    m_resume = iconButton(BdIcon::PointOfSale, QStringLiteral("Lanjutkan ke Kasir"),
                          QStringLiteral("resumeAction"));
    m_resume->setTone(AppTextTone::Primary);
    connect(m_resume, &QAbstractButton::clicked, this, [this] { resume(); });
    bar->addAction(m_resume);

    // The four tablet buttons share one container, so a single setVisible switches them together
    // while m_voidButton keeps its own visibility inside it.
    m_tabletActions = new QWidget;
    auto *tabletRow = new QHBoxLayout(m_tabletActions);
    tabletRow->setContentsMargins(0, 0, 0, 0);
    tabletRow->setSpacing(0);
    auto *nota =
        iconButton(BdIcon::Print, QStringLiteral("Cetak Nota"), QStringLiteral("printNotaAction"));
    connect(nota, &QAbstractButton::clicked, this,
            [this] { printNota(this, m_container, m_orderId); });
    auto *ticket = iconButton(BdIcon::FormatListBulleted, QStringLiteral("Cetak Order"),
                              QStringLiteral("printOrderAction"));
    connect(ticket, &QAbstractButton::clicked, this,
            [this] { (void)printOrder(this, m_container, m_orderId); });
    auto *share =
        iconButton(BdIcon::Share, QStringLiteral("Bagikan"), QStringLiteral("shareAction"));
    connect(share, &QAbstractButton::clicked, this,
            [this] { shareReceipt(this, m_container, m_orderId); });
    m_voidButton = new BdIconButton(colouredIcon(cancelGlyph, cancelColour));
    // The icon is already painted in cancelColour, so tinting is turned off for this button.
    m_voidButton->setTinted(false);
    m_voidButton->setObjectName(QStringLiteral("voidAction"));
    connect(m_voidButton, &QAbstractButton::clicked, this, [this] { voidOrder(); });
    for (QWidget *button : {static_cast<QWidget *>(nota), static_cast<QWidget *>(ticket),
                            static_cast<QWidget *>(share), static_cast<QWidget *>(m_voidButton)})
        tabletRow->addWidget(button);
    bar->addAction(m_tabletActions);

    m_more = iconButton(moreGlyph, QStringLiteral("Aksi lainnya"), QStringLiteral("moreAction"));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("transactionDetailMenu"));
    QAction *ticketItem =
        m_menu->addAction(BdIcons::icon(BdIcon::FormatListBulleted), QStringLiteral("Cetak Order"));
    connect(ticketItem, &QAction::triggered, this,
            [this] { chooseMobileAction(MobileAction::PrintOrder); });
    // Created without text because the wording depends on whether the order is held; refreshChrome
    // fills it in.
    m_voidAction = m_menu->addAction(colouredIcon(cancelGlyph, cancelColour), QString());
    connect(m_voidAction, &QAction::triggered, this,
            [this] { chooseMobileAction(MobileAction::VoidOrder); });
    // The menu opens at the button's lower left corner: with a button 40 pixels high the point is
    // (0, 40), mapped to the screen. popup returns at once, and the choice arrives through the
    // triggered signals.
    connect(m_more, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height()))); });
    bar->addAction(m_more);

    m_badgeRow = new QWidget;
    m_badgeLayout = new QVBoxLayout(m_badgeRow);
    m_badgeLayout->setContentsMargins(16, 12, 16, 0);
    m_view = new TransactionDetailView(container, orderId);

    m_bottomBar = new QWidget;
    m_bottomBar->setObjectName(QStringLiteral("transactionDetailBottomBar"));
    // The selector names the object, so the border stays on the bar and does not spread to the
    // buttons in it; it must match the object name set above. name() gives #RRGGBB, without alpha.
    m_bottomBar->setStyleSheet(
        QStringLiteral("#transactionDetailBottomBar { border-top: 1px solid %1; }")
            .arg(QColor::fromRgba(AppTheme::current().colors.outline).name()));
    // A plain QWidget needs this attribute for the style sheet's border to be drawn.
    m_bottomBar->setAttribute(Qt::WA_StyledBackground);
    auto *bottomRow = new QHBoxLayout(m_bottomBar);
    bottomRow->setContentsMargins(16, 12, 16, 12);
    bottomRow->setSpacing(12);
    auto *notaButton = new BdButton(QStringLiteral("Cetak Nota"), BdButtonVariant::Primary);
    notaButton->setObjectName(QStringLiteral("printNotaButton"));
    notaButton->setIcon(BdIcons::icon(BdIcon::Print));
    notaButton->setOnPressed([this] { printNota(this, m_container, m_orderId); });
    auto *shareButton = new BdButton(QStringLiteral("Bagikan"), BdButtonVariant::Neutral);
    shareButton->setObjectName(QStringLiteral("shareButton"));
    shareButton->setIcon(BdIcons::icon(BdIcon::Share));
    shareButton->setOnPressed([this] { shareReceipt(this, m_container, m_orderId); });
    bottomRow->addWidget(notaButton, 1);
    bottomRow->addWidget(shareButton, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(m_badgeRow);
    column->addWidget(m_view, 1);
    column->addWidget(m_bottomBar);

    // Registered last because the callback ends in refreshChrome, which uses the widgets created
    // above. A state without a value, such as loading or failed, is passed on as nullopt.
    container.listen<std::shared_ptr<FutureNotifier<OrderDetail>>>(
        orderDetailProvider(orderId), this,
        [this](const std::shared_ptr<FutureNotifier<OrderDetail>> &notifier) {
            const auto &state = notifier->state();
            show(state.hasValue() ? std::optional<OrderDetail>(state.value()) : std::nullopt);
        },
        true);
}

// With nullopt m_order stays as it was but the controls are still refreshed. If no order was ever
// read, those that need one stay hidden.
void TransactionDetailPage::show(const std::optional<OrderDetail> &detail)
{
    // A reload keeps the order last read until the new one is known.
    if (detail)
        m_order = detail->order;
    refreshChrome();
}

// Can be run any number of times, since it sets everything from m_order and the window size. A
// held order on a phone, for example, gives the resume button, the menu with "Hapus pesanan", the
// badge and the bottom bar; a void order on a tablet gives just print and share.
void TransactionDetailPage::refreshChrome()
{
    // Measures the whole window, not this page, which may be smaller than the window around it.
    const bool tablet = BreakpointX::isTablet(window()->size());
    const bool loaded = m_order.has_value();
    const bool held = loaded && isHeld(*m_order);
    const bool canVoid = loaded && !isVoid(*m_order);
    m_resume->setVisible(held);
    // Does not wait for the order, unlike the phone's bottom bar, since print and share pass only
    // the order id.
    m_tabletActions->setVisible(tablet);
    m_voidButton->setVisible(canVoid);
    m_voidButton->setToolTip(held ? QStringLiteral("Hapus") : QStringLiteral("Batalkan"));
    m_more->setVisible(!tablet);
    m_voidAction->setVisible(canVoid);
    m_voidAction->setText(held ? QStringLiteral("Hapus pesanan")
                               : QStringLiteral("Batalkan transaksi"));
    m_bottomBar->setVisible(!tablet && loaded);

    const std::optional<QString> status = loaded ? m_order->status : std::nullopt;
    const bool showBadge = !tablet && status.has_value();
    // The badge is replaced only when its style no longer fits the status, or removed when none is
    // to be shown. A refresh that changes neither, as in most resizes, keeps the widget.
    if (m_badge && (!showBadge || m_badge->style() != TxStatusBadge::styleOf(status))) {
        delete m_badge;
        // Cleared so that the next block sees no badge and can create the new one.
        m_badge = nullptr;
    }
    if (showBadge && !m_badge) {
        m_badge = new TxStatusBadge(status, m_badgeRow);
        m_badge->setObjectName(QStringLiteral("txStatusBadge"));
        m_badgeLayout->addWidget(m_badge, 0, Qt::AlignLeft);
    }
    m_badgeRow->setVisible(showBadge);
}

void TransactionDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshChrome();
}

// Before the page sits in a window, window() may return the page itself, so the tablet test is
// repeated once it is shown.
void TransactionDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshChrome();
}

void TransactionDetailPage::chooseMobileAction(MobileAction action)
{
    switch (action) {
    case MobileAction::PrintOrder:
        (void)printOrder(this, m_container, m_orderId);
        return;
    case MobileAction::VoidOrder:
        voidOrder();
        return;
    }
}

// Asks first and leaves the work to runVoid. Nothing happens before an order is read, for one
// already void, or while m_busy is set.
void TransactionDetailPage::voidOrder()
{
    if (!m_order || isVoid(*m_order) || m_busy)
        return;
    // The answer comes later, when the page may be gone; the QPointer is then null and the answer
    // is dropped.
    QPointer<TransactionDetailPage> self(this);
    const QString number = m_order->number;
    if (isHeld(*m_order)) {
        bdConfirm(this,
                  QStringLiteral("Pesanan ") + number
                      + QStringLiteral(" akan dihapus. Tindakan ini tidak dapat diurungkan."),
                  QStringLiteral("Hapus pesanan pending?"), [self](bool confirmed) {
                      // Deleting a held order offers no choice: refund and stock return are both
                      // requested.
                      if (confirmed && self)
                          self->runVoid(true, true);
                  });
        return;
    }
    bdCancelDialog(this,
                   QStringLiteral("Transaksi ") + number
                       + QStringLiteral(" akan dibatalkan. Pilih apa yang ikut dibalik:"),
                   QStringLiteral("Jurnal balik kas (uang dikembalikan ke akun)."),
                   QStringLiteral("Stok yang terjual dikembalikan."),
                   QStringLiteral("Batalkan transaksi?"),
                   [self](std::optional<CancelChoice> choice) {
                       // A dismissed dialog gives no choice and changes nothing. Ticking only the
                       // stock option leads to runVoid(false, true).
                       if (choice && self)
                           self->runVoid(choice->refundPayment, choice->restoreStock);
                   });
}

void TransactionDetailPage::runVoid(bool refundPayment, bool restoreStock)
{
    // Set before the use case starts, so a second tap is refused even ahead of the first busy
    // callback.
    m_busy = true;
    bdRunUseCase(
        this, voidTransaction(m_container, m_orderId, refundPayment, restoreStock),
        BdOutcome<VoidResult>{
            .busy = [this](bool busy) { m_busy = busy; },
            .done =
                [this](const VoidResult &result) {
                    // Tested first, because while the server has not confirmed, neither message
                    // below would be true.
                    if (result.awaitingServer) {
                        BdSnackbar::info(this, QStringLiteral("Pembatalan menunggu konfirmasi "
                                                              "server. Pulihkan melalui status "
                                                              "sinkronisasi; refund dan stok "
                                                              "belum dikonfirmasi."));
                        return;
                    }
                    QString message = result.voided ? QStringLiteral("Transaksi dibatalkan")
                                                    : QStringLiteral("Transaksi sudah dibatalkan");
                    if (!result.allQueued)
                        message += QStringLiteral(". ") + WriteResult::notQueuedText;
                    // Success needs both flags. An order that was already void gets an info
                    // notice, and so does one voided with writes not queued, whose text also gains
                    // notQueuedText.
                    if (result.voided && result.allQueued)
                        BdSnackbar::success(this, message);
                    else
                        BdSnackbar::info(this, message);
                },
            .describe =
                [](const std::exception_ptr &error) {
                    return QStringLiteral("Gagal membatalkan: ") + errorCode(error);
                }});
}

// Only a held order can go back to the cart; the confirmation about replacing the present cart is
// left to recallWithConfirm.
void TransactionDetailPage::resume()
{
    if (!m_order || !isHeld(*m_order) || m_busy)
        return;
    recallWithConfirm(
        this, m_container, m_orderId,
        BdOutcome<CartLoadResult>{
            .busy = [this](bool busy) { m_busy = busy; },
            .done =
                [this](const CartLoadResult &result) {
                    // The notice goes on the window, which outlives this page.
                    QPointer<QWidget> host(window());
                    // Fetched before the pop, since the page and its members may be gone
                    // afterwards.
                    ProviderContainer &container = m_container;
                    // A message means the recall adjusted something, so it is shown as info in
                    // place of the plain success text.
                    if (const std::optional<QString> message = recallAdjustmentMessage(result))
                        BdSnackbar::info(host, *message);
                    else
                        BdSnackbar::success(host,
                                            QStringLiteral("Pesanan dimuat ke keranjang Kasir"));
                    // From here on only the local container is used, not this.
                    PushedPage::pop(this);
                    container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
                },
            .describe = bdSays(QStringLiteral("Gagal membuka order pending"))});
}
