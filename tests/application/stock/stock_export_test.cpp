/*
 * Runs the stock export against real files in a temporary home directory, with rows, business name
 * and share target supplied by the tests. A test sets the fixture's fields, calls run with an
 * action, then compares the outcome and reads back the saved file or the bytes handed to the
 * sharer. The fixed clock makes the file names predictable, so 10 March 2026 gives stok-260310.
 * Failures are thrown from the item read or the save function and must come back as outcomes
 * rather than exceptions.
 */
#include "application/stock/stock_export.h"

#include "foundation/utils/clock.h"
#include "foundation/utils/file_export.h"
#include "foundation/utils/run_async.h"
#include "application/services/pdf/pdf_output.h"
#include "support/pdf_probe.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// 2026-03-10 12:00 in Jakarta.
constexpr qint64 kNow = 1773118800;

// The first name holds a comma and the second holds quotes, so both CSV quoting rules are
// exercised. The quantities add up to -3 + 7 = 4, the total expected in the PDF.
const QList<ItemBalance> kRows{{"i1", "", "Kopi, Susu", -3}, {"i2", "Besar", "Teh \"Manis\"", 7}};

class FakeSharer final : public PdfSharer
{
public:
    bool share(const QByteArray &pdf, const QString &fileName) override
    {
        shared = pdf;
        name = fileName;
        return false; // the user cancels: still no message
    }
    QByteArray shared;
    QString name;
};

template<typename T>
QFuture<T> failing()
{
    // The return type is spelled out because the body only throws, and a lambda without a return
    // statement would otherwise be deduced as void.
    return runAsync([]() -> T { throw std::runtime_error("offline staff without a branch"); });
}

struct Export
{
    Export()
    {
        // On Unix, Qt derives the user's directories from HOME, and its test mode would move some
        // of them elsewhere. Both are set before an export runs.
        qputenv("HOME", home.path().toUtf8());
        QStandardPaths::setTestModeEnabled(false);
        // The flag and the rows are looked up when the export asks for them, so a test may change
        // either after construction. The worker gets its own copy of the rows and does not touch
        // the fixture.
        sources.items = [this] {
            return readFails ? failing<QList<ItemBalance>>()
                             : runAsync([rows = rows] { return rows; });
        };
        sources.businessName = [] { return runAsync([] { return QStringLiteral("Toko"); }); };
        sources.save = [this](const QByteArray &bytes, const QString &name) {
            if (writeFails)
                throw std::runtime_error("disk full");
            return FileExport::save(bytes, name);
        };
        sources.sharer = sharer;
    }

    // Waits up to 20 seconds while events keep being processed. A future that timed out or ended
    // in an exception has no result to take, so a default outcome is returned and the caller's
    // comparison decides.
    StockExportOutcome run(StockExportAction action)
    {
        QFuture<StockExportOutcome> done = StockExport::run(&context, sources, action);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 20000));
        return done.isFinished() && done.resultCount() ? done.result() : StockExportOutcome{};
    }

    // A file that cannot be opened reads as empty bytes, so a missing export shows up as a failed
    // comparison.
    QByteArray saved(const QString &name) const
    {
        QFile file(QDir(FileExport::targetDir()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ScopedFixedClock clock{kNow};
    QTemporaryDir home;
    QObject context;
    QList<ItemBalance> rows = kRows;
    bool readFails = false;
    bool writeFails = false;
    std::shared_ptr<FakeSharer> sharer = std::make_shared<FakeSharer>();
    StockExport::Sources sources;
};

} // namespace

TEST(StockExportTest, CsvQuotesWhatNeedsItAndASecondSaveThatDayReplacesTheFirst)
{
    Export stock;
    stock.rows = {};
    EXPECT_EQ(stock.run(StockExportAction::SaveCsv),
              (StockExportOutcome{StockExportOutcome::Kind::Success,
                                  "Unduhan selesai: stok-260310.csv"}));
    // Without rows the file still carries the UTF-8 byte order mark and the header line.
    EXPECT_EQ(stock.saved("stok-260310.csv"),
              QByteArray("\xEF\xBB\xBFProduk,Varian,Stok,Status\n"));

    stock.rows = kRows;
    (void)stock.run(StockExportAction::SaveCsv);
    // Inner quotes are doubled inside a quoted field, an empty variant is written as a dash, and
    // the earlier header-only content is gone.
    EXPECT_EQ(stock.saved("stok-260310.csv"), QByteArray("\xEF\xBB\xBF"
                                                         "Produk,Varian,Stok,Status\n"
                                                         "\"Kopi, Susu\",-,-3,Habis\n"
                                                         "\"Teh \"\"Manis\"\"\",Besar,7,Aman\n"));
}

TEST(StockExportTest, PdfIsSavedUnderTheDaysNameOrSharedWithoutAMessage)
{
    Export stock;
    EXPECT_EQ(stock.run(StockExportAction::SavePdf),
              (StockExportOutcome{StockExportOutcome::Kind::Success,
                                  "Unduhan selesai: stok-260310.pdf"}));
    EXPECT_TRUE(PdfProbe::textLines(stock.saved("stok-260310.pdf"))
                    .contains("2 item • Total stok 4 • Menipis 1"));

    // The sharer returns false, which must leave the default outcome, yet it has still received
    // the name and the document.
    EXPECT_EQ(stock.run(StockExportAction::SharePdf), StockExportOutcome{});
    EXPECT_EQ(stock.sharer->name, "stok-260310.pdf");
    EXPECT_TRUE(PdfProbe::textLines(stock.sharer->shared).join(' ').contains("Toko"));
}

TEST(StockExportTest, AFailedReadOrWriteEndsInTheExportsOwnMessage)
{
    const StockExportOutcome pdfFailed{StockExportOutcome::Kind::Error, "Gagal membuat PDF stok"};
    const StockExportOutcome csvFailed{StockExportOutcome::Kind::Error,
                                       "Gagal membuat Excel/CSV stok"};
    const struct
    {
        const char *name;
        bool readFails;
        bool writeFails;
        StockExportAction action;
        StockExportOutcome outcome;
    } cases[] = {
        {"pdf read", true, false, StockExportAction::SavePdf, pdfFailed},
        {"shared pdf read", true, false, StockExportAction::SharePdf, pdfFailed},
        {"pdf write", false, true, StockExportAction::SavePdf, pdfFailed},
        {"csv read", true, false, StockExportAction::SaveCsv, csvFailed},
        {"csv write", false, true, StockExportAction::SaveCsv, csvFailed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the failure flags and the recorded share name from
        // carrying over.
        Export stock;
        stock.readFails = c.readFails;
        stock.writeFails = c.writeFails;
        EXPECT_EQ(stock.run(c.action), c.outcome);
        EXPECT_TRUE(stock.sharer->name.isEmpty());
    }
}
