/*
 * Runs the transaction PDF export end to end, with real local reads and a fake cloud and share
 * target, and checks it by reading the text back out of the PDF. Export fills the local database
 * and wires the exporter's sources to its own members. A test sets rows and flags first, then
 * calls run() with true to write a file or false to share it. Saved files come back through
 * saved(), and orderRows() counts the order lines in them. Setup has to come before run(), because
 * the sources look at the flags only when they are called.
 */
#include "application/transactions/transactions_export.h"

#include "application/finance/finance_fixture.h"
#include "foundation/utils/file_export.h"
#include "foundation/utils/json.h"
#include "foundation/utils/run_async.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "application/transactions/data/transaction_cloud_repository.h"
#include "application/transactions/data/transaction_repository.h"
#include "application/services/pdf/pdf_output.h"
#include "support/fake_cloud_read_api.h"
#include "support/pdf_probe.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString kFields =
    QStringLiteral("id,number,total,status,order_type,created_at,payment_method,customer.name");

class FakeSharer final : public PdfSharer
{
public:
    bool share(const QByteArray &pdf, const QString &fileName) override
    {
        shared = pdf;
        name = fileName;
        return true;
    }
    QByteArray shared;
    QString name;
};

// The history of 10 March 2025 on this device, exported through the real repository.
struct Export : FinanceFixture
{
    Export()
    {
        // QStandardPaths derives the user's folders from HOME, so exports land in the temporary
        // directory. Test mode is off because it would swap in Qt's own test locations. Both
        // settings hold for the whole process.
        qputenv("HOME", home.path().toUtf8());
        QStandardPaths::setTestModeEnabled(false);
        // The members are read when the lambda runs, so a test can still set cloud and online
        // after construction.
        sources.reads = [this] {
            TransactionsPaged::Sources reads;
            reads.repository = repository;
            reads.reader = cloud;
            reads.online = online;
            return reads;
        };
        sources.businessName = [this] {
            // The inner lambda names its return type because a body that only throws would deduce
            // void and not match the other branch.
            if (nameFails)
                return runAsync([]() -> QString { throw std::runtime_error("settings"); });
            return runAsync([] { return QStringLiteral("Toko"); });
        };
        sources.save = [this](const QByteArray &bytes, const QString &name) {
            if (writeFails)
                throw std::runtime_error("disk full");
            return FileExport::save(bytes, name);
        };
        // The pointer is copied here, so a test that wants no share target must clear
        // sources.sharer; resetting the sharer member would change nothing.
        sources.sharer = sharer;
    }

    void order(int n, const char *branch, qint64 total = 100)
    {
        // Subtracting n makes higher numbers older. The number is padded to three digits: n = 7
        // gives id o7 and number SO-007.
        sql("INSERT INTO orders (id, number, status, subtotal, total, payment_method,"
            " created_at, branch) VALUES (?, ?, 'Completed', ?, ?, 'cash', ?, ?)",
            {QStringLiteral("o%1").arg(n), QStringLiteral("SO-%1").arg(n, 3, 10, QLatin1Char('0')),
             total, total, Now - n, QString::fromUtf8(branch)});
    }

    TxExportOutcome run(bool save)
    {
        QFuture<TxExportOutcome> done = TransactionsExport::run(&context, sources, filter, save);
        // Waits up to 30 seconds while the event loop keeps turning, so work posted back to this
        // thread can finish.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 30000));
        // A timeout, or a future that ended without a result, gives a default outcome instead of a
        // call to result().
        return done.isFinished() && done.resultCount() ? done.result() : TxExportOutcome{};
    }

    QByteArray saved(const QString &name) const
    {
        // A file that is missing or can't be opened gives an empty array.
        QFile file(QDir(FileExport::targetDir()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir home;
    QObject context;
    // The DAOs stay above repository because its initializer names them, and members are built in
    // order of declaration.
    OrderQueryDao queries{db};
    OrderDao orders{db};
    StockDao stock{db};
    StatementDao statementRows{db};
    ProductionDao production{db};
    std::shared_ptr<TransactionRepository> repository = std::make_shared<TransactionRepository>(
        TransactionRepository::Dependencies{.queries = queries,
                                            .orders = orders,
                                            .stock = stock,
                                            .statements = statementRows,
                                            .production = production});
    std::shared_ptr<FakeCloudReadApi> cloud;
    bool online = false;
    bool nameFails = false;
    bool writeFails = false;
    TxFilter filter = TxFilter::initial();
    std::shared_ptr<FakeSharer> sharer = std::make_shared<FakeSharer>();
    TransactionsExport::Sources sources;
};

int orderRows(const QStringList &lines)
{
    int rows = 0;
    for (const QString &line : lines)
        rows += line.startsWith("SO-") ? 1 : 0;
    return rows;
}

} // namespace

TEST(TransactionsExportTest, CloudReadsPrintTheCloudRowsAndCountThemInTheHeader)
{
    Export e;
    // Local orders 1 and 2 belong to branch A and 3 to 5 to branch B, each with a total of 100.
    for (int i = 1; i <= 5; ++i)
        e.order(i, i <= 2 ? "A" : "B");
    e.cloud = std::make_shared<FakeCloudReadApi>(
        CloudReadApi::Scope{QStringLiteral("tenant-1"), QStringLiteral("B"), true});
    e.online = true;
    QList<Json> rows;
    // The cloud rows reuse the numbers SO-003 to SO-005 but carry 2500 each, so the total tells
    // the sources apart: 3 x 2500 = 7500 from the cloud, against 300 for the same local orders.
    for (int i = 3; i <= 5; ++i)
        rows << Json{{"id", QStringLiteral("c%1").arg(i)},
                     {"number", QStringLiteral("SO-%1").arg(i, 3, 10, QLatin1Char('0'))},
                     {"total", "2500.00"},
                     {"status", "Completed"},
                     {"created_at", "2025-03-10T02:00:00.000Z"}};
    e.cloud->onList(
        {"Orders", kFields, TransactionCloudRepository::filterOf(e.filter), "-created_at", -1, 0},
        rows);
    e.cloud->onList({"SettingPaymentMethods", "name,label", Json(), {}, -1, 0}, {});

    ASSERT_EQ(e.run(true).kind, TxExportOutcome::Kind::Success);
    const QStringList lines = PdfProbe::textLines(e.saved("transaksi-01-03-2025.pdf"));
    EXPECT_TRUE(lines.contains("3 transaksi • Total Rp7.500")) << lines.join('\n').toStdString();
    EXPECT_EQ(orderRows(lines), 3);
    EXPECT_FALSE(lines.join('\n').contains("SO-001"));
}

TEST(TransactionsExportTest, LocalReadsEveryMatchingOrderInOneList)
{
    Export e;
    // One transaction spares a separate commit for each of the 120 inserts.
    e.db.connection().transaction([&] {
        for (int i = 1; i <= 120; ++i)
            e.order(i, "A", 1000);
    });
    const TxExportOutcome outcome = e.run(true);
    EXPECT_EQ(outcome, (TxExportOutcome{TxExportOutcome::Kind::Success,
                                        "Unduhan selesai: transaksi-01-03-2025.pdf"}));
    const QStringList lines = PdfProbe::textLines(e.saved("transaksi-01-03-2025.pdf"));
    EXPECT_TRUE(lines.contains("120 transaksi • Total Rp120.000"));
    EXPECT_EQ(orderRows(lines), 120);
    // A second export of the same filter writes the same file again.
    EXPECT_EQ(e.run(true).text, outcome.text);
}

TEST(TransactionsExportTest, SharingHandsTheDocumentOverUnderItsNameSilently)
{
    Export e;
    e.order(1, "A");
    // Sharing reports no message of its own, so the outcome equals a default one.
    EXPECT_EQ(e.run(false), TxExportOutcome{});
    EXPECT_EQ(e.sharer->name, "transaksi-01-03-2025.pdf");
    EXPECT_EQ(orderRows(PdfProbe::textLines(e.sharer->shared)), 1);
}

TEST(TransactionsExportTest, AnyFailureEndsInOneMessage)
{
    const TxExportOutcome failed{TxExportOutcome::Kind::Error, "Gagal membuat PDF transaksi"};
    {
        // Each case builds a fresh Export so that one broken source can't affect the next.
        Export e;
        e.writeFails = true;
        EXPECT_EQ(e.run(true), failed);
    }
    {
        Export e;
        e.nameFails = true;
        EXPECT_EQ(e.run(true), failed);
    }
    {
        Export e;
        e.sources.sharer = nullptr;
        EXPECT_EQ(e.run(false), failed);
    }
    {
        Export e;
        // Default sources carry neither a repository nor a cloud reader, so there is nothing to
        // read orders from.
        e.sources.reads = [] { return TransactionsPaged::Sources(); };
        EXPECT_EQ(e.run(true), failed);
    }
}
