/*
 * Shows one customer's loyalty membership and lets a non-member be enrolled. The constructor
 * builds all the fixed widgets once; after that, state changes go into the members and render()
 * derives visibility, texts and history rows from them. Repository calls run on a worker, and
 * their results come back through whenFinished to update the members. A generation counter, raised
 * by each load and reset, marks older load results as outdated. The first load waits until the
 * card is first shown.
 */
#include "features/loyalty/presentation/loyalty_member_card.h"

#include "core/pro/app_mode_providers.h"
#include "core/providers/connectivity_providers.h"
#include "core/providers/provider_container.h"
#include "core/providers/sync_database_providers.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/run_async.h"
#include "core/widgets/bd_button.h"
#include "core/widgets/bd_card.h"
#include "core/widgets/bd_icon_button.h"
#include "core/widgets/bd_icon_label.h"
#include "core/widgets/bd_icons.h"
#include "core/widgets/bd_list_tile.h"
#include "data/sync/sync_store.h"
#include "features/loyalty/application/loyalty_repository_provider.h"
#include "features/loyalty/data/loyalty_repository.h"
#include "features/loyalty/domain/loyalty_labels.h"
#include "features/loyalty/domain/loyalty_record.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

namespace {

// The server answered that loyalty is not offered to this tenant: the card steps aside.
bool isUnavailable(const std::exception_ptr &error)
{
    // Rethrowing is the way to inspect an exception_ptr by type. Errors other than an
    // HttpException end in the catch-all and count as ordinary failures.
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &http) {
        // With exceptions turned off, a malformed body parses to a discarded value, which is not
        // an object and so gives false below.
        const Json reply = Json::parse(http.body().toStdString(), nullptr, false);
        if (!reply.is_object() || !reply.contains("errors") || !reply["errors"].is_array())
            return false;
        for (const Json &entry : reply["errors"]) {
            if (!entry.is_object() || !entry.contains("extensions")
                || !entry["extensions"].is_object())
                continue;
            // value() returns a temporary here, and binding it to a const reference keeps it alive
            // for the check below.
            const Json &code = entry["extensions"].value("code", Json());
            if (code.is_string() && code.get<std::string>() == "LOYALTY_UNAVAILABLE")
                return true;
        }
    } catch (...) {
    }
    return false;
}

// Gives display text for a field of any JSON type: missing or null is empty, a string is itself,
// and other non-numeric values appear as their JSON text, such as "true".
QString valueText(const Json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return it->get<QString>();
    // Integers are tested before general numbers so that large ones do not lose digits by passing
    // through a double.
    if (it->is_number_integer() || it->is_number_unsigned())
        return QString::number(it->get<qint64>());
    // Fractions are cut off, not rounded: 12.7 shows as "12".
    if (it->is_number())
        return QString::number(qint64(it->get<double>()));
    return QString::fromStdString(it->dump());
}

QLabel *label(AppTextRole role, const char *name)
{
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
    m_frame = card;
    outer->addWidget(card);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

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
    // An equal minimum and maximum makes the bar a busy indicator without a percentage.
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
    m_enroll->setOnPressed([this] { enroll(); });
    column->addWidget(m_enroll, 0, Qt::AlignLeft);
    m_balance = label(AppTextRole::HeadlineSmall, "loyaltyBalance");
    column->addWidget(m_balance);
    m_balanceNote = label(AppTextRole::BodySmall, "loyaltyBalanceNote");
    AppTheme::setTextTone(m_balanceNote, AppTextTone::Muted);
    column->addWidget(m_balanceNote);
    m_inactive = label(AppTextRole::BodyMedium, "loyaltyInactive");
    m_inactive->setText(text("Keanggotaan tidak aktif.", "Membership is inactive."));
    column->addWidget(m_inactive);
    auto *history = new QWidget;
    m_history = new QVBoxLayout(history);
    m_history->setContentsMargins(0, 0, 0, 0);
    m_history->setSpacing(0);
    column->addWidget(history);
    card->setChild(content);

    m_repository = container.read(loyaltyRepositoryProvider);
    container.listen<std::shared_ptr<LoyaltyRepository>>(
        loyaltyRepositoryProvider, this, [this](const std::shared_ptr<LoyaltyRepository> &next) {
            // A notification that carries the same repository must not discard the data on show or
            // start another load.
            if (next == m_repository)
                return;
            m_repository = next;
            reset(true);
        });
    // A connection change only redraws, which updates the enrol button and the balance note; it
    // does not read the membership again.
    container.listen<bool>(isOnlineProvider, this, [this](const bool &) { render(); });
    render();
}

LoyaltyMemberCard::~LoyaltyMemberCard() = default;

QString LoyaltyMemberCard::text(const char *indonesian, const char *english) const
{
    return loyaltyText(m_container, QString::fromUtf8(indonesian), QString::fromUtf8(english));
}

void LoyaltyMemberCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // exchange() returns the old flag, so only the first show loads; showing the card again later
    // keeps its data.
    if (!std::exchange(m_started, true))
        load();
}

void LoyaltyMemberCard::setCustomerId(const QString &customerId)
{
    if (customerId == m_options.customerId)
        return;
    m_options.customerId = customerId;
    reset(false);
}

// Drops everything that belonged to the former customer or repository and loads again, unless the
// card has not been shown yet. Raising the generation here also outdates a running load when no
// new one follows.
void LoyaltyMemberCard::reset(bool touchLoading)
{
    ++m_generation;
    m_data = {};
    m_error.clear();
    // After a repository change load() may return early because there is none, and the outdated
    // load will not clear the flag, so it is cleared here.
    if (touchLoading)
        m_loading = false;
    render();
    if (m_started)
        load();
}

// A result counts only if no newer load or reset happened and both the customer and the repository
// are still those it was read with.
bool LoyaltyMemberCard::isCurrent(int generation, const QString &customerId,
                                  const std::shared_ptr<LoyaltyRepository> &repository) const
{
    return generation == m_generation && customerId == m_options.customerId
           && m_container.read(loyaltyRepositoryProvider) == repository;
}

void LoyaltyMemberCard::load()
{
    // For example, the first load is 1; changing the customer raises the count to 2 in reset() and
    // to 3 here, so the result of load 1 is dropped.
    const int generation = ++m_generation;
    const QString customerId = m_options.customerId;
    const std::shared_ptr<LoyaltyRepository> repository =
        m_container.read(loyaltyRepositoryProvider);
    if (!repository)
        return;
    setLoading(true);
    // Container values are read before the task starts, and the worker gets copies, so it touches
    // neither the container nor the card's members.
    const bool online = m_container.read(isOnlineProvider);
    const std::shared_ptr<SyncStore> store = m_container.read(syncStoreProvider);
    whenFinished(
        runAsync([repository, store, customerId, online] {
            LoyaltyMemberCardData data;
            data.program = repository->program(online);
            // With the programme missing or off, no account is read, which leaves both account and
            // history empty.
            if (data.program && LoyaltyRecord::enabledFlag(*data.program)) {
                const QString cloudId = loyaltyCloudCustomerId(store, customerId);
                data.account = repository->customer(cloudId, online);
                // The ledger is asked by the account's own id, not the customer's, and only when
                // online; offline the history stays empty.
                if (online && data.account)
                    data.history = repository->ledger(LoyaltyRecord::text(*data.account, "id"));
            }
            return data;
        }),
        this,
        [this, generation, customerId, repository](const QFuture<LoyaltyMemberCardData> &done) {
            // Returns without touching the loading flag, because that flag now belongs to
            // whichever load or reset came later.
            if (!isCurrent(generation, customerId, repository))
                return;
            try {
                m_data = resultOf(done);
                m_error.clear();
            } catch (...) {
                // An unavailable programme leaves neither data nor error, so render() hides the
                // whole card. Any other failure shows the error text, with the old data cleared so
                // that no outdated balance stays beside it.
                const bool unavailable = isUnavailable(std::current_exception());
                m_data = {};
                m_error = unavailable ? QString()
                                      : text("Gagal memuat Loyalty. Periksa koneksi dan coba lagi.",
                                             "Could not load Loyalty. Check your connection and "
                                             "retry.");
            }
            setLoading(false);
        });
}

// Enrols the customer at the operational branch and then loads the card again to show the new
// account. The loading flag disables the button while the request runs, so it cannot be pressed
// twice.
void LoyaltyMemberCard::enroll()
{
    setLoading(true);
    const std::shared_ptr<LoyaltyRepository> repository =
        m_container.read(loyaltyRepositoryProvider);
    const std::optional<QString> branch = m_container.read(operationalBranchProvider);
    const std::shared_ptr<SyncStore> store = m_container.read(syncStoreProvider);
    const QString customerId = m_options.customerId;
    whenFinished(runAsync([repository, store, branch, customerId] {
                     // Thrown inside the task, so a missing repository or branch reaches the same
                     // error message as a failed request.
                     if (!repository || !branch)
                         throw std::runtime_error("no repository or branch to enrol at");
                     (void)repository->enroll(loyaltyCloudCustomerId(store, customerId), branch);
                 }),
                 this, [this](const QFuture<void> &done) {
                     try {
                         // The future is already finished, so this does not block; it is called to
                         // rethrow the task's exception.
                         QFuture<void>(done).waitForFinished();
                         // Cleared before load(), which returns without touching the flag when
                         // there is no repository.
                         setLoading(false);
                         load();
                     } catch (...) {
                         m_error =
                             text("Pendaftaran gagal. Pastikan pelanggan sudah tersinkron dan "
                                  "nomor telepon valid serta belum digunakan anggota lain.",
                                  "Enrollment failed. Sync the customer and check that "
                                  "their phone is valid and not registered to another "
                                  "member.");
                         setLoading(false);
                     }
                 });
}

void LoyaltyMemberCard::setLoading(bool loading)
{
    m_loading = loading;
    render();
}

// The layout holds one item for each history row, so its count is the number of rows.
int LoyaltyMemberCard::historyRows() const
{
    return m_history->count();
}

// Redraws everything from the current members and the connection state, so it can be called after
// any change and in any order.
void LoyaltyMemberCard::render()
{
    const bool programOn = m_data.program && LoyaltyRecord::enabledFlag(*m_data.program);
    const bool online = m_container.read(isOnlineProvider);
    // During the first load there is neither data nor error, so the card stays hidden. A refresh
    // keeps the old data, so the card stays visible with its progress bar.
    m_frame->setVisible(programOn || !m_error.isEmpty());
    m_refresh->setEnabled(!m_loading);
    m_progress->setVisible(m_loading);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    const bool member = m_data.account.has_value();
    m_notice->setVisible(programOn && !member);
    m_enroll->setVisible(programOn && !member && !m_options.readOnly);
    m_enroll->setEnabled(online && !m_loading);
    m_balance->setVisible(member);
    m_balanceNote->setVisible(member);
    // The member test must come first because it guards the access to the account. A missing
    // status reads as empty and therefore counts as inactive.
    m_inactive->setVisible(member
                           && valueText(*m_data.account, "status") != QLatin1String("active"));
    if (member) {
        m_balance->setText(valueText(*m_data.account, "balance") + QLatin1Char(' ')
                           + text("poin", "points"));
        m_balanceNote->setText(
            online ? text("Saldo terakhir dari server; diperiksa kembali saat bayar.",
                          "Last server balance; checked again at payment.")
                   : text("Saldo cache. Penukaran tidak tersedia saat offline.",
                          "Cached balance. Redemption is unavailable offline."));
    }
    // takeAt() hands over the layout item but not its widget's deletion, so both are deleted
    // before the rows are built again.
    while (QLayoutItem *item = m_history->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!member)
        return;
    // The language is found by passing both codes through text() and looking at which one comes
    // back.
    const bool english = text("id", "en") == QLatin1String("en");
    for (const Json &event : std::as_const(m_data.history)) {
        const QString kind = valueText(event, "kind");
        // An empty kind is passed on as no value, so the label function handles it as absent.
        auto *row = new BdListTile(
            QIcon(),
            loyaltyEventLabel(kind.isEmpty() ? std::nullopt : std::optional<QString>(kind), english)
                + QStringLiteral("  ") + valueText(event, "points"));
        row->setObjectName(QStringLiteral("loyaltyHistoryRow"));
        row->setSubtitle(valueText(event, "created_at") + QLatin1Char('\n')
                         + valueText(event, "reason"));
        row->setTrailing(new QLabel(valueText(event, "balance_after")));
        m_history->addWidget(row);
    }
}
