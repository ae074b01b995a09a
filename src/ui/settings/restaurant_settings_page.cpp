/*
 * Builds the form that edits the restaurant settings and stores them on request. A spinner, a load
 * error and the form share one stack, and renderLoad() picks between them. The switches and
 * selects write to m_state and call render(), which pushes m_state back into the controls. The two
 * percentage fields work differently: their text stays in the fields until save() parses it.
 * save() checks the input, puts the parsed numbers into a copy of m_state and hands its writes to
 * the settings actions, while setBusy() keeps a second save out.
 */
#include "ui/settings/restaurant_settings_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/settings/payment_methods.h"
#include "application/settings/settings_providers.h"
#include "application/settings/settings_actions.h"
#include "ui/common/settings_detail_layout.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// A cast from a plain number, so the compiler does not check that BdIcon has a named value for it.
constexpr BdIcon saveIcon = static_cast<BdIcon>(0xe161);
// These two are the values kept in m_state.selfOrderPaymentMode, not the texts on screen. render()
// and save() compare against them, so the select's items must carry exactly the same strings.
const QString cashier = QStringLiteral("Cashier");
const QString live = QStringLiteral("Live");

// Puts the widgets in one column, top to bottom in list order. Adding them to the layout makes the
// host their parent, so they are deleted along with it.
QWidget *stacked(QList<QWidget *> children)
{
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *child : children)
        layout->addWidget(child);
    return host;
}

QLabel *note(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, AppTextRole::BodySmall);
    AppTheme::setTextTone(label, AppTextTone::Muted);
    return label;
}

// Limits typing to three digits. That lets 100 in but also 999, so the range is checked later, by
// parsePercentage() in save().
BdTextField *percentField(const QString &label, const QString &hint)
{
    auto *field = new BdTextField;
    field->setLabel(label);
    field->setHint(hint);
    field->setKeyboardType(Qt::ImhDigitsOnly);
    field->setInputFormatters({BdInputFormatters::digitsOnly(), BdInputFormatters::lengthLimit(3)});
    auto *suffix = new QLabel(QStringLiteral("%"));
    AppTheme::setTextTone(suffix, AppTextTone::Muted);
    field->setSuffix(suffix);
    return field;
}

} // namespace

RestaurantSettingsPage::RestaurantSettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("restaurantSettingsPage"));
    m_stack = new QStackedLayout(this);
    m_spinner = new QWidget;
    (new QVBoxLayout(m_spinner))->addWidget(new BdLoading, 0, Qt::AlignCenter);
    // The first widget added to a QStackedLayout becomes the current one, so the spinner shows
    // until renderLoad() decides otherwise.
    m_stack->addWidget(m_spinner);
    m_failed = new QLabel(QStringLiteral("Pengaturan restoran tidak dapat dimuat."));
    m_failed->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_failed);

    m_tax = new BdSwitchTile(QStringLiteral("Pajak / PB1 otomatis"));
    m_tax->setSubtitle(QStringLiteral("Tambahkan pajak secara otomatis ke pesanan."));
    // The handler stores the new value before it redraws, because render() reads the switches'
    // values back from m_state. The redraw is also what locks or unlocks the percentage field next
    // to the switch.
    m_tax->setOnChanged([this](bool on) {
        m_state.taxEnabled = on;
        render();
    });
    m_taxField = percentField(QStringLiteral("Persentase pajak"), QStringLiteral("Contoh: 10"));
    m_taxField->setObjectName(QStringLiteral("taxPercentField"));
    m_service = new BdSwitchTile(QStringLiteral("Service charge otomatis"));
    m_service->setSubtitle(QStringLiteral("Tambahkan biaya layanan secara otomatis ke pesanan."));
    m_service->setOnChanged([this](bool on) {
        m_state.serviceEnabled = on;
        render();
    });
    m_serviceField =
        percentField(QStringLiteral("Persentase service charge"), QStringLiteral("Contoh: 5"));
    m_serviceField->setObjectName(QStringLiteral("servicePercentField"));

    m_mode = new BdSelect;
    m_mode->setObjectName(QStringLiteral("selfOrderModeSelect"));
    m_mode->setLabel(QStringLiteral("Mode pembayaran web order"));
    // Each item pairs the visible text with the stored value. A stored Live mode needs its item
    // here to be shown, although the handler below turns down choosing it.
    m_mode->setItems({{QStringLiteral("Bayar di kasir"), cashier},
                      {QStringLiteral("Midtrans Sandbox"), QStringLiteral("Sandbox")},
                      {QStringLiteral("Midtrans Live — menunggu UAT"), live}});
    m_mode->setOnChanged([this](const QVariant &value) {
        // Live stays locked: it shows when stored but cannot be chosen.
        if (value.toString() == live)
            return;
        m_state.selfOrderPaymentMode = value.toString();
        render();
    });
    // Its items are not set here: render() fills them from the active payment methods whenever it
    // runs.
    m_method = new BdSelect;
    m_method->setObjectName(QStringLiteral("selfOrderMethodSelect"));
    m_method->setLabel(QStringLiteral("Masuk ke metode/akun"));
    m_method->setHint(QStringLiteral("Pilih akun penerimaan"));
    m_method->setOnChanged([this](const QVariant &value) {
        m_state.selfOrderReceiptPaymentMethod = value.toString();
        render();
    });
    // The select and its note share one host, so render() can hide both with a single call.
    m_methodBlock =
        stacked({m_method, note(QStringLiteral("Pembayaran berstatus Paid akan dicatat ke akun ini "
                                               "tanpa menagih pelanggan kembali di kasir."))});
    m_kitchen = new BdSwitchTile(QStringLiteral("Cetak tiket otomatis"));
    m_kitchen->setSubtitle(QStringLiteral("Cetak tiket tanpa harga saat pesanan disimpan atau "
                                          "transaksi langsung dikonfirmasi."));
    m_kitchen->setOnChanged([this](bool on) {
        m_state.kitchenAutoPrint = on;
        render();
    });
    m_save = new BdButton(QStringLiteral("Simpan Pengaturan"), BdButtonVariant::Primary);
    m_save->setObjectName(QStringLiteral("restaurantSave"));
    m_save->setIcon(BdIcons::icon(saveIcon));

    m_form = new SettingsDetailBody(
        {new SettingsSectionCard(BdIcons::icon(BdIcon::Receipt), QStringLiteral("Pajak & layanan"),
                                 QStringLiteral("Nilai ini menjadi default keranjang baru. Kasir "
                                                "tetap dapat mengubahnya sebelum pembayaran."),
                                 stacked({m_tax, m_taxField, m_service, m_serviceField})),
         new SettingsSectionCard(
             BdIcons::icon(BdIcon::QrCode), QStringLiteral("Pembayaran Self Order"),
             QStringLiteral("Tentukan bagaimana pembayaran dari pesanan QR diproses dan dicatat."),
             stacked({m_mode,
                      note(QStringLiteral("Mode Live tetap dikunci sampai seluruh skenario "
                                          "pembayaran lulus UAT.")),
                      m_methodBlock})),
         new SettingsSectionCard(BdIcons::icon(BdIcon::Print), QStringLiteral("Printer dapur"),
                                 QStringLiteral("Atur pencetakan tiket untuk membantu alur kerja "
                                                "dapur saat pesanan masuk."),
                                 m_kitchen),
         m_save});
    m_stack->addWidget(m_form);
    // Gives the save button its press handler, which it has not had up to here.
    setBusy(false);

    // Settings that arrive later go through renderLoad(), while a change in the payment methods
    // needs just render(), since it affects the choices and not the stored settings. Both
    // listeners are tied to this page.
    m_container.listen<std::shared_ptr<FutureNotifier<RestaurantSettings>>>(
        restaurantSettingsProvider, this, [this](const auto &) { renderLoad(); });
    m_container.listen<std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>>>(
        activePaymentMethodsProvider, this, [this](const auto &) { render(); });
    // Handles settings that are already loaded when the page is built, so the form does not have
    // to wait for the next change.
    renderLoad();
}

QWidget *RestaurantSettingsPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Operasional Restoran");
    options.body = new RestaurantSettingsPage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// Moves the page from spinner or error to the form once, on the first value. After that it returns
// at once, so a reload, such as the one after a save, cannot overwrite what the user is typing.
void RestaurantSettingsPage::renderLoad()
{
    if (m_loaded)
        return;
    const AsyncValue<RestaurantSettings> &loaded =
        m_container.read(restaurantSettingsProvider)->state();
    if (loaded.hasValue()) {
        m_loaded = true;
        m_state = loaded.value();
        // The fields get their text here and not in render(), which runs on each switch change and
        // would wipe digits that have been typed but not saved.
        m_taxField->setText(QString::number(m_state.taxPercentage));
        m_serviceField->setText(QString::number(m_state.servicePercentage));
        m_stack->setCurrentWidget(m_form);
        render();
    } else {
        // The error text shows only when loading has ended. An error with a new attempt still
        // running shows the spinner.
        m_stack->setCurrentWidget(loaded.hasError() && !loaded.isLoading() ? m_failed : m_spinner);
    }
}

// Brings the controls in line with m_state and may run at any time, even before the settings are
// loaded, when it draws the default state into the hidden form.
void RestaurantSettingsPage::render()
{
    m_tax->setValue(m_state.taxEnabled);
    m_service->setValue(m_state.serviceEnabled);
    m_kitchen->setValue(m_state.kitchenAutoPrint);
    // A switched-off charge keeps its percentage on screen, but read-only, so the number is still
    // there when the charge is switched on again.
    m_taxField->setReadOnly(!m_state.taxEnabled);
    m_serviceField->setReadOnly(!m_state.serviceEnabled);
    m_mode->setValue(m_state.selfOrderPaymentMode);
    const AsyncValue<QList<SettingPaymentMethod>> &active =
        m_container.read(activePaymentMethodsProvider)->state();
    // While the methods are loading or have failed the list is empty, so the select has no items
    // and shows its hint. m_state keeps the stored method meanwhile.
    const QList<SettingPaymentMethod> methods =
        active.hasValue() ? active.value() : QList<SettingPaymentMethod>();
    QList<BdSelectItem> items;
    bool chosenIsActive = false;
    for (const SettingPaymentMethod &method : methods) {
        items.append({method.label, method.name});
        // An empty optional equals no name, so the flag stays false without a stored method and
        // the dereference below runs only when there is one.
        chosenIsActive |= method.name == m_state.selfOrderReceiptPaymentMethod;
    }
    m_method->setItems(items);
    // A stored method that is no longer active stays chosen but shows the hint.
    m_method->setValue(chosenIsActive ? QVariant(*m_state.selfOrderReceiptPaymentMethod)
                                      : QVariant());
    // Payment at the cashier needs no receiving account, so the block is hidden in that mode. The
    // chosen method stays in m_state and returns when the mode changes back.
    m_methodBlock->setVisible(m_state.selfOrderPaymentMode != cashier);
}

// Busy and the press handler change together: while a save runs the button has an empty handler,
// and afterwards it gets a new one that calls save().
void RestaurantSettingsPage::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setLoading(busy);
    m_save->setOnPressed(busy ? BdButton::Handler() : BdButton::Handler([this] { save(); }));
}

void RestaurantSettingsPage::save()
{
    // save() is public and can be called without the button, so the missing handler alone would
    // not stop a second run.
    if (m_busy)
        return;
    // Both fields must parse even if their switches are off, since both numbers are written each
    // time.
    const std::optional<int> tax = parsePercentage(m_taxField->text());
    const std::optional<int> service = parsePercentage(m_serviceField->text());
    if (!tax || !service) {
        BdSnackbar::error(this, QStringLiteral("Persentase harus antara 0 sampai 100"));
        return;
    }
    // With the mode Sandbox and no method chosen, the save stops here. With Cashier the method may
    // stay empty.
    if (m_state.selfOrderPaymentMode != cashier && !m_state.selfOrderReceiptPaymentMethod) {
        BdSnackbar::error(this, QStringLiteral("Pilih akun penerimaan pembayaran Self Order"));
        return;
    }
    setBusy(true);
    // The parsed numbers go into a copy, so m_state keeps the loaded percentages. A later save
    // reads the fields again and does not depend on them.
    RestaurantSettings next = m_state;
    next.taxPercentage = *tax;
    next.servicePercentage = *service;
    // The busy callback leads back to setBusy(), which makes the button usable again when the run
    // reports that it has ended.
    bdRunUseCase(this, SettingsActions::store(m_container, next.writes()),
                 BdOutcome<void>{.busy = [this](bool busy) { setBusy(busy); },
                                 .success = QStringLiteral("Pengaturan restoran disimpan"),
                                 .describe = bdSays(QStringLiteral("Gagal menyimpan pengaturan"))});
}
