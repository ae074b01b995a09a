// Two tills of one shop sell on the same day while offline, so each numbers its payment
// "TRX/250115/001". Against the real local server: the cloud stores the two payments under two
// numbers, a full re-sync of a till takes both, and a till's mirror brings both without the
// local numbers standing in each other's way. A sale whose number from the cloud the till never
// took takes it at the next push or mirror. The tenant "tills" is these tests' own. Skipped
// unless ./scripts/test started the server.

#include "foundation/utils/clock.h"
#include "support/test_database.h"
#include "support/till_peer.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// 10:00 on 15 January 2025 in Jakarta.
constexpr qint64 SaleDay = 1736910000;

class TwoTillsPeerTest : public TillPeerTest
{
protected:
    TwoTillsPeerTest()
        : TillPeerTest("tills")
    {}

    // The id of the payment of the till's sale; every device knows it by this id.
    static QString paymentOf(Till &till, const QString &order)
    {
        return till.main.connection()
            .scalar(QStringLiteral("SELECT id FROM account_statements WHERE entity = 'Orders' "
                                   "AND entity_id = ?"),
                    {order})
            .toText();
    }

    // The numbers the till holds for these statements, in the order given.
    static QStringList numbersOf(Till &till, const QStringList &statements)
    {
        QStringList found;
        for (const QString &statement : statements) {
            found << rowTexts(till.main.connection(),
                              QStringLiteral("SELECT number FROM account_statements WHERE id = ?"),
                              {statement});
        }
        return found;
    }

    // The payment the cloud holds of the till's sale.
    QString cloudPayment(const QString &order) const
    {
        const Json sale = cloudRows("Orders", {{"local_id", {{"_eq", order}}}}, "id");
        EXPECT_EQ(sale.size(), 1U);
        const Json paid =
            cloudRows("AccountStatements",
                      {{"entity_id", {{"_eq", sale.empty() ? Json() : sale[0]["id"]}}}}, "number");
        EXPECT_EQ(paid.size(), 1U);
        return paid.empty() ? QString() : paid[0]["number"].get<QString>();
    }

    ScopedFixedClock m_clock{SaleDay};
    QTemporaryDir m_firstFolder;
    QTemporaryDir m_secondFolder;
};

TEST_F(TwoTillsPeerTest, PaymentsOfOneDayFromTwoTillsGetTwoNumbersAndTheShopReSyncsWhole)
{
    Till first(m_firstFolder.path());
    Till second(m_secondFolder.path());
    stock(first);
    stock(second);
    const std::unique_ptr<PeerDevice> cashier = signedIn("tills", "kasir");
    const QString firstSale = sell(first, offlineRecorder(first));
    const QString secondSale = sell(second, offlineRecorder(second), false);
    const QStringList paid = {paymentOf(first, firstSale), paymentOf(second, secondSale)};
    // Each till numbered its payment from what it holds.
    ASSERT_EQ(numbersOf(first, {paid.at(0)}), numbersOf(second, {paid.at(1)}));

    push(first);
    const PushCounts left = serviceOf(second, *cashier, "kasir")->outboxPusher().pushNow().result();
    EXPECT_EQ(left.pending + left.dead, 0);
    const QStringList cloudNumbers = {cloudPayment(firstSale), cloudPayment(secondSale)};
    EXPECT_NE(cloudNumbers.at(0), cloudNumbers.at(1));
    const QRegularExpression dayNumber(QStringLiteral("^TRX/250115/[0-9]{3,}$"));
    for (const QString &number : cloudNumbers)
        EXPECT_TRUE(dayNumber.match(number).hasMatch()) << number.toStdString();

    // A re-sync of the first till takes the whole shop, both payments under the cloud's numbers.
    ASSERT_NO_THROW(serviceOf(first, *m_owner, "owner")->fullMirrorResync());
    EXPECT_EQ(numbersOf(first, paid), cloudNumbers);

    // The second till's mirror brings the first till's payment, whose number its own held.
    ASSERT_NO_THROW(serviceOf(second, *cashier, "kasir")
                        ->mirrorCollectionsAfterRead({QStringLiteral("AccountStatements")})
                        .waitForFinished());
    EXPECT_EQ(numbersOf(second, paid), cloudNumbers);
}

// A till sells straight to the cloud, which answers with another number than the till's own
// (another till took that one first), and the step that would give the sale the cloud's number
// never runs: killed, or failing. Then two more sales wait offline. Whether the next start
// pushes first or mirrors first, the sale takes the cloud's number, the stock mirror brings the
// other till's rows, and the later sales are sent under the cloud's numbers.
struct NumberRecovery
{
    const char *name;
    bool mirrorFirst;
};

void PrintTo(const NumberRecovery &recovery, std::ostream *out)
{
    *out << recovery.name;
}

// 10:00 on 3 February 2025 in Jakarta, a day of these tests alone.
constexpr qint64 NumberDay = 1738551600;

class UntakenNumberPeerTest : public TillPeerTest,
                              public ::testing::WithParamInterface<NumberRecovery>
{
protected:
    UntakenNumberPeerTest()
        : TillPeerTest("tills")
    {}

    // The till straight on the cloud, as the owner.
    std::shared_ptr<SyncRecorder> online(Till &till, SyncService &service) const
    {
        return std::make_shared<SyncRecorder>(till.store, m_branch, SyncRecorder::Signals{},
                                              &service, true, true, &till.pending);
    }

    void mirrorStocksAndOrders(Till &till) const
    {
        ASSERT_NO_THROW(
            serviceOf(till, *m_owner, "owner")
                ->mirrorCollectionsAfterRead({QStringLiteral("Stocks"), QStringLiteral("Orders")})
                .waitForFinished());
    }

    // The numbers of the sales as the cloud holds them and as the till does.
    QStringList cloudNumbers(const QStringList &sales) const
    {
        QStringList numbers;
        for (const QString &sale : sales) {
            const Json rows = cloudRows("Orders", {{"local_id", {{"_eq", sale}}}}, "number");
            numbers << (rows.size() == 1 ? rows[0]["number"].get<QString>() : QStringLiteral("?"));
        }
        return numbers;
    }
    static QStringList localNumbers(Till &till, const QStringList &sales)
    {
        QStringList numbers;
        for (const QString &sale : sales) {
            const std::optional<OrderRow> order = till.orders.getOrder(sale);
            numbers << (order ? order->number : QStringLiteral("?"));
        }
        return numbers;
    }

    ScopedFixedClock m_clock{NumberDay};
    QTemporaryDir m_tillFolder;
    QTemporaryDir m_otherFolder;
};

TEST_P(UntakenNumberPeerTest, TheSaleTakesTheCloudsNumberAndTheTillsLaterSalesAreSent)
{
    // The other till sells first: the cloud holds a sale under the day's first number.
    Till other(m_otherFolder.path());
    stock(other);
    const QString otherSale = sell(other, online(other, *serviceOf(other, *m_owner, "owner")));

    auto till = std::make_unique<Till>(m_tillFolder.path());
    stock(*till);
    till->main.connection().executeScript(
        QStringLiteral("CREATE TEMP TRIGGER killed BEFORE UPDATE OF number ON orders "
                       "BEGIN SELECT RAISE(ABORT, 'killed'); END;"));
    const QString first = sell(*till, online(*till, *serviceOf(*till, *m_owner, "owner")));
    ASSERT_EQ(localNumbers(*till, {first}), QStringList{QStringLiteral("SO-250203001")});
    ASSERT_NE(cloudNumbers({first}), localNumbers(*till, {first}));
    ASSERT_EQ(till->store.pendingCount(), 0);

    // The next start, two sales later made offline.
    till = std::make_unique<Till>(m_tillFolder.path());
    const QStringList later = {sell(*till, offlineRecorder(*till)),
                               sell(*till, offlineRecorder(*till))};
    if (GetParam().mirrorFirst)
        mirrorStocksAndOrders(*till);
    push(*till);
    EXPECT_EQ(till->store.pendingCount(), 0);
    EXPECT_EQ(localNumbers(*till, {first}), cloudNumbers({first}));
    mirrorStocksAndOrders(*till);

    const QStringList sales = QStringList{first, otherSale} + later;
    EXPECT_EQ(localNumbers(*till, sales), cloudNumbers(sales));
    // The ledger of the shop's item holds every cloud row, the other till's too, beside the
    // count the till started with.
    const QString kopi =
        cloudRows("Items", {{"local_id", {{"_eq", m_item}}}}, "id")[0]["id"].get<QString>();
    const size_t cloudLedger = cloudRows("Stocks", {{"item", {{"_eq", kopi}}}}, "id").size();
    EXPECT_EQ(cloudLedger, 4U);
    EXPECT_EQ(till->main.connection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM stocks WHERE item = ?"), {m_item})
                  .toInt(),
              qint64(cloudLedger) + 1);
}

INSTANTIATE_TEST_SUITE_P(NextStart, UntakenNumberPeerTest,
                         ::testing::Values(NumberRecovery{"PushFirst", false},
                                           NumberRecovery{"MirrorFirst", true}),
                         [](const ::testing::TestParamInfo<NumberRecovery> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
