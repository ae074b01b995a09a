/*
 * Shows incoming self orders as a live list of cards and lets the cashier approve or reject each
 * one. The page listens to the inbox provider and passes every new state to the async view, whose
 * value callback rebuilds the list while reusing cards by order id. A card renders one order and
 * runs its review: approving checks for conflicts, asks the cashier if there are some, sends the
 * approval and then tries the kitchen print; rejecting first asks for a reason. A busy flag on the
 * card spans those steps, so each path that ends a review has to clear it. Callbacks hold the card
 * through a QPointer where it may vanish while they wait.
 */
#include "ui/self_order/self_order_inbox_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_responsive_loading.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/checkout/sale_actions.h"
#include "ui/core/navigation/branch_page_title.h"
#include "application/dining_tables/dining_table_providers.h"
#include "application/self_order/self_order_actions.h"
#include "application/self_order/self_order_labels.h"
#include "application/self_order/self_order_providers.h"
#include "application/transactions/transaction_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

using Items = QList<SelfOrderInboxItem>;
using InboxNotifier = std::shared_ptr<FutureNotifier<Items>>;

constexpr BdIcon kReadMailIcon = static_cast<BdIcon>(0xf18c);
// Told when another device decided the order first.
constexpr const char *kDecidedElsewhere = "Pesanan sudah diproses oleh perangkat lain";

// Plain text is forced because names, notes and reasons come from the order: by default a QLabel
// guesses the format and would render markup typed into them. Wrapping lets long values grow
// downwards instead of widening the card.
QLabel *text(const QString &value, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    auto *label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

// Changes the font the label has at this moment, so it belongs after text() has applied the role.
// It returns the same label, which lets the calls be nested.
QLabel *bold(QLabel *label)
{
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The outline colour is written into the style sheet when the line is created, so each line keeps
// the theme colour of that moment.
QWidget *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(toColor(AppTheme::current().colors.outline).name()));
    return line;
}

// Only the two decided states are named; any other status reads as waiting. statusColor() tells
// the same cases apart, so a new state needs an entry in both.
QString statusLabel(const QString &status)
{
    if (status == QLatin1String("Saved"))
        return QStringLiteral("Disetujui");
    if (status == QLatin1String("Void"))
        return QStringLiteral("Ditolak");
    return QStringLiteral("Menunggu");
}

// Uses fixed colours for approved and waiting and the theme's error colour for rejected, with the
// same fallback to waiting as statusLabel().
QColor statusColor(const QString &status)
{
    if (status == QLatin1String("Saved"))
        return QColor(0x2e, 0x7d, 0x32);
    if (status == QLatin1String("Void"))
        return toColor(AppTheme::current().colors.error);
    return QColor(0xef, 0x6c, 0x00);
}

// Five pulsing cards of full width.
QWidget *inboxSkeleton()
{
    auto *skeleton = new QWidget;
    skeleton->setObjectName(QStringLiteral("selfOrderInboxSkeleton"));
    auto *column = new QVBoxLayout(skeleton);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    for (int i = 0; i < 5; ++i)
        column->addWidget(new BdSkeleton(BdSkeleton::unbounded, 126));
    column->addStretch();
    return skeleton;
}

QWidget *emptyInbox()
{
    auto *empty = new BdEmptyState(BdIcons::icon(kReadMailIcon),
                                   QStringLiteral("Belum ada pesanan Self Order"));
    empty->setObjectName(QStringLiteral("emptyInbox"));
    empty->setMessage(QStringLiteral("Pesanan baru akan muncul otomatis tanpa polling."));
    return empty;
}

// "Tolak pesanan": a reason of at least three characters (trimmed) closes it with that reason.
class RejectDialog final : public BdDialog
{
public:
    explicit RejectDialog(QWidget *context)
        : BdDialog(context, QStringLiteral("Tolak pesanan"))
    {
        setObjectName(QStringLiteral("rejectDialog"));
        m_reason = new BdTextField;
        m_reason->setObjectName(QStringLiteral("rejectReason"));
        m_reason->setLabel(QStringLiteral("Alasan untuk pelanggan"));
        m_reason->setHint(QStringLiteral("Contoh: menu sedang habis"));
        m_reason->setMaxLines(4);
        m_reason->setInputFormatters({BdInputFormatters::lengthLimit(500)});
        m_reason->setTextCapitalization(BdTextCapitalization::Sentences);
        m_reason->setAutofocus(true);
        body()->addWidget(m_reason);
        BdButton *cancel = addAction(QStringLiteral("Batal"), BdButtonVariant::Text);
        // Closes the dialog as rejected and leaves m_accepted empty, which the card reads as no
        // decision.
        cancel->setOnPressed([this] { QDialog::reject(); });
        BdButton *send = addAction(QStringLiteral("Tolak"), BdButtonVariant::Secondary);
        send->setObjectName(QStringLiteral("rejectSend"));
        send->setOnPressed([this] {
            const QString reason = m_reason->text().trimmed();
            // A shorter reason leaves the dialog open and does nothing else. Since the text is
            // trimmed first, "  ab " counts as two characters and is not enough, while " abc " is
            // sent as "abc".
            if (reason.size() < 3)
                return;
            // Stored before accept(), because accept() emits finished() at once and the card's
            // handler reads reason() from there.
            m_accepted = reason;
            accept();
        });
    }

    // Empty until the dialog has been accepted, so it never gives out a half-typed text.
    [[nodiscard]] const QString &reason() const { return m_accepted; }

private:
    BdTextField *m_reason = nullptr;
    QString m_accepted;
};

} // namespace

// Sets up the frame and the column once; everything that depends on the order is filled in by
// render(). The container is kept by reference and has to outlive the card.
SelfOrderCard::SelfOrderCard(ProviderContainer &container, const SelfOrderInboxItem &item,
                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_item(item)
{
    setObjectName(QStringLiteral("selfOrderCard"));
    // Without this attribute a plain QWidget subclass does not paint the background and border of
    // its style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    const AppColorScheme &colors = AppTheme::current().colors;
    // The selector matches the object name set above, which keeps the border and background on the
    // card itself; a rule without it would reach every child widget as well.
    setStyleSheet(QStringLiteral("#selfOrderCard { background: %1; border: 1px solid %2; "
                                 "border-radius: 10px; }")
                      .arg(toColor(colors.surface).name(), toColor(colors.outline).name()));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 12, 14, 12);
    m_column->setSpacing(6);
    render();
}

// An unchanged order keeps its widgets, so an inbox update that touches another order doesn't
// rebuild this card. The busy flag isn't reset by a new item: a review already under way goes on.
void SelfOrderCard::setItem(const SelfOrderInboxItem &item)
{
    if (item == m_item)
        return;
    m_item = item;
    render();
}

// Throws away the contents of the card and builds them again from m_item. The card widget itself
// stays, and with it m_busy and the callbacks that point to it.
void SelfOrderCard::render()
{
    // takeAt() hands over the layout entry but not the widget in it, so both are disposed of
    // separately. deleteLater() keeps a widget alive until the event loop runs again, which
    // matters when one of its own handlers is still on the stack.
    while (QLayoutItem *entry = m_column->takeAt(0)) {
        if (QWidget *widget = entry->widget())
            widget->deleteLater();
        else if (QLayout *layout = entry->layout()) {
            while (QLayoutItem *inner = layout->takeAt(0)) {
                if (QWidget *widget = inner->widget())
                    widget->deleteLater();
                delete inner;
            }
        }
        delete entry;
    }
    // The old buttons are on their way out, and new ones are made only for an incoming order. Null
    // here is what tells setBusy() that there is nothing to switch.
    m_approve = nullptr;
    m_reject = nullptr;
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = bold(
        text(m_item.tableName + QStringLiteral(" · ") + m_item.number, AppTextRole::TitleSmall));
    title->setObjectName(QStringLiteral("orderTitle"));
    titles->addWidget(title);
    // Counts the order lines, not the pieces: one line with a quantity of 3 still reads "1 baris".
    auto *subtitle =
        text(m_item.customerName + QStringLiteral(" · ") + QString::number(m_item.lines.size())
                 + QStringLiteral(" baris · ") + Money::format(m_item.total),
             AppTextRole::BodySmall, AppTextTone::Muted);
    subtitle->setObjectName(QStringLiteral("orderSubtitle"));
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    auto *side = new QVBoxLayout;
    side->setSpacing(2);
    auto *status = bold(text(statusLabel(m_item.status), AppTextRole::LabelLarge));
    status->setObjectName(QStringLiteral("orderStatus"));
    status->setStyleSheet(QStringLiteral("color: %1;").arg(statusColor(m_item.status).name()));
    status->setAlignment(Qt::AlignRight);
    side->addWidget(status);
    // The age is worked out against the clock at the time of rendering and stays as text until the
    // next render().
    auto *age =
        text(selfOrderAge(m_item.incomingAt, QDateTime::fromMSecsSinceEpoch(Clock::nowMs())),
             AppTextRole::BodySmall, AppTextTone::Muted);
    age->setObjectName(QStringLiteral("orderAge"));
    age->setAlignment(Qt::AlignRight);
    side->addWidget(age);
    row->addLayout(side);
    m_column->addWidget(head);

    const QString reason = m_item.rejectionReason.value_or(QString());
    // A missing reason and an empty one are treated alike: no line is shown.
    if (!reason.isEmpty()) {
        auto *line =
            text(QStringLiteral("Alasan: ") + reason, AppTextRole::BodySmall, AppTextTone::Error);
        line->setObjectName(QStringLiteral("rejectionReason"));
        m_column->addWidget(line);
    }
    // Only an order still waiting for a decision gets buttons, so they disappear with the update
    // that brings the decided status.
    if (m_item.isIncoming()) {
        auto *actions = new QWidget;
        auto *buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->addStretch();
        m_reject = new BdButton(QStringLiteral("Tolak"), BdButtonVariant::Secondary);
        m_reject->setObjectName(QStringLiteral("rejectOrder"));
        m_reject->setExpand(false);
        m_approve = new BdButton(QStringLiteral("Setujui"), BdButtonVariant::Primary);
        m_approve->setObjectName(QStringLiteral("approveOrder"));
        m_approve->setExpand(false);
        buttons->addWidget(m_reject);
        buttons->addWidget(m_approve);
        m_column->addWidget(actions);
        // Connects the new buttons according to the current state. If the order is updated in the
        // middle of a review, the new buttons start out busy instead of inviting a second
        // decision.
        setBusy(m_busy);
    }
    // Lets clicks on the texts pass through to the widgets below, so that the whole card opens the
    // detail. It has to come after all labels have been made, since it covers only those that
    // exist now.
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The flag is stored even without buttons, so that a later render() can apply it. Checking
// m_approve is enough for both buttons, as they are created and cleared together.
void SelfOrderCard::setBusy(bool busy)
{
    m_busy = busy;
    if (!m_approve)
        return;
    m_approve->setLoading(busy);
    // Both handlers are emptied although only the approve button shows the loading state: while
    // one decision is under way the other must not start. approve() and reject() check the flag
    // again on their own.
    if (busy) {
        m_approve->setOnPressed({});
        m_reject->setOnPressed({});
    } else {
        m_approve->setOnPressed([this] { approve(); });
        m_reject->setOnPressed([this] { reject(); });
    }
}

void SelfOrderCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Acts on release and only inside the card, so pressing and then dragging off it cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showDetail();
}

// First step of an approval: look for conflicts between the order and the current data. The card
// becomes busy before the check starts and stays so through confirmConflicts() and sendApproval(),
// each of which either goes on or clears the flag.
void SelfOrderCard::approve()
{
    if (m_busy)
        return;
    setBusy(true);
    const std::optional<QFuture<QList<SelfOrderConflict>>> checking =
        SelfOrderActions::conflicts(m_container, m_item);
    // No future means that the check was never started, so no callback will come to clear the flag
    // and it is done here.
    if (!checking) {
        BdSnackbar::error(this, QStringLiteral("Gagal menyetujui: Cabang belum dipilih."));
        setBusy(false);
        return;
    }
    bdRunUseCase(
        this, *checking,
        BdOutcome<QList<SelfOrderConflict>>{
            .done = [this](const QList<SelfOrderConflict> &found) { confirmConflicts(found); },
            .failed = [this] { setBusy(false); },
            .describe =
                [](const std::exception_ptr &error) {
                    return QStringLiteral("Gagal menyetujui: ") + failureTextOf(error);
                }});
}

// Without conflicts the approval goes out at once. Otherwise the cashier sees one bullet for each
// conflict and decides whether to go on.
void SelfOrderCard::confirmConflicts(const QList<SelfOrderConflict> &conflicts)
{
    if (conflicts.isEmpty()) {
        sendApproval();
        return;
    }
    QString message = QStringLiteral("Periksa konflik berikut. Melanjutkan berarti kasir "
                                     "menyetujui snapshot harga pada order.\n");
    for (const SelfOrderConflict &conflict : conflicts)
        message += QStringLiteral("\n• ") + conflict.message;
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Tetap setujui");
    options.cancelLabel = QStringLiteral("Batal");
    options.danger = false;
    // The answer may come much later, and an inbox update can remove the card while the question
    // is open; the QPointer is then null and the answer is dropped.
    QPointer<SelfOrderCard> self(this);
    bdConfirm(this, message, QStringLiteral("Ada perubahan data"), options, [self](bool confirmed) {
        if (!self)
            return;
        // Backing out ends the review, so the buttons are given back.
        if (!confirmed) {
            self->setBusy(false);
            return;
        }
        self->sendApproval();
    });
}

// The part shared by approval and rejection. The caller has already started the request and passes
// its future, or none if it could not start, in which case failure and missing form the message,
// as in "Gagal menolak: Cloud tidak tersedia." Errors clear the busy flag here, but after a reply
// decided has to do it.
void SelfOrderCard::sendReview(const QString &failure, const QString &missing,
                               std::optional<QFuture<Json>> sending,
                               std::function<void(const Json &)> decided)
{
    if (!sending) {
        BdSnackbar::error(this, failure + missing);
        setBusy(false);
        return;
    }
    bdRunUseCase(this, *sending,
                 BdOutcome<Json>{.done = std::move(decided),
                                 .failed = [this] { setBusy(false); },
                                 .describe =
                                     [failure](const std::exception_ptr &error) {
                                         // The prefix is captured by value because the reference
                                         // parameter is gone by the time an error arrives.
                                         return failure + failureTextOf(error);
                                     }});
}

// Sends the approval and, if this device was the one to decide, goes on to the kitchen print. The
// card stays busy until the print step has reported back.
void SelfOrderCard::sendApproval()
{
    QPointer<SelfOrderCard> self(this);
    ProviderContainer *container = &m_container;
    // Copied now, because setItem() may replace m_item while the request is away; the print must
    // concern the order that was approved.
    const QString orderId = m_item.id;
    sendReview(QStringLiteral("Gagal menyetujui: "), QStringLiteral("Cabang belum dipilih."),
               SelfOrderActions::approve(m_container, orderId),
               [self, container, orderId](const Json &reply) {
                   if (!self)
                       return;
                   // A reply without the field counts as not applied, so success is claimed only
                   // when the reply says so.
                   const bool applied = reply.value("applied", false) == true;
                   // Shared ending of both paths: shows the outcome and frees the buttons. It
                   // tests self again because after a print it runs later than the check above,
                   // and the card may have gone in between.
                   auto finish = [self, applied] {
                       if (!self)
                           return;
                       if (applied)
                           BdSnackbar::success(
                               self, QStringLiteral("Pesanan disetujui dan meja dikunci"));
                       else
                           BdSnackbar::info(self, QString::fromUtf8(kDecidedElsewhere));
                       self->setBusy(false);
                   };
                   // When another device was first there is nothing to print from here, so the
                   // review ends at once with a notice.
                   if (!applied) {
                       finish();
                       return;
                   }
                   bdRunUseCase(self, SaleActions::maybeAutoPrintKitchen(*container, self, orderId),
                                BdOutcome<QString>{.done = [self, finish](const QString &failed) {
                                    // A non-empty text describes a failed print. It is shown as an
                                    // error, yet finish() still reports the approval, which stands
                                    // regardless of the printer.
                                    if (!failed.isEmpty())
                                        BdSnackbar::error(self, failed);
                                    finish();
                                }});
               });
}

// Only asks for the reason; the card isn't marked busy until sendRejection(), so a cancelled
// dialog has nothing to undo.
void SelfOrderCard::reject()
{
    if (m_busy)
        return;
    auto *dialog = new RejectDialog(this);
    QPointer<SelfOrderCard> self(this);
    // Passing the card as context ends the connection when the card is destroyed. The dialog is
    // the sender of the signal, so it still exists while the handler reads its reason.
    connect(dialog, &QDialog::finished, this, [self, dialog](int result) {
        if (!self || result != QDialog::Accepted || dialog->reason().isEmpty())
            return;
        self->sendRejection(dialog->reason());
    });
    // Returns at once, unlike exec(), so the inbox goes on updating while the reason is being
    // typed; the answer arrives through finished().
    dialog->open();
}

// Unlike an approval this runs no conflict check and no print: the request goes out directly and
// the reply ends the review.
void SelfOrderCard::sendRejection(const QString &reason)
{
    setBusy(true);
    QPointer<SelfOrderCard> self(this);
    // Taken from the order shown now, as the id for both the request and its reply handling.
    const QString orderId = m_item.id;
    sendReview(QStringLiteral("Gagal menolak: "), QStringLiteral("Cloud tidak tersedia."),
               SelfOrderActions::reject(m_container, orderId, reason), [self](const Json &reply) {
                   if (!self)
                       return;
                   if (reply.value("applied", false) == true)
                       BdSnackbar::success(self, QStringLiteral("Pesanan ditolak"));
                   else
                       BdSnackbar::info(self, QString::fromUtf8(kDecidedElsewhere));
                   self->setBusy(false);
               });
}

// Fills a bottom sheet from m_item as it is now. The sheet holds its own labels, so a later update
// of the card doesn't change what is on screen.
void SelfOrderCard::showDetail()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("selfOrderDetail"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(6);
    column->addWidget(bold(
        text(m_item.tableName + QStringLiteral(" · ") + m_item.number, AppTextRole::TitleMedium)));
    column->addWidget(text(m_item.customerName, AppTextRole::BodyMedium));
    // Phone and e-mail are both optional; a missing or empty one is left out without a gap.
    for (const std::optional<QString> &contact : {m_item.customerPhone, m_item.customerEmail}) {
        if (contact && !contact->isEmpty())
            column->addWidget(text(*contact, AppTextRole::BodySmall, AppTextTone::Muted));
    }
    column->addWidget(divider());
    for (const SelfOrderLine &line : m_item.lines) {
        auto *row = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        left->setSpacing(0);
        auto *name = text(selfOrderQuantity(line.qty) + QStringLiteral("× ") + line.name,
                          AppTextRole::BodyMedium);
        name->setObjectName(QStringLiteral("detailLine"));
        left->addWidget(name);
        if (line.note && !line.note->isEmpty())
            left->addWidget(text(*line.note, AppTextRole::BodySmall, AppTextTone::Muted));
        // The stretch gives the name and note all the spare width, which pushes the subtotal to
        // the right edge; it is aligned to the top to stay level with the name when a note follows
        // below.
        row->addLayout(left, 1);
        row->addWidget(text(Money::format(line.subtotal), AppTextRole::BodyMedium), 0,
                       Qt::AlignTop);
        column->addLayout(row);
    }
    if (m_item.note && !m_item.note->isEmpty()) {
        column->addWidget(divider());
        column->addWidget(bold(text(QStringLiteral("Catatan order"), AppTextRole::LabelLarge)));
        column->addWidget(text(*m_item.note, AppTextRole::BodyMedium));
    }
    column->addWidget(divider());
    auto *total = new QHBoxLayout;
    total->addWidget(bold(text(QStringLiteral("Total"), AppTextRole::TitleSmall)), 1);
    total->addWidget(bold(text(Money::format(m_item.total), AppTextRole::TitleSmall)));
    column->addLayout(total);
    BdBottomSheet::open(this, body, 0.9);
}

// Builds the list view and its loading and error faces first and subscribes last, so the listener
// finds every widget it needs in place.
SelfOrderInboxPage::SelfOrderInboxPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("selfOrderInboxPage"));
    // The order of adding matters: render() selects index 0 for the empty state and index 1 for
    // the scrolling list.
    m_faces = new QStackedWidget;
    m_faces->addWidget(emptyInbox());
    auto *rows = new QWidget;
    m_list = new QVBoxLayout(rows);
    m_list->setContentsMargins(16, 16, 16, 16);
    m_list->setSpacing(10);
    m_list->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);
    m_faces->addWidget(scroll);

    m_async = new BdAsyncView(m_faces);
    m_async->setLoadingView(new BdResponsiveLoading(inboxSkeleton()));
    m_async->setErrorText(failureTextOf);
    m_async->setOnRetry(retryOf(m_container, selfOrderInboxProvider));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);

    // Each change of the provider passes through the async view, and the page's render() is handed
    // over as the callback for a loaded value. The page is given as the owner of the subscription.
    container.listen<InboxNotifier>(
        selfOrderInboxProvider, this,
        [this](const InboxNotifier &notifier) {
            m_async->setValue(notifier->state(), [this](const Items &items) { render(items); });
        },
        true);
}

// Wraps the page in the titled shell with a refresh button. The click is connected with the page
// as context, so it stops working together with the page.
QWidget *SelfOrderInboxPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new SelfOrderInboxPage(context.container);
    auto *refresh = new BdIconButton(BdIcons::icon(BdIcon::Refresh));
    refresh->setObjectName(QStringLiteral("selfOrderInboxRefresh"));
    refresh->setToolTip(QStringLiteral("Perbarui"));
    // The lambda keeps a pointer to the container rather than the context, which is only a
    // reference parameter of this call. The container must therefore outlive the page.
    ProviderContainer *container = &context.container;
    QObject::connect(refresh, &QAbstractButton::clicked, page,
                     [container] { SelfOrderInboxPage::refresh(*container); });
    return branchTitledShellPage(context, QStringLiteral("Pesanan Masuk"), page, {refresh}, parent);
}

void SelfOrderInboxPage::refresh(ProviderContainer &container)
{
    SelfOrderActions::refreshInbox(container);
}

// Reads the cards from the layout and so returns them in display order, which the hash in m_cards
// could not give. The trailing stretch has no widget and falls out at the cast.
QList<SelfOrderCard *> SelfOrderInboxPage::cards() const
{
    QList<SelfOrderCard *> out;
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto *card = qobject_cast<SelfOrderCard *>(m_list->itemAt(i)->widget()))
            out << card;
    }
    return out;
}

// Brings the cards in line with the items: known ids keep their card, new ids get one and the rest
// are removed. If the list goes from A, B to B, C, then B is updated in place, C is created and A
// is deleted.
void SelfOrderInboxPage::render(const QList<SelfOrderInboxItem> &items)
{
    m_faces->setCurrentIndex(items.isEmpty() ? 0 : 1);
    QHash<QString, QPointer<SelfOrderCard>> kept;
    // Deletes only the layout entries. The cards stay alive as children of the list widget and are
    // put back below in the new order.
    while (QLayoutItem *entry = m_list->takeAt(0))
        delete entry;
    for (const SelfOrderInboxItem &item : items) {
        // take() also removes the id from m_cards, so that after the loop only cards whose order
        // is no longer listed are left there. An unknown id gives a null pointer and leads to a
        // new card.
        QPointer<SelfOrderCard> card = m_cards.take(item.id);
        if (card)
            card->setItem(item);
        else
            card = new SelfOrderCard(m_container, item);
        m_list->addWidget(card);
        kept.insert(item.id, card);
    }
    m_list->addStretch();
    // A card whose order left the list goes, and its review state with it.
    for (const QPointer<SelfOrderCard> &gone : std::as_const(m_cards)) {
        if (gone)
            gone->deleteLater();
    }
    // Replaces the map only after the leftovers have been dealt with, since the old one is the
    // sole record of which cards have to go.
    m_cards = kept;
}
