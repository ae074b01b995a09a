/*
 * Drives the barcode print sheet by mouse clicks and checks its label count, its messages and
 * whether it stays open, with a fake printer behind it. SheetFixture puts the fake and a printer
 * address in the container and stores product p1. A test then adds its items before it opens the
 * sheet, because the labels come from stored items that have a SKU. The fake's flags decide how a
 * print ends, so they are set before the print button is clicked.
 */
#include "ui/products/barcode_print_sheet.h"

#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "application/services/printer/printer_providers.h"
#include "application/services/printer/printer_transport.h"
#include "support/wait.h"
#include "ui/products/product_form_test_support.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// A printer that answers as the test says and keeps what it was sent.
class FakePrinterTransport final : public PrinterTransport
{
public:
    bool permission = true;
    bool connects = true;
    bool accepts = true;

    bool ensurePermission(const std::optional<QString> &) override { return permission; }
    bool connect(const QString &) override { return connects; }
    QList<PrinterDeviceInfo> scanDevices() override { return {}; }
    bool send(const QByteArray &bytes) override
    {
        // The lock covers the list on both sides, so a print running on another thread can't
        // change it while a test reads the count.
        const std::lock_guard lock(m_mutex);
        m_sent << bytes;
        return accepts;
    }
    [[nodiscard]] std::optional<QString> lastError() const override { return std::nullopt; }
    [[nodiscard]] int sends() const
    {
        const std::lock_guard lock(m_mutex);
        return int(m_sent.size());
    }

private:
    mutable std::mutex m_mutex;
    QList<QByteArray> m_sent;
};

// Passing std::nullopt stands for a shop with no printer chosen. The overrides are made here,
// ahead of any sheet that reads them.
struct SheetFixture : ProductPageFixture
{
    explicit SheetFixture(std::optional<QString> printer = QString("AA:BB"))
    {
        // The type is spelled out because transport points to the fake, while the provider holds a
        // pointer to the base class.
        container.overrideWithValue<std::shared_ptr<PrinterTransport>>(blePrinterProvider,
                                                                       transport);
        container.overrideWithValue(printerMacProvider, std::move(printer));
        product("p1", "Kopi");
    }

    // The sheet may appear some time after the call, so this polls for it. It gives nullptr when
    // the wait runs out, and callers must check that before using the result.
    BarcodePrintSheet *openSheet()
    {
        QWidget *host = window(kPhone);
        openBarcodePrintSheet(host, container, "p1");
        BarcodePrintSheet *found = nullptr;
        (void)waitUntil([&] {
            BdBottomSheet *sheet = BdBottomSheet::shownOn(host);
            found = sheet ? sheet->findChild<BarcodePrintSheet *>() : nullptr;
            return found != nullptr;
        });
        return found;
    }

    // Shared with the container, so a flag changed after construction still reaches the printer
    // that the sheet uses.
    std::shared_ptr<FakePrinterTransport> transport = std::make_shared<FakePrinterTransport>();
};

} // namespace

TEST(BarcodePrintSheetTest, WithoutSkusThereIsOnlyANotice)
{
    SheetFixture f;
    f.item("i1", "p1", "Kopi", 1000);
    // A SKU of blanks counts as none. Item i1 has no SKU either, which leaves nothing to print.
    f.item("i2", "p1", "Besar", 2000, 0, "sellable", "   ");
    QWidget *host = f.window(kPhone);
    openBarcodePrintSheet(host, f.container, "p1");
    EXPECT_TRUE(waitUntil(
        [&] { return f.message() == "Belum ada SKU pada produk ini. Isi SKU lalu simpan dulu."; }));
    EXPECT_EQ(BdBottomSheet::shownOn(host), nullptr);
}

TEST(BarcodePrintSheetTest, CopiesAddUpWithinOneToNinetyNine)
{
    SheetFixture f;
    f.item("i1", "p1", "Kopi", 1000, 0, "sellable", "111");
    f.item("i2", "p1", "Besar", 2000, 0, "sellable", "222");
    f.item("i3", "p1", "Jumbo", 3000, 0, "sellable", "333");
    BarcodePrintSheet *sheet = f.openSheet();
    ASSERT_NE(sheet, nullptr);
    // An item named like its product shows the name once; other items add theirs after a dash.
    EXPECT_EQ(sheet->titles(), (QStringList{"Kopi", "Kopi - Besar", "Kopi - Jumbo"}));
    EXPECT_EQ(sheet->printButton()->text(), "Cetak (3 label)");
    QtyStepper *stepper = sheet->steppers().at(1);
    EXPECT_FALSE(stepper->minusButton()->isEnabled());
    // Four clicks take the second row from 1 to 5, so the total is 1 + 5 + 1 = 7 labels.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(stepper->plusButton(), Qt::LeftButton);
    EXPECT_EQ(stepper->count(), 5);
    EXPECT_EQ(sheet->printButton()->text(), "Cetak (7 label)");
    // Starting from 98 reaches the upper limit with one click, and the plus button then goes off
    // at 99.
    stepper->setCount(98);
    QTest::mouseClick(stepper->plusButton(), Qt::LeftButton);
    EXPECT_EQ(stepper->count(), 99);
    EXPECT_FALSE(stepper->plusButton()->isEnabled());
}

TEST(BarcodePrintSheetTest, PrintOutcomesShowTheirMessages)
{
    // Each failing row turns off one flag only, which ties its message to that one step.
    const struct
    {
        const char *name;
        bool permission;
        bool connects;
        bool accepts;
        QString message;
        bool closes;
    } cases[] = {
        {"printed", true, true, true, "Barcode dicetak", true},
        {"printer refuses", true, true, false, "Gagal mencetak barcode", false},
        {"no permission", false, true, true, "Izin Bluetooth ditolak", false},
        {"no connection", true, false, true, "Gagal terhubung ke printer", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the message of the case before from ending this wait
        // too early.
        SheetFixture f;
        f.item("i1", "p1", "Kopi", 1000, 0, "sellable", "111");
        f.transport->permission = c.permission;
        f.transport->connects = c.connects;
        f.transport->accepts = c.accepts;
        BarcodePrintSheet *sheet = f.openSheet();
        ASSERT_NE(sheet, nullptr);
        QTest::mouseClick(sheet->printButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return f.message() == c.message; }));
        if (c.closes) {
            EXPECT_TRUE(waitUntil([&] { return BdBottomSheet::shownOn(f.host.get()) == nullptr; }));
        } else {
            // After a failure the sheet stays usable, so the user can try again without setting
            // the copies anew.
            EXPECT_NE(BdBottomSheet::shownOn(f.host.get()), nullptr);
            EXPECT_FALSE(sheet->isPrinting());
            EXPECT_TRUE(sheet->printButton()->isEnabled());
        }
    }
}

TEST(BarcodePrintSheetTest, NoSavedPrinterStopsBeforePrinting)
{
    SheetFixture f(std::nullopt);
    f.item("i1", "p1", "Kopi", 1000, 0, "sellable", "111");
    BarcodePrintSheet *sheet = f.openSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->printButton(), Qt::LeftButton);
    // Read without a wait: the missing printer is reported within the click itself, before the
    // transport is sent a single byte.
    EXPECT_EQ(f.message(), "Pilih printer dulu di Pengaturan › Printer");
    EXPECT_FALSE(sheet->isPrinting());
    EXPECT_EQ(f.transport->sends(), 0);
}
