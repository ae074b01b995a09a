/*
 * Draws the card of loyalty requests that need attention and runs the actions on them. The
 * constructor builds the frame and listens to the requests provider; each change there leads to
 * render(), which refills the lines from the provider's current list and hides the card when that
 * list is empty. recover(), dismiss() and viewReceipt() start their work through bdRunUseCase and
 * never edit the lines directly. m_busy and m_message are kept as members because render() must be
 * able to restore the button and the text from them, and m_receipts stops a receipt from being
 * opened twice.
 */
#include "ui/loyalty/loyalty_recovery_card.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_routes.h"
#include "application/core/providers/provider_container.h"
#include "application/core/sync/sync_service_providers.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_use_case.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_signals.h"
#include "application/sale/cart_notifier.h"
#include "application/loyalty/loyalty_actions.h"
#include "application/loyalty/loyalty_repository_provider.h"
#include "application/loyalty/loyalty_requests_provider.h"
#include "domain/loyalty/loyalty_labels.h"
#include "application/loyalty/loyalty_recovery_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

class LoyaltyRequestsRepository;

namespace {

QLabel *label(AppTextRole role, const char *name, QWidget *parent = nullptr)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // QLabel guesses the format by default; plain text keeps a problem message or an id containing
    // markup characters from being drawn as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    AppTheme::setTextRole(l, role);
    return l;
}

} // namespace

LoyaltyRecoveryCard::LoyaltyRecoveryCard(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("loyaltyRecoveryCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new BdCard;
    outer->addWidget(card);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel *title = label(AppTextRole::TitleSmall, "loyaltyRecoveryTitle");
    title->setText(text("Pemulihan Loyalty", "Loyalty recovery"));
    column->addWidget(title);
    m_messageLabel = label(AppTextRole::BodyMedium, "loyaltyRecoveryMessage");
    column->addWidget(m_messageLabel);
    auto *lines = new QWidget;
    m_lines = new QVBoxLayout(lines);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(8);
    column->addWidget(lines);
    // The button gets no handler here. render() sets it, because the handler depends on m_busy.
    m_recover =
        new BdButton(text("Periksa dan pulihkan", "Check and recover"), BdButtonVariant::Primary);
    m_recover->setObjectName(QStringLiteral("loyaltyRecover"));
    column->addWidget(m_recover);

    // The card stays within its height; the lines scroll inside it.
    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    m_content = content;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lines sit on the card's surface, not on the page's background.
    QPalette surface = scroll->palette();
    surface.setColor(QPalette::Window, toColor(AppTheme::current().colors.surface));
    scroll->viewport()->setPalette(surface);
    scroll->viewport()->setAutoFillBackground(true);
    content->setPalette(surface);
    content->setAutoFillBackground(true);
    scroll->setWidget(content);
    card->setChild(scroll);
    setMaximumHeight(maxCardHeight);

    m_container.listen<std::shared_ptr<LoyaltyRequestsNotifier>>(
        loyaltyRequestsProvider, this,
        [this](const std::shared_ptr<LoyaltyRequestsNotifier> &) { render(); });
    // Draws the list as it stands now, without relying on the listener, which is there for later
    // changes.
    render();
}

QString LoyaltyRecoveryCard::text(const char *indonesian, const char *english) const
{
    return loyaltyText(m_container, QString::fromUtf8(indonesian), QString::fromUtf8(english));
}

QList<QWidget *> LoyaltyRecoveryCard::lines() const
{
    // Read from the layout instead of a separate list, so the result always matches what render()
    // last put in.
    QList<QWidget *> found;
    for (int i = 0; i < m_lines->count(); ++i)
        found << m_lines->itemAt(i)->widget();
    return found;
}

void LoyaltyRecoveryCard::render()
{
    // The list is read afresh rather than taken from the listener, so render() can also be called
    // when only m_busy or m_message has changed.
    const QList<LoyaltyCheckout> listed = m_container.read(loyaltyRequestsProvider)->listed();
    // A line's own button may be what changed the list, so its widget goes later.
    bdClearLayout(m_lines, BdClear::Later);
    // With nothing listed the card is hidden and the rest is skipped. Message, handler and height
    // may then be out of date, but the next render with a line sets all three again.
    setVisible(!listed.isEmpty());
    if (listed.isEmpty())
        return;
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
    for (const LoyaltyCheckout &request : listed) {
        QWidget *line = lineFor(request);
        m_lines->addWidget(line);
        // Shown now rather than on the layout's queued show, so the height below counts it.
        line->show();
    }
    // While busy the button carries an empty handler. It works again only after a render() that
    // sees m_busy false, so clearing the flag alone is not enough.
    m_recover->setOnPressed(m_busy ? BdButton::Handler()
                                   : BdButton::Handler([this] { recover(); }));
    // Must come last, as it measures the lines and the message set above.
    fitHeight();
}

void LoyaltyRecoveryCard::fitHeight()
{
    // As tall as the lines need at the card's width, up to its limit; beyond it they scroll.
    const int width = m_scroll->viewport()->width();
    // Wrapped labels need more height the narrower they get, so the height is asked for at the
    // viewport's real width. Before the first layout that width can be 0, and the size hint stands
    // in.
    const int wanted = m_content->hasHeightForWidth() && width > 0
                           ? m_content->heightForWidth(width)
                           : m_content->sizeHint().height();
    // The limit is 240 - 32 = 208: content wanting 120 gets 120 and shows whole, content wanting
    // 300 gets 208 and scrolls.
    m_scroll->setFixedHeight(std::min(wanted, maxCardHeight - 32));
}

void LoyaltyRecoveryCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width changes how the lines wrap, so the height is worked out again. isHidden() looks
    // at the card's own flag, not at its parents, so a card that render() has made visible is
    // measured even before its window is shown. A hidden card can wait for the next render().
    if (!isHidden())
        fitHeight();
}

QWidget *LoyaltyRecoveryCard::lineFor(const LoyaltyCheckout &request)
{
    // Passing the two language codes through text() tells which language is active, which
    // loyaltyReasonLabel() needs as a flag.
    const bool english = text("id", "en") == QLatin1String("en");
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("loyaltyRequest"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The default covers every state other than "done" and "failed", so an unfamiliar one reads as
    // awaiting recovery.
    QString state = text("Menunggu pemulihan", "Awaiting recovery");
    if (request.state == QLatin1String("done"))
        state = text("Terkonfirmasi", "Confirmed");
    else if (request.state == QLatin1String("failed"))
        state = text("Ditolak", "Rejected");
    QLabel *heading = label(AppTextRole::BodyMedium, "loyaltyRequestHeading", line);
    // Eight characters are enough to recognise an order: "3f2a91c4-77d0" is shown as "3f2a91c4 •
    // Confirmed". A shorter id is shown whole.
    heading->setText(request.orderId.left(8) + QStringLiteral(" • ") + state);
    texts->addWidget(heading);
    QLabel *detail = label(AppTextRole::BodySmall, "loyaltyRequestDetail", line);
    AppTheme::setTextTone(detail, AppTextTone::Muted);
    detail->setText(request.error ? loyaltyReasonLabel(request.error, english)
                                  : text("Gunakan request yang sama untuk memeriksa hasil.",
                                         "Use the same request to check the result."));
    texts->addWidget(detail);
    row->addLayout(texts, 1);

    // The rules decide on the button: None leaves the line without one, ViewReceipt opens the
    // receipt, and any other value is labelled and handled as a dismissal. A new action therefore
    // needs a branch both in the label and in the handler.
    const LoyaltyRequestAction action = LoyaltyRecoveryRules::actionOf(request);
    if (action != LoyaltyRequestAction::None) {
        auto *button = new BdButton(action == LoyaltyRequestAction::ViewReceipt
                                        ? text("Lihat struk", "View receipt")
                                        : text("Tutup", "Dismiss"),
                                    BdButtonVariant::Text, line);
        button->setObjectName(QStringLiteral("loyaltyRequestAction"));
        button->setExpand(false);
        // The request is captured by value because the list it came from is a local of render()
        // and is gone by the time of a press.
        button->setOnPressed([this, action, request] {
            if (action == LoyaltyRequestAction::ViewReceipt)
                viewReceipt(request);
            else
                dismiss(request.id);
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    return line;
}

void LoyaltyRecoveryCard::recover()
{
    // The emptied handler already blocks the button, but this method is public and needs its own
    // check.
    if (m_busy)
        return;
    m_busy = true;
    render();
    // The busy callback only stores the flag; the redraw comes from done or show. A problem text
    // from an earlier attempt stays visible during the replay, until done clears it or show
    // replaces it.
    bdRunUseCase(this, LoyaltyActions::recover(m_container),
                 BdOutcome<void>{.busy = [this](bool busy) { m_busy = busy; },
                                 .done =
                                     [this] {
                                         m_message.clear();
                                         render();
                                     },
                                 .describe = bdSays(text("Belum dapat dipastikan. Periksa koneksi "
                                                         "dan akun pembuat transaksi, lalu coba "
                                                         "lagi.",
                                                         "Still unresolved. Check connectivity "
                                                         "and the original cashier account, then "
                                                         "retry.")),
                                 .show =
                                     [this](const QString &problem) {
                                         m_message = problem;
                                         render();
                                     }});
}

void LoyaltyRecoveryCard::dismiss(const QString &id)
{
    // The repository is fetched only to see whether there is one; without it there is no journal
    // to act on and the press does nothing.
    const std::shared_ptr<LoyaltyRequestsRepository> repository =
        m_container.read(loyaltyRequestsProvider)->repository();
    if (!repository)
        return;
    // A failed dismissal leaves the line listed; there is nothing more to say.
    bdRunUseCase(this, LoyaltyActions::dismiss(m_container, id),
                 BdOutcome<void>{.show = [](const QString &) {}});
}

void LoyaltyRecoveryCard::viewReceipt(const LoyaltyCheckout &request)
{
    const std::shared_ptr<LoyaltyRequestsRepository> repository =
        m_container.read(loyaltyRequestsProvider)->repository();
    // An id already in m_receipts is being opened or has been opened, so a second press is
    // ignored.
    if (!repository || m_receipts.contains(request.id))
        return;
    const bool sale = request.action == QLatin1String("complete");
    // Copies are taken because request may belong to the button's handler, and that line can be
    // removed before the work finishes.
    const QString id = request.id;
    const QString orderId = request.orderId;
    // Added before the work starts, so a quick second press finds it. Success leaves it in the
    // set; only a failure takes it out for another try.
    m_receipts.insert(id);
    bdRunUseCase(this, LoyaltyActions::takeRecovered(m_container, id, orderId, sale),
                 BdOutcome<std::optional<LoyaltyRecoveredSale>>{
                     .done =
                         [this, sale, orderId](const std::optional<LoyaltyRecoveredSale> &found) {
                             if (sale && found) {
                                 const std::shared_ptr<CartNotifier> cart =
                                     m_container.read(cartProvider);
                                 // By now the cashier may have begun another sale, so the cart is
                                 // emptied only when it matches the recovered order and its items.
                                 if (LoyaltyRecoveryRules::cartIsSale(cart->state(), found->order,
                                                                      found->items))
                                     cart->clear();
                             }
                             // Runs for every successful outcome, whether or not the cart was
                             // cleared and also when the request was not a sale.
                             m_container.read(routerProvider)
                                 ->push(AppRoutes::orderCompletedLocation(orderId));
                         },
                     // Nothing was acknowledged: the line stays for another try.
                     .failed = [this, id] { m_receipts.remove(id); },
                     .show = [](const QString &) {}});
}
