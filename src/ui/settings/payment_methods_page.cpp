/*
 * Shows a tenant's payment methods in two cards, sorted by whether the method's name is a built-in
 * one. The constructor listens to the methods and the accounts, and a change in either runs
 * render(), which throws away all rows and builds them again from the current provider state. A
 * tap on a row opens the edit form, and the switch at its end writes the new status through
 * SettingsActions. Neither changes a row directly: the list redraws when its provider reports the
 * change. shellPage() puts the page in the app frame with the button that adds a method.
 */
#include "ui/settings/payment_methods_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/account_display_name.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_clear_layout.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_tappable.h"
#include "application/settings/payment_methods.h"
#include "application/finance/finance_providers.h"
#include "application/settings/settings_providers.h"
#include "application/settings/settings_actions.h"
#include "ui/settings/payment_method_form_page.h"
#include "ui/common/settings_detail_layout.h"
#include "ui/settings/widgets/tap_switch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Returns a label without a parent, so the caller has to add it to a layout, which then takes it
// into the widget tree.
QLabel *muted(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, AppTextRole::BodySmall);
    AppTheme::setTextTone(label, AppTextTone::Muted);
    return label;
}

// Maps account id to display name from whatever the accounts provider holds now. With no value yet
// the map is empty and subtitle() shows "-" for a set account; the accounts listener redraws the
// page once they arrive.
QHash<QString, QString> accountNamesOf(ProviderContainer &container)
{
    QHash<QString, QString> names;
    const AsyncValue<QList<Account>> &accounts = container.read(accountsProvider)->state();
    if (accounts.hasValue())
        for (const Account &account : accounts.value())
            names.insert(account.id, titleCaseDisplayName(account.name, account.id));
    return names;
}

} // namespace

namespace PaymentMethodText {

// The match is exact and case-sensitive: "cash" gives "Tunai", while "qris", "Cash" and an empty
// type all give "Non-tunai".
QString typeLabel(const QString &type)
{
    return type == QLatin1String("cash") ? QStringLiteral("Tunai") : QStringLiteral("Non-tunai");
}

// Looks at the stored name, not the label shown, so a new label does not move a method to the
// other card. render() picks the card with it and rowFor() the badge, which keeps the two in step.
bool isBuiltIn(const QString &name)
{
    static const QStringList builtIn{QStringLiteral("cash"), QStringLiteral("qris"),
                                     QStringLiteral("transfer"), QStringLiteral("debit"),
                                     QStringLiteral("credit")};
    return builtIn.contains(name);
}

// For type "cash", account "a1" and a map from "a1" to "Kas" this gives "Tunai • Akun: Kas". An id
// missing from the map gives "Akun: -", so a set account that cannot be named still differs from
// one that was never set.
QString subtitle(const SettingPaymentMethod &method, const QHash<QString, QString> &accountNames)
{
    // An absent account and an empty id are folded into one case here, and both read as not set.
    const QString account = method.receiptAccount.value_or(QString());
    return typeLabel(method.type) + QStringLiteral(" • ")
           + (account.isEmpty()
                  ? QStringLiteral("Akun terima belum diatur")
                  : QStringLiteral("Akun: ") + accountNames.value(account, QStringLiteral("-")));
}

} // namespace PaymentMethodText

PaymentMethodsPage::PaymentMethodsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("paymentMethodsPage"));
    // Returns the card and hands the layout of its rows back through the reference. render() keeps
    // that layout to refill it, while the card with its title and description is built only once.
    const auto card = [](const QString &title, const QString &description, QVBoxLayout *&rows,
                         BdIcon icon) {
        auto *host = new QWidget;
        rows = new QVBoxLayout(host);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        return new SettingsSectionCard(BdIcons::icon(icon), title, description, host);
    };
    m_builtIn = card(QStringLiteral("Metode bawaan"),
                     QStringLiteral("Aktifkan metode yang diterima dan tentukan akun "
                                    "penerimaannya untuk pencatatan keuangan."),
                     m_builtInRows, BdIcon::Payments);
    m_custom = card(QStringLiteral("Metode kustom"),
                    QStringLiteral("Tambahkan dompet digital, transfer bank, atau metode lain "
                                   "yang digunakan usaha Anda."),
                    m_customRows, BdIcon::AccountBalanceWallet);
    auto *content = new SettingsDetailBody({m_builtIn, m_custom});
    m_async = new BdAsyncView(content);
    m_async->setOnRetry(retryOf(m_container, paymentMethodsAllProvider));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_async);
    // One generic lambda serves two listeners with different value types. It ignores the value it
    // gets because render() reads both providers afresh.
    const auto redraw = [this](const auto &) { render(); };
    m_container.listen<std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>>>(
        paymentMethodsAllProvider, this, redraw);
    m_container.listen<std::shared_ptr<FutureNotifier<QList<Account>>>>(accountsProvider, this,
                                                                        redraw);
    // Draws the state the providers already have, without counting on a first call from the
    // listeners.
    render();
}

// The button's handler holds a plain pointer to the page. Both are handed to the same shell, the
// page as its body and the button as one of its actions.
QWidget *PaymentMethodsPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new PaymentMethodsPage(context.container);
    auto *add = new BdButton(QStringLiteral("+ Tambah"), BdButtonVariant::Text);
    add->setObjectName(QStringLiteral("addPaymentMethodButton"));
    add->setExpand(false);
    add->setOnPressed([page] { page->openForm(std::nullopt); });
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(24);
    AppShellOptions options;
    options.title = QStringLiteral("Metode Pembayaran");
    options.body = page;
    options.actions = {divider, add};
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

void PaymentMethodsPage::render()
{
    const AsyncValue<QList<SettingPaymentMethod>> &methods =
        m_container.read(paymentMethodsAllProvider)->state();
    // The rows are built in the callback because it receives the list itself, so nothing inside
    // has to deal with a loading or failed state.
    m_async->setValue(methods, [this](const QList<SettingPaymentMethod> &all) {
        // Later puts off deleting the old widgets. A redraw can follow from a row's own switch,
        // whose handler may still be running.
        bdClearLayout(m_builtInRows, BdClear::Later);
        bdClearLayout(m_customRows, BdClear::Later);
        // Holds plain pointers to the rows just taken out, so it must be emptied along with the
        // layouts or rowOf() would hand out dead rows.
        m_rows.clear();
        const QHash<QString, QString> names = accountNamesOf(m_container);
        for (const SettingPaymentMethod &method : all) {
            QVBoxLayout *rows =
                PaymentMethodText::isBuiltIn(method.name) ? m_builtInRows : m_customRows;
            // A line goes in only before a row that follows another: three methods give three rows
            // and two lines, none at the top or bottom. This needs the layouts to be empty when
            // the loop starts.
            if (rows->count() > 0) {
                auto *line = new QFrame;
                line->setFrameShape(QFrame::HLine);
                rows->addWidget(line);
            }
            QWidget *row = rowFor(method, names);
            // With a repeated name both rows are shown, but rowOf() finds only the later one.
            m_rows.insert(method.name, row);
            rows->addWidget(row);
        }
        // Checked after the loop, when a count of zero means that no method fell into this card.
        // The hint sits in the same layout as the rows, so the next redraw clears it too.
        if (m_builtInRows->count() == 0)
            m_builtInRows->addWidget(muted(QStringLiteral(
                "Metode bawaan tidak tersedia pada data ini. Anda tetap dapat menggunakan metode "
                "kustom.")));
        if (m_customRows->count() == 0) {
            QLabel *empty = muted(QStringLiteral("Belum ada metode kustom. Tambah lewat tombol "
                                                 "\"+ Tambah\" di kanan atas."));
            empty->setObjectName(QStringLiteral("customEmpty"));
            m_customRows->addWidget(empty);
        }
    });
}

QWidget *PaymentMethodsPage::rowFor(const SettingPaymentMethod &method,
                                    const QHash<QString, QString> &accountNames)
{
    auto *row = new TapRow;
    row->setObjectName(QStringLiteral("paymentMethodRow"));
    // The handler keeps its own copy, since the provider may replace its list before the tap. The
    // form opens with the values this row was built from.
    const SettingPaymentMethod shown = method;
    row->setOnTap([this, shown] { openForm(shown); });
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    // A name too long for the row ends in an ellipsis before the badge, which stays whole.
    auto *title = new BdElidedLabel(AppTextRole::TitleSmall, 1);
    title->setObjectName(QStringLiteral("methodLabel"));
    title->setText(method.label);
    titleRow->addWidget(title);
    if (!PaymentMethodText::isBuiltIn(method.name)) {
        auto *badge = new QLabel(QStringLiteral("Kustom"));
        badge->setObjectName(QStringLiteral("customBadge"));
        AppTheme::setTextRole(badge, AppTextRole::LabelSmall);
        // name() gives the colour as #rrggbb without alpha, a form the style sheet accepts:
        // 0xff336699 becomes "#336699".
        badge->setStyleSheet(
            QStringLiteral("QLabel { border-radius: 8px; padding: 1px 8px; "
                           "background: %1; }")
                .arg(QColor::fromRgba(AppTheme::current().colors.primaryContainer).name()));
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        titleRow->addWidget(badge);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    QLabel *subtitle = muted(PaymentMethodText::subtitle(method, accountNames));
    subtitle->setObjectName(QStringLiteral("methodSubtitle"));
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    // Any status other than exactly "Active" shows as off, and a tap then asks for active.
    const bool active = method.status == QLatin1String("Active");
    const QString name = method.name;
    // The value to write is fixed when the row is built, so a second tap before the redraw asks
    // for the same state again instead of undoing the first.
    line->addWidget(new TapSwitch(active, [this, name, active] {
        // Every list of methods follows the table; a failed write leaves the switch as stored.
        (void)SettingsActions::setPaymentActive(m_container, name, !active);
    }));
    return row;
}

// The form's closing result is not used here; a saved or deleted method shows up through the
// listener on the methods.
void PaymentMethodsPage::openForm(const std::optional<SettingPaymentMethod> &method)
{
    PushedPage::push(this, new PaymentMethodFormPage(m_container, method));
}
