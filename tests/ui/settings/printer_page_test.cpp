/*
 * Checks how the printer page scans, stores the chosen printer and reports the outcome of a test
 * print. Most tests replace the printer link with a scripted one whose answers can be changed
 * while the page is open; the first test leaves the provided link in place. The page scans by
 * itself when opened, so the open helper waits for that scan to start and end. Outcomes are told
 * by snackbars, which the tests read and remove so that one message is not taken for the next.
 */
#include "ui/settings/printer_page.h"

#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "application/services/printer/printer_providers.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"

#include <QLabel>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A printer link that grants permission and finds two printers; the test scripts the rest and
// may hold a scan open.
class ScriptedTransport final : public PrinterTransport
{
public:
    bool ensurePermission(const std::optional<QString> &) override { return permitted; }
    bool connect(const QString &) override { return connects; }
    // Counts the scan before it may be held, so a held scan is already visible in the counter. The
    // loop blocks the calling thread until holdScan is cleared, so a test that sets the flag must
    // clear it again. The second device has no name on purpose.
    QList<PrinterDeviceInfo> scanDevices() override
    {
        ++scans;
        while (holdScan)
            QThread::msleep(5);
        return {{QStringLiteral("AA:01"), QStringLiteral("RPP02N")},
                {QStringLiteral("BB:02"), QString()}};
    }
    bool send(const QByteArray &) override { return sends; }
    std::optional<QString> lastError() const override { return std::nullopt; }

    // These are atomic because the test changes them while the link is in use on another thread,
    // as when it ends a held scan.
    std::atomic<bool> permitted = true;
    std::atomic<bool> connects = true;
    std::atomic<bool> sends = true;
    std::atomic<bool> holdScan = false;
    std::atomic<int> scans = 0;
};

class PrinterPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        host.resize(390, 844);
        host.show();
    }
    // Call this before open(). Watching the driver makes the provider depend on it as a real link
    // would, yet the same transport is returned, so its settings and scan count outlast a driver
    // change.
    void useScripted()
    {
        container.overrideWith<std::shared_ptr<PrinterTransport>>(
            blePrinterProvider, [this](ProviderRef &ref) -> std::shared_ptr<PrinterTransport> {
                (void)ref.watch(printerDriverProvider);
                return transport;
            });
    }
    // Both waits are needed: before the first scan has begun isScanning() is false as well, so
    // waiting for the end alone could return too early.
    std::unique_ptr<PrinterPage> open()
    {
        auto page = std::make_unique<PrinterPage>(container, &host);
        page->resize(host.size());
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->isScanning(); }));
        EXPECT_TRUE(waitUntil([&] { return !page->isScanning(); }));
        return page;
    }
    // Reads the message and deletes its snackbar, so a second call cannot see it again. With no
    // snackbar the result is empty and the delete does nothing.
    static QString notice(QWidget *page)
    {
        const BdSnackbar *bar = BdSnackbar::shownOn(page);
        const QString message = bar ? bar->message() : QString();
        delete bar;
        return message;
    }

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    QWidget host;
};

} // namespace

// Goes through the refusals in turn: the scan lacks permission, the test print has no printer, and
// with a printer saved the permission is what stops it.
TEST_F(PrinterPageTest, DesktopRefusesBluetoothAndTestNeedsASavedPrinter)
{
    // Written before the page opens, since the driver is read from the preferences. The kind "ble"
    // must select the "ble_standard" choice.
    prefs->setString(QStringLiteral("printer_kind"), QStringLiteral("ble"));
    const auto page = open();
    EXPECT_EQ(page->driverGroup()->value().toString(), QStringLiteral("ble_standard"));
    EXPECT_EQ(notice(page.get()),
              QStringLiteral("Izin Bluetooth ditolak. Aktifkan izin \"Perangkat di sekitar\" dan "
                             "Lokasi di pengaturan aplikasi."));
    EXPECT_EQ(page->emptyLabel()->text(),
              QStringLiteral("Tidak ada perangkat. Pastikan printer menyala lalu tekan Scan."));

    // Without a saved printer the page answers during the click and never becomes busy, so no wait
    // is needed.
    page->testButton()->click();
    EXPECT_FALSE(page->isTesting());
    EXPECT_EQ(notice(page.get()), QStringLiteral("Pilih printer dulu"));

    savePrinter(container, PrinterDriver::BleStandard, QStringLiteral("AA:01"),
                QStringLiteral("X"));
    page->testButton()->click();
    // A test that ends before the page looks is never busy: its outcome is what to wait for.
    EXPECT_TRUE(
        waitUntil([&] { return notice(page.get()) == QStringLiteral("Izin Bluetooth ditolak"); }));
    EXPECT_FALSE(page->isTesting());
}

// Selecting a device writes the preferences at once, so they are read without a wait. No driver
// was chosen here, and "classic" is what gets stored.
TEST_F(PrinterPageTest, ChoosingAPrinterStoresItsAddressDriverAndName)
{
    useScripted();
    const auto page = open();
    ASSERT_EQ(page->devices().size(), 2);
    EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("Belum ada printer dipilih"));
    page->selectDevice(QStringLiteral("BB:02"));
    EXPECT_EQ(prefs->getString(QStringLiteral("printer_mac")), QStringLiteral("BB:02"));
    EXPECT_EQ(prefs->getString(QStringLiteral("printer_driver")), QStringLiteral("classic"));
    EXPECT_EQ(prefs->getString(QStringLiteral("printer_name")), QString());
    EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("Printer aktif tersimpan"));
    // This address was not in the scan, so it is stored as the name too. BB:02 above was found
    // with an empty name, and that stays empty.
    page->selectDevice(QStringLiteral("CC:03"));
    EXPECT_EQ(prefs->getString(QStringLiteral("printer_name")), QStringLiteral("CC:03"));
}

// Holds a scan open to look at the page in the middle of it, and shows that a test print can run
// and fail meanwhile.
TEST_F(PrinterPageTest, DriverChangeRescansAndAScanRunsOnce)
{
    useScripted();
    const auto page = open();
    EXPECT_EQ(page->cardTitle()->text(), QStringLiteral("Printer terpasang"));
    // Set before the driver changes, so that the new scan is sure to be still running during the
    // checks below.
    transport->holdScan = true;
    page->changeDriver(PrinterDriver::BleIssc);
    EXPECT_EQ(prefs->getString(QStringLiteral("printer_driver")), QStringLiteral("ble_issc"));
    // The old devices go as soon as the driver changes, without waiting for the new scan to find
    // others.
    EXPECT_TRUE(page->devices().isEmpty());
    EXPECT_EQ(page->cardTitle()->text(), QStringLiteral("Printer terdeteksi"));
    EXPECT_TRUE(page->isScanning());
    EXPECT_EQ(page->scanButton()->text(), QStringLiteral("Memindai…"));
    // The held scan may or may not have been counted by now, as it starts on its own. That is why
    // the check after it allows a difference of 0 or 1.
    const int started = transport->scans;
    // Asks for a scan while one is running, which must not start another beside it.
    page->loadDevices();
    // A test runs beside the scan.
    savePrinter(container, PrinterDriver::BleIssc, QStringLiteral("AA:01"),
                QStringLiteral("RPP02N"));
    // The test print now stops at connecting, so its message differs from the one for data that
    // could not be sent.
    transport->connects = false;
    page->test();
    // A test that ends before the page looks is never busy: its outcome is what to wait for.
    EXPECT_TRUE(waitUntil([&] {
        return notice(page.get())
               == QStringLiteral("Gagal TERHUBUNG. Pastikan printer menyala penuh & perangkat "
                                 "yang dipilih benar.");
    }));
    EXPECT_FALSE(page->isTesting());
    // Lets the held scan leave its loop; the wait below would time out otherwise.
    transport->holdScan = false;
    ASSERT_TRUE(waitUntil([&] { return !page->isScanning(); }));
    EXPECT_LE(transport->scans - started, 1);
    EXPECT_EQ(page->devices().size(), 2);

    // With the connection working again, sending alone decides the outcome: false gives the
    // message about unsent data, true the one about success.
    const struct
    {
        bool sends;
        const char *message;
    } outcomes[] = {{false, "Terhubung, tapi GAGAL KIRIM DATA"}, {true, "Tes cetak terkirim"}};
    transport->connects = true;
    for (const auto &o : outcomes) {
        SCOPED_TRACE(o.message);
        transport->sends = o.sends;
        page->test();
        EXPECT_TRUE(waitUntil([&] { return notice(page.get()) == QString::fromUtf8(o.message); }));
        EXPECT_FALSE(page->isTesting());
    }
}
