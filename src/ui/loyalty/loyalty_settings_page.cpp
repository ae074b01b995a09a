/*
 * Lets a manager view and change the points program. The constructor reads the manager once;
 * without one it shows a notice and builds no form, so load() and save() must return early in that
 * case. load() fills the fields and m_version, and save() checks the numbers, sends them with that
 * version and loads again on success. Visibility and enabled state are decided in render(), which
 * runs after each change of message, loading state, switch or connection.
 */
#include "ui/loyalty/loyalty_settings_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/provider_container.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/loyalty/loyalty_actions.h"
#include "application/loyalty/loyalty_manager_provider.h"
#include "application/loyalty/loyalty_repository_provider.h"
#include "domain/sale/loyalty_record.h"
#include "ui/common/settings_detail_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// program[key] as a whole number, or the fallback when it is missing or not a number.
qint64 wholeOr(const std::optional<Json> &program, const char *key, qint64 fallback)
{
    if (!program || !program->is_object())
        return fallback;
    const auto it = program->find(key);
    if (it == program->end() || !it->is_number())
        return fallback;
    // Whole numbers are read directly, because a detour through double would lose digits above
    // 2^53.
    if (it->is_number_integer() || it->is_number_unsigned())
        return it->get<qint64>();
    // A fraction is cut towards zero: 40.9 becomes 40 and -2.7 becomes -2. Infinity and NaN have
    // no whole value and give the fallback.
    const double value = std::trunc(it->get<double>());
    return std::isfinite(value) ? qint64(value) : fallback;
}

// A field's whole number; empty or unreadable text counts as 0.
qint64 fieldNumber(const BdTextField *field)
{
    bool ok = false;
    // " 250 " reads as 250. Text too long for 64 bits fails to convert and gives 0, which save()
    // then refuses as below 1.
    const qint64 value = field->text().trimmed().toLongLong(&ok);
    return ok ? value : 0;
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

LoyaltySettingsPage::LoyaltySettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_manager(container.read(loyaltyManagerProvider))
{
    setObjectName(QStringLiteral("loyaltySettingsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!m_manager) {
        auto *notice = label(AppTextRole::BodyLarge, "loyaltyManagersOnly");
        notice->setAlignment(Qt::AlignCenter);
        notice->setText(text("Pengaturan Loyalty hanya untuk Owner dan Admin.",
                             "Loyalty settings are for owners and admins only."));
        layout->addWidget(notice, 1);
        // Leaving here also skips the connectivity listener, so render() is never called on
        // widgets that were not built.
        return;
    }

    auto *heading = label(AppTextRole::TitleMedium, "loyaltyProgramHeading");
    heading->setText(text("Program poin pelanggan", "Customer points program"));
    auto *intro = label(AppTextRole::BodyMedium, "loyaltyProgramIntro");
    AppTheme::setTextTone(intro, AppTextTone::Muted);
    intro->setText(text("Satu saldo lintas cabang. Perubahan aturan berlaku untuk transaksi "
                        "berikutnya.",
                        "One balance across branches. Rule changes apply to future sales."));
    m_progress = new QProgressBar;
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_message = label(AppTextRole::BodyMedium, "loyaltySettingsMessage");
    AppTheme::setTextTone(m_message, AppTextTone::Error);
    m_offline = label(AppTextRole::BodyMedium, "loyaltySettingsOffline");
    m_offline->setText(text("Pengaturan memerlukan koneksi internet.",
                            "Settings require an internet connection."));
    m_enabledSwitch = new BdSwitchTile(text("Aktifkan program", "Enable program"));
    m_enabledSwitch->setObjectName(QStringLiteral("loyaltyEnabledSwitch"));
    // The switch only changes m_enabled, which save() sends later; render() writes the same value
    // back to the tile.
    m_enabledSwitch->setOnChanged([this](bool on) {
        m_enabled = on;
        render();
    });
    m_earnEvery =
        numberField("loyaltyEarnEvery", text("Belanja untuk 1 poin (Rp)", "Spend per point (Rp)"));
    m_redeemValue = numberField("loyaltyRedeemValue", text("Nilai penukaran 1 poin (Rp)",
                                                           "Redemption value per point (Rp)"));
    m_minimumRedeem = numberField("loyaltyMinimumRedeem",
                                  text("Minimum poin ditukar", "Minimum redemption points"));
    m_maximumPercent =
        numberField("loyaltyMaximumPercent", text("Maksimum potongan (%)", "Maximum discount (%)"));
    m_save = new BdButton(text("Simpan program", "Save program"), BdButtonVariant::Primary);
    m_save->setObjectName(QStringLiteral("loyaltySave"));
    m_save->setOnPressed([this] { save(); });
    m_reload = new BdButton(text("Muat ulang", "Reload"), BdButtonVariant::Text);
    m_reload->setObjectName(QStringLiteral("loyaltyReload"));
    m_reload->setOnPressed([this] { load(); });
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_save);
    row->addWidget(m_reload);
    row->addStretch(1);
    m_versionLabel = label(AppTextRole::BodySmall, "loyaltyVersion");
    AppTheme::setTextTone(m_versionLabel, AppTextTone::Muted);

    layout->addWidget(new SettingsDetailBody(
        {heading, intro, m_progress, m_message, m_offline, m_enabledSwitch, m_earnEvery,
         m_redeemValue, m_minimumRedeem, m_maximumPercent, buttons, m_versionLabel}));
    // A change of connection only redraws the page, showing or hiding the notice and switching the
    // save button. It does not reload, so typed values stay.
    container.listen<bool>(isOnlineProvider, this, [this](const bool &) { render(); });
    render();
}

QWidget *LoyaltySettingsPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Loyalty");
    // The page is created without a parent and handed to the shell as its body.
    options.body = new LoyaltySettingsPage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

QString LoyaltySettingsPage::text(const char *indonesian, const char *english) const
{
    return loyaltyText(m_container, QString::fromUtf8(indonesian), QString::fromUtf8(english));
}

BdTextField *LoyaltySettingsPage::numberField(const char *name, const QString &label)
{
    auto *field = new BdTextField;
    field->setObjectName(QString::fromLatin1(name));
    field->setLabel(label);
    // save() does not lean on these two settings; it checks each number again before sending.
    field->setInputFormatters({BdInputFormatters::digitsOnly()});
    field->setKeyboardType(Qt::ImhDigitsOnly);
    return field;
}

void LoyaltySettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loads on the first show only, since another load on returning would overwrite unsaved input.
    if (!std::exchange(m_started, true))
        load();
}

void LoyaltySettingsPage::load()
{
    // m_manager is the value from construction. The provider is read again because the signed-in
    // user may no longer be a manager.
    if (!m_manager || !m_container.read(loyaltyManagerProvider))
        return;
    // Disables the fields first, so nothing can be typed that the answer would then overwrite.
    setLoading(true);
    whenFinished(
        LoyaltyActions::program(m_container), this,
        [this](const QFuture<std::optional<Json>> &done) {
            try {
                // Throws if the request failed, before anything below is touched, so the previous
                // values and version survive a failed reload.
                const std::optional<Json> program = resultOf(done);
                // With no program stored yet the version is 0, the switch is off and the fields
                // show the fallbacks. Going by their labels, these mean one point per Rp 20,000
                // spent, worth Rp 200, so the minimum of 100 points is worth Rp 20,000.
                m_version = wholeOr(program, "version", 0);
                m_enabled = program && LoyaltyRecord::enabledFlag(*program);
                m_earnEvery->setText(QString::number(wholeOr(program, "earn_every", 20000)));
                m_redeemValue->setText(QString::number(wholeOr(program, "redeem_value", 200)));
                m_minimumRedeem->setText(QString::number(wholeOr(program, "minimum_redeem", 100)));
                m_maximumPercent->setText(QString::number(wholeOr(program, "maximum_percent", 40)));
                // Never set back, so after one success a failed reload leaves the form editable.
                // If the first load fails, the fields stay disabled and only the reload button is
                // left.
                m_loaded = true;
                setMessage({});
            } catch (const std::exception &) {
                setMessage(text("Gagal memuat aturan.", "Could not load rules."));
            }
            setLoading(false);
        });
}

void LoyaltySettingsPage::save()
{
    // Role and connection can change between the last redraw and the press, so both are checked
    // again; the method then returns without a message.
    if (!m_manager || !m_container.read(loyaltyManagerProvider)
        || !m_container.read(isOnlineProvider))
        return;
    // The upper limit is 2147483647, the largest signed 32-bit value, although the fields are read
    // as 64-bit.
    constexpr qint64 largest = std::numeric_limits<qint32>::max();
    const qint64 earnEvery = fieldNumber(m_earnEvery);
    const qint64 redeemValue = fieldNumber(m_redeemValue);
    const qint64 minimumRedeem = fieldNumber(m_minimumRedeem);
    const qint64 maximumPercent = fieldNumber(m_maximumPercent);
    for (const qint64 value : {earnEvery, redeemValue, minimumRedeem, maximumPercent}) {
        // An empty field arrives as 0 and fails the first test; a percentage of 100 passes and 101
        // fails. The first failure ends the save, and nothing is sent.
        if (value < 1 || value > largest || maximumPercent > 100) {
            setMessage(text("Isi angka positif. Batas persentase 1–100.",
                            "Enter positive integers. Percentage must be 1–100."));
            return;
        }
    }
    setLoading(true);
    // Each press makes a new request id, so a retry goes out as a separate request. The expected
    // version is the one from the last successful load, which ties the edit to the rules the
    // manager was looking at.
    const Json body{{"request_id", IdGen::v4()},
                    {"expected_version", m_version},
                    {"enabled", m_enabled},
                    {"earn_every", earnEvery},
                    {"redeem_value", redeemValue},
                    {"minimum_redeem", minimumRedeem},
                    {"maximum_percent", maximumPercent}};
    // Success loads again, which brings in the new version; without that the next save would still
    // send the old one. After a failure only the message changes, and the typed values stay for
    // another try.
    bdRunUseCase(this, LoyaltyActions::configure(m_container, body),
                 BdOutcome<void>{.busy = [this](bool busy) { setLoading(busy); },
                                 .success = text("Program disimpan.", "Program saved."),
                                 .done = [this] { load(); },
                                 .describe = bdSays(text("Gagal menyimpan. Muat ulang untuk "
                                                         "memeriksa perubahan aturan.",
                                                         "Could not save. Reload to check for "
                                                         "rule changes.")),
                                 .show = [this](const QString &problem) { setMessage(problem); }});
}

void LoyaltySettingsPage::setMessage(const QString &message)
{
    // The text must be set before render(), which shows or hides the label by whether it is empty.
    // Passing an empty string therefore hides it.
    m_message->setText(message);
    render();
}

void LoyaltySettingsPage::setLoading(bool loading)
{
    m_loading = loading;
    render();
}

void LoyaltySettingsPage::render()
{
    const bool online = m_container.read(isOnlineProvider);
    // Editing needs a successful load and no request in progress. Saving also needs a connection,
    // while reloading needs only that nothing is running, so it stays available offline and after
    // a failed first load.
    const bool editable = m_loaded && !m_loading;
    m_progress->setVisible(m_loading);
    m_message->setVisible(!m_message->text().isEmpty());
    m_offline->setVisible(!online);
    m_enabledSwitch->setValue(m_enabled);
    m_enabledSwitch->setEnabled(editable);
    for (BdTextField *field : {m_earnEvery, m_redeemValue, m_minimumRedeem, m_maximumPercent})
        field->setEnabled(editable);
    m_save->setEnabled(editable && online);
    m_reload->setEnabled(!m_loading);
    m_versionLabel->setText(text("Versi aturan", "Rule version") + QStringLiteral(": ")
                            + QString::number(m_version));
}
