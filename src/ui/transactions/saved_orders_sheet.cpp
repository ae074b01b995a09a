/*
 * Provides the pending-order sheets for tablet and phone, the top bar buttons that open them, and
 * the recall and delete steps that the full page uses too. The sheets and buttons listen to
 * savedOrdersProvider and redraw on each change. A tap on a tablet row recalls at once, while on
 * the phone it opens a preview that loads the order's cart and offers the actions. A recall asks
 * first if the active cart has content, and a deletion asks each time. Both hold widgets and
 * container through QPointer, because either may be gone by the time the answer comes.
 */
#include "ui/transactions/saved_orders_sheet.h"

#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_badge.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/widgets/bd_use_case.h"
#include "application/sale/cart_notifier.h"
#include "application/transactions/saved_orders.h"
#include "domain/sale/order_rules.h"
#include "domain/checkout/receipt_line.h"
#include "application/transactions/transaction_providers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

using Items = QList<TransactionListItem>;
using ItemsNotifier = FutureNotifier<Items>;
using CartNotifierPtr = std::shared_ptr<FutureNotifier<CartState>>;

void dropFocus()
{
    // focusWidget() is null when nothing in the application has the focus, so it is tested before
    // use.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
}

QLabel *text(const QString &value, AppTextRole role, QWidget *parent = nullptr,
             AppTextTone tone = AppTextTone::Default)
{
    auto *label = new QLabel(value, parent);
    // Keeps QLabel from treating typed text, such as a customer name with angle brackets, as
    // markup.
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

BdElidedLabel *elided(const QString &value, AppTextRole role, int lines,
                      AppTextTone tone = AppTextTone::Default)
{
    auto *label = new BdElidedLabel(role, lines);
    label->setText(value);
    label->setTone(tone);
    return label;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(toColor(AppTheme::current().colors.outline).name()));
    return line;
}

QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        // Skipping empty parts lets callers pass optional values unchecked. A missing name with a
        // date gives just the date, with no leading dot, and a list of empty parts gives an empty
        // string.
        if (!part.isEmpty())
            kept << part;
    }
    return kept.join(QStringLiteral(" · "));
}

QString createdText(const TransactionListItem &order)
{
    // An order without a creation time gives an empty string, which joined() drops.
    return order.createdAt ? DateX::dateTime(*order.createdAt) : QString();
}

QString customerOr(const TransactionListItem &order, const QString &fallback)
{
    return order.customerName && !order.customerName->isEmpty() ? *order.customerName : fallback;
}

int listedCount(const ItemsNotifier &notifier)
{
    const auto &state = notifier.state();
    // Counts as zero while the list is loading or has failed, even if an error state still carries
    // an older value. The top bar buttons use this number to decide whether the sheet can be
    // opened, so they stay inactive until a list has loaded.
    return state.hasValue() && !state.hasError() ? int(state.value().size()) : 0;
}

BdEmptyState *noPendingOrders()
{
    auto *empty = new BdEmptyState(BdIcons::icon(BdIcon::BookmarkBorder),
                                   QStringLiteral("Tidak ada pesanan pending"));
    empty->setObjectName(QStringLiteral("savedOrdersEmpty"));
    empty->setMessage(QStringLiteral("Pesanan yang disimpan dari Kasir muncul di sini."));
    return empty;
}

void closeSheetOf(QWidget *widget)
{
    // The search starts at the widget itself and stops at the nearest enclosing sheet, so an outer
    // sheet would stay open. A null widget, or one outside any sheet, changes nothing.
    for (QWidget *up = widget; up; up = up->parentWidget()) {
        if (auto *sheet = qobject_cast<BdBottomSheet *>(up)) {
            sheet->dismiss();
            return;
        }
    }
}

// A frameless scrolling column whose rows go into `rows`.
QScrollArea *scrolledRows(QVBoxLayout *&rows)
{
    auto *holder = new QWidget;
    // The caller's pointer is set here, as a side effect of the call. It stays valid as long as
    // the scroll area does, because the area owns the holder and the holder owns the layout.
    rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(holder);
    return scroll;
}

// What a successful recall from a sheet tells the cashier.
void announceRecall(QWidget *host, const TransactionListItem &order, const CartLoadResult &result)
{
    if (!host)
        return;
    // An adjustment message takes the place of the success message, so the cashier sees one notice
    // and not two. The host is tested above because closing the sheet comes before this call.
    if (const std::optional<QString> message = recallAdjustmentMessage(result))
        BdSnackbar::info(host, *message);
    else
        BdSnackbar::success(host, QStringLiteral("Pesanan ") + order.number
                                      + QStringLiteral(" dimuat ke keranjang"));
}

// The list of the tablet sheet: each row recalls on tap and deletes from its button. It keeps no
// busy flags; a recall closes the sheet only while its row is still there.
class TabletSavedOrdersSheet final : public QWidget
{
public:
    TabletSavedOrdersSheet(ProviderContainer &container, int maxListHeight)
        : m_container(container)
    {
        setObjectName(QStringLiteral("tabletSavedOrdersSheet"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 0, 16, 16);
        layout->addWidget(text(QStringLiteral("Pesanan Pending"), AppTextRole::TitleMedium));
        QScrollArea *scroll = scrolledRows(m_rowsLayout);
        scroll->setMaximumHeight(maxListHeight);
        // As tall as its rows up to that: a scroll area otherwise keeps the room of its scroll
        // bars, more than one row.
        scroll->setMinimumHeight(1);
        m_async = new BdAsyncView(scroll);
        m_async->setOnRetry(retryOf(m_container, savedOrdersProvider));
        layout->addWidget(m_async);
        // Comes after m_async and m_rowsLayout are set, since the callback uses the first and
        // render() fills the second.
        container.listen<std::shared_ptr<ItemsNotifier>>(
            savedOrdersProvider, this,
            [this](const std::shared_ptr<ItemsNotifier> &notifier) {
                m_async->setValue(notifier->state(), [this](const Items &items) { render(items); });
            },
            true);
    }

private:
    void render(const Items &items)
    {
        bdClearLayout(m_rowsLayout);
        if (items.isEmpty()) {
            m_rowsLayout->addWidget(noPendingOrders());
            // Returns before the stretch is added, so the empty state has the column to itself.
            // With orders present the stretch keeps the rows together at the top.
            return;
        }
        for (const TransactionListItem &order : items)
            m_rowsLayout->addWidget(row(order));
        m_rowsLayout->addStretch(1);
    }

    QWidget *row(const TransactionListItem &order)
    {
        auto *row = new SavedOrderRow;
        // The rows are rebuilt whenever the list reloads (a recall reloads it): outcomes are
        // told through the sheet, which stays while the order is still listed.
        QPointer<QWidget> guard(this);
        // The handlers below take this pointer, the guard and a copy of the order, and not `this`.
        // They can then test the guard before touching anything of the sheet, and don't depend on
        // the row's data.
        ProviderContainer *container = &m_container;
        row->setObjectName(QStringLiteral("savedOrderRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 0, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(elided(order.number, AppTextRole::TitleSmall, 1));
        const QString sub = joined({order.customerName.value_or(QString()), createdText(order)});
        if (!sub.isEmpty())
            texts->addWidget(elided(sub, AppTextRole::BodySmall, 1, AppTextTone::Muted));
        line->addLayout(texts, 1);
        line->addWidget(text(Money::format(order.total), AppTextRole::TitleSmall));
        auto *remove = new BdIconButton(BdIcons::icon(BdIcon::Delete));
        remove->setObjectName(QStringLiteral("savedOrderDelete"));
        remove->setToolTip(QStringLiteral("Hapus pesanan pending"));
        remove->setTone(AppTextTone::Error);
        // The row is the connection's context, so the connection ends with the row when the list
        // is rebuilt. The empty result handler is enough because this sheet has no flag to clear
        // and no selection to drop. A press on the button is handled by the button and doesn't
        // count as a tap on the row.
        connect(remove, &QAbstractButton::clicked, row, [guard, container, order] {
            if (guard)
                deleteSavedOrder(guard, *container, order, [](bool) {});
        });
        line->addWidget(remove);
        row->setOnTap([guard, container, order] {
            if (!guard)
                return;
            recallWithConfirm(
                guard, *container, order.id,
                BdOutcome<CartLoadResult>{
                    .done =
                        [guard, order](const CartLoadResult &result) {
                            // The window has to be looked up while the sheet is still there, since
                            // closing it may take this widget along. The message is then shown
                            // over the window and not over the closing sheet.
                            QPointer<QWidget> host(guard->window());
                            closeSheetOf(guard);
                            announceRecall(host, order, result);
                        },
                    .describe = bdSays(QStringLiteral("Gagal membuka pesanan pending"))});
        });
        return row;
    }

    ProviderContainer &m_container;
    BdAsyncView *m_async = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

// An icon button with a count badge at its top right corner.
class BadgedIconButton final : public QWidget
{
public:
    explicit BadgedIconButton(const QIcon &icon, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_button(new BdIconButton(icon, this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(m_button);
        // The overlay is a child but not part of the layout, so it can lie over the button. It
        // therefore gets no size from the layout and depends on resizeEvent() for it.
        m_badge = new BadgeOverlay(this);
    }

    [[nodiscard]] BdIconButton *button() const { return m_button; }
    void setCount(int count)
    {
        // The overlay keeps only the finished text, so a new count needs an explicit repaint to
        // show.
        m_badge->text = BdBadge::text(count);
        m_badge->update();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Matches the overlay to the whole widget and lifts it above the button. Without this the
        // badge would keep an outdated area or could end up behind the button.
        m_badge->setGeometry(rect());
        m_badge->raise();
    }

private:
    struct BadgeOverlay final : QWidget
    {
        explicit BadgeOverlay(QWidget *parent)
            : QWidget(parent)
        {
            // The overlay covers the button completely. If it took mouse events, clicks would go
            // to the overlay and from there to the parent, and not to the button below.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The point is measured from the right edge, so the badge follows the corner as the
            // widget grows: at a width of 48 it is painted at x 36, y 10.
            BdBadge::paint(painter, QPointF(width() - 12, 10), text, font());
        }
        QString text;
    };

    BdIconButton *m_button = nullptr;
    BadgeOverlay *m_badge = nullptr;
};

} // namespace

void confirmReplaceCart(QWidget *context, ProviderContainer &container,
                        std::function<void(bool)> done)
{
    // With an empty cart there is nothing to lose, so the callback runs at once, before this
    // function returns. Callers must have their state ready before the call and can't count on a
    // later answer.
    if (container.read(cartProvider)->state().isEmpty()) {
        done(true);
        return;
    }
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Ganti");
    bdConfirm(context,
              QStringLiteral("Keranjang aktif akan diganti dengan isi pesanan pending ini."),
              QStringLiteral("Ganti keranjang?"), options, std::move(done));
}

void deleteSavedOrder(QWidget *context, ProviderContainer &container,
                      const TransactionListItem &order, std::function<void(bool)> done)
{
    dropFocus();
    // The question stays open for as long as the cashier likes, and the sheet or page may close
    // meanwhile. Both pointers turn null in that case, and the answer is then treated like a
    // refusal.
    QPointer<QWidget> view(context);
    QPointer<ProviderContainer> owner(&container);
    bdConfirm(context,
              QStringLiteral("Pesanan ") + order.number
                  + QStringLiteral(" akan dihapus. Tindakan ini tidak dapat diurungkan."),
              QStringLiteral("Hapus pesanan pending?"),
              [view, owner, order, done = std::move(done)](bool confirmed) {
                  // The callback is told false here too, not just left out. Callers lock their
                  // buttons before asking and rely on an answer on each path: declined, already
                  // gone, failed or deleted.
                  if (!confirmed || !owner || !view) {
                      done(false);
                      return;
                  }
                  QWidget *shown = view.data();
                  bdRunUseCase(
                      shown, voidSavedOrder(*owner, order.id),
                      BdOutcome<bool>{
                          .done =
                              [shown, order, done](bool voided) {
                                  // A false result is not a failure: the order was no longer there
                                  // to delete, so it is told as information. The caller gets the
                                  // same false and keeps its selection, leaving it to the list to
                                  // show that the order is gone.
                                  if (voided)
                                      BdSnackbar::success(shown, QStringLiteral("Pesanan ")
                                                                     + order.number
                                                                     + QStringLiteral(" dihapus"));
                                  else
                                      BdSnackbar::info(
                                          shown, QStringLiteral("Pesanan sudah tidak tersedia"));
                                  done(voided);
                              },
                          .failed = [done] { done(false); },
                          .describe = bdSays(QStringLiteral("Gagal menghapus pesanan pending"))});
              });
}

void recallWithConfirm(QWidget *context, ProviderContainer &container, const QString &orderId,
                       BdOutcome<CartLoadResult> outcome)
{
    QPointer<QWidget> view(context);
    QPointer<ProviderContainer> owner(&container);
    confirmReplaceCart(context, container,
                       [view, owner, orderId, outcome = std::move(outcome)](bool replace) {
                           // A refusal ends here without a word to the outcome, unlike in
                           // deleteSavedOrder(), which reports false. A caller must not mark
                           // itself busy before calling; it should do so through the outcome's
                           // busy callback.
                           if (!replace || !view || !owner)
                               return;
                           dropFocus();
                           bdRunUseCase(view.data(), recallSavedOrder(*owner, orderId), outcome);
                       });
}

BdTopBarAction *createSavedOrdersAction(ProviderContainer &container, QWidget *parent)
{
    auto *action =
        new BdTopBarAction(BdIcons::icon(BdIcon::Bookmarks), QStringLiteral("Pending"), parent);
    action->setObjectName(QStringLiteral("savedOrdersAction"));
    action->setToolTip(QStringLiteral("Pesanan pending"));
    ProviderContainer *owner = &container;
    // The action is also the listener's owner, so the handler can use it directly. The container
    // is held as a plain pointer and has to outlive the button.
    container.listen<std::shared_ptr<ItemsNotifier>>(
        savedOrdersProvider, action,
        [action, owner](const std::shared_ptr<ItemsNotifier> &notifier) {
            const int count = listedCount(*notifier);
            action->setBadgeCount(count);
            // With nothing to show the press handler is taken away, so the sheet can't be opened
            // on an empty, loading or failed list. It is set again as soon as a reload brings
            // orders.
            if (count == 0)
                action->setOnPressed({});
            else
                action->setOnPressed([action, owner] { showSavedOrdersSheet(action, *owner); });
        },
        true);
    return action;
}

QWidget *createMobileSavedOrdersAction(ProviderContainer &container, QWidget *parent)
{
    auto *action = new BadgedIconButton(BdIcons::icon(BdIcon::Bookmarks), parent);
    action->setObjectName(QStringLiteral("mobileSavedOrdersAction"));
    BdIconButton *button = action->button();
    ProviderContainer *owner = &container;
    // Connected once and left in place; here the enabled state decides whether a click counts,
    // where the tablet action swaps its handler.
    QObject::connect(button, &QAbstractButton::clicked, action,
                     [action, owner] { showSavedOrdersSheet(action, *owner); });
    container.listen<std::shared_ptr<ItemsNotifier>>(
        savedOrdersProvider, action,
        [action, button](const std::shared_ptr<ItemsNotifier> &notifier) {
            const int count = listedCount(*notifier);
            action->setCount(count);
            // The button is disabled at zero, which includes loading and errors. With three orders
            // the tooltip reads "Pesanan pending (3)", and without any the number is left out.
            button->setEnabled(count > 0);
            button->setToolTip(count > 0 ? QStringLiteral("Pesanan pending (%1)").arg(count)
                                         : QStringLiteral("Pesanan pending"));
        },
        true);
    return action;
}

QWidget *savedOrderReload(ProviderContainer &container, const QString &orderId)
{
    auto *retry = new BdButton(QStringLiteral("Muat ulang detail"), BdButtonVariant::Text);
    retry->setObjectName(QStringLiteral("savedOrderReload"));
    retry->setIcon(BdIcons::icon(BdIcon::Refresh));
    retry->setExpand(false);
    // Retries only the cart of this one order and leaves the list of pending orders alone.
    retry->setOnPressed(retryOf(container, savedOrderCartProvider(orderId)));
    auto *centred = new QWidget;
    auto *line = new QHBoxLayout(centred);
    line->addWidget(retry, 0, Qt::AlignCenter);
    return centred;
}

QWidget *savedOrderDetailRow(const QString &label, const QString &value, bool emphasised,
                             QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    // Emphasis changes three things together: both texts get the larger role, the label loses its
    // muted tone and the value turns bold. It is meant for one closing row, such as the total.
    const AppTextRole role = emphasised ? AppTextRole::TitleMedium : AppTextRole::BodyMedium;
    QLabel *name = text(label, role, row, emphasised ? AppTextTone::Default : AppTextTone::Muted);
    name->setObjectName(QStringLiteral("detailLabel"));
    line->addWidget(name, 0, Qt::AlignTop);
    QLabel *shown = text(value, role, row);
    shown->setObjectName(QStringLiteral("detailValue"));
    shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Wrapping alone would let a long customer name push the rows below down, hence the height
    // limit that follows. With a line spacing of 20 pixels it comes to 2 × 20 + 2 = 42.
    shown->setWordWrap(true);
    // Two lines at most; a longer value is cut.
    shown->setMaximumHeight(2 * shown->fontMetrics().lineSpacing() + 2);
    if (emphasised) {
        QFont bold = shown->font();
        bold.setBold(true);
        shown->setFont(bold);
    }
    line->addWidget(shown, 1);
    return row;
}

SavedOrderRow::SavedOrderRow(QWidget *parent)
    : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    // Called for its style sheet and not for the flag: it gives a new row its transparent
    // background and rounded corners before anyone selects it.
    setSelected(false);
}

void SavedOrderRow::setSelected(bool selected)
{
    m_selected = selected;
    const QColor tint = selected ? toColor(blend(AppTheme::current().colors.surface,
                                                 AppTheme::current().colors.primary, 0.10))
                                 : QColor(Qt::transparent);
    // HexArgb keeps the alpha part, so the unselected tint is written as "#00000000". The short
    // form would give "#000000" and paint the row black. Naming the class in the selector keeps
    // the tint off the labels inside the row.
    setStyleSheet(QStringLiteral("SavedOrderRow { background: %1; border-radius: 4px; }")
                      .arg(tint.name(QColor::HexArgb)));
}

void SavedOrderRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void SavedOrderRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs the left button both pressed and released on this row. Dragging off the row
    // before letting go cancels it, as with an ordinary button.
    const bool tap = m_pressed && event->button() == Qt::LeftButton
                     && rect().contains(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    // The handler comes last, after the flag is reset and the base class has run, because it may
    // lead to this row being removed. Nothing of the row should be used after it.
    if (tap && m_onTap)
        m_onTap();
}

SavedOrderActionBar::SavedOrderActionBar(int deleteWidth, std::function<void()> onDelete,
                                         std::function<void()> onContinue, QWidget *parent)
    : QWidget(parent)
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 8, 0, 0);
    m_delete = new BdButton(QStringLiteral("Hapus"), BdButtonVariant::Danger);
    m_delete->setObjectName(QStringLiteral("savedOrderDeleteButton"));
    m_delete->setIcon(BdIcons::icon(BdIcon::Delete));
    m_delete->setFixedWidth(deleteWidth);
    m_delete->setOnPressed(std::move(onDelete));
    m_continue = new BdButton(QStringLiteral("Lanjutkan ke POS"));
    m_continue->setObjectName(QStringLiteral("savedOrderContinueButton"));
    m_continue->setIcon(BdIcons::icon(BdIcon::PointOfSale));
    m_continue->setOnPressed(std::move(onContinue));
    line->addWidget(m_delete);
    line->addWidget(m_continue, 1);
    // Until a cart is known the bar allows deleting but not continuing. The owner calls setState()
    // again once the cart has loaded.
    setState(false, false, false);
}

void SavedOrderActionBar::setState(bool hasLines, bool recalling, bool deleting)
{
    m_delete->setLoading(deleting);
    m_continue->setLoading(recalling);
    // Deleting doesn't ask for lines, so an order whose cart is empty or can't be loaded can still
    // be removed. Either running action locks both buttons, and only the one at work shows the
    // loading mark: (true, true, false) gives a loading continue button and a disabled delete
    // button.
    m_delete->setEnabled(!deleting && !recalling);
    m_continue->setEnabled(hasLines && !deleting && !recalling);
}

namespace {

// One pending order on the phone: its cart as it would load, and the two actions.
class SavedOrderPreview final : public QWidget
{
public:
    SavedOrderPreview(ProviderContainer &container, const TransactionListItem &order,
                      std::function<void()> onDelete, std::function<void()> onRecall)
        : m_container(container)
        , m_order(order)
    {
        setObjectName(QStringLiteral("savedOrderPreview"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_body = new QStackedWidget;
        layout->addWidget(m_body, 1);
        m_actions = new SavedOrderActionBar(124, std::move(onDelete), std::move(onRecall));
        layout->addWidget(m_actions);
        // Listens to the cart of this one order for the whole life of the preview. There is no way
        // to swap the order; the sheet builds a new preview for each selection. The body and the
        // action bar must exist first, since render() uses both.
        container.listen<CartNotifierPtr>(
            savedOrderCartProvider(order.id), this,
            [this](const CartNotifierPtr &notifier) { render(notifier->state()); }, true);
    }

    void setFlags(bool recalling, bool deleting)
    {
        m_recalling = recalling;
        m_deleting = deleting;
        // Combines the flags from the sheet with m_hasLines, which only render() changes. Either
        // side can therefore change without knowing the other's value.
        m_actions->setState(m_hasLines, recalling, deleting);
    }

    [[nodiscard]] SavedOrderActionBar *actions() const { return m_actions; }

private:
    void display(QWidget *view)
    {
        // The stack holds one page at a time, so the old one is taken out and freed before the new
        // one goes in. Freeing is put off to the event loop because the reload button inside the
        // old page may have set off this change.
        while (m_body->count() > 0) {
            QWidget *old = m_body->widget(0);
            m_body->removeWidget(old);
            old->deleteLater();
        }
        m_body->addWidget(view);
    }

    void render(const AsyncValue<CartState> &state)
    {
        // An empty cart counts as having no lines and blocks the recall, although it still takes
        // the content branch below and is drawn with a note in place of the items.
        m_hasLines = state.hasValue() && !state.hasError() && !state.value().isEmpty();
        if (state.hasError()) {
            display(savedOrderReload(m_container, m_order.id));
        } else if (!state.hasValue()) {
            auto *skeleton = new QWidget;
            auto *column = new QVBoxLayout(skeleton);
            column->addWidget(new BdSkeleton(180, 20));
            column->addWidget(new BdSkeleton(BdSkeleton::unbounded, 14));
            column->addWidget(new BdSkeleton(BdSkeleton::unbounded, 120));
            column->addStretch(1);
            display(skeleton);
        } else {
            display(content(state.value()));
        }
        // Repeats the current flags so that the buttons take up the new m_hasLines. Without this
        // call the recall button would stay disabled after the cart has loaded.
        setFlags(m_recalling, m_deleting);
    }

    QWidget *content(const CartState &cart)
    {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("savedOrderPreviewBox"));
        // The selector uses the object name so that the border applies to this box only. The
        // dividers inside are frames too and would be outlined by a rule for every QFrame.
        box->setStyleSheet(QStringLiteral("#savedOrderPreviewBox { border: 1px solid %1; "
                                          "border-radius: 4px; }")
                               .arg(toColor(AppTheme::current().colors.outline).name()));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(text(m_order.number, AppTextRole::TitleMedium));
        if (m_order.createdAt) {
            column->addWidget(
                text(createdText(m_order), AppTextRole::BodySmall, nullptr, AppTextTone::Muted));
        }
        column->addWidget(savedOrderDetailRow(
            QStringLiteral("Pelanggan"), customerOr(m_order, QStringLiteral("Pelanggan umum"))));
        column->addWidget(savedOrderDetailRow(
            QStringLiteral("Tipe order"), orderTypeLabel(OrderTypeX::storageName(cart.orderType),
                                                         cart.diningTableId.has_value())));
        if (cart.diningTableName && !cart.diningTableName->isEmpty())
            column->addWidget(savedOrderDetailRow(QStringLiteral("Meja"), *cart.diningTableName));
        column->addWidget(divider());
        column->addWidget(text(QStringLiteral("Rincian item"), AppTextRole::TitleSmall));
        // Reached for a cart that loaded without items. The header and the stored total are still
        // shown, so the cashier can tell which order it is before deleting it.
        if (cart.lines.isEmpty()) {
            column->addWidget(text(QStringLiteral("Detail item belum tersedia."),
                                   AppTextRole::BodyMedium, nullptr, AppTextTone::Muted));
        }
        for (const CartLine &line : cart.lines) {
            auto *row = new QHBoxLayout;
            row->addWidget(
                elided(QString::number(line.qty) + QStringLiteral("× ") + line.displayName(),
                       AppTextRole::BodyMedium, 2),
                1);
            // Aligned to the top so that the amount stays beside the first line when a long item
            // name wraps to two.
            row->addWidget(text(Money::format(line.amount()), AppTextRole::BodyMedium), 0,
                           Qt::AlignTop);
            column->addLayout(row);
        }
        column->addWidget(divider());
        // The count comes from the loaded cart but the amount is the total stored with the order,
        // so it equals the one in the list even if the cart would now add up differently.
        column->addWidget(
            savedOrderDetailRow(QString::number(cart.itemCount()) + QStringLiteral(" item"),
                                Money::format(m_order.total), true));
        column->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(box);
        return scroll;
    }

    ProviderContainer &m_container;
    TransactionListItem m_order;
    QStackedWidget *m_body = nullptr;
    SavedOrderActionBar *m_actions = nullptr;
    bool m_hasLines = false;
    bool m_recalling = false;
    bool m_deleting = false;
};

// The phone sheet: the list first, then the preview of the tapped order.
class PhoneSavedOrdersSheet final : public QWidget
{
public:
    PhoneSavedOrdersSheet(ProviderContainer &container, int maxBodyHeight)
        : m_container(container)
    {
        setObjectName(QStringLiteral("phoneSavedOrdersSheet"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 0, 16, 16);
        auto *header = new QHBoxLayout;
        m_back = new BdIconButton(BdIcons::icon(BdIcon::ArrowBack));
        m_back->setObjectName(QStringLiteral("savedOrdersBack"));
        m_back->setToolTip(QStringLiteral("Kembali ke daftar"));
        // Going back is a selection of nothing: select() removes the preview and returns to the
        // list page.
        connect(m_back, &QAbstractButton::clicked, this, [this] { select(std::nullopt); });
        header->addWidget(m_back);
        m_title = text(QString(), AppTextRole::TitleMedium);
        m_title->setObjectName(QStringLiteral("savedOrdersTitle"));
        header->addWidget(m_title, 1);
        m_count = text(QString(), AppTextRole::LabelMedium, nullptr, AppTextTone::Muted);
        m_count->setObjectName(QStringLiteral("savedOrdersCount"));
        header->addWidget(m_count);
        layout->addLayout(header);

        m_pages = new QStackedWidget;
        // This limit also sets the preview's least height, as select() takes three quarters of it:
        // a limit of 544 gives 408.
        m_pages->setMaximumHeight(maxBodyHeight);
        // The call also sets m_rowsLayout, which renderList() needs, so it has to come before the
        // listener below is registered.
        m_list = new BdAsyncView(scrolledRows(m_rowsLayout));
        auto *skeleton = new QWidget;
        auto *skeletonRows = new QVBoxLayout(skeleton);
        for (int i = 0; i < 4; ++i)
            skeletonRows->addWidget(new BdSkeleton(BdSkeleton::unbounded, 48));
        skeletonRows->addStretch(1);
        m_list->setLoadingView(skeleton);
        m_list->setOnRetry(retryOf(m_container, savedOrdersProvider));
        m_pages->addWidget(m_list);
        layout->addWidget(m_pages, 1);

        container.listen<std::shared_ptr<ItemsNotifier>>(
            savedOrdersProvider, this,
            [this](const std::shared_ptr<ItemsNotifier> &notifier) {
                // The count is taken before the header is drawn, since renderHeader() prints
                // m_listed. Both follow each reload, also while a preview covers the list.
                m_listed = listedCount(*notifier);
                m_list->setValue(notifier->state(),
                                 [this](const Items &items) { renderList(items); });
                renderHeader();
            },
            true);
        // Gives the header its title and hides the back button even if no notification has come in
        // yet.
        renderHeader();
    }

    [[nodiscard]] SavedOrderPreview *preview() const { return m_preview; }

private:
    void renderHeader()
    {
        // The header follows m_selected alone: back button and detail title with a selection, list
        // title and count without. select() must therefore set m_selected before calling here.
        const bool selected = m_selected.has_value();
        m_back->setVisible(selected);
        m_title->setText(selected ? QStringLiteral("Detail Pending")
                                  : QStringLiteral("Pesanan Pending"));
        m_count->setVisible(!selected);
        m_count->setText(QString::number(m_listed) + QStringLiteral(" order"));
    }

    void renderList(const Items &items)
    {
        bdClearLayout(m_rowsLayout);
        if (items.isEmpty()) {
            m_rowsLayout->addWidget(noPendingOrders());
            return;
        }
        bool first = true;
        for (const TransactionListItem &order : items) {
            // Dividers go between rows only, so three orders get two of them and none stands above
            // the first or below the last.
            if (!first)
                m_rowsLayout->addWidget(divider());
            first = false;
            m_rowsLayout->addWidget(row(order));
        }
        m_rowsLayout->addStretch(1);
    }

    QWidget *row(const TransactionListItem &order)
    {
        auto *row = new SavedOrderRow;
        row->setObjectName(QStringLiteral("savedOrderRow"));
        // The order is copied into the handler, because the list passed to renderList() need not
        // outlive the call. The sheet owns its rows, so `this` is valid whenever one is tapped.
        row->setOnTap([this, order] { select(order); });
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 10, 4, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(elided(order.number, AppTextRole::TitleSmall, 1));
        texts->addWidget(
            elided(joined({customerOr(order, QStringLiteral("Pelanggan umum")),
                           orderTypeLabel(order.orderType, false), createdText(order)}),
                   AppTextRole::BodySmall, 2, AppTextTone::Muted));
        line->addLayout(texts, 1);
        auto *right = new QVBoxLayout;
        right->addWidget(text(Money::format(order.total), AppTextRole::TitleSmall), 0,
                         Qt::AlignRight);
        auto *chevron = new BdIconButton(BdIcons::icon(BdIcon::ChevronRight));
        // The chevron is only a sign. Letting mouse events through makes a tap on it reach the
        // row, which would otherwise have a dead spot at its right end.
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        right->addWidget(chevron, 0, Qt::AlignRight);
        line->addLayout(right);
        return row;
    }

    void select(const std::optional<TransactionListItem> &order)
    {
        dropFocus();
        m_selected = order;
        // The old preview goes first, also when one order directly follows another, so the stack
        // holds the list and at most one preview. Its deletion waits for the event loop in case
        // one of its own buttons is still handling a click. The pointer is cleared by hand because
        // setFlags() tests it.
        if (m_preview) {
            m_pages->removeWidget(m_preview);
            m_preview->deleteLater();
            m_preview = nullptr;
        }
        // Room for the order's lines while previewing: a scrolling box has no height of its own.
        m_pages->setMinimumHeight(order ? m_pages->maximumHeight() * 3 / 4 : 0);
        if (order) {
            m_preview = new SavedOrderPreview(
                m_container, *order, [this] { remove(); }, [this] { recall(); });
            m_pages->addWidget(m_preview);
            m_pages->setCurrentWidget(m_preview);
            // A new preview starts with both flags false, so it is told about any recall or
            // deletion still under way and keeps its buttons locked.
            m_preview->setFlags(m_recalling, m_deleting);
        } else {
            m_pages->setCurrentWidget(m_list);
        }
        renderHeader();
    }

    void setFlags(bool recalling, bool deleting)
    {
        m_recalling = recalling;
        m_deleting = deleting;
        if (m_preview)
            m_preview->setFlags(recalling, deleting);
    }

    void recall()
    {
        if (m_recalling || !m_selected)
            return;
        // A copy, because m_selected may change while the question is open or the recall runs. The
        // message at the end then still names the order that was recalled.
        const TransactionListItem order = *m_selected;
        QPointer<PhoneSavedOrdersSheet> self(this);
        recallWithConfirm(this, m_container, order.id,
                          BdOutcome<CartLoadResult>{
                              .busy = [self](bool busy) { self->setFlags(busy, self->m_deleting); },
                              .done =
                                  [self, order](const CartLoadResult &result) {
                                      // Looked up before the sheet closes, because the message is
                                      // shown over the window and this widget may be gone by then.
                                      QPointer<QWidget> host(self->window());
                                      closeSheetOf(self);
                                      announceRecall(host, order, result);
                                  },
                              .describe = bdSays(QStringLiteral("Gagal membuka pesanan pending"))});
    }

    void remove()
    {
        if (m_deleting || m_recalling || !m_selected)
            return;
        // Locks the buttons while the question is still open. The callback below unlocks them
        // whatever the answer, which works because deleteSavedOrder() reports a refusal and a
        // failure as well.
        setFlags(m_recalling, true);
        QPointer<PhoneSavedOrdersSheet> self(this);
        deleteSavedOrder(this, m_container, *m_selected, [self](bool voided) {
            if (!self)
                return;
            self->setFlags(self->m_recalling, false);
            // Only a real deletion leads back to the list. After a refusal, a failure or an order
            // that was already gone the preview stays open.
            if (voided)
                self->select(std::nullopt);
        });
    }

    ProviderContainer &m_container;
    BdIconButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QStackedWidget *m_pages = nullptr;
    BdAsyncView *m_list = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    // Null while the list is shown. select() is the only place that sets it, together with
    // m_selected.
    SavedOrderPreview *m_preview = nullptr;
    std::optional<TransactionListItem> m_selected;
    int m_listed = 0;
    bool m_recalling = false;
    bool m_deleting = false;
};

} // namespace

void showSavedOrdersSheet(QWidget *context, ProviderContainer &container)
{
    dropFocus();
    // The size is that of the window and not of the display, so a small window on a large screen
    // gets the phone sheet. The choice is made once: resizing later doesn't swap an open sheet for
    // the other kind.
    const QSize screen = context->window()->size();
    QWidget *body = nullptr;
    // Each sheet gets a height limit in pixels, fixed when it opens. For a window 800 high the
    // tablet list may grow to 400, and the phone pages to 544.
    if (BreakpointX::isTablet(screen))
        body = new TabletSavedOrdersSheet(container, screen.height() / 2);
    else
        body = new PhoneSavedOrdersSheet(container, int(screen.height() * 0.68));
    BdBottomSheet::open(context, body, 0.9);
}
