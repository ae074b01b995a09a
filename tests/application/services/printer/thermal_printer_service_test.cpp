/*
 * Checks the receipt printer code from the bytes of a job up to their delivery over a socket. Job
 * bytes are compared with sequences written in hex, with the readable text placed between them. A
 * recording transport shows whether the service sends anything, while the desktop transport is
 * tried with addresses it must refuse and with a local TCP server. The driver choice is followed
 * from stored preference keys through the providers to the service that uses it.
 */
#include "application/services/printer/thermal_printer_service.h"

#include "application/core/app/app_providers.h"
#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "application/services/printer/desktop_printer_transport.h"
#include "application/services/printer/esc_pos_builder.h"
#include "application/services/printer/printer_providers.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Lets the expected commands be written as hex pairs. Printable text is joined on as plain bytes,
// because fromHex would not keep it as text.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Agrees to everything and stores one entry per send call, so the size of the list is the number
// of jobs sent, not of bytes or labels.
class RecordingTransport final : public PrinterTransport
{
public:
    bool ensurePermission(const std::optional<QString> &) override { return true; }
    bool connect(const QString &) override { return true; }
    QList<PrinterDeviceInfo> scanDevices() override { return {}; }
    bool send(const QByteArray &bytes) override
    {
        sent.append(bytes);
        return true;
    }
    std::optional<QString> lastError() const override { return std::nullopt; }

    QList<QByteArray> sent;
};

TEST(ThermalPrinterServiceTest, TestPageBytesAreExact)
{
    // The exact order matters, since a printer acts on the bytes as they arrive. The sequence
    // 1B6131 stands only before the first text line and is not repeated for the second.
    const QByteArray expected = hex("1B240000"
                                    "1B6131"
                                    "1C2E")
                                + "Brindo" + hex("0A")
                                + hex("1B240000"
                                      "1C2E")
                                + "Tes printer berhasil" + hex("0A") + hex("1B6402")
                                + hex("0A0A0A0A0A"
                                      "1D5630");
    EXPECT_EQ(ThermalPrinterService::testPageBytes(), expected);
}

TEST(ThermalPrinterServiceTest, LabelCarriesTheCode128BarcodeAndSwitchesBoldPerCopy)
{
    // Two copies of one label, with spaces around the code. The expected barcode holds ABC123
    // without them, so the code is trimmed before it is encoded.
    const auto bytes = ThermalPrinterService::barcodeLabelBytes(
        {{QStringLiteral("Kopi"), 15000, 2, QStringLiteral(" ABC123 "), QString()}});
    // Stops the test here if no bytes came back, as the checks below dereference the optional.
    ASSERT_TRUE(bytes.has_value());
    const QByteArray barcode = hex("1D4800"
                                   "1D683C"
                                   "1D6B4908")
                               + "{BABC123";
    EXPECT_EQ(bytes->count(barcode), 2);
    const QByteArray title = hex("1B240000"
                                 "1B6131"
                                 "1B4501"
                                 "1C2E")
                             + "Kopi" + hex("0A");
    EXPECT_TRUE(bytes->startsWith(title)); // the variant is empty: the name alone
    // This sequence is sent once for the whole job, while the two bold switches below occur once
    // for each of the two copies. Dropping a switch would let the bold title run on into the price
    // or leave the next title plain.
    EXPECT_EQ(bytes->count(hex("1B6131")), 1);
    EXPECT_EQ(bytes->count(hex("1B4501")), 2);
    EXPECT_EQ(bytes->count(hex("1B4500")), 2);
    EXPECT_TRUE(bytes->contains(hex("1B240000"
                                    "1B4500"
                                    "1C2E")
                                + "Rp15.000" + hex("0A")));
    EXPECT_TRUE(bytes->endsWith(hex("1B6402"
                                    "1B6401"
                                    "0A0A0A0A0A"
                                    "1D5630")));

    const auto withVariant = ThermalPrinterService::barcodeLabelBytes(
        {{QStringLiteral("Kopi"), 1, 3, QStringLiteral("K1"), QStringLiteral("Besar")}});
    ASSERT_TRUE(withVariant.has_value());
    // Name and variant are joined with a dash, and three matches for three copies mean that each
    // label prints the pair once.
    EXPECT_EQ(withVariant->count("Kopi - Besar"), 3);
}

TEST(ThermalPrinterServiceTest, SkippedRequestsSendNothing)
{
    // The test keeps its own reference to the transport, so it can look at what was sent after the
    // service has used it.
    auto transport = std::make_shared<RecordingTransport>();
    ThermalPrinterService service(PrinterDriver::Classic, transport, QStringLiteral("x"));
    // The first label has only spaces as its code and the second asks for zero copies. With
    // nothing left to print the call returns false, and not even an empty job may reach the
    // transport.
    EXPECT_FALSE(
        service.printBarcodeLabels({{QStringLiteral("A"), 1, 2, QStringLiteral("   "), {}},
                                    {QStringLiteral("B"), 1, 0, QStringLiteral("B1"), {}}}));
    EXPECT_TRUE(transport->sent.isEmpty());
    EXPECT_TRUE(
        service.printBarcodeLabels({{QStringLiteral("B"), 1, 1, QStringLiteral("B1"), {}}}));
    EXPECT_EQ(transport->sent.size(), 1);
}

TEST(ThermalPrinterServiceTest, TextIsLatin1AfterReplacements)
{
    // Typographic quotes become plain ones, the no-break space a normal space and the bullet a
    // full stop. The accented letter exists in Latin-1 and stays as the single byte E9.
    EXPECT_EQ(EscPosBuilder::encode(QStringLiteral("Jum’at´»\u00A0•é")),
              QByteArray("Jum'at'\" .\xE9"));
    EscPosBuilder job;
    // The cup has no Latin-1 byte and no replacement, so the text is refused. The job must stay
    // empty: a failed line may not leave part of itself behind.
    EXPECT_THROW(job.text(QStringLiteral("Kopi ☕")), AppException);
    EXPECT_TRUE(job.isEmpty());
}

TEST(ThermalPrinterServiceTest, DriverKeysMapExactly)
{
    // Two spellings lead to each BLE driver. Matching is case-sensitive, so BLE_ISSC falls through
    // to Classic, just as a missing key does.
    const struct
    {
        std::optional<QString> key;
        PrinterDriver driver;
    } cases[] = {{QStringLiteral("ble_standard"), PrinterDriver::BleStandard},
                 {QStringLiteral("ble"), PrinterDriver::BleStandard},
                 {QStringLiteral("ble_issc"), PrinterDriver::BleIssc},
                 {QStringLiteral("ble_plus"), PrinterDriver::BleIssc},
                 {QStringLiteral("classic"), PrinterDriver::Classic},
                 {QStringLiteral("BLE_ISSC"), PrinterDriver::Classic},
                 {std::nullopt, PrinterDriver::Classic}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(PrinterDriverX::fromKey(c.key), c.driver);
    }
}

TEST(ThermalPrinterServiceTest, PreferencesFallBackToTheOlderKeyAndSavesShowAtOnce)
{
    const struct
    {
        const char *kind;
        PrinterDriver driver;
    } cases[] = {{"ble", PrinterDriver::BleStandard},
                 {"ble_plus", PrinterDriver::BleIssc},
                 {nullptr, PrinterDriver::Classic}};
    for (const auto &c : cases) {
        // A new container and new preferences for each case keep an earlier override or value from
        // reaching the next one.
        ProviderContainer container;
        auto prefs = std::make_shared<MemoryPreferences>();
        // A null kind leaves the preference unset, which is the case of a device that never stored
        // a printer.
        if (c.kind)
            prefs->setString(QStringLiteral("printer_kind"), QString::fromLatin1(c.kind));
        container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
        EXPECT_EQ(container.read(printerDriverProvider), c.driver);
    }

    ProviderContainer container;
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setString(QStringLiteral("printer_kind"), QStringLiteral("ble"));
    container.overrideWithValue<std::shared_ptr<Preferences>>(sharedPrefsProvider, prefs);
    const auto before = container.read(blePrinterProvider);
    // Only the older key is set before this call. The reads below must give the new values from
    // the same container, without rebuilding it.
    savePrinter(container, PrinterDriver::BleIssc, QStringLiteral("tcp://127.0.0.1:9100"),
                QStringLiteral("Kasir"));
    EXPECT_EQ(container.read(printerMacProvider), QStringLiteral("tcp://127.0.0.1:9100"));
    EXPECT_EQ(container.read(printerNameProvider), QStringLiteral("Kasir"));
    EXPECT_EQ(container.read(printerDriverProvider), PrinterDriver::BleIssc);
    // The driver is stored under the newer key, in a spelling that fromKey maps back to BleIssc.
    EXPECT_EQ(prefs->getString(QStringLiteral("printer_driver")), QStringLiteral("ble_issc"));
    EXPECT_NE(container.read(blePrinterProvider), before); // a new transport for the new driver
    savePrinterDriver(container, PrinterDriver::Classic);
    EXPECT_EQ(container.read(thermalPrinterServiceProvider)->driver(), PrinterDriver::Classic);
}

TEST(DesktopPrinterTransportTest, BluetoothAndUnknownPathsAnswerNo)
{
    DesktopPrinterTransport transport;
    // Beside a Bluetooth address and foreign schemes, the list has near misses: a path that starts
    // under /dev/usb but climbs out of it, and a tcp address with something after the port.
    for (const QString &address :
         {QStringLiteral("00:11:22:33:44:55"), QStringLiteral("/etc/passwd"),
          QStringLiteral("/dev/usb/../sda"), QStringLiteral("tcp://host:9100/x"),
          QStringLiteral("http://host")}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_FALSE(transport.ensurePermission(address));
        EXPECT_FALSE(transport.connect(address));
    }
    EXPECT_FALSE(transport.ensurePermission(std::nullopt));
    EXPECT_FALSE(transport.send("x"));
    // A refused address or a send without a connection is answered with false alone; no error text
    // is recorded for it.
    EXPECT_EQ(transport.lastError(), std::nullopt);

    ThermalPrinterService service(PrinterDriver::BleStandard,
                                  std::make_shared<DesktopPrinterTransport>(),
                                  QStringLiteral("00:11:22:33:44:55"));
    EXPECT_FALSE(service.ensurePermission());
    EXPECT_FALSE(service.connect());
    EXPECT_FALSE(service.testPrint());
}

TEST(DesktopPrinterTransportTest, NetworkPrinterReceivesTheJob)
{
    QTcpServer server;
    // Without a port argument the system picks a free one, which is read back for the printer
    // address below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    bool closed = false;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        // The socket pointer is captured by value because the outer lambda has returned by the
        // time data arrives.
        QObject::connect(socket, &QTcpSocket::readyRead,
                         [&, socket] { received += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, [&] { closed = true; });
    });

    auto transport = std::make_shared<DesktopPrinterTransport>();
    ThermalPrinterService service(PrinterDriver::Classic, transport,
                                  QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()));
    ASSERT_TRUE(service.ensurePermission());
    ASSERT_TRUE(service.connect());
    // The server's slots run on this thread, so the print job goes to another one and leaves the
    // event loop free to receive.
    QFuture<bool> sent = runAsync([&service] { return service.testPrint(); });
    // The future can finish before the last bytes are read here. Waiting for the disconnect as
    // well makes sure that received is complete, and it requires the sender to close the
    // connection after the job.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.isFinished() && closed; }, 10000));
    EXPECT_TRUE(sent.result());
    EXPECT_EQ(received, ThermalPrinterService::testPageBytes());
}

} // namespace
