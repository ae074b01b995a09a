/*
 * Shows the stored pending orders in a fixed-width list beside a receipt of one of them, and lets
 * the cashier recall that order into the cart or delete it. Each change of savedOrdersProvider
 * replaces the page's items and redraws both panes, while the receipt pane listens to the cart
 * provider of its own order. Which order is shown is worked out afresh from the items and the
 * selected id, so list and detail agree. The busy and deleting flags live in the page and are
 * pushed down to the action bar, so they outlast a change of receipt pane.
 */
#include "ui/transactions/saved_orders_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/transactions/saved_orders.h"
#include "domain/sale/order_rules.h"
#include "domain/checkout/receipt_line.h"
#include "ui/transactions/saved_orders_sheet.h"
#include "application/transactions/transaction_providers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

using Items = QList<TransactionListItem>;
using CartNotifierPtr = std::shared_ptr<FutureNotifier<CartState>>;

QLabel *text(const QString &value, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    auto *label = new QLabel(value);
    // QLabel guesses the format by default, so a customer name or note holding something like
    // "<b>" would be drawn as markup. Plain text shows such values as they were typed.
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

QFrame *rule(Qt::Orientation orientation)
{
    auto *line = new QFrame;
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    // The colour is read once, when the line is built, so a later theme change reaches it only if
    // the widget is built again. QColor::name() gives "#rrggbb" here, without an alpha part.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(toColor(AppTheme::current().colors.outline).name()));
    return line;
}

QString percentText(int percent)
{
    return QString::number(percent) + QLatin1Char('%');
}

} // namespace

SavedOrdersPage::SavedOrdersPage(ProviderContainer &container, const QString &location, bool pushed,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("savedOrdersPage"));
    auto *refresh = new BdIconButton(BdIcons::icon(BdIcon::Refresh));
    refresh->setObjectName(QStringLiteral("savedOrdersRefresh"));
    refresh->setToolTip(QStringLiteral("Segarkan"));
    // The toolbar button and the retry of the async view below both use retryOf on the same
    // provider, so a manual refresh and a retry after an error take the same route.
    connect(refresh, &QAbstractButton::clicked, this, retryOf(m_container, savedOrdersProvider));

    // The order of the addWidget calls matters: the empty state becomes index 0 and the two panes
    // index 1, and render() switches between them by these numbers.
    m_faces = new QStackedWidget;
    auto *empty = new BdEmptyState(BdIcons::icon(BdIcon::BookmarkBorder),
                                   QStringLiteral("Tidak ada order pending"));
    empty->setObjectName(QStringLiteral("savedOrdersEmpty"));
    empty->setMessage(QStringLiteral("Order yang disimpan dari Kasir akan muncul di sini."));
    m_faces->addWidget(empty);

    auto *panes = new QWidget;
    auto *row = new QHBoxLayout(panes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *listPane = new QWidget;
    listPane->setObjectName(QStringLiteral("savedOrderList"));
    // The list keeps 300 pixels and the detail pane has the only stretch in this row, so extra
    // window width goes to the receipt.
    listPane->setFixedWidth(300);
    auto *listColumn = new QVBoxLayout(listPane);
    listColumn->setContentsMargins(0, 0, 0, 0);
    auto *rows = new QWidget;
    m_listLayout = new QVBoxLayout(rows);
    m_listLayout->setContentsMargins(8, 8, 8, 8);
    m_listLayout->setSpacing(2);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(rows);
    listColumn->addWidget(scroll);
    row->addWidget(listPane);
    row->addWidget(rule(Qt::Vertical));
    auto *detailPane = new QWidget;
    m_detailLayout = new QVBoxLayout(detailPane);
    m_detailLayout->setContentsMargins(16, 16, 16, 16);
    row->addWidget(detailPane, 1);
    m_faces->addWidget(panes);

    m_async = new BdAsyncView(m_faces);
    m_async->setOnRetry(retryOf(m_container, savedOrdersProvider));

    AppShellOptions options;
    options.title = QStringLiteral("Order Pending");
    options.body = m_async;
    options.actions = {refresh};
    m_shell = new AppShell(container, location, pushed, std::move(options), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);

    // Registered last because the callback leads to render(), which uses m_faces and both pane
    // layouts. They have to exist before the first notification can arrive.
    container.listen<std::shared_ptr<FutureNotifier<Items>>>(
        savedOrdersProvider, this,
        [this](const std::shared_ptr<FutureNotifier<Items>> &notifier) {
            m_async->setValue(notifier->state(), [this](const Items &items) { render(items); });
        },
        true);
}

std::optional<TransactionListItem> SavedOrdersPage::shownOrder() const
{
    if (m_items.isEmpty())
        return std::nullopt;
    // An id that is no longer listed falls through to the first order. With A, B and C listed and
    // B selected, a reload that drops B shows A. The stored id is left as it is, so B would be
    // shown again if a later reload brought it back.
    if (m_selectedId) {
        for (const TransactionListItem &order : m_items) {
            if (order.id == *m_selectedId)
                return order;
        }
    }
    return m_items.first();
}

void SavedOrdersPage::render(const Items &items)
{
    // The items are stored before anything is drawn, since renderList() and renderDetail() both
    // ask shownOrder(), which reads m_items.
    m_items = items;
    m_faces->setCurrentIndex(items.isEmpty() ? 0 : 1);
    renderList();
    renderDetail();
}

void SavedOrdersPage::renderList()
{
    bdClearLayout(m_listLayout, BdClear::Later);
    // These are plain pointers to the rows just taken out of the layout. Emptying the list in the
    // same step keeps select() from reaching old rows, and keeps index i of m_rowWidgets in line
    // with index i of m_items.
    m_rowWidgets.clear();
    if (m_items.isEmpty())
        return;
    QLabel *header = text(QString::number(m_items.size()) + QStringLiteral(" order tersimpan"),
                          AppTextRole::LabelLarge, AppTextTone::Muted);
    header->setObjectName(QStringLiteral("savedOrdersHeader"));
    m_listLayout->addWidget(header);
    const std::optional<TransactionListItem> shown = shownOrder();
    for (const TransactionListItem &order : std::as_const(m_items)) {
        auto *row = new SavedOrderRow;
        row->setObjectName(QStringLiteral("savedOrderRow"));
        // The tap handler holds its own copy of the id, because the loop variable refers into
        // m_items, which the next reload replaces. Only the id is kept, so a tap looks up the
        // values listed at that moment.
        const QString id = order.id;
        row->setOnTap([this, id] { select(id); });
        row->setSelected(shown && shown->id == order.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *number = new BdElidedLabel(AppTextRole::TitleSmall, 1);
        number->setText(order.number);
        texts->addWidget(number);
        // A missing name and an empty one both become "Umum", so the line has at least one part.
        // The date is added only when there is one, which avoids a trailing separator.
        QStringList parts{order.customerName && !order.customerName->isEmpty()
                              ? *order.customerName
                              : QStringLiteral("Umum")};
        if (order.createdAt)
            parts << DateX::dateTime(*order.createdAt);
        auto *sub = new BdElidedLabel(AppTextRole::BodySmall, 1);
        sub->setTone(AppTextTone::Muted);
        sub->setText(parts.join(QStringLiteral(" · ")));
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        QLabel *total = text(Money::format(order.total), AppTextRole::TitleSmall);
        QFont bold = total->font();
        bold.setBold(true);
        total->setFont(bold);
        line->addWidget(total);
        m_listLayout->addWidget(row);
        m_rowWidgets << row;
    }
    m_listLayout->addStretch(1);
}

void SavedOrdersPage::renderDetail()
{
    const std::optional<TransactionListItem> shown = shownOrder();
    // A reload that still lists the shown order keeps its pane and only passes on the new listed
    // values. A new pane is built when the id differs, because a pane subscribes to the cart of
    // the order it was constructed with.
    if (m_detail && shown && m_detail->order().id == shown->id) {
        m_detail->setOrder(*shown);
        return;
    }
    bdClearLayout(m_detailLayout, BdClear::Later);
    // A QPointer turns null only when its widget is really destroyed, which may come later than
    // the clearing. Resetting it by hand keeps setFlags() and detail() from using the outgoing
    // pane, also when no order is left to show.
    m_detail = nullptr;
    if (!shown)
        return;
    const TransactionListItem order = *shown;
    m_detail = new SavedOrderDetail(
        m_container, order, [this, order] { remove(order); },
        [this, order] { continueToPos(order); });
    // A new pane starts with both flags false. Passing on the page's flags keeps the buttons
    // locked if another order is picked while a recall or deletion is still running.
    m_detail->setFlags(m_busy, m_deleting);
    m_detailLayout->addWidget(m_detail);
}

void SavedOrdersPage::select(const QString &orderId)
{
    m_selectedId = orderId;
    const std::optional<TransactionListItem> shown = shownOrder();
    // The rows are restyled, not rebuilt: this call comes from the tapped row's own release
    // handler, so that row should stay in place. The second loop works by index, relying on
    // renderList() having added one row for each item in the same order.
    for (SavedOrderRow *row : std::as_const(m_rowWidgets))
        row->setSelected(false);
    for (qsizetype i = 0; i < m_items.size() && i < m_rowWidgets.size(); ++i)
        m_rowWidgets[i]->setSelected(shown && m_items[i].id == shown->id);
    renderDetail();
}

void SavedOrdersPage::setFlags(bool busy, bool deleting)
{
    m_busy = busy;
    m_deleting = deleting;
    if (m_detail)
        m_detail->setFlags(busy, deleting);
}

void SavedOrdersPage::continueToPos(const TransactionListItem &order)
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    if (m_busy)
        return;
    QPointer<SavedOrdersPage> self(this);
    // m_busy changes only through the busy callback passed here, not when the question about
    // replacing the cart is put. This matters because recallWithConfirm() reports nothing when the
    // cashier declines: a flag set before the call would stay set.
    recallWithConfirm(
        this, m_container, order.id,
        BdOutcome<CartLoadResult>{
            .busy = [self](bool busy) { self->setFlags(busy, self->m_deleting); },
            .done =
                [self](const CartLoadResult &result) {
                    // The message is shown over the window, which the cashier page takes over.
                    QPointer<QWidget> host(self->window());
                    // After the route change the code relies on host and the result, not on the
                    // page. The host was fetched first and is a QPointer, so a window that goes
                    // away only costs the message. A recall without adjustments gives no message
                    // here.
                    self->m_container.read(routerProvider)->go(QStringLiteral("/pOSPage"));
                    if (const std::optional<QString> message = recallAdjustmentMessage(result);
                        message && host) {
                        BdSnackbar::info(host, *message);
                    }
                },
            .describe = bdSays(QStringLiteral("Gagal membuka order pending"))});
}

void SavedOrdersPage::remove(const TransactionListItem &order)
{
    if (m_deleting || m_busy)
        return;
    // The flag goes up before the question is asked, so both buttons are locked while it is open.
    // deleteSavedOrder() also calls back with false when the cashier declines or the deletion
    // fails, and that is what unlocks them again.
    setFlags(m_busy, true);
    QPointer<SavedOrdersPage> self(this);
    deleteSavedOrder(this, m_container, order, [self](bool voided) {
        if (!self)
            return;
        self->setFlags(self->m_busy, false);
        // Only a real deletion drops the selection, after which shownOrder() falls back to the
        // first listed order. After a refusal or a failure the same order stays selected.
        if (voided)
            self->m_selectedId.reset();
    });
}

SavedOrderDetail::SavedOrderDetail(ProviderContainer &container, const TransactionListItem &order,
                                   std::function<void()> onDelete, std::function<void()> onContinue,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_order(order)
{
    setObjectName(QStringLiteral("savedOrderDetail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_body = new QStackedWidget;
    layout->addWidget(m_body, 1);
    m_actions = new SavedOrderActionBar(140, std::move(onDelete), std::move(onContinue));
    layout->addWidget(m_actions);
    // The subscription is tied to the id given at construction, while render() reads the provider
    // by m_order.id. setOrder() must therefore be given the same order id; with another one the
    // pane would show a cart whose changes it doesn't hear. The page keeps to this by building a
    // new pane for each new id.
    container.listen<CartNotifierPtr>(
        savedOrderCartProvider(order.id), this, [this](const CartNotifierPtr &) { render(); },
        true);
}

void SavedOrderDetail::setOrder(const TransactionListItem &order)
{
    // Unchanged values leave the card alone. Rendering would replace the whole scroll area and
    // lose the reader's scroll position on every reload of the list.
    if (order == m_order)
        return;
    m_order = order;
    render();
}

void SavedOrderDetail::setFlags(bool busy, bool deleting)
{
    m_busy = busy;
    m_deleting = deleting;
    m_actions->setState(m_hasLines, busy, deleting);
}

void SavedOrderDetail::render()
{
    // The state is read from the container and not taken from the listener's argument, because
    // setOrder() also ends up here and has no notifier to hand over.
    const AsyncValue<CartState> state =
        m_container.read(savedOrderCartProvider(m_order.id))->state();
    // Only a cart that has loaded without error and isn't empty may be continued. The error is
    // tested first below as well, so a state carrying both an error and a value shows the reload
    // button.
    m_hasLines = state.hasValue() && !state.hasError() && !state.value().isEmpty();
    QWidget *view = nullptr;
    if (state.hasError()) {
        view = savedOrderReload(m_container, m_order.id);
    } else if (!state.hasValue()) {
        view = new QWidget;
        auto *centre = new QHBoxLayout(view);
        auto *progress = new BdButton(QString(), BdButtonVariant::Text);
        progress->setLoading(true);
        progress->setExpand(false);
        centre->addWidget(progress, 0, Qt::AlignCenter);
    } else if (state.value().isEmpty()) {
        auto *empty = new BdEmptyState(BdIcons::icon(BdIcon::ReceiptLong),
                                       QStringLiteral("Detail belum tersedia"));
        empty->setObjectName(QStringLiteral("savedOrderDetailMissing"));
        empty->setMessage(QStringLiteral("Segarkan data lalu coba kembali."));
        view = empty;
    } else {
        auto *holder = new QWidget;
        auto *centre = new QHBoxLayout(holder);
        // The stretches 1, 100 and 1 with the 520 limit centre the card. In a narrow pane the card
        // takes about 98 percent of the width; in 1000 pixels it stops at 520 and about 240 are
        // left on either side.
        centre->addStretch(1);
        QWidget *card = receiptCard(state.value());
        card->setMaximumWidth(520);
        centre->addWidget(card, 100);
        centre->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(holder);
        view = scroll;
    }
    while (m_body->count() > 0) {
        QWidget *old = m_body->widget(0);
        m_body->removeWidget(old);
        // removeWidget() takes the page out of the stack but doesn't delete it, so it has to be
        // freed here. It is freed later, not at once, because the render may have been started by
        // the reload button inside that very page.
        old->deleteLater();
    }
    m_body->addWidget(view);
    // Sends the new m_hasLines to the action bar together with the unchanged flags. Without it
    // "Lanjutkan ke POS" would keep the state of the previous cart.
    setFlags(m_busy, m_deleting);
}

QWidget *SavedOrderDetail::receiptCard(const CartState &cart) const
{
    auto *card = new BdCard;
    card->setObjectName(QStringLiteral("savedOrderReceiptCard"));
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    auto *badge = new BdIconButton(BdIcons::icon(BdIcon::Bookmark));
    badge->setTone(AppTextTone::Primary);
    // The icon button serves as a plain picture here, so it lets mouse events through and doesn't
    // react to clicks.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addWidget(
        text(QStringLiteral("ORDER PENDING"), AppTextRole::LabelMedium, AppTextTone::Muted), 0,
        Qt::AlignHCenter);
    QLabel *number = text(m_order.number, AppTextRole::TitleMedium);
    QFont bold = number->font();
    bold.setBold(true);
    number->setFont(bold);
    column->addWidget(number, 0, Qt::AlignHCenter);
    if (m_order.createdAt) {
        column->addWidget(
            text(DateX::dateTime(*m_order.createdAt), AppTextRole::BodySmall, AppTextTone::Muted),
            0, Qt::AlignHCenter);
    }
    const QString customer = m_order.customerName && !m_order.customerName->isEmpty()
                                 ? *m_order.customerName
                                 : QStringLiteral("Pelanggan umum");
    column->addWidget(savedOrderDetailRow(QStringLiteral("Pelanggan"), customer));
    // The type label depends on the table id, while the "Meja" row below depends on the table
    // name. A cart with an id but no name gets the label for a table and no table row.
    column->addWidget(savedOrderDetailRow(
        QStringLiteral("Tipe order"),
        orderTypeLabel(OrderTypeX::storageName(cart.orderType), cart.diningTableId.has_value())));
    if (cart.diningTableName && !cart.diningTableName->isEmpty())
        column->addWidget(savedOrderDetailRow(QStringLiteral("Meja"), *cart.diningTableName));
    column->addWidget(rule(Qt::Horizontal));
    column->addWidget(text(QStringLiteral("Rincian Pesanan"), AppTextRole::TitleSmall));
    for (const CartLine &line : cart.lines) {
        auto *name = new BdElidedLabel(AppTextRole::BodyMedium, 2);
        name->setText(line.displayName());
        column->addWidget(name);
        if (line.note && !line.note->isEmpty()) {
            column->addWidget(text(QStringLiteral("Catatan: ") + *line.note, AppTextRole::BodySmall,
                                   AppTextTone::Muted));
        }
        auto *amounts = new QHBoxLayout;
        amounts->addWidget(
            text(QString::number(line.qty) + QStringLiteral(" × ") + Money::format(line.price),
                 AppTextRole::BodySmall, AppTextTone::Muted),
            1);
        amounts->addWidget(text(Money::format(line.amount()), AppTextRole::BodyMedium));
        column->addLayout(amounts);
    }
    column->addWidget(rule(Qt::Horizontal));
    column->addWidget(
        savedOrderDetailRow(QStringLiteral("Jumlah item"), QString::number(cart.itemCount())));
    column->addWidget(
        savedOrderDetailRow(QStringLiteral("Subtotal"), Money::format(cart.subtotal())));
    // This row and the next three appear only for amounts above zero, so a plain order goes
    // straight from subtotal to total. The discount is a positive amount that gets its minus sign
    // here.
    if (cart.discountAmount() > 0) {
        column->addWidget(savedOrderDetailRow(
            QStringLiteral("Diskon"), QStringLiteral("-") + Money::format(cart.discountAmount())));
    }
    if (cart.additionalAmount() > 0) {
        column->addWidget(savedOrderDetailRow(QStringLiteral("Biaya tambahan"),
                                              Money::format(cart.additionalAmount())));
    }
    if (cart.serviceChargeAmount() > 0) {
        column->addWidget(savedOrderDetailRow(QStringLiteral("Service ")
                                                  + percentText(cart.serviceChargePercentage),
                                              Money::format(cart.serviceChargeAmount())));
    }
    if (cart.taxAmount() > 0) {
        column->addWidget(
            savedOrderDetailRow(QStringLiteral("Pajak ") + percentText(cart.taxPercentage),
                                Money::format(cart.taxAmount())));
    }
    // The stored total stands: the cart's own sum could differ after price changes.
    column->addWidget(
        savedOrderDetailRow(QStringLiteral("Total"), Money::format(m_order.total), true));
    card->setChild(inner);
    return card;
}
