/*
 * Tests the three loyalty screens, the members list, the programme settings and the member card,
 * against a scripted server. serve() installs a handler that receives the action and its JSON
 * body, and sent() gives back the bodies recorded for an action, so a test can compare what a
 * screen shows with what it asked for. Handlers are replaced halfway through a test to turn
 * success into failure or back. Replies arrive asynchronously: checks wait for the loading flag
 * and the expected content, and checks that nothing happens allow a short fixed time.
 */
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "foundation/utils/json.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/app_database.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "application/loyalty/loyalty_repository_provider.h"
#include "application/loyalty/data/loyalty_repository.h"
#include "ui/loyalty/loyalty_member_card.h"
#include "ui/loyalty/loyalty_members_page.h"
#include "ui/loyalty/loyalty_settings_page.h"
#include "support/fake_http_transport.h"
#include "support/fake_loyalty_server.h"
#include "support/fake_secure_storage.h"
#include "support/loyalty_screens_fixture.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>

// ---- members page ----

TEST_F(LoyaltyScreensTest, MembersPageLoadsFiftyAtATimeWhileFullPagesCome)
{
    int next = 50;
    serve([&next](const QString &action, const Json &body) {
        EXPECT_EQ(action, QStringLiteral("members"));
        // Offsets 0 and 50 each give a full page of 50 rows and offset 100 gives none. A full page
        // may have a successor, so the page can only learn that the list has ended from the third,
        // empty reply.
        const int offset = body.at("offset").get<int>();
        return data(offset == 0 ? members(50) : members(offset == 50 ? next : 0, offset));
    });
    LoyaltyMembersPage page(container);
    page.show();
    // Waits for the idle flag as well as the rows, because a load asked for during another one is
    // ignored and the next click would be lost.
    ASSERT_TRUE(waitUntil([&] { return page.members().size() == 50 && !page.isLoading(); }));
    EXPECT_TRUE(page.loadMoreButton()->isVisible());

    page.loadMoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page.members().size() == 100 && !page.isLoading(); }));
    EXPECT_TRUE(page.loadMoreButton()->isVisible());
    // The next page is empty: the list stays, the button goes.
    page.loadMoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page.loadMoreButton()->isVisible(); }));
    EXPECT_EQ(page.members().size(), 100);

    const QList<Json> bodies = sent(QStringLiteral("members"));
    // Each request starts at the number of rows already held: 0, 50, then 100.
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_EQ(bodies[0].at("offset"), 0);
    EXPECT_EQ(bodies[0].at("limit"), 50);
    EXPECT_EQ(bodies[1].at("offset"), 50);
    EXPECT_EQ(bodies[2].at("offset"), 100);
}

TEST_F(LoyaltyScreensTest, MembersPageOfFortyNineOffersNoMore)
{
    // One row short of the limit of 50 already marks the last page, so the button is hidden
    // without another request.
    serve([](const QString &, const Json &) { return data(members(49)); });
    LoyaltyMembersPage page(container);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.members().size() == 49 && !page.isLoading(); }));
    EXPECT_FALSE(page.loadMoreButton()->isVisible());
}

TEST_F(LoyaltyScreensTest, FailedSearchKeepsTheListAndNewSearchStartsOver)
{
    serve([](const QString &, const Json &) { return data(members(3)); });
    LoyaltyMembersPage page(container);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.members().size() == 3 && !page.isLoading(); }));

    // A reply that is not a list counts as a failure like a lost connection.
    for (const auto &failure : std::initializer_list<std::function<HttpResponse()>>{
             [] { return data(Json::object()); },
             [] { return FakeLoyaltyServer::errorReply(503, QStringLiteral("DOWN")); }}) {
        // The failure is captured by value because this handler stays installed after the loop's
        // list of functions has gone.
        serve([failure](const QString &, const Json &) { return failure(); });
        page.searchField()->setText(QStringLiteral("budi"));
        // A load with true starts again from the first page, but the old rows may go only when a
        // good reply replaces them. The wait below relies on load() raising the loading flag
        // before it returns.
        page.load(true);
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        EXPECT_EQ(page.members().size(), 3);
        EXPECT_EQ(page.errorLabel()->text(),
                  QStringLiteral("Daftar anggota memerlukan koneksi internet."));
    }

    // One row, numbered differently from the first three. A size of 1 and not 4 shows that the new
    // search replaced the list instead of adding to it.
    serve([](const QString &, const Json &) { return data(members(1, 7)); });
    page.load(true);
    ASSERT_TRUE(waitUntil([&] { return page.members().size() == 1 && !page.isLoading(); }));
    EXPECT_TRUE(page.errorLabel()->text().isEmpty());
    EXPECT_EQ(sent(QStringLiteral("members")).last().at("search"), "budi");
    EXPECT_EQ(sent(QStringLiteral("members")).last().at("offset"), 0);
}

TEST_F(LoyaltyScreensTest, EnterDuringALoadStartsNoSecondLoad)
{
    // Starts at zero, so the reply is held back until the test releases it and the page is sure to
    // be loading during both further calls. This needs a handler that runs off the test's own
    // thread, which would otherwise block itself.
    std::binary_semaphore release(0);
    serve([&release](const QString &, const Json &) {
        release.acquire();
        return data(members(2));
    });
    LoyaltyMembersPage page(container);
    page.show();
    ASSERT_TRUE(page.isLoading());
    page.load(true);
    page.load(false);
    release.release();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    // Neither the restart nor the request for more was sent or kept for later. The single release
    // is enough for the single request.
    EXPECT_EQ(sent(QStringLiteral("members")).size(), 1);
    EXPECT_EQ(page.members().size(), 2);
}

TEST(LoyaltyMembersRowTest, SubtitleShowsPhoneAndState)
{
    const QString active = QStringLiteral("Aktif");
    const QString inactive = QStringLiteral("Nonaktif");
    EXPECT_EQ(LoyaltyMembersPage::subtitleOf(Json{{"phone", "0812"}, {"status", "active"}}, active,
                                             inactive),
              QStringLiteral("0812 • Aktif"));
    // A missing phone leaves its place empty and keeps the separator.
    EXPECT_EQ(LoyaltyMembersPage::subtitleOf(Json{{"status", "active"}}, active, inactive),
              QStringLiteral(" • Aktif"));
    // Only the string "active" counts as active. Another word, null or a number all read as
    // inactive, and a null phone is treated like a missing one without an error.
    for (const Json &status : {Json("suspended"), Json(), Json(1)})
        EXPECT_EQ(LoyaltyMembersPage::subtitleOf(Json{{"phone", nullptr}, {"status", status}},
                                                 active, inactive),
                  QStringLiteral(" • Nonaktif"));
}

// ---- settings page ----

TEST_F(LoyaltyScreensTest, SettingsWithoutProgrammeShowDefaultsAndSaveVersionZero)
{
    // Null data stands for a tenant that has no programme yet, so the numbers checked below are
    // the page's own defaults.
    serve([](const QString &action, const Json &) {
        return data(action == QLatin1String("configure") ? Json::object() : Json());
    });
    LoyaltySettingsPage page(container);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.saveButton()->isEnabled(); }));
    EXPECT_EQ(page.version(), 0);
    EXPECT_FALSE(page.enabledSwitch()->value());
    EXPECT_EQ(page.earnEveryField()->text(), QStringLiteral("20000"));
    EXPECT_EQ(page.redeemValueField()->text(), QStringLiteral("200"));
    EXPECT_EQ(page.minimumRedeemField()->text(), QStringLiteral("100"));
    EXPECT_EQ(page.maximumPercentField()->text(), QStringLiteral("40"));
    EXPECT_EQ(page.versionLabel()->text(), QStringLiteral("Versi aturan: 0"));

    page.save();
    // The first program request came from opening the page and the second is the re-read after
    // saving, so once it is seen the configure request has been made.
    ASSERT_TRUE(waitUntil([&] { return sent(QStringLiteral("program")).size() == 2; }));
    const QList<Json> saves = sent(QStringLiteral("configure"));
    ASSERT_EQ(saves.size(), 1);
    // The save carries the version the page last read, 0 when there is no programme, so that the
    // server can refuse a change based on outdated rules.
    EXPECT_EQ(saves[0].at("expected_version"), 0);
    EXPECT_EQ(saves[0].at("enabled"), false);
    EXPECT_EQ(saves[0].at("earn_every"), 20000);
    EXPECT_EQ(saves[0].at("maximum_percent"), 40);
    // 36 characters is the length of a UUID in text form without braces: 32 hex digits and 4
    // hyphens.
    EXPECT_EQ(saves[0].at("request_id").get<QString>().size(), 36);
}

TEST_F(LoyaltyScreensTest, SettingsRefuseNumbersOutsideTheLimits)
{
    // Here enabled comes as the number 1 and not as a boolean, and the switch must still read it
    // as on.
    serve([](const QString &action, const Json &) {
        return data(action == QLatin1String("program") ? program({{"enabled", 1}})
                                                       : Json::object());
    });
    LoyaltySettingsPage page(container);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.saveButton()->isEnabled(); }));
    EXPECT_TRUE(page.enabledSwitch()->value());
    EXPECT_EQ(page.version(), 3);

    struct Case
    {
        BdTextField *field;
        const char *value;
        bool accepted;
    };
    // The cases sit on the edges: 2147483647 is the largest 32-bit signed integer and passes, one
    // more is refused. The long row of nines does not fit 64 bits either, so the parser must
    // refuse it and not wrap it. A percentage of 100 passes and 101 does not.
    const Case cases[] = {
        {page.earnEveryField(), "", false},
        {page.redeemValueField(), "0", false},
        {page.minimumRedeemField(), "2147483648", false},
        {page.minimumRedeemField(), "99999999999999999999999", false},
        {page.maximumPercentField(), "101", false},
        {page.maximumPercentField(), "100", true},
        {page.earnEveryField(), "2147483647", true},
    };
    const QString refused = QStringLiteral("Isi angka positif. Batas persentase 1–100.");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // All four fields get valid values before the one under test is overwritten, so a refusal
        // can only come from that field and nothing carries over from the case before.
        page.earnEveryField()->setText(QStringLiteral("10000"));
        page.redeemValueField()->setText(QStringLiteral("100"));
        page.minimumRedeemField()->setText(QStringLiteral("10"));
        page.maximumPercentField()->setText(QStringLiteral("50"));
        c.field->setText(QString::fromLatin1(c.value));
        // Requests pile up over the cases, so each is judged by the increase: one more when
        // accepted, none when refused.
        const qsizetype before = sent(QStringLiteral("configure")).size();
        page.save();
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
        EXPECT_EQ(sent(QStringLiteral("configure")).size(), before + (c.accepted ? 1 : 0));
        // Compares two booleans, so it fails both when a refusal goes unexplained and when an
        // accepted value still shows the refusal.
        EXPECT_EQ(page.messageLabel()->text() == refused, !c.accepted);
    }
}

TEST_F(LoyaltyScreensTest, FailedSaveKeepsTheVersionAndFailedReReadStillSaysSaved)
{
    serve([](const QString &action, const Json &) {
        if (action == QLatin1String("configure"))
            return FakeLoyaltyServer::errorReply(409, QStringLiteral("VERSION_CONFLICT"));
        return data(program());
    });
    LoyaltySettingsPage page(container);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.saveButton()->isEnabled(); }));
    page.save();
    ASSERT_TRUE(waitUntil(
        [&] { return sent(QStringLiteral("configure")).size() == 1 && !page.isLoading(); }));
    EXPECT_EQ(page.messageLabel()->text(),
              QStringLiteral("Gagal menyimpan. Muat ulang untuk memeriksa perubahan aturan."));
    page.save();
    ASSERT_TRUE(waitUntil(
        [&] { return sent(QStringLiteral("configure")).size() == 2 && !page.isLoading(); }));
    // The second attempt again sends version 3: a failed save must not move the version on. The
    // single program request shows that the failure caused no re-read either.
    EXPECT_EQ(sent(QStringLiteral("configure"))[1].at("expected_version"), 3);
    EXPECT_EQ(sent(QStringLiteral("program")).size(), 1);

    // Saved, but the read after it fails.
    serve([](const QString &action, const Json &) {
        if (action == QLatin1String("configure"))
            return data(Json::object());
        return FakeLoyaltyServer::errorReply(503, QStringLiteral("DOWN"));
    });
    page.save();
    // The second program request is the re-read that follows a successful save, and here it fails.
    ASSERT_TRUE(waitUntil(
        [&] { return sent(QStringLiteral("program")).size() == 2 && !page.isLoading(); }));
    // Two outcomes are reported separately: the snackbar says the save went through, while the
    // label on the page reports the failed read. Showing only the latter would suggest that the
    // change was lost.
    BdSnackbar *snackbar = BdSnackbar::shownOn(&page);
    ASSERT_TRUE(snackbar);
    EXPECT_EQ(snackbar->message(), QStringLiteral("Program disimpan."));
    EXPECT_EQ(page.messageLabel()->text(), QStringLiteral("Gagal memuat aturan."));
}

TEST_F(LoyaltyScreensTest, SettingsOfflineDisableSaving)
{
    serve([](const QString &, const Json &) { return data(program()); });
    LoyaltySettingsPage page(container);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.saveButton()->isEnabled(); }));
    connectivity->setOnline(false);
    ASSERT_TRUE(waitUntil([&] { return page.offlineLabel()->isVisible(); }));
    EXPECT_FALSE(page.saveButton()->isEnabled());
    // Calls save() directly, past the disabled button, so that the check inside the method is
    // tested too.
    page.save();
    // A request that must not be sent gives nothing to wait for, hence a fixed pause before
    // looking.
    QTest::qWait(50);
    EXPECT_TRUE(sent(QStringLiteral("configure")).isEmpty());
}

TEST_F(LoyaltyScreensTest, SettingsAreOnlyForManagers)
{
    signIn(kShellRoles.kasir);
    LoyaltySettingsPage page(container);
    page.show();
    // Calls both methods directly because this role has no controls for them. Any request at all,
    // a read included, would fail the test.
    page.load();
    page.save();
    QTest::qWait(50);
    EXPECT_TRUE(transport.requests().isEmpty());
    auto *notice = page.findChild<QLabel *>(QStringLiteral("loyaltyManagersOnly"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), QStringLiteral("Pengaturan Loyalty hanya untuk Owner dan Admin."));
    // For other roles the button is never built and the accessor returns null, so code that uses
    // it has to know the role first.
    EXPECT_FALSE(page.saveButton());
}

// ---- member card, plain form ----

TEST_F(LoyaltyScreensTest, MemberCardShowsBalanceAndHistory)
{
    serve([](const QString &action, const Json &) {
        if (action == QLatin1String("program"))
            return data(program());
        if (action == QLatin1String("customer") || action == QLatin1String("account"))
            return data(account("a-1", "c-1", 250));
        // Every other action, here the ledger, gets one history entry.
        return data(Json::array({{{"kind", "earn"},
                                  {"points", 5},
                                  {"created_at", "2026-12-01T10:00:00"},
                                  {"balance_after", 250}}}));
    });
    // The options are the customer id and a read-only flag.
    LoyaltyMemberCard card(container, {QStringLiteral("c-1"), false});
    card.show();
    ASSERT_TRUE(waitUntil([&] { return !card.isLoading() && card.historyRows() == 1; }));
    EXPECT_EQ(card.balanceLabel()->text(), QStringLiteral("250 poin"));
    EXPECT_EQ(sent(QStringLiteral("customer")).first().at("customer"), "c-1");
    EXPECT_FALSE(card.enrollButton()->isVisible());
}

TEST_F(LoyaltyScreensTest, MemberCardUnavailableHidesAndOtherFailuresShowTheError)
{
    serve([](const QString &, const Json &) {
        return FakeLoyaltyServer::errorReply(403, QStringLiteral("LOYALTY_UNAVAILABLE"));
    });
    LoyaltyMemberCard card(container, {QStringLiteral("c-1"), false});
    card.show();
    // An empty error and a hidden card are also how the card starts out. Waiting for a sent
    // request first makes sure that the server's answer has been dealt with.
    ASSERT_TRUE(
        waitUntil([&] { return !sent(QStringLiteral("program")).isEmpty() && !card.isLoading(); }));
    EXPECT_TRUE(card.errorText().isEmpty());
    EXPECT_FALSE(card.balanceLabel()->isVisible());
    EXPECT_FALSE(card.findChild<BdCard *>()->isVisible());

    // The same card is loaded again with another failure: the LOYALTY_UNAVAILABLE code is passed
    // over in silence, whereas a general error has to be shown.
    serve([](const QString &, const Json &) {
        return FakeLoyaltyServer::errorReply(500, QStringLiteral("INTERNAL"));
    });
    card.load();
    ASSERT_TRUE(waitUntil([&] { return !card.errorText().isEmpty(); }));
    EXPECT_EQ(card.errorText(),
              QStringLiteral("Gagal memuat Loyalty. Periksa koneksi dan coba lagi."));
}

TEST_F(LoyaltyScreensTest, MemberCardDropsTheLateLoadOfAnEarlierCustomer)
{
    // Holds back the reply for c-old so that it arrives after the one for c-new. The handler must
    // be able to serve the new customer while the old request is still blocked.
    std::binary_semaphore release(0);
    serve([&release](const QString &action, const Json &body) {
        if (action == QLatin1String("program"))
            return data(program());
        // Requests that name no customer, such as those by account id, give an empty string here
        // and are never held back.
        const QString customer = body.value("customer", Json("")).get<QString>();
        if (customer == QLatin1String("c-old"))
            release.acquire();
        if (action == QLatin1String("account"))
            return data(body.at("account") == "a-new" ? account("a-new", "c-new", 70)
                                                      : account("a-old", "c-old", 10));
        if (action == QLatin1String("ledger"))
            return data(Json::array());
        return data(customer == QLatin1String("c-old") ? account("a-old", "c-old", 10)
                                                       : account("a-new", "c-new", 70));
    });
    LoyaltyMemberCard card(container, {QStringLiteral("c-old"), false});
    card.show();
    // The old request has to be under way before the customer changes, otherwise there would be no
    // late reply to drop.
    ASSERT_TRUE(waitUntil([&] { return !sent(QStringLiteral("customer")).isEmpty(); }));
    card.setCustomerId(QStringLiteral("c-new"));
    ASSERT_TRUE(
        waitUntil([&] { return card.balanceLabel()->text() == QStringLiteral("70 poin"); }));
    release.release();
    // Each of the two loads asks for a ledger, so the second such request proves that the old load
    // really went on after its release. The pause then gives its result time to reach the card,
    // where 10 points would replace the 70.
    ASSERT_TRUE(waitUntil([&] { return sent(QStringLiteral("ledger")).size() == 2; }));
    QTest::qWait(50);
    EXPECT_EQ(card.balanceLabel()->text(), QStringLiteral("70 poin"));
}

TEST_F(LoyaltyScreensTest, EnrolmentOffersAndReportsFailure)
{
    serve([](const QString &action, const Json &) {
        if (action == QLatin1String("program"))
            return data(program());
        if (action == QLatin1String("enroll"))
            return FakeLoyaltyServer::errorReply(409, QStringLiteral("PHONE_TAKEN"));
        // A null account means the customer is known not to be a member, which is what makes the
        // card offer enrolment.
        return data(Json());
    });
    LoyaltyMemberCard readOnly(container, {QStringLiteral("c-1"), true});
    readOnly.show();
    ASSERT_TRUE(waitUntil([&] { return readOnly.noticeLabel()->isVisible(); }));
    EXPECT_FALSE(readOnly.enrollButton()->isVisible());

    LoyaltyMemberCard card(container, {QStringLiteral("c-1"), false});
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.enrollButton()->isVisible() && !card.isLoading(); }));
    card.enrollButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !card.errorText().isEmpty(); }));
    // The server's own code is not shown. One text names the likely causes, and the notice stays
    // visible because the customer is still not a member.
    EXPECT_EQ(card.errorText(),
              QStringLiteral("Pendaftaran gagal. Pastikan pelanggan sudah tersinkron dan nomor "
                             "telepon valid serta belum digunakan anggota lain."));
    EXPECT_TRUE(card.noticeLabel()->isVisible());
}

TEST_F(LoyaltyScreensTest, EnrolmentAtTheBranchReloadsTheCard)
{
    // Sets the branch of this till, which has to turn up in the enrolment request below.
    container.overrideWithValue(operationalBranchProvider,
                                std::optional<QString>(QStringLiteral("b-1")));
    bool enrolled = false;
    serve([&enrolled](const QString &action, const Json &) {
        if (action == QLatin1String("program"))
            return data(program());
        if (action == QLatin1String("enroll")) {
            enrolled = true;
            return data(account("a-1", "c-1", 0));
        }
        if (action == QLatin1String("ledger"))
            return data(Json::array());
        // The lookup finds no member until the enrolment has been handled, so the balance can only
        // appear if the card loads again afterwards.
        return data(enrolled ? account("a-1", "c-1", 0) : Json());
    });
    LoyaltyMemberCard card(container, {QStringLiteral("c-1"), false});
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.enrollButton()->isVisible() && !card.isLoading(); }));
    card.enrollButton()->click();
    ASSERT_TRUE(waitUntil([&] { return card.balanceLabel()->isVisible() && !card.isLoading(); }));
    // A balance of zero is still shown: a new member with no points differs from a customer who is
    // not enrolled.
    EXPECT_EQ(card.balanceLabel()->text(), QStringLiteral("0 poin"));
    EXPECT_FALSE(card.enrollButton()->isVisible());
    const QList<Json> enrolments = sent(QStringLiteral("enroll"));
    ASSERT_EQ(enrolments.size(), 1);
    EXPECT_EQ(enrolments[0].at("customer"), "c-1");
    EXPECT_EQ(enrolments[0].at("branch"), "b-1");
}

TEST_F(LoyaltyScreensTest, OfflineCardShowsTheCachedBalanceAndNoEnrolment)
{
    serve([](const QString &action, const Json &) {
        if (action == QLatin1String("program"))
            return data(program());
        if (action == QLatin1String("ledger"))
            return data(Json::array());
        return data(account("a-1", "c-1", 40));
    });
    // This online load comes first because it is what fills the cache that the offline part reads.
    LoyaltyMemberCard member(container, {QStringLiteral("c-1"), false});
    member.show();
    ASSERT_TRUE(
        waitUntil([&] { return member.balanceLabel()->isVisible() && !member.isLoading(); }));

    connectivity->setOnline(false);
    ASSERT_TRUE(waitUntil([&] { return !container.read(isOnlineProvider); }));
    // Taken after the switch to offline, so any request made by the next load shows up as an
    // increase.
    const qsizetype before = transport.requests().size();
    member.load();
    ASSERT_TRUE(waitUntil([&] { return !member.isLoading(); }));
    EXPECT_EQ(transport.requests().size(), before);
    EXPECT_EQ(member.balanceLabel()->text(), QStringLiteral("40 poin"));
    EXPECT_EQ(member.findChild<QLabel *>(QStringLiteral("loyaltyBalanceNote"))->text(),
              QStringLiteral("Saldo cache. Penukaran tidak tersedia saat offline."));

    // This customer was never loaded, so there is no cached balance to show. Enrolment needs the
    // server, so its button is visible at most as disabled.
    LoyaltyMemberCard stranger(container, {QStringLiteral("c-9"), false});
    stranger.show();
    ASSERT_TRUE(waitUntil([&] { return stranger.noticeLabel()->isVisible(); }));
    EXPECT_FALSE(stranger.enrollButton()->isEnabled());
}

TEST_F(LoyaltyScreensTest, ANewRepositoryStartsTheCardOver)
{
    serve([](const QString &action, const Json &) {
        if (action == QLatin1String("program"))
            return data(program());
        if (action == QLatin1String("ledger"))
            return data(Json::array());
        return data(account("a-1", "c-1", 40));
    });
    // The provider reads through this holder each time it is rebuilt, which lets the test change
    // what it returns without a second override.
    auto current = std::make_shared<std::shared_ptr<LoyaltyRepository>>(repository);
    container.overrideWith<std::shared_ptr<LoyaltyRepository>>(
        loyaltyRepositoryProvider, [current](ProviderRef &) { return *current; });
    LoyaltyMemberCard card(container, {QStringLiteral("c-1"), false});
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.balanceLabel()->isVisible() && !card.isLoading(); }));

    // Signed out: no repository, so the card clears and shows nothing.
    *current = nullptr;
    // Invalidating makes the provider run again. The holder is emptied first, otherwise the
    // rebuild would return the same repository and the card would see no change.
    container.invalidate(loyaltyRepositoryProvider);
    ASSERT_TRUE(waitUntil([&] { return !card.balanceLabel()->isVisible(); }));
    EXPECT_FALSE(card.findChild<BdCard *>()->isVisible());
    EXPECT_FALSE(card.isLoading());
}
