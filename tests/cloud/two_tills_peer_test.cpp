// Two tills of one shop sell on the same day while offline, so each numbers its payment
// "TRX/250115/001". Against the real local server: the cloud stores the two payments under two
// numbers, a full re-sync of a till takes both, and a till's mirror brings both without the
// local numbers standing in each other's way. The tenant "tills" is these tests' own. Skipped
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

} // namespace
