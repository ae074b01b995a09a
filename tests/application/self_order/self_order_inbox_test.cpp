/*
 * Follows self-orders from raw cloud records to the inbox and its count of waiting orders. A fake
 * cloud API holds answers for exact reads, described by the constants and linesOf below. The real
 * repository runs over that fake, and the provider tests put the repository into a container with
 * a chosen branch. One load reads the waiting orders, then the decided ones, then the lines of the
 * ids those two returned. A change to the fields, filter, sort or limit of a read therefore has to
 * be made here as well. The last test covers the payment state of a single order.
 */
#include "application/self_order/self_order_providers.h"

#include "foundation/utils/json.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/checkout/self_order_payment_info_provider.h"
#include "application/core/providers/revision_providers.h"
#include "foundation/utils/clock.h"
#include "application/self_order/data/self_order_repository.h"
#include "application/self_order/data/self_order_values.h"
#include "support/fake_cloud_read_api.h"
#include "support/provider_answer.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace {

// Part of the key under which the fake holds an answer, so the order of the names counts as much
// as the names.
const QString kOrderFields = QStringLiteral(
    "id,number,status,total,dining_table.id,dining_table.name,self_order_customer_name,"
    "self_order_customer_phone,self_order_customer_email,note,incoming_at,created_at,"
    "self_order_rejection_reason,self_order_payment_mode,self_order_payment_status");

// The status is pasted in as it stands, so it must be a complete JSON condition such as
// {"_eq":"Incoming"}; a bare word would make the parse fail. The branch is fixed, so the tests
// have to ask for b1.
Json selfOrders(const char *status)
{
    return Json::parse(R"({"_and":[{"branch":{"_eq":"b1"}},{"source":{"_eq":"SelfOrder"}},)"
                       R"({"status":)"
                       + std::string(status) + R"(},{"is_deleted":{"_neq":true}}]})");
}

// Waiting orders are read with limit -1, that is without a cap, so that none drops out of the
// inbox. The test with 150 orders depends on this.
const FakeCloudReadApi::Read kIncoming{"Orders", kOrderFields, selfOrders(R"({"_eq":"Incoming"})"),
                                       "-incoming_at,-created_at", -1};
// Decided orders pile up over time, so this read stops at 100. With the newest first, the cut
// falls on the oldest.
const FakeCloudReadApi::Read kDecided{"Orders", kOrderFields,
                                      selfOrders(R"({"_in":["Saved","Void"]})"),
                                      "-incoming_at,-created_at", 100};

// The ids stay in the order given, and that order is part of the read. Callers name the waiting
// orders before the decided ones, as in o2, o1, o3, because the repository collects them that way.
FakeCloudReadApi::Read linesOf(const QStringList &ids)
{
    Json in = Json::array();
    for (const QString &id : ids)
        in.push_back(id);
    return {"OrderItems", "id,orders,item.id,item.name,product.name,price,qty,subtotal,note",
            Json{{"_and", Json::array({Json{{"orders", {{"_in", in}}}},
                                       Json{{"is_deleted", {{"_neq", true}}}}})}},
            "date_created", -1};
}

// The service client gets an empty address and empty callbacks. That is enough here, since the
// inbox is answered through the given API.
std::shared_ptr<SelfOrderRepository> repositoryOver(std::shared_ptr<FakeCloudReadApi> api)
{
    return std::make_shared<SelfOrderRepository>(std::move(api),
                                                 SelfOrderServiceClient(QString(), {}, {}), [] {});
}

TEST(SelfOrderValuesTest, ValuesOfCloudRecords)
{
    using namespace SelfOrderValues;
    // An id may come as a record or as plain text, depending on whether the relation was expanded.
    // Empty text and null both count as no id.
    EXPECT_EQ(id(Json{{"id", "x"}}), std::optional<QString>("x"));
    EXPECT_EQ(id(Json("")), std::nullopt);
    EXPECT_EQ(id(Json()), std::nullopt);
    // Numbers may arrive as text. Text that is no number gives 0 instead of an error, so one bad
    // field does not cost the whole inbox.
    EXPECT_EQ(quantity(Json("2.5")), 2.5);
    EXPECT_EQ(quantity(Json("abc")), 0);
    // Halves round away from zero: 12000.5 becomes 12001, and -2.5 becomes -3, not -2.
    EXPECT_EQ(money(Json(12000.5)), 12001);
    EXPECT_EQ(money(Json(-2.5)), -3);
    EXPECT_EQ(money(Json("abc")), 0);
    // Here the relation is a bare id, so there is no name to take from it.
    EXPECT_EQ(nestedName(Json{{"item", "Susu"}}, "item"), std::nullopt);
    // Product and item names are joined with a dot unless they are equal. A blank or null name is
    // left out, and "Item" stands in when neither is left.
    const QList<std::pair<Json, QString>> names = {
        {Json::parse(R"({"product":{"name":"Kopi"},"item":{"name":"Susu"}})"), "Kopi · Susu"},
        {Json::parse(R"({"product":{"name":"Kopi"},"item":{"name":"Kopi"}})"), "Kopi"},
        {Json::parse(R"({"product":{"name":"  "},"item":{"name":"Susu"}})"), "Susu"},
        {Json::parse(R"({"product":{"name":" "},"item":{"name":null}})"), "Item"},
        {Json::parse(R"({})"), "Item"},
    };
    for (const auto &[row, name] : names)
        EXPECT_EQ(lineName(row), name) << row.dump();
    EXPECT_EQ(isoTime(Json("nanti")), std::nullopt);
    EXPECT_EQ(isoTime(Json("2026-12-14T09:30:00Z")),
              std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1797240600, Qt::UTC)));
}

TEST(SelfOrderInboxTest, OrdersAndLinesBecomeInboxItems)
{
    // The records are uneven on purpose: each leaves out or spoils something, and the expectations
    // below show what takes its place.
    auto api = std::make_shared<FakeCloudReadApi>();
    // o2 has no incoming_at, so its creation time of 09:00 has to serve. Its total is no number
    // and its customer name is blank.
    api->onList(
        kIncoming,
        {Json::parse(R"({"id":"o2","status":"Incoming","total":"abc",)"
                     R"("self_order_customer_name":"   ","created_at":"2026-12-14T09:00:00Z"})")});
    // o1 came in at 10:00, after o2, so it must overtake o2 although its read comes second. The
    // time of o3 cannot be parsed.
    api->onList(
        kDecided,
        {Json::parse(R"({"id":"o1","number":"SO-7","status":"Void","total":15000,)"
                     R"("dining_table":{"id":"t1","name":"Meja 1"},)"
                     R"("self_order_customer_name":"Budi","self_order_rejection_reason":"Habis",)"
                     R"("incoming_at":"2026-12-14T10:00:00Z"})"),
         Json::parse(R"({"id":"o3","status":"Saved","incoming_at":"rusak"})")});
    // Of the four lines two survive. l1 belongs to o1 and l4 to o2; l2 names o1 but has an empty
    // item id, and l3 names no order. The order comes once as a record and otherwise as a plain
    // id, and the item likewise takes both forms.
    api->onList(
        linesOf({"o2", "o1", "o3"}),
        {Json::parse(
             R"({"id":"l1","orders":"o1","item":{"id":"i1","name":"Susu"},)"
             R"("product":{"name":"Kopi"},"price":12000.5,"qty":"2.5","subtotal":30001,"note":"panas"})"),
         Json::parse(R"({"id":"l2","orders":{"id":"o1"},"item":{"id":""}})"),
         Json::parse(R"({"id":"l3","orders":null,"item":"i2"})"),
         Json::parse(R"({"id":"l4","orders":"o2","item":"i2"})")});
    const QList<SelfOrderInboxItem> inbox = repositoryOver(api)->inbox("b1");
    ASSERT_EQ(inbox.size(), 3);

    // Newest first across waiting and decided orders; an order without a time goes last.
    const SelfOrderInboxItem &rejected = inbox[0];
    EXPECT_EQ(rejected.id, "o1");
    EXPECT_EQ(rejected.number, "SO-7");
    EXPECT_EQ(rejected.tableName, "Meja 1");
    EXPECT_EQ(rejected.customerName, "Budi");
    EXPECT_EQ(rejected.rejectionReason, std::optional<QString>("Habis"));
    EXPECT_FALSE(rejected.isIncoming());
    // One line, not two: l2 is dropped. This must be an ASSERT, as the next check indexes the
    // list.
    ASSERT_EQ(rejected.lines.size(), 1);
    // The price 12000.5 is rounded to 12001, while the subtotal is taken from the record. Working
    // it out again would give 2.5 x 12001 = 30002.5, not 30001.
    EXPECT_EQ(rejected.lines[0],
              (SelfOrderLine{"i1", "Kopi · Susu", 2.5, 12001, 30001, QStringLiteral("panas")}));

    const SelfOrderInboxItem &waiting = inbox[1];
    EXPECT_EQ(waiting.id, "o2");
    EXPECT_EQ(waiting.number, "-");
    EXPECT_EQ(waiting.total, 0);
    EXPECT_EQ(waiting.customerName, "Pelanggan");
    EXPECT_EQ(waiting.tableName, "Tanpa meja");
    // 1797238800 is 09:00 UTC on 2026-12-14, the created_at of o2.
    EXPECT_EQ(waiting.incomingAt,
              std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1797238800, Qt::UTC)));
    ASSERT_EQ(waiting.lines.size(), 1);
    // l4 has a bare item id and no product, so no name can be read.
    EXPECT_EQ(waiting.lines[0].name, "Item");

    // An unreadable time costs o3 its place in the order, not its place in the inbox.
    EXPECT_EQ(inbox[2].incomingAt, std::nullopt);
    EXPECT_TRUE(inbox[2].lines.isEmpty());
}

TEST(SelfOrderInboxTest, NoSelfOrderReadsNoLinesAndLinesAreReadInChunks)
{
    auto api = std::make_shared<FakeCloudReadApi>();
    api->onList(kIncoming, {});
    api->onList(kDecided, {});
    EXPECT_TRUE(repositoryOver(api)->inbox("b1").isEmpty());
    // Two reads, not three: without ids there is nothing to ask lines for.
    EXPECT_EQ(api->lists().size(), 2);

    // Every waiting order stays, however many there are; their lines come 100 ids at a time.
    auto many = std::make_shared<FakeCloudReadApi>();
    QList<Json> waiting;
    QStringList ids;
    // 150 is one full chunk and a part of a second, so the lines take two reads, of 100 and 50
    // ids. Both are registered below with the ids in their original order.
    for (int i = 0; i < 150; ++i) {
        ids << QStringLiteral("w%1").arg(i);
        waiting << Json{{"id", ids.last()}, {"status", "Incoming"}};
    }
    many->onList(kIncoming, waiting);
    many->onList(kDecided, {});
    many->onList(linesOf(ids.mid(0, 100)), {});
    many->onList(linesOf(ids.mid(100)), {});
    EXPECT_EQ(repositoryOver(many)->inbox("b1").size(), 150);
}

struct Inbox
{
    // Passing std::nullopt stands for all branches. The members below are initialised before this
    // body runs, so api is ready for repositoryOver, and a test may still register answers after
    // construction because the object is shared.
    explicit Inbox(std::optional<QString> branch = QStringLiteral("b1"))
    {
        container.overrideWithValue(operationalBranchProvider, std::move(branch));
        container.overrideWithValue(selfOrderRepositoryProvider, repositoryOver(api));
    }

    // The settled state of a provider.
    template<typename T>
    AsyncValue<T> settled(const Provider<std::shared_ptr<FutureNotifier<T>>> &p)
    {
        // The listener is not removed, so the provider stays watched as long as the container
        // lives and is not dropped between the reads below. The result of the wait is ignored:
        // after a time-out the caller gets a state that is still loading, and its own checks fail.
        container.listen<std::shared_ptr<FutureNotifier<T>>>(p, nullptr, [](const auto &) {});
        (void)waitUntil([&] { return !container.read(p)->state().isLoading(); });
        return container.read(p)->state();
    }

    // Declared before the container, so it is still there while the container is destroyed.
    std::shared_ptr<FakeCloudReadApi> api = std::make_shared<FakeCloudReadApi>();
    ProviderContainer container;
};

TEST(SelfOrderInboxProvidersTest, TheCountCoversWaitingOrdersAndFollowsTheOrdersSignal)
{
    Inbox inbox;
    // Two waiting orders and one decided: the count must be 2 while the inbox holds 3.
    inbox.api->onList(kIncoming, {Json{{"id", "a"}, {"status", "Incoming"}},
                                  Json{{"id", "b"}, {"status", "Incoming"}}});
    inbox.api->onList(kDecided, {Json{{"id", "c"}, {"status", "Saved"}}});
    inbox.api->onList(linesOf({"a", "b", "c"}), {});
    const AsyncValue<int> count = inbox.settled(selfOrderIncomingCountProvider);
    ASSERT_TRUE(count.hasValue());
    EXPECT_EQ(count.value(), 2);
    EXPECT_EQ(inbox.settled(selfOrderInboxProvider).value().size(), 3);

    // The first load took three reads: waiting, decided, lines. Bumping the revision of Orders
    // must cause a second load of the same three, which makes six.
    inbox.container.read(collectionRevisionProvider("Orders"))->bump();
    (void)waitUntil([&] { return inbox.api->lists().size() == 6; });
    EXPECT_EQ(inbox.api->lists().size(), 6);
}

TEST(SelfOrderInboxProvidersTest, AllBranchesOrNoCloudGiveAnEmptyInbox)
{
    Inbox allBranches(std::nullopt);
    // Without a single branch the answer is 0, and the cloud is not asked at all.
    EXPECT_EQ(allBranches.settled(selfOrderIncomingCountProvider).value(), 0);
    EXPECT_TRUE(allBranches.api->lists().isEmpty());

    ProviderContainer lite;
    lite.overrideWithValue(operationalBranchProvider, std::optional<QString>("b1"));
    // A null repository stands for having no cloud. The type is spelled out because it cannot be
    // deduced from nullptr.
    lite.overrideWithValue<std::shared_ptr<SelfOrderRepository>>(selfOrderRepositoryProvider,
                                                                 nullptr);
    // Read without waiting: the empty list has to be there at once, not after a loading state.
    EXPECT_EQ(lite.read(selfOrderInboxProvider)->state().value(), QList<SelfOrderInboxItem>());
}

TEST(SelfOrderInboxProvidersTest, HttpFailuresAndSlowReadsMakeTheInboxUnavailable)
{
    const QString unavailable = QStringLiteral(
        "Inbox pesanan memerlukan koneksi internet. Sambungkan perangkat lalu coba lagi.");
    Inbox failing;
    // An HTTP failure is turned into the exception with the text for the user, and it reaches the
    // count through the inbox.
    failing.api->onList(kIncoming, {},
                        std::make_exception_ptr(HttpException(503, QStringLiteral("x"))));
    const AsyncValue<int> count = failing.settled(selfOrderIncomingCountProvider);
    ASSERT_TRUE(count.hasError());
    try {
        std::rethrow_exception(count.error());
    } catch (const SelfOrderInboxUnavailableException &error) {
        EXPECT_EQ(error.userText(), unavailable);
    } catch (...) {
        ADD_FAILURE() << "not SelfOrderInboxUnavailableException";
    }

    Inbox broken;
    broken.api->onList(kIncoming, {}, std::make_exception_ptr(AppException("rusak")));
    EXPECT_THROW(std::rethrow_exception(broken.settled(selfOrderInboxProvider).error()),
                 AppException);
    // EXPECT_THROW also accepts classes derived from AppException, so it cannot tell the two
    // apart. The handlers can, with the narrower one tried first.
    try {
        std::rethrow_exception(broken.settled(selfOrderInboxProvider).error());
    } catch (const SelfOrderInboxUnavailableException &) {
        ADD_FAILURE() << "another failure passes unchanged";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), "rusak");
    }

    // A read that never answers: the limit runs on the application clock. The second read
    // (the decided orders) is inside the same limit.
    ScopedFixedClock clock(1797240600);
    // A shared_future can be copied into the handler and waited on by several calls, which a plain
    // future cannot.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Inbox hung;
    // The first read is answered at once, so it is the second that blocks.
    hung.api->onList(kIncoming, {});
    hung.api->onAnyList([released](const FakeCloudReadApi::Read &) {
        released.wait();
        return QList<Json>();
    });
    hung.container.listen<std::shared_ptr<FutureNotifier<int>>>(selfOrderIncomingCountProvider,
                                                                nullptr, [](const auto &) {});
    // Real time for the load to start and reach the blocked read. The fixed clock does not move
    // meanwhile.
    QTest::qWait(100);
    EXPECT_TRUE(hung.container.read(selfOrderInboxProvider)->state().isLoading());
    // Still loading at 7 and failed at 8: the limit lies between these two.
    clock.advance(7);
    QTest::qWait(100);
    EXPECT_TRUE(hung.container.read(selfOrderInboxProvider)->state().isLoading());
    clock.advance(1);
    const AsyncValue<QList<SelfOrderInboxItem>> state = hung.settled(selfOrderInboxProvider);
    // Lets the blocked read end before the ASSERT below, which could leave the function with a
    // thread still waiting.
    release.set_value();
    ASSERT_TRUE(state.hasError());
    EXPECT_THROW(std::rethrow_exception(state.error()), SelfOrderInboxUnavailableException);
    EXPECT_TRUE(hung.settled(selfOrderIncomingCountProvider).hasError());
}

TEST(SelfOrderPaymentInfoTest, AMissingStatusIsUnpaidAndAnUnknownOrderHasNone)
{
    auto api = std::make_shared<FakeCloudReadApi>();
    // An order can be asked for by its cloud id or by its local id, so the filter tries both and
    // takes one row.
    const auto byId = [](const char *id) {
        return Json{
            {"_or", Json::array({Json{{"id", {{"_eq", id}}}}, Json{{"local_id", {{"_eq", id}}}}})}};
    };
    const QString fields = QStringLiteral("id,self_order_payment_mode,self_order_payment_status");
    api->onList({"Orders", fields, byId("o1"), {}, 1}, {Json{{"id", "o1"}}});
    api->onList({"Orders", fields, byId("o2"), {}, 1},
                {Json{{"id", "o2"}, {"self_order_payment_status", "Paid"}}});
    api->onList({"Orders", fields, byId("nope"), {}, 1}, {});
    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, api);
    const auto settled = [&](const char *id) {
        return awaitAnswer(container, selfOrderPaymentInfoProvider(QString::fromLatin1(id)));
    };
    using Info = std::optional<SelfOrderPaymentInfo>;
    // A row without a status equals a default-made info, so it differs from an order that was not
    // found.
    EXPECT_EQ(settled("o1"), std::optional<Info>(SelfOrderPaymentInfo{}));
    EXPECT_TRUE(settled("o2").value()->isPaid());
    EXPECT_EQ(settled("nope"), std::optional<Info>(Info()));
}

} // namespace
