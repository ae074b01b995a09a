/*
 * Runs the loyalty member card in its checkout form next to the cart and checks what reaches that
 * cart. The card loads programme and account from scripted server answers and places a loyalty
 * selection in the cart; the redemption sheet then sets the points on that selection. Results are
 * read both from the cart's state and from the card's labels. Answers arrive asynchronously, so
 * the tests wait for the selection or for the end of loading before they look.
 */
#include "application/core/connectivity/connectivity_providers.h"
#include "foundation/utils/json.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/sale/cart_notifier.h"
#include "ui/loyalty/loyalty_member_card.h"
#include "support/loyalty_screens_fixture.h"
#include "support/wait.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <semaphore>

// The payment page's form of the card, over a cart of 100,000 for customer "c-1". The programme
// earns a point per 10,000, takes 100 per point, from 10 points up to half of the cart.
class LoyaltyCheckoutCardTest : public LoyaltyScreensTest
{
protected:
    // The cart's customer is the same c-1 that checkout() gives the card, and two items at 50,000
    // make the total of 100,000 on which the estimates and limits rest.
    void SetUp() override
    {
        LoyaltyScreensTest::SetUp();
        cart()->setCustomer(
            std::optional(CartCustomer{QStringLiteral("c-1"), QStringLiteral("Budi"), {}}));
        cart()->addItem(CartItem{.itemId = QStringLiteral("kopi"),
                                 .productId = QStringLiteral("p-kopi"),
                                 .name = QStringLiteral("Kopi"),
                                 .price = 50000},
                        2);
    }

    [[nodiscard]] std::shared_ptr<CartNotifier> cart() { return container.read(cartProvider); }

    static LoyaltyMemberCardOptions checkout(bool locked = false)
    {
        LoyaltyMemberCardOptions options;
        options.customerId = QStringLiteral("c-1");
        options.checkout = true;
        options.redeemLocked = locked;
        return options;
    }

    // Customer "c-1" holds `balance` points under programme version `version`.
    void serveMember(qint64 balance, int version = 3)
    {
        // Raising only the version stands for changed rules. A later call replaces the earlier
        // answers, and the handler copies its values because it runs after this method has
        // returned.
        Json rules = program();
        rules["version"] = version;
        serve([balance, rules](const QString &action, const Json &body) {
            if (action == QLatin1String("program"))
                return data(rules);
            // "customer" finds the account, "account" reads it whole.
            if ((action == QLatin1String("customer") && body.at("customer") == "c-1")
                || action == QLatin1String("account"))
                return data(account("a-1", "c-1", balance));
            // Any other lookup, such as one for another customer, gets an empty reply, which the
            // card takes as having no account.
            return data(Json());
        });
    }

    static bool loaded(const LoyaltyMemberCard &card)
    {
        return QTest::qWaitFor([&] { return !card.isLoading(); }, 10000);
    }

    // Needs a selection in the cart, since the optional is dereferenced unchecked; tests wait for
    // has_value() first.
    [[nodiscard]] qint64 redeemed() { return cart()->state().loyalty->redeemPoints; }

    // Null both when no sheet is open and when the open one has a different body.
    static LoyaltyRedemptionSheet *sheetOver(QWidget *card)
    {
        BdBottomSheet *sheet = BdBottomSheet::shownOn(card);
        return sheet ? qobject_cast<LoyaltyRedemptionSheet *>(sheet->body()) : nullptr;
    }

    static void tap(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
};

TEST_F(LoyaltyCheckoutCardTest, OfflineShowsTheCachedBalanceAndOnlyTurnsARedemptionOff)
{
    serveMember(250);
    LoyaltyMemberCard card(container, checkout());
    card.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart()->state().loyalty.has_value(); }, 10000));
    ASSERT_TRUE(loaded(card));
    // Sets the points on the cart directly, without the sheet, so the card has to pick them up
    // from the cart's state.
    cart()->setLoyalty(cart()->state().loyalty->withRedemption(20));

    connectivity->setOnline(false);
    ASSERT_TRUE(waitUntil([&] { return !container.read(isOnlineProvider); }));
    // Counted after going offline, so an equal number later proves that the reload was answered
    // from the cache alone.
    const qsizetype before = transport.requests().size();
    card.load();
    ASSERT_TRUE(loaded(card));
    EXPECT_EQ(transport.requests().size(), before);
    EXPECT_EQ(card.balanceLabel()->text(), QStringLiteral("250 poin"));
    // The cached account, programme and version keep the points.
    EXPECT_EQ(redeemed(), 20);
    // 20 points at 100 each take 2,000 off, and the remaining 98,000 earn 9 whole points at one
    // per 10,000. With the redemption off, the full 100,000 earns 10.
    EXPECT_EQ(card.estimateLabel()->text(), QStringLiteral("Estimasi perolehan otomatis: +9 poin"));
    EXPECT_EQ(card.redemptionSummary()->text(), QStringLiteral("Potongan Rp2.000 · 20 poin"));
    EXPECT_TRUE(card.offlineLabel()->isVisible());
    EXPECT_EQ(card.offlineLabel()->text(), QStringLiteral("Offline · penukaran tidak tersedia"));
    EXPECT_FALSE(card.minimumLabel()->isVisible());

    // Redeemed points can be turned off; nothing can be turned on again.
    ASSERT_TRUE(card.redeemSwitch()->value());
    tap(card.redeemSwitch());
    EXPECT_EQ(redeemed(), 0);
    EXPECT_FALSE(card.redeemSwitch()->value());
    EXPECT_FALSE(card.redemptionSummary()->isVisible());
    // Offline, a second tap neither turns the switch into a redemption nor opens the sheet.
    tap(card.redeemSwitch());
    EXPECT_FALSE(card.isRedeeming());
    EXPECT_EQ(sheetOver(&card), nullptr);
    EXPECT_EQ(card.estimateLabel()->text(),
              QStringLiteral("Estimasi perolehan otomatis: +10 poin"));

    // Nothing is cached for c-9, so the card offers enrolment, but the button stays disabled
    // because enrolling needs the server.
    LoyaltyMemberCardOptions stranger = checkout();
    stranger.customerId = QStringLiteral("c-9");
    LoyaltyMemberCard other(container, stranger);
    other.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.enrollButton()->isVisible(); }, 10000));
    EXPECT_FALSE(other.enrollButton()->isEnabled());
}

TEST_F(LoyaltyCheckoutCardTest, RedeemedPointsSurviveAReloadUntilTheRulesChange)
{
    serveMember(250);
    LoyaltyMemberCard card(container, checkout());
    card.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart()->state().loyalty.has_value(); }, 10000));
    ASSERT_TRUE(loaded(card));
    cart()->setLoyalty(cart()->state().loyalty->withRedemption(30));

    // Same account and same version 3, so the 30 points stay. Further down only the version
    // changes, to 4, and that alone resets them to 0 although the balance would still cover them.
    card.load();
    ASSERT_TRUE(loaded(card));
    EXPECT_EQ(redeemed(), 30);

    serveMember(250, 4);
    card.load();
    ASSERT_TRUE(loaded(card));
    EXPECT_EQ(cart()->state().loyalty->programVersion, 4);
    EXPECT_EQ(redeemed(), 0);
    EXPECT_FALSE(card.redeemSwitch()->value());
}

TEST_F(LoyaltyCheckoutCardTest, TheMinimumAndALockedOrderDecideWhatMayBeRedeemed)
{
    // A balance of 5 is under the minimum of 10: the switch is shown with the reason, but a tap
    // opens no sheet. A locked order hides both switch and reason. The earning estimate stays
    // visible in all three cases.
    const struct
    {
        const char *name;
        qint64 balance;
        bool locked;
        bool switchShown;
        bool minimumShown;
    } cases[] = {
        {"below the minimum", 5, false, true, true},
        {"paid through self-ordering", 250, true, false, false},
        {"enough points", 250, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        serveMember(c.balance);
        LoyaltyMemberCard card(container, checkout(c.locked));
        card.show();
        // Waits on the new card's own label, not on the cart: the cart outlives each pass and may
        // still hold the selection of the one before.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return card.balanceLabel()->isVisible() && !card.isLoading(); }, 10000));
        EXPECT_EQ(card.redeemSwitch()->isVisible(), c.switchShown);
        EXPECT_EQ(card.minimumLabel()->isVisible(), c.minimumShown);
        if (c.minimumShown) {
            EXPECT_EQ(card.minimumLabel()->text(),
                      QStringLiteral("Belum memenuhi minimum penukaran."));
        }
        EXPECT_TRUE(card.estimateLabel()->isVisible());
        if (c.switchShown) {
            tap(card.redeemSwitch());
            const bool opens = !c.minimumShown;
            // Where the sheet does open it is cancelled through its signal, which must end the
            // redemption and leave the points at 0.
            EXPECT_EQ(sheetOver(&card) != nullptr, opens);
            if (LoyaltyRedemptionSheet *sheet = sheetOver(&card))
                Q_EMIT sheet->cancelled();
            ASSERT_TRUE(waitUntil([&] { return !card.isRedeeming(); }));
        }
        EXPECT_EQ(redeemed(), 0);
    }
}

TEST_F(LoyaltyCheckoutCardTest, TheSheetAppliesPointsWithinTheLimitsOnly)
{
    serveMember(250);
    LoyaltyMemberCard card(container, checkout());
    card.resize(1280, 800);
    card.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart()->state().loyalty.has_value(); }, 10000));
    ASSERT_TRUE(loaded(card));

    tap(card.redeemSwitch());
    LoyaltyRedemptionSheet *sheet = sheetOver(&card);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(card.redeemSwitch()->value());
    EXPECT_LE(BdBottomSheet::shownOn(&card)->panel()->width(), LoyaltyRedemptionSheet::maxWidth);
    EXPECT_TRUE(sheet->pointsField()->text().isEmpty());
    const QString outside = QStringLiteral("Jumlah poin di luar batas penukaran.");
    // Empty, 0 and 5 are below the minimum of 10, and 251 is above the balance. Half of the cart
    // is 50,000, or 500 points, so here the balance is the tighter upper limit. Each refusal keeps
    // the same sheet open.
    for (const char *typed : {"", "0", "5", "251"}) {
        SCOPED_TRACE(typed);
        sheet->pointsField()->setText(QString::fromLatin1(typed));
        sheet->apply();
        EXPECT_EQ(sheet->errorText(), outside);
        EXPECT_EQ(sheetOver(&card), sheet);
    }
    // 40 points take 4,000 off; the remaining 96,000 earn 9 points.
    sheet->pointsField()->setText(QStringLiteral("40"));
    sheet->apply();
    ASSERT_TRUE(waitUntil([&] { return sheetOver(&card) == nullptr; }));
    EXPECT_EQ(redeemed(), 40);
    EXPECT_EQ(card.redemptionSummary()->text(), QStringLiteral("Potongan Rp4.000 · 40 poin"));
    EXPECT_EQ(card.estimateLabel()->text(), QStringLiteral("Estimasi perolehan otomatis: +9 poin"));

    // "Ubah" shows the points again; an answer after the customer changed is dropped.
    card.findChild<BdButton *>(QStringLiteral("loyaltyEditRedemption"))->click();
    sheet = sheetOver(&card);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->pointsField()->text(), QStringLiteral("40"));
    // The customer changes while the sheet is still open. The 50 typed next is within the limits,
    // so only the changed account can be the reason for dropping it; the new selection must keep 0
    // points.
    cart()->setCustomer(
        std::optional(CartCustomer{QStringLiteral("c-2"), QStringLiteral("Rina"), {}}));
    cart()->setLoyalty(LoyaltySelection::fromRows(program(), account("a-2", "c-2", 250)));
    sheet->pointsField()->setText(QStringLiteral("50"));
    sheet->apply();
    ASSERT_TRUE(waitUntil([&] { return !card.isRedeeming(); }));
    EXPECT_EQ(cart()->state().loyalty->accountId, QStringLiteral("a-2"));
    EXPECT_EQ(redeemed(), 0);
}

TEST_F(LoyaltyCheckoutCardTest, UnavailableLetsThePaymentGoOnAndOtherFailuresStopIt)
{
    serveMember(250);
    LoyaltyMemberCard card(container, checkout());
    card.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart()->state().loyalty.has_value(); }, 10000));
    ASSERT_TRUE(loaded(card));

    // Both failures remove the selection from the cart. When the server says loyalty is
    // unavailable, the card hides itself without an error and payment proceeds; any other failure
    // keeps the card up with its message and holds payment back.
    const struct
    {
        int status;
        const char *code;
        bool paymentGoesOn;
        const char *error;
    } cases[] = {
        {403, "LOYALTY_UNAVAILABLE", true, ""},
        {500, "INTERNAL", false, "Gagal memuat Loyalty. Periksa koneksi dan coba lagi."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Each pass begins with a good load, so the missing selection afterwards is due to the
        // failure being tested.
        serveMember(250);
        card.load();
        ASSERT_TRUE(loaded(card));
        ASSERT_TRUE(cart()->state().loyalty.has_value());
        const QString code = QString::fromLatin1(c.code);
        const int status = c.status;
        serve([status, code](const QString &, const Json &) {
            return FakeLoyaltyServer::errorReply(status, code);
        });
        QFuture<bool> ready = card.prepareCheckout();
        // Waits with the event loop running, which the card's asynchronous load may need, instead
        // of blocking in result().
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.isFinished(); }, 10000));
        EXPECT_EQ(ready.result(), c.paymentGoesOn);
        EXPECT_EQ(card.errorText(), QString::fromUtf8(c.error));
        EXPECT_FALSE(cart()->state().loyalty.has_value());
        EXPECT_EQ(card.findChild<BdCard *>()->isVisible(), !c.paymentGoesOn);
        EXPECT_FALSE(card.balanceLabel()->isVisible());
    }
    // The error offers a retry that loads again.
    serveMember(250);
    auto *retry = card.findChild<QWidget *>(QStringLiteral("loyaltyRetry"));
    ASSERT_TRUE(retry->isVisible());
    // Asking again after a failure loads anew: with good answers it allows payment, hides the
    // retry and puts the selection back.
    QFuture<bool> ready = card.prepareCheckout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.isFinished(); }, 10000));
    EXPECT_TRUE(ready.result());
    EXPECT_FALSE(retry->isVisible());
    EXPECT_TRUE(cart()->state().loyalty.has_value());
}

TEST_F(LoyaltyCheckoutCardTest, TheLateLoadOfAnEarlierCustomerNeverReachesTheCart)
{
    // Holds the reply to the c-1 lookup inside the server handler until the test lets it go, so
    // that the answers arrive in the wrong order every time.
    std::binary_semaphore release(0);
    serve([&release](const QString &action, const Json &body) {
        if (action == QLatin1String("program"))
            return data(program());
        if (body.value("customer", Json()) == "c-1") {
            release.acquire();
            return data(account("a-1", "c-1", 10));
        }
        if (body.value("account", Json()) == "a-1")
            return data(account("a-1", "c-1", 10));
        return data(account("a-2", "c-2", 70));
    });
    LoyaltyMemberCard card(container, checkout());
    card.show();
    // The first lookup must be under way before the customer changes, or there would be no late
    // answer to test.
    ASSERT_TRUE(waitUntil([&] { return !sent(QStringLiteral("customer")).isEmpty(); }));
    cart()->setCustomer(
        std::optional(CartCustomer{QStringLiteral("c-2"), QStringLiteral("Rina"), {}}));
    card.setCustomerId(QStringLiteral("c-2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart()->state().loyalty.has_value(); }, 10000));
    // Released only once the selection for c-2 is in the cart, so an accepted late answer would
    // overwrite it.
    release.release();
    ASSERT_TRUE(waitUntil([&] { return sent(QStringLiteral("customer")).size() == 2; }));
    // Keeps events running for a moment so the late answer can arrive. Had it been taken, the
    // account would be a-1 and the balance 10 instead of 70.
    QTest::qWait(100);
    EXPECT_EQ(cart()->state().loyalty->accountId, QStringLiteral("a-2"));
    EXPECT_EQ(card.balanceLabel()->text(), QStringLiteral("70 poin"));
}

TEST_F(LoyaltyCheckoutCardTest, ACustomerWithoutAccountIsEnrolledFromTheCard)
{
    container.overrideWithValue(operationalBranchProvider,
                                std::optional<QString>(QStringLiteral("b-1")));
    // Changes what the server says from the enrol request onwards: before it, a lookup finds no
    // account, afterwards one with 0 points.
    bool enrolled = false;
    serve([&enrolled](const QString &action, const Json &) {
        if (action == QLatin1String("program"))
            return data(program());
        if (action == QLatin1String("enroll")) {
            enrolled = true;
            return data(account("a-1", "c-1", 0));
        }
        return data(enrolled ? account("a-1", "c-1", 0) : Json());
    });
    LoyaltyMemberCard card(container, checkout());
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.enrollButton()->isVisible() && !card.isLoading(); }));
    EXPECT_FALSE(card.balanceLabel()->isVisible());
    EXPECT_FALSE(card.redeemSwitch()->isVisible());
    EXPECT_FALSE(cart()->state().loyalty.has_value());
    card.enrollButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart()->state().loyalty.has_value(); }, 10000));
    ASSERT_TRUE(loaded(card));
    // A balance of 0 is still an account, so it is shown, put in the cart and replaces the offer
    // to enrol.
    EXPECT_EQ(card.balanceLabel()->text(), QStringLiteral("0 poin"));
    EXPECT_FALSE(card.enrollButton()->isVisible());
}
