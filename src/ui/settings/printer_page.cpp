/*
 * Lets the user choose the Bluetooth driver and the printer, and print a test page. The stored
 * driver and printer address live in providers, while the found devices and the scanning and
 * testing flags live in the page. render() turns both into labels, button states and the visible
 * list, so each action changes state first and redraws after. Scans and test prints run
 * asynchronously and end in callbacks that reset their flag. Saving a choice redraws the page
 * through the provider listeners.
 */
#include "ui/settings/printer_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/settings/settings_actions.h"
#include "ui/common/settings_detail_layout.h"
#include "application/services/printer/printer_providers.h"
#include "application/services/printer/thermal_printer_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr BdIcon connectorIcon = static_cast<BdIcon>(0xe1a7);
constexpr BdIcon searchingIcon = static_cast<BdIcon>(0xe1aa);

// Everything but Classic counts as BLE, so a driver added to the enum gets the BLE wording and
// icon unless it is excluded here.
bool isBle(PrinterDriver driver)
{
    return driver != PrinterDriver::Classic;
}

// Returns a label without a parent; the layout it is added to brings it into the widget tree.
QLabel *small(const QString &text, AppTextTone tone)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, AppTextRole::BodySmall);
    AppTheme::setTextTone(label, tone);
    return label;
}

} // namespace

// Builds the widgets once and leaves the texts that depend on the driver or the stored printer to
// render(). No scan starts here; showEvent() sees to that.
PrinterPage::PrinterPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("printerPage"));
    m_drivers = new BdRadioGroup;
    m_drivers->setObjectName(QStringLiteral("printerDriverGroup"));
    // Each option carries its driver's key as its value. The change handler turns the key back
    // into a driver with fromKey(), and render() marks the stored driver by the same key, so the
    // three places have to agree.
    m_drivers->setOptions(
        {{PrinterDriverX::key(PrinterDriver::Classic), QStringLiteral("Classic (SPP)"),
          QStringLiteral("Untuk printer yang dipasangkan (pair) lewat Bluetooth HP. Bekerja untuk "
                         "RPP02N mode baterai.")},
         {PrinterDriverX::key(PrinterDriver::BleStandard), QStringLiteral("BLE — Standar"),
          QStringLiteral("BLE bawaan: minta MTU besar, paket 64-byte.")},
         {PrinterDriverX::key(PrinterDriver::BleIssc), QStringLiteral("BLE — ISSC 20-byte"),
          QStringLiteral("BLE untuk modul ISSC (RPP02N direct-power dll): tanpa minta MTU, paket "
                         "20-byte. Coba ini bila nota berhenti di tengah.")}});
    m_drivers->setOnChanged(
        [this](const QVariant &value) { changeDriver(PrinterDriverX::fromKey(value.toString())); });
    auto *driverBody = new QWidget;
    auto *driverColumn = new QVBoxLayout(driverBody);
    driverColumn->setContentsMargins(0, 0, 0, 0);
    driverColumn->setSpacing(8);
    driverColumn->addWidget(small(QStringLiteral("Coba ganti driver bila printer gagal mencetak. "
                                                 "RPP02N direct-power: coba \"BLE — ISSC "
                                                 "20-byte\"."),
                                  AppTextTone::Muted));
    driverColumn->addWidget(m_drivers);

    auto *deviceBody = new QWidget;
    auto *deviceColumn = new QVBoxLayout(deviceBody);
    deviceColumn->setContentsMargins(0, 0, 0, 0);
    deviceColumn->setSpacing(8);
    auto *statusRow = new QHBoxLayout;
    // Starts empty, since render() at the end of the constructor sets the text.
    m_status = small(QString(), AppTextTone::Muted);
    m_status->setObjectName(QStringLiteral("printerStatus"));
    statusRow->addWidget(m_status, 1);
    m_scan = new BdButton(QStringLiteral("Scan"), BdButtonVariant::Text);
    m_scan->setObjectName(QStringLiteral("printerScan"));
    m_scan->setExpand(false);
    statusRow->addWidget(m_scan);
    deviceColumn->addLayout(statusRow);
    auto *listHost = new QWidget;
    // Holds three views in one place: the scan indicator, the hint for an empty list and the
    // device choices. render() shows exactly one of them at a time.
    m_listStack = new QStackedLayout(listHost);
    m_scanningView = new QWidget;
    auto *scanningColumn = new QVBoxLayout(m_scanningView);
    scanningColumn->setContentsMargins(12, 12, 12, 12);
    scanningColumn->addWidget(new BdLoading(14, 6), 0, Qt::AlignCenter);
    m_listStack->addWidget(m_scanningView);
    m_empty = small(QString(), AppTextTone::Default);
    m_empty->setObjectName(QStringLiteral("printerEmpty"));
    m_listStack->addWidget(m_empty);
    m_deviceGroup = new BdRadioGroup;
    m_deviceGroup->setObjectName(QStringLiteral("printerDeviceGroup"));
    m_deviceGroup->setOnChanged([this](const QVariant &value) { selectDevice(value.toString()); });
    m_listStack->addWidget(m_deviceGroup);
    deviceColumn->addWidget(listHost);

    // Title and description stay empty here because they change with the driver: a classic printer
    // is picked from the paired ones, a BLE printer from those detected.
    auto *deviceCard =
        new SettingsSectionCard(BdIcons::icon(BdIcon::Print), QString(), QString(), deviceBody);
    // render() writes to both labels without a null check. The card therefore has to create them
    // under these object names even for empty texts, and the lookup has to come before the first
    // render().
    m_cardTitle = deviceCard->findChild<QLabel *>(QStringLiteral("settingsSectionTitle"));
    m_cardDescription =
        deviceCard->findChild<QLabel *>(QStringLiteral("settingsSectionDescription"));
    m_test = new BdButton(QStringLiteral("Tes Cetak"), BdButtonVariant::Primary);
    m_test->setObjectName(QStringLiteral("printerTest"));
    m_test->setIcon(BdIcons::icon(BdIcon::Print));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SettingsDetailBody(
        {new SettingsSectionCard(BdIcons::icon(connectorIcon), QStringLiteral("Driver printer"),
                                 QStringLiteral("Pilih jenis koneksi yang sesuai dengan printer "
                                                "thermal Anda."),
                                 driverBody),
         deviceCard, m_test}));
    // A new printer or driver in the providers redraws the page wherever the change came from.
    // That is why selectDevice() does not redraw after a successful save.
    m_container.listen<std::optional<QString>>(printerMacProvider, this,
                                               [this](const auto &) { render(); });
    m_container.listen<PrinterDriver>(printerDriverProvider, this,
                                      [this](const auto &) { render(); });
    // Must come last, as it touches nearly every widget created above.
    render();
}

// The reload action stays pressable during a scan; loadDevices() then returns without starting a
// second one.
QWidget *PrinterPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new PrinterPage(context.container);
    auto *reload = new BdTopBarAction(BdIcons::icon(BdIcon::Refresh), QStringLiteral("Muat ulang"));
    reload->setOnPressed([page] { page->loadDevices(); });
    AppShellOptions options;
    options.title = QStringLiteral("Printer");
    options.body = page;
    options.actions = {reload};
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// Qt sends this event each time the widget is shown again, so the flag limits the automatic scan
// to the first time. The timer is bound to the page, and if the page is destroyed before it fires,
// the scan does not start.
void PrinterPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstShown)
        return;
    m_firstShown = true;
    // The first scan waits for the first frame.
    QTimer::singleShot(0, this, [this] { loadDevices(); });
}

// Derives the whole view from the providers and the page's own members and keeps no state of its
// own, so it can be called at any time and as often as needed.
void PrinterPage::render()
{
    const PrinterDriver driver = m_container.read(printerDriverProvider);
    const bool ble = isBle(driver);
    m_drivers->setValue(PrinterDriverX::key(driver));
    m_cardTitle->setText(ble ? QStringLiteral("Printer terdeteksi")
                             : QStringLiteral("Printer terpasang"));
    m_cardDescription->setText(
        ble ? QStringLiteral("Pindai lalu pilih printer yang akan digunakan untuk transaksi.")
            : QStringLiteral("Pilih printer Bluetooth yang sudah dipasangkan pada perangkat."));
    // Only the presence of an address matters for the status text. It says that a printer is
    // stored, not that it is connected or in the list below.
    const std::optional<QString> saved = m_container.read(printerMacProvider);
    m_status->setText(saved ? QStringLiteral("Printer aktif tersimpan")
                            : QStringLiteral("Belum ada printer dipilih"));
    if (m_scanning) {
        m_scan->setLabel(QStringLiteral("Memindai…"));
        m_scan->setLoading(true);
        // Takes the handler away while a scan runs, so the button does nothing until the other
        // branch sets it again.
        m_scan->setOnPressed({});
        m_listStack->setCurrentWidget(m_scanningView);
    } else {
        m_scan->setLoading(false);
        m_scan->setLabel(ble ? QStringLiteral("Scan") : QStringLiteral("Muat ulang"));
        m_scan->setIcon(BdIcons::icon(ble ? searchingIcon : BdIcon::Refresh));
        m_scan->setOnPressed([this] { loadDevices(); });
        // An empty list needs different advice by driver: a BLE printer has to be on and scanned
        // for, a classic one has to be paired in the phone's settings first.
        if (m_devices.isEmpty()) {
            m_empty->setText(ble ? QStringLiteral("Tidak ada perangkat. Pastikan printer menyala "
                                                  "lalu tekan Scan.")
                                 : QStringLiteral("Belum ada printer terpasang. Pasangkan (pair) "
                                                  "printer di pengaturan Bluetooth HP, lalu Muat "
                                                  "ulang."));
            m_listStack->setCurrentWidget(m_empty);
        } else {
            QList<BdRadioOption> options;
            // The address is the option's value, which selectDevice() receives. A device without a
            // name shows its address as title and again as description, so no choice is left
            // blank.
            for (const PrinterDeviceInfo &device : m_devices)
                options.append({device.address,
                                device.name.isEmpty() ? device.address : device.name,
                                device.address});
            m_deviceGroup->setOptions(options);
            // Without a stored printer the value is an empty string. If the stored printer was not
            // found, no option carries its address, though the status line still reports it as
            // stored.
            m_deviceGroup->setValue(saved.value_or(QString()));
            m_listStack->setCurrentWidget(m_deviceGroup);
        }
    }
    m_test->setLoading(m_testing);
    // Both branches are spelled out as Handler because the conditional operator needs a common
    // type, and a lambda and an empty handler have none.
    m_test->setOnPressed(m_testing ? BdButton::Handler() : BdButton::Handler([this] { test(); }));
}

// Runs one scan at a time: a call during a scan returns at once. The flag is set before the redraw
// so that the indicator is visible while the scan runs.
void PrinterPage::loadDevices()
{
    if (m_scanning)
        return;
    m_scanning = true;
    render();
    whenFinished(PrinterActions::scan(m_container), this, [this](QFuture<PrinterScan> done) {
        try {
            const PrinterScan scan = resultOf(done);
            // A refused permission empties the list, while a scan that throws leaves the devices
            // found before. After three devices were found, a refusal shows the empty hint and an
            // error keeps the three.
            if (!scan.permitted) {
                m_devices.clear();
                BdSnackbar::error(
                    this,
                    QStringLiteral("Izin Bluetooth ditolak. Aktifkan izin \"Perangkat di sekitar\" "
                                   "dan Lokasi di pengaturan aplikasi."));
            } else {
                m_devices = scan.devices;
            }
        } catch (const std::exception &) {
            BdSnackbar::error(this, QStringLiteral("Gagal memuat/memindai perangkat printer"));
        }
        // Reached after success, refusal and a caught error alike. It has to come before render(),
        // which would otherwise keep showing the scan indicator and leave the button without a
        // handler.
        m_scanning = false;
        render();
    });
}

// Looks up the name for the chosen address in the last scan. The address itself serves as the name
// only if no listed device has it; with a repeated address the first device wins.
void PrinterPage::selectDevice(const QString &address)
{
    QString name = address;
    for (const PrinterDeviceInfo &device : std::as_const(m_devices))
        if (device.address == address) {
            name = device.name;
            break;
        }
    try {
        // The driver is saved together with the address and name, so the stored printer goes with
        // the driver in use when it was chosen.
        savePrinter(m_container, m_container.read(printerDriverProvider), address, name);
    } catch (const std::exception &) {
        render(); // the stored choice stays as it was
    }
}

// Saves first and touches the list only if that worked. After a failure, render() marks the stored
// driver again and the devices already found stay.
void PrinterPage::changeDriver(PrinterDriver driver)
{
    try {
        savePrinterDriver(m_container, driver);
    } catch (const std::exception &) {
        render();
        return;
    }
    // These devices were listed for the previous driver: paired ones for Classic, detected ones
    // for BLE.
    m_devices.clear();
    render();
    loadDevices();
}

// Needs a stored printer and stops with a message before any work starts if there is none. During
// a test the button has no handler, because render() removes it while m_testing is true.
void PrinterPage::test()
{
    if (!m_container.read(printerMacProvider)) {
        BdSnackbar::error(this, QStringLiteral("Pilih printer dulu"));
        return;
    }
    bdRunUseCase(
        this, PrinterActions::testPrint(m_container),
        BdOutcome<PrinterTestOutcome>{
            .busy =
                [this](bool busy) {
                    // Called with the start and the end of the work. The flag is set before the
                    // redraw, which reads it for the button's loading state and handler.
                    m_testing = busy;
                    render();
                },
            .done =
                [this](PrinterTestOutcome outcome) {
                    // The messages tell the failing stage apart: NotConnected means that no
                    // connection was made, NotSent that the connection stood but the data did not
                    // go out. The user then knows whether to check the printer or try another
                    // driver.
                    switch (outcome) {
                    case PrinterTestOutcome::Refused:
                        BdSnackbar::error(this, QStringLiteral("Izin Bluetooth ditolak"));
                        break;
                    case PrinterTestOutcome::NotConnected:
                        BdSnackbar::error(
                            this, QStringLiteral("Gagal TERHUBUNG. Pastikan printer menyala penuh "
                                                 "& perangkat yang dipilih benar."));
                        break;
                    case PrinterTestOutcome::Sent:
                        BdSnackbar::success(this, QStringLiteral("Tes cetak terkirim"));
                        break;
                    case PrinterTestOutcome::NotSent:
                        BdSnackbar::error(this, QStringLiteral("Terhubung, tapi GAGAL KIRIM DATA"));
                        break;
                    }
                },
            .describe =
                [](const std::exception_ptr &error) {
                    // An exception_ptr gives no direct access to what it holds, so it is rethrown
                    // and caught here to read the message. A failure with the text "timeout" shows
                    // as "Error: timeout".
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception &failure) {
                        return QStringLiteral("Error: ") + QString::fromUtf8(failure.what());
                    }
                }});
}
