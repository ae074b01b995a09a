/*
 * Shows a customer's loyalty membership and, at checkout, lets points be redeemed against the
 * cart. The first show starts a load; its result lands in m_data or m_error, syncCart passes the
 * matching selection to the cart, and render derives the visible state from those fields, the
 * flags and the providers. m_generation ties asynchronous answers to the state they were asked
 * for, so late ones are dropped. Redeeming opens a sheet that works on its own copy of the
 * selection and reports by signal; the card checks that answer again before it writes to the cart.
 */
#include "ui/loyalty/loyalty_member_card.h"

#include "foundation/utils/json.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/provider_container.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/money.h"
#include "foundation/utils/run_async.h"
#include "application/loyalty/loyalty_actions.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_use_case.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"
#include "application/sale/cart_notifier.h"
#include "application/loyalty/loyalty_repository_provider.h"
#include "domain/loyalty/loyalty_labels.h"
#include "domain/sale/loyalty_record.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

class LoyaltyRepository;

namespace {

// The server answered that loyalty is not offered to this tenant: the card steps aside.
bool isUnavailable(const std::exception_ptr &error)
{
    // Rethrowing is how the typed exception is got back out of the pointer. Anything that is not
    // an HttpException ends in the catch-all and counts as an ordinary failure.
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &http) {
        // With the last argument false, a body that is not JSON gives a discarded value instead of
        // an exception, and the is_object test below turns it away.
        const Json reply = Json::parse(http.body().toStdString(), nullptr, false);
        if (!reply.is_object() || !reply.contains("errors") || !reply["errors"].is_array())
            return false;
        // A reply such as {"errors":[{"extensions":{"code":"LOYALTY_UNAVAILABLE"}}]} matches.
        // Entries of another shape are skipped, so one odd entry does not hide a matching one
        // after it.
        for (const Json &entry : reply["errors"]) {
            if (!entry.is_object() || !entry.contains("extensions")
                || !entry["extensions"].is_object())
                continue;
            const Json &code = entry["extensions"].value("code", Json());
            if (code.is_string() && code.get<std::string>() == "LOYALTY_UNAVAILABLE")
                return true;
        }
    } catch (...) {
    }
    return false;
}

QLabel *label(AppTextRole role, const char *name)
{
    // Created without a parent; the layout it is added to places it under that layout's widget,
    // which then owns it.
    auto *l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    AppTheme::setTextRole(l, role);
    return l;
}

} // namespace

LoyaltyMemberCard::LoyaltyMemberCard(ProviderContainer &container, LoyaltyMemberCardOptions options,
                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("loyaltyMemberCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new BdCard;
    // render hides this frame and not the outer widget. The outer one must stay showable, because
    // its first show event is what starts the load.
    m_frame = card;
    outer->addWidget(card);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The form is built before the listeners and the first render, since render uses these widgets
    // without null checks. The form is fixed here; m_options.checkout must not change afterwards.
    if (m_options.checkout)
        buildCheckout(column);
    else
        buildPlain(column);
    card->setChild(content);

    // Kept just to recognise a real change in the listener below; load and isCurrent read the
    // provider themselves.
    m_repository = container.read(loyaltyRepositoryProvider);
    container.listen<std::shared_ptr<LoyaltyRepository>>(
        loyaltyRepositoryProvider, this, [this](const std::shared_ptr<LoyaltyRepository> &next) {
            if (next == m_repository)
                return;
            m_repository = next;
            // A load begun with the former repository will be dropped without switching the
            // progress bar off, and the new repository may be null, in which case load returns
            // early. So the loading flag is cleared here.
            reset(true);
        });
    container.listen<bool>(isOnlineProvider, this, [this](const bool &) { render(); });
    // The plain form shows nothing taken from the cart, so it does not listen to it.
    if (m_options.checkout) {
        container.listen<std::shared_ptr<CartNotifier>>(
            cartProvider, this, [this](const std::shared_ptr<CartNotifier> &) { render(); });
    }
    render();
}

void LoyaltyMemberCard::buildPlain(QVBoxLayout *column)
{
    // The checkout widgets stay null in this form; render reaches them through renderCheckout
    // alone. The enrol button gets its handler from render, not here.
    auto *header = new QHBoxLayout;
    auto *icon = new BdIconLabel;
    icon->setIcon(BdIcons::icon(BdIcon::Loyalty));
    header->addWidget(icon);
    auto *title = label(AppTextRole::TitleSmall, "loyaltyCardTitle");
    title->setText(QStringLiteral("Loyalty"));
    header->addWidget(title, 1);
    m_refresh = new BdIconButton(BdIcons::icon(BdIcon::Refresh));
    m_refresh->setObjectName(QStringLiteral("loyaltyRefresh"));
    m_refresh->setToolTip(text("Muat ulang", "Refresh"));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { load(); });
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_progress = new QProgressBar;
    // An empty range turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    column->addWidget(m_progress);
    m_errorLabel = label(AppTextRole::BodyMedium, "loyaltyError");
    AppTheme::setTextTone(m_errorLabel, AppTextTone::Error);
    column->addWidget(m_errorLabel);
    m_notice = label(AppTextRole::BodyMedium, "loyaltyNotMember");
    m_notice->setText(text("Pelanggan belum menjadi anggota.", "Customer is not a member yet."));
    column->addWidget(m_notice);
    m_enroll = new BdButton(text("Daftarkan sebagai anggota", "Enroll customer"),
                            BdButtonVariant::Secondary);
    m_enroll->setObjectName(QStringLiteral("loyaltyEnroll"));
    column->addWidget(m_enroll, 0, Qt::AlignLeft);
    m_balance = label(AppTextRole::HeadlineSmall, "loyaltyBalance");
    column->addWidget(m_balance);
    m_balanceNote = label(AppTextRole::BodySmall, "loyaltyBalanceNote");
    AppTheme::setTextTone(m_balanceNote, AppTextTone::Muted);
    column->addWidget(m_balanceNote);
    m_inactive = label(AppTextRole::BodyMedium, "loyaltyInactive");
    m_inactive->setText(text("Keanggotaan tidak aktif.", "Membership is inactive."));
    column->addWidget(m_inactive);
    // The rows get a container of their own, so render can empty its layout without touching the
    // widgets above.
    auto *history = new QWidget;
    m_history = new QVBoxLayout(history);
    m_history->setContentsMargins(0, 0, 0, 0);
    m_history->setSpacing(0);
    column->addWidget(history);
}

void LoyaltyMemberCard::buildCheckout(QVBoxLayout *column)
{
    // m_notice, m_balanceNote and m_history stay null in this form, which is why render must
    // return before it comes to them.
    auto *header = new QHBoxLayout;
    auto *icon = new BdIconLabel;
    icon->setIcon(BdIcons::icon(BdIcon::Loyalty));
    header->addWidget(icon);
    auto *title = label(AppTextRole::TitleSmall, "loyaltyCardTitle");
    title->setText(QStringLiteral("Loyalty"));
    header->addWidget(title, 1);
    m_headerBalance = label(AppTextRole::TitleSmall, "loyaltyBalance");
    m_headerBalance->setWordWrap(false);
    header->addWidget(m_headerBalance);
    // The same label under both names: render writes m_balance in either form, and here that is
    // the one in the header.
    m_balance = m_headerBalance;
    m_refresh = new BdIconButton(BdIcons::icon(BdIcon::Refresh));
    m_refresh->setObjectName(QStringLiteral("loyaltyRetry"));
    m_refresh->setToolTip(text("Coba lagi", "Retry"));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { load(); });
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_progress = new QProgressBar;
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    column->addWidget(m_progress);
    m_errorLabel = label(AppTextRole::BodyMedium, "loyaltyError");
    AppTheme::setTextTone(m_errorLabel, AppTextTone::Error);
    column->addWidget(m_errorLabel);
    m_enroll =
        new BdButton(text("Daftarkan sebagai anggota", "Enroll customer"), BdButtonVariant::Text);
    m_enroll->setObjectName(QStringLiteral("loyaltyEnroll"));
    m_enroll->setExpand(false);
    column->addWidget(m_enroll, 0, Qt::AlignLeft);
    m_inactive = label(AppTextRole::BodyMedium, "loyaltyInactive");
    m_inactive->setText(text("Keanggotaan tidak aktif.", "Membership is inactive."));
    column->addWidget(m_inactive);
    m_estimate = label(AppTextRole::BodyMedium, "loyaltyEstimate");
    column->addWidget(m_estimate);
    m_redeemSwitch = new BdSwitchTile(text("Tukarkan Poin", "Redeem points"));
    m_redeemSwitch->setObjectName(QStringLiteral("loyalty-redeem-toggle"));
    column->addWidget(m_redeemSwitch);
    // A widget rather than a bare layout, so that the summary and its edit button are shown and
    // hidden together.
    m_summaryRow = new QWidget;
    auto *summary = new QHBoxLayout(m_summaryRow);
    summary->setContentsMargins(0, 0, 0, 0);
    m_summary = label(AppTextRole::BodyMedium, "loyalty-redemption-summary");
    summary->addWidget(m_summary, 1);
    m_editRedemption = new BdButton(text("Ubah", "Edit"), BdButtonVariant::Text);
    m_editRedemption->setObjectName(QStringLiteral("loyaltyEditRedemption"));
    m_editRedemption->setExpand(false);
    summary->addWidget(m_editRedemption);
    column->addWidget(m_summaryRow);
    m_offline = label(AppTextRole::BodySmall, "loyaltyOffline");
    AppTheme::setTextTone(m_offline, AppTextTone::Muted);
    m_offline->setText(
        text("Offline · penukaran tidak tersedia", "Offline · redemption unavailable"));
    column->addWidget(m_offline);
    m_minimum = label(AppTextRole::BodySmall, "loyaltyMinimum");
    AppTheme::setTextTone(m_minimum, AppTextTone::Muted);
    m_minimum->setText(text("Belum memenuhi minimum penukaran.", "Redemption minimum not met."));
    column->addWidget(m_minimum);
}

LoyaltyMemberCard::~LoyaltyMemberCard() = default;

QString LoyaltyMemberCard::text(const char *indonesian, const char *english) const
{
    // Literals are read as UTF-8 because some of them hold characters outside ASCII, such as "·".
    return loyaltyText(m_container, QString::fromUtf8(indonesian), QString::fromUtf8(english));
}

void LoyaltyMemberCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // exchange returns the former value, so the first show loads and later ones, for example after
    // the page was hidden, do not.
    if (!std::exchange(m_started, true))
        load();
}

void LoyaltyMemberCard::setCustomerId(const QString &customerId)
{
    if (customerId == m_options.customerId)
        return;
    // The new id must be in place before reset, because load captures it and isCurrent compares
    // against it.
    m_options.customerId = customerId;
    reset(false);
}

void LoyaltyMemberCard::reset(bool touchLoading)
{
    // Raised here as well as in load, so that an answer still under way is dropped even when no
    // new load follows below.
    ++m_generation;
    m_data = {};
    m_error.clear();
    // After a mere change of customer the flag is left alone: the load that follows normally sets
    // it again, and the progress bar does not flicker in between.
    if (touchLoading)
        m_loading = false;
    // Draws the emptied state at once, so the former customer's balance does not stay on screen
    // during the reload.
    render();
    // Before the first show nothing is loaded here; showEvent does that with the options as they
    // are by then.
    if (m_started)
        load();
}

bool LoyaltyMemberCard::isCurrent(int generation, const QString &customerId,
                                  const std::shared_ptr<LoyaltyRepository> &repository) const
{
    // The generation catches a newer load or a reset. Reading the provider also catches a changed
    // repository whose listener has not run yet. The caller's shared_ptr keeps the old repository
    // alive, so a new one cannot turn up at the same address and pass for it.
    return generation == m_generation && customerId == m_options.customerId
           && m_container.read(loyaltyRepositoryProvider) == repository;
}

void LoyaltyMemberCard::load(std::function<void(bool current)> done)
{
    // If a load runs as generation 4 and the user refreshes, the new one is 5. When 4 ends it no
    // longer matches, reports false to its callback and changes nothing on the card.
    const int generation = ++m_generation;
    const QString customerId = m_options.customerId;
    const std::shared_ptr<LoyaltyRepository> repository =
        m_container.read(loyaltyRepositoryProvider);
    // With no repository there is nothing to ask, so data and error stay as they are. The callback
    // still runs, at once, or a caller waiting on prepareCheckout would never get an answer.
    if (!repository) {
        if (done)
            done(true);
        return;
    }
    setLoading(true);
    whenFinished(LoyaltyActions::loadCard(m_container, customerId, m_options.checkout), this,
                 [this, generation, customerId, repository,
                  done = std::move(done)](const QFuture<LoyaltyMemberCardData> &finished) {
                     // The loading flag is deliberately not cleared on this path: it belongs to
                     // the load that overtook this one.
                     if (!isCurrent(generation, customerId, repository)) {
                         if (done)
                             done(false);
                         return;
                     }
                     try {
                         // The order matters: syncCart builds its selection from m_data, and it
                         // can throw, so the old error is cleared only after it has succeeded.
                         m_data = resultOf(finished);
                         syncCart();
                         m_error.clear();
                     } catch (...) {
                         const bool unavailable = isUnavailable(std::current_exception());
                         // After a failed load the cart keeps no selection, and with it no
                         // redemption, that the card can no longer back with records.
                         if (m_options.checkout)
                             m_container.read(cartProvider)->setLoyalty(std::nullopt);
                         // Where loyalty is not offered, both data and error end up empty, and
                         // that is the combination for which render hides the frame. Any other
                         // failure leaves a text, which keeps the frame visible.
                         m_data = {};
                         m_error =
                             unavailable
                                 ? QString()
                                 : text("Gagal memuat Loyalty. Periksa koneksi dan coba lagi.",
                                        "Could not load Loyalty. Check your connection and "
                                        "retry.");
                     }
                     // Comes before the callback, so whoever waits on it finds the card idle and
                     // already drawn with the new state.
                     setLoading(false);
                     if (done)
                         done(true);
                 });
}

QFuture<bool> LoyaltyMemberCard::prepareCheckout()
{
    // Shared because QPromise can only be moved while std::function needs a copyable callable. If
    // the callback is destroyed without having run, the last owner goes with it and the future is
    // cancelled.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    load([this, promise](bool current) {
        // Overtaken loads and failed ones answer false. A tenant without loyalty answers true,
        // since that case leaves no error text and must not block payment.
        promise->addResult(current && m_error.isEmpty());
        promise->finish();
    });
    return answer;
}

std::optional<LoyaltySelection> LoyaltyMemberCard::cardSelection() const
{
    // A missing record, a programme that is off or any status but "active" gives none. fromRows
    // may throw on malformed records: syncCart lets that through to fail the load, while redeem
    // and renderCheckout swallow it and treat it as no selection.
    if (!m_data.program || !m_data.account || !LoyaltyRecord::isOn(*m_data.program)
        || LoyaltyRecord::shownText(*m_data.account, "status") != QLatin1String("active"))
        return std::nullopt;
    return LoyaltySelection::fromRows(*m_data.program, *m_data.account);
}

void LoyaltyMemberCard::syncCart()
{
    if (!m_options.checkout)
        return;
    const std::shared_ptr<CartNotifier> cart = m_container.read(cartProvider);
    // A reference into the cart's own state, so everything needed from it is read before
    // setLoyalty changes that state.
    const CartState &state = cart->state();
    // Throws LoyaltyTypeError for records of the wrong shape: a failed load.
    std::optional<LoyaltySelection> selection = cardSelection();
    // The fresh selection starts with no points redeemed. It is given the cart's previous
    // selection and the present totals, so a reload takes account of a redemption the cashier has
    // already made.
    if (selection)
        selection =
            selection->carryingOver(state.loyalty, state.subtotal(), state.discountAmount());
    cart->setLoyalty(selection);
}

void LoyaltyMemberCard::enroll()
{
    // Success reloads the card instead of patching m_data, so the new account comes from the same
    // path as any other. A failure ends in m_error; at checkout that hides the enrol button and
    // shows the retry button until a load succeeds.
    bdRunUseCase(this, LoyaltyActions::enroll(m_container, m_options.customerId),
                 BdOutcome<void>{.busy = [this](bool busy) { setLoading(busy); },
                                 .done = [this] { load(); },
                                 .describe = bdSays(text(
                                     "Pendaftaran gagal. Pastikan pelanggan sudah tersinkron dan "
                                     "nomor telepon valid serta belum digunakan anggota lain.",
                                     "Enrollment failed. Sync the customer and check that "
                                     "their phone is valid and not registered to another "
                                     "member.")),
                                 .show =
                                     [this](const QString &problem) {
                                         m_error = problem;
                                         render();
                                     }});
}

void LoyaltyMemberCard::redeem()
{
    // One sheet at a time. The flag stays set until finish has run.
    if (m_redeeming || !m_options.checkout)
        return;
    std::optional<LoyaltySelection> selection;
    try {
        selection = cardSelection();
    } catch (...) {
    }
    if (!selection)
        return;
    // A snapshot of what the sheet's answer will rest on. The sheet stays open while the rest of
    // the program goes on, so each of these is compared again in finish.
    const int generation = m_generation;
    const std::shared_ptr<LoyaltyRepository> repository =
        m_container.read(loyaltyRepositoryProvider);
    const std::shared_ptr<CartNotifier> cart = m_container.read(cartProvider);
    const std::optional<QString> customer =
        cart->state().customer ? std::optional<QString>(cart->state().customer->id) : std::nullopt;
    const qint64 current = cart->state().loyalty ? cart->state().loyalty->redeemPoints : 0;
    // Set and drawn before the sheet opens: the switch stays on while the cashier chooses, and
    // neither it nor the edit button reacts.
    m_redeeming = true;
    render();

    auto *sheet = new LoyaltyRedemptionSheet(m_container, *selection, current);
    QPointer<BdBottomSheet> holder =
        BdBottomSheet::open(this, sheet, 0.9, LoyaltyRedemptionSheet::maxWidth);
    // Applying leads to two calls of finish, one with the points and one from the dismissal that
    // follows. This shared flag lets the first one count.
    auto answered = std::make_shared<bool>(false);
    const QPointer<LoyaltyMemberCard> self(this);
    // Captures by value, since it runs long after this method has returned. The card itself is
    // held weakly because it may be destroyed while the sheet is open.
    const auto finish = [self, answered, generation, repository, customer,
                         chosen = *selection](std::optional<qint64> points) {
        // The exchange stands first so the answer is marked as given even when the card is already
        // gone.
        if (std::exchange(*answered, true) || !self)
            return;
        // Cleared for dropped and cancelled answers too, or the switch would stay blocked.
        self->m_redeeming = false;
        ProviderContainer &container = self->m_container;
        const std::shared_ptr<CartNotifier> cartNow = container.read(cartProvider);
        const CartState &state = cartNow->state();
        const std::optional<QString> customerNow =
            state.customer ? std::optional<QString>(state.customer->id) : std::nullopt;
        // An answer that no longer fits the cart, customer, tenant or connection is dropped.
        if (points && generation == self->m_generation
            && container.read(loyaltyRepositoryProvider) == repository && customerNow == customer
            && container.read(isOnlineProvider) && !self->m_options.redeemLocked
            && chosen.accepts(*points, state.subtotal(), state.discountAmount())) {
            // The selection dates from the opening of the sheet; the unchanged generation shows
            // that no load has replaced the records behind it. The points were tested against the
            // cart's present totals, which may have moved since. A dropped answer leaves the
            // cart's selection as it was.
            cartNow->setLoyalty(chosen.withRedemption(*points));
            self->m_error.clear();
        }
        // Puts the switch back to what the cart really holds: off again if the sheet was closed
        // without redeeming.
        self->render();
    };
    connect(sheet, &LoyaltyRedemptionSheet::applied, sheet, [finish, holder](qint64 points) {
        // Must come before the dismissal, whose own finish without points could otherwise be
        // counted first and lose the answer.
        finish(points);
        if (holder)
            holder->dismiss();
    });
    // Cancelling just closes the sheet. The dismissed handler below then reports no points, the
    // same path as for other ways of closing it.
    connect(sheet, &LoyaltyRedemptionSheet::cancelled, sheet, [holder] {
        if (holder)
            holder->dismiss();
    });
    connect(holder.data(), &BdBottomSheet::dismissed, holder.data(),
            [finish] { finish(std::nullopt); });
}

void LoyaltyMemberCard::turnOffRedemption()
{
    const std::shared_ptr<CartNotifier> cart = m_container.read(cartProvider);
    // Sets the points to 0 but keeps the selection in the cart, because the estimate of points to
    // be earned is computed from it. This needs no connection, so a redemption can be taken back
    // offline.
    if (cart->state().loyalty)
        cart->setLoyalty(cart->state().loyalty->withRedemption(0));
    m_error.clear();
    render();
}

void LoyaltyMemberCard::setLoading(bool loading)
{
    m_loading = loading;
    render();
}

int LoyaltyMemberCard::historyRows() const
{
    // Counts the rows of the last render; the checkout form has no history layout and gives 0.
    return m_history ? m_history->count() : 0;
}

void LoyaltyMemberCard::render()
{
    // Redraws from the current state and may be called at any time after construction. It must not
    // write to the cart: at checkout the cart's listener calls render, so that could loop.
    const bool programOn = m_data.program && LoyaltyRecord::enabledFlag(*m_data.program);
    const bool online = m_container.read(isOnlineProvider);
    // During the first load there is neither a programme nor an error, so the whole frame,
    // progress bar included, stays hidden until an answer is in.
    m_frame->setVisible(programOn || !m_error.isEmpty());
    m_progress->setVisible(m_loading);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    const bool member = m_data.account.has_value();
    if (member) {
        m_balance->setText(LoyaltyRecord::shownText(*m_data.account, "balance") + QLatin1Char(' ')
                           + text("poin", "points"));
    }
    m_balance->setVisible(member);
    m_inactive->setVisible(
        member && LoyaltyRecord::shownText(*m_data.account, "status") != QLatin1String("active"));
    // enroll sets the loading flag through its busy callback, so a second press cannot start
    // another enrolment while one is running.
    const bool mayEnroll = online && !m_loading;
    m_enroll->setOnPressed(mayEnroll ? BdButton::Handler([this] { enroll(); })
                                     : BdButton::Handler());
    m_enroll->setEnabled(mayEnroll);
    // The widgets used below this point do not exist in the checkout form.
    if (m_options.checkout) {
        renderCheckout();
        return;
    }
    m_refresh->setEnabled(!m_loading);
    m_notice->setVisible(programOn && !member);
    m_enroll->setVisible(programOn && !member && !m_options.readOnly);
    m_balanceNote->setVisible(member);
    if (member) {
        m_balanceNote->setText(
            online ? text("Saldo terakhir dari server; diperiksa kembali saat bayar.",
                          "Last server balance; checked again at payment.")
                   : text("Saldo cache. Penukaran tidak tersedia saat offline.",
                          "Cached balance. Redemption is unavailable offline."));
    }
    // takeAt hands over the layout item and gives null once the layout is empty, which ends the
    // loop. Deleting an item does not delete its widget, so both are deleted.
    while (QLayoutItem *item = m_history->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!member)
        return;
    // Passing the language codes themselves through text() tells which language is in use, as the
    // event labels need a flag and not a pair of texts.
    const bool english = text("id", "en") == QLatin1String("en");
    for (const Json &event : std::as_const(m_data.history)) {
        const QString kind = LoyaltyRecord::shownText(event, "kind");
        auto *row = new BdListTile(
            QIcon(),
            loyaltyEventLabel(kind.isEmpty() ? std::nullopt : std::optional<QString>(kind), english)
                + QStringLiteral("  ") + LoyaltyRecord::shownText(event, "points"));
        row->setObjectName(QStringLiteral("loyaltyHistoryRow"));
        row->setSubtitle(LoyaltyRecord::shownText(event, "created_at") + QLatin1Char('\n')
                         + LoyaltyRecord::shownText(event, "reason"));
        row->setTrailing(new QLabel(LoyaltyRecord::shownText(event, "balance_after")));
        m_history->addWidget(row);
    }
}

void LoyaltyMemberCard::renderCheckout()
{
    const bool online = m_container.read(isOnlineProvider);
    const bool member = m_data.account.has_value();
    m_refresh->setVisible(!m_error.isEmpty());
    m_refresh->setEnabled(!m_loading);
    // Here the programme only has to be present: if it is switched off and there is no error,
    // render has already hidden the frame around this button.
    m_enroll->setVisible(m_data.program.has_value() && !member && m_error.isEmpty());

    std::optional<LoyaltySelection> selection;
    // Malformed records must not throw out of a redraw started by a listener; they simply make
    // redeeming impossible.
    try {
        selection = cardSelection();
    } catch (...) {
    }
    const bool active =
        member && LoyaltyRecord::shownText(*m_data.account, "status") == QLatin1String("active");
    const CartState &cart = m_container.read(cartProvider)->state();
    const std::optional<LoyaltySelection> &inCart = cart.loyalty;
    const qint64 redeemed = inCart ? inCart->redeemPoints : 0;
    // The limit comes from the card's own records and the cart's present totals, so it moves as
    // items or discounts change.
    const qint64 maximum =
        selection ? selection->maximum(cart.subtotal(), cart.discountAmount()) : 0;
    const bool locked = m_options.redeemLocked;
    // The test for at least 1 matters when the minimum is 0: a maximum of 0 would satisfy 0 >= 0.
    // With a minimum of 100, a maximum of 80 refuses and 150 allows.
    const bool canRedeem =
        online && !locked && selection && maximum >= 1 && maximum >= selection->minimumRedeem;

    m_estimate->setVisible(active && inCart.has_value());
    if (active && inCart) {
        m_estimate->setText(
            text("Estimasi perolehan otomatis", "Estimated automatic earnings")
            + QStringLiteral(": +")
            + QString::number(inCart->estimate(cart.subtotal(), cart.discountAmount()))
            + QLatin1Char(' ') + text("poin", "points"));
    }
    m_redeemSwitch->setVisible(active && !locked);
    m_redeemSwitch->setValue(m_redeeming || redeemed > 0);
    // An existing redemption can be switched off even when a new one is impossible. With 200
    // points redeemed and the connection lost, canRedeem is false but the switch still reacts.
    const bool reacts = !m_loading && !m_redeeming && (canRedeem || redeemed != 0);
    m_redeemSwitch->setOnChanged(reacts ? BdSwitchTile::Handler([this](bool on) {
        if (on)
            redeem();
        else
            turnOffRedemption();
    })
                                        : BdSwitchTile::Handler());
    m_summaryRow->setVisible(active && redeemed > 0);
    // inCart can be dereferenced here because redeemed is above 0 only when the cart holds a
    // selection.
    if (active && redeemed > 0) {
        m_summary->setText(text("Potongan", "Discount") + QLatin1Char(' ')
                           + Money::format(inCart->redemptionAmount()) + QStringLiteral(" · ")
                           + QString::number(redeemed) + QLatin1Char(' ') + text("poin", "points"));
    }
    // Stricter than the switch: editing opens the sheet, so it needs a redemption that is possible
    // now.
    const bool mayEdit = canRedeem && !m_loading && !m_redeeming;
    m_editRedemption->setOnPressed(mayEdit ? BdButton::Handler([this] { redeem(); })
                                           : BdButton::Handler());
    m_offline->setVisible(active && !online);
    // Shown only when neither the connection nor the lock explains why redeeming is impossible,
    // and nothing is redeemed yet.
    m_minimum->setVisible(active && online && !locked && !canRedeem && redeemed == 0);
}

LoyaltyRedemptionSheet::LoyaltyRedemptionSheet(ProviderContainer &container,
                                               const LoyaltySelection &selection,
                                               qint64 currentPoints, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_selection(std::make_unique<LoyaltySelection>(selection))
{
    setObjectName(QStringLiteral("loyaltyRedemptionSheet"));
    setMaximumWidth(maxWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(12);
    QLabel *title = label(AppTextRole::TitleMedium, "loyaltyRedemptionTitle");
    title->setText(text("Tukarkan Poin", "Redeem points"));
    layout->addWidget(title);
    QLabel *balance = label(AppTextRole::BodyMedium, "loyaltyRedemptionBalance");
    // The balance is written once, from the selection the sheet was opened with; limits and
    // discount are redrawn by render.
    balance->setText(text("Saldo", "Balance") + QStringLiteral(": ")
                     + QString::number(selection.balance) + QLatin1Char(' ')
                     + text("poin", "points"));
    layout->addWidget(balance);
    m_limits = label(AppTextRole::BodySmall, "loyaltyRedemptionLimits");
    AppTheme::setTextTone(m_limits, AppTextTone::Muted);
    layout->addWidget(m_limits);
    m_points = new BdTextField;
    m_points->setObjectName(QStringLiteral("loyalty-redemption-input"));
    m_points->setLabel(text("Poin yang ditukar", "Points to redeem"));
    m_points->setKeyboardType(Qt::ImhDigitsOnly);
    // Eighteen digits are at most 999,999,999,999,999,999, which still fits a qint64, so typed
    // digits cannot overflow in typedPoints.
    m_points->setInputFormatters(
        {BdInputFormatters::digitsOnly(), BdInputFormatters::lengthLimit(18)});
    // Filled in before the change handler is set: that handler calls render, which needs the
    // discount label and the button created further down.
    if (currentPoints >= 1)
        m_points->setText(QString::number(currentPoints));
    auto error = std::make_shared<QString>();
    // The validator ignores the typed text and returns the stored message, so apply decides when
    // an error appears. The lambdas share ownership of the string with m_error.
    m_points->setValidator([error](const QString &) -> std::optional<QString> {
        if (error->isEmpty())
            return std::nullopt;
        return *error;
    });
    m_points->setOnChanged([this, error](const QString &) {
        // Cleared before validating, or the validator would return the old message again.
        error->clear();
        m_points->validate();
        render();
    });
    m_error = error;
    layout->addWidget(m_points);
    m_discount = label(AppTextRole::BodyMedium, "loyaltyRedemptionDiscount");
    layout->addWidget(m_discount);
    m_redeem = new BdButton(text("Tukarkan", "Redeem"), BdButtonVariant::Primary);
    m_redeem->setObjectName(QStringLiteral("loyaltyRedemptionApply"));
    layout->addWidget(m_redeem);
    auto *cancel = new BdButton(text("Batal", "Cancel"), BdButtonVariant::Text);
    cancel->setObjectName(QStringLiteral("loyaltyRedemptionCancel"));
    cancel->setOnPressed([this] { Q_EMIT cancelled(); });
    layout->addWidget(cancel);

    // A changed cart moves the maximum and a changed connection enables or disables redeeming.
    // Registered last, when all the widgets that render uses exist.
    container.listen<std::shared_ptr<CartNotifier>>(
        cartProvider, this, [this](const std::shared_ptr<CartNotifier> &) { render(); });
    container.listen<bool>(isOnlineProvider, this, [this](const bool &) { render(); });
    render();
}

// Defined here because unique_ptr needs the complete LoyaltySelection to delete it, while the
// class is declared with only a forward declaration of that type.
LoyaltyRedemptionSheet::~LoyaltyRedemptionSheet() = default;

QString LoyaltyRedemptionSheet::text(const char *indonesian, const char *english) const
{
    return loyaltyText(m_container, QString::fromUtf8(indonesian), QString::fromUtf8(english));
}

QString LoyaltyRedemptionSheet::errorText() const
{
    return m_points->errorText();
}

qint64 LoyaltyRedemptionSheet::typedPoints() const
{
    bool ok = false;
    const qint64 points = m_points->text().trimmed().toLongLong(&ok);
    // An empty or unreadable field counts as 0, which apply refuses.
    return ok ? points : 0;
}

qint64 LoyaltyRedemptionSheet::maximum() const
{
    // Read from the cart on each call, so apply tests against the totals at the moment of the
    // press and not those at opening.
    const CartState &cart = m_container.read(cartProvider)->state();
    return m_selection->maximum(cart.subtotal(), cart.discountAmount());
}

void LoyaltyRedemptionSheet::render()
{
    m_limits->setText(QStringLiteral("Minimum ") + QString::number(m_selection->minimumRedeem)
                      + QStringLiteral(" · ") + text("Maksimum", "Maximum") + QLatin1Char(' ')
                      + QString::number(maximum()));
    const qint64 points = typedPoints();
    // A preview on a temporary selection; m_selection keeps its own points. The limits are not
    // tested here but in apply.
    m_discount->setText(text("Potongan", "Discount") + QStringLiteral(": ")
                        + Money::format(m_selection->withRedemption(points).redemptionAmount()));
    m_redeem->setOnPressed(m_container.read(isOnlineProvider)
                               ? BdButton::Handler([this] { apply(); })
                               : BdButton::Handler());
}

void LoyaltyRedemptionSheet::apply()
{
    // apply is public and can be called without the button, so the connection is tested here too.
    if (!m_container.read(isOnlineProvider))
        return;
    const qint64 points = typedPoints();
    // With a minimum of 100 and a maximum of 450, both 100 and 450 pass while 99 and 451 are
    // refused. The test above 0 covers a minimum of 0.
    if (points > 0 && points >= m_selection->minimumRedeem && points <= maximum()) {
        // The card's handler dismisses the sheet in response, so nothing of the sheet is touched
        // after the signal.
        Q_EMIT applied(points);
        return;
    }
    *m_error =
        text("Jumlah poin di luar batas penukaran.", "Points are outside the redemption limits.");
    // Makes the field run its validator, which picks up the message just stored.
    m_points->validate();
}
