/*
 * Runs the set-up of a tenant's default units, accounts and payment methods against a fake cloud
 * that records reads, created records and stored id pairs. A run goes units first, then accounts,
 * then payment methods, since a method names its receipt account by local id. Defaults the cloud
 * already holds are not created again, and units and accounts among them are stored as id pairs.
 * The last test covers the gate, which lets callers share a run still in progress.
 */
#include "data/sync/pro_default_data_bootstrap.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "support/fake_default_data_cloud.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Result = ProDefaultDataBootstrapResult;

const QString kBranch = QStringLiteral("b-main");
// Local id of the Kas account. The cash method carries the same value as its receipt_account, so
// the two must stay equal.
const QString kCash = QStringLiteral("4n6bfcrgnca0vnhbyztn54y85vl67wi5");

// A null localId leaves the key out altogether, so such a record can only be recognised by its
// name.
Json record(const char *id, const char *localId, const char *name)
{
    Json row = {{"id", id}, {"name", name}, {"is_deleted", false}};
    if (localId)
        row["local_id"] = localId;
    return row;
}

Result ensure(FakeDefaultDataCloud &cloud)
{
    return ProDefaultDataBootstrapService(cloud.operations()).ensureForBranch(kBranch);
}

TEST(ProDefaultDataBootstrap, AnEmptyTenantGetsEveryDefaultInOrder)
{
    FakeDefaultDataCloud cloud;
    // The first three numbers count created units, accounts and payment methods.
    EXPECT_EQ(ensure(cloud), (Result{10, 3, 5, false, false}));
    EXPECT_TRUE(cloud.mappings.isEmpty());
    // Payment methods are read before accounts because a method outside the defaults makes the run
    // skip accounts too.
    EXPECT_EQ(cloud.reads, QStringList({"Units", "SettingPaymentMethods", "Accounts"}));

    // 10 + 3 + 5 = 18: units take indexes 0 to 9, accounts 10 to 12 and methods 13 to 17. The
    // assertion guards the indexed reads below.
    ASSERT_EQ(cloud.created.size(), 18);
    const FakeDefaultDataCloud::Write &pcs = cloud.created[0];
    EXPECT_EQ(pcs.collection, QStringLiteral("Units"));
    EXPECT_EQ(pcs.localPk, QStringLiteral("unit-pcs"));
    EXPECT_FALSE(pcs.branch);
    EXPECT_EQ(pcs.payload, Json::parse(R"({"local_id":"unit-pcs","name":"Pcs","symbol":"pcs",
        "sort":1,"is_default":true,"is_deleted":false})"));
    EXPECT_EQ(cloud.created[9].localPk, QStringLiteral("unit-meter"));

    const FakeDefaultDataCloud::Write &kas = cloud.created[10];
    EXPECT_EQ(kas.collection, QStringLiteral("Accounts"));
    // Accounts belong to a branch, given both beside the write and in its payload; units and
    // payment methods carry none.
    EXPECT_EQ(kas.branch, kBranch);
    EXPECT_EQ(kas.payload,
              Json::parse(R"({"local_id":"4n6bfcrgnca0vnhbyztn54y85vl67wi5","type":"Asset",
        "subtype":"Cash","name":"Kas","description":"Kas","is_deleted":false,
        "branch":"b-main"})"));

    const FakeDefaultDataCloud::Write &cash = cloud.created[13];
    EXPECT_EQ(cash.collection, QStringLiteral("SettingPaymentMethods"));
    EXPECT_FALSE(cash.branch);
    EXPECT_EQ(cash.payload, Json::parse(R"({"local_id":"cash","name":"cash","label":"Tunai",
        "type":"cash","status":"Active","receipt_account":"4n6bfcrgnca0vnhbyztn54y85vl67wi5",
        "is_deleted":false})"));
    EXPECT_EQ(cloud.createdIds("SettingPaymentMethods"),
              QStringList({"cash", "qris", "transfer", "debit", "credit"}));
    EXPECT_EQ(cloud.created[14].payload["receipt_account"], "iyv6onxk4xs4bfvwzw01771dqkvn0bxm");
}

TEST(ProDefaultDataBootstrap, WhatExistsIsMappedAndOnlyTheRestCreated)
{
    // Each case starts from an empty cloud that arrange fills. A mappingCount of 13 is 10 units
    // plus 3 accounts; payment methods found in the cloud add no pair.
    const struct
    {
        const char *name;
        std::function<void(FakeDefaultDataCloud &)> arrange;
        Result result;
        QStringList created;  // local ids, in order
        QStringList mappings; // those checked to be among the stored pairs
        int mappingCount;
    } cases[] = {
        {"complete tenant",
         [](FakeDefaultDataCloud &c) { c.holdEveryDefault(); },
         Result{},
         {},
         {"Units:unit-meter=10", "Accounts:4n6bfcrgnca0vnhbyztn54y85vl67wi5=a-Kas"},
         13},
        {"a unit of the same name under another local id",
         [](FakeDefaultDataCloud &c) {
             c.holdEveryDefault();
             // " PCS " matches Pcs after trimming and ignoring case. The pair then joins the
             // default's local id to the foreign record: unit-pcs=u-99.
             c.units[0] = record("u-99", "custom-1", " PCS ");
         },
         Result{},
         {},
         {"Units:unit-pcs=u-99"},
         13},
        {"a deleted default unit still counts",
         [](FakeDefaultDataCloud &c) {
             c.holdEveryDefault();
             // A unit the shop deleted must not come back, so it is mapped like a live one.
             c.units[1]["is_deleted"] = true;
         },
         Result{},
         {},
         {"Units:unit-dus=2"},
         13},
        {"a record without an id is created again",
         [](FakeDefaultDataCloud &c) {
             c.holdEveryDefault();
             // A blank id is trimmed to nothing and cannot be paired, so unit-pak is created and
             // 12 of the 13 pairs remain.
             c.units[2]["id"] = " ";
         },
         Result{1, 0, 0, false, false},
         {"unit-pak"},
         {},
         12},
        {"a payment method of its own leaves accounts and methods alone",
         [](FakeDefaultDataCloud &c) {
             // "ovo" is no default, so the tenant has its own set-up: no account is created
             // although the cloud holds none, while the ten units still are.
             c.paymentMethods << record("m-1", "cash", "cash") << record("m-2", "ovo", "OVO");
         },
         Result{10, 0, 0, true, false},
         {"unit-pcs", "unit-dus", "unit-pak", "unit-lusin", "unit-set", "unit-gram",
          "unit-kilogram", "unit-mililiter", "unit-liter", "unit-meter"},
         {},
         0},
        {"only cash and qris",
         [](FakeDefaultDataCloud &c) {
             c.holdEveryDefault();
             // Both records match by name, " cash " after trimming and qris without a local id. As
             // neither is foreign to the defaults, the three missing methods are filled in.
             c.paymentMethods = {record("m-1", "cash", " cash "), record("m-2", nullptr, "qris")};
         },
         Result{0, 0, 3, false, false},
         {"transfer", "debit", "credit"},
         {},
         13},
        {"Kas of another branch does not count",
         [](FakeDefaultDataCloud &c) {
             c.holdEveryDefault();
             // The name alone is not enough for an account: its branch must be b-main as well, so
             // Kas is created here and loses its pair.
             c.accounts[0] = Json{{"id", "a-x"}, {"name", "Kas"}, {"branch", "b-other"}};
         },
         Result{0, 1, 0, false, false},
         {kCash},
         {},
         12},
        {"Kas of this branch, branch expanded, is the default",
         [](FakeDefaultDataCloud &c) {
             c.holdEveryDefault();
             // The branch may arrive as an object instead of a plain id; its inner id is then
             // compared.
             c.accounts[0] = Json{{"id", "a-y"}, {"name", " Kas "}, {"branch", {{"id", "b-main"}}}};
         },
         Result{},
         {},
         {"Accounts:4n6bfcrgnca0vnhbyztn54y85vl67wi5=a-y"},
         13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDefaultDataCloud cloud;
        c.arrange(cloud);
        EXPECT_EQ(ensure(cloud), c.result);
        QStringList created;
        for (const FakeDefaultDataCloud::Write &write : cloud.created)
            created << write.localPk;
        EXPECT_EQ(created, c.created);
        // The listed pairs are only a sample; the count catches a missing or surplus one.
        EXPECT_EQ(cloud.mappings.size(), c.mappingCount);
        for (const QString &pair : c.mappings)
            EXPECT_TRUE(cloud.mappings.contains(pair)) << pair.toStdString();
    }
}

// Nothing is rolled back on failure. A later run can find the records already created and add the
// rest.
TEST(ProDefaultDataBootstrap, ARefusedOrFailedStepEndsTheRunAndKeepsWhatWasCreated)
{
    using Write = FakeDefaultDataCloud::Write;
    const struct
    {
        const char *name;
        std::function<bool(const Write &)> refuse;
        const char *error;
        // Creates accepted before the refusal: 1 for Pcs ahead of Dus, 10 units ahead of Kas, and
        // 10 + 3 + 1 (cash) = 14 ahead of QRIS.
        int createdBefore;
    } cases[] = {
        {"unit", [](const Write &w) { return w.localPk == "unit-dus"; },
         "Satuan bawaan Dus belum dapat dibuat.", 1},
        {"account", [](const Write &w) { return w.collection == "Accounts"; },
         "Akun bawaan Kas belum dapat dibuat.", 10},
        {"payment method", [](const Write &w) { return w.localPk == "qris"; },
         "Metode pembayaran QRIS belum dapat dibuat.", 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDefaultDataCloud cloud;
        cloud.refuse = c.refuse;
        try {
            (void)ensure(cloud);
            // Unlike FAIL, this records the failure and goes on, so the count below is still
            // checked.
            ADD_FAILURE() << "expected the run to stop";
        } catch (const AppException &error) {
            EXPECT_EQ(error.userText(), QString::fromUtf8(c.error));
        }
        EXPECT_EQ(cloud.created.size(), c.createdBefore);
    }

    // Here a read fails instead of a create. The ten units exist by then, which shows that
    // accounts are read only after the units were written.
    FakeDefaultDataCloud unreadable;
    unreadable.beforeRead = [](const QString &collection) {
        if (collection == QStringLiteral("Accounts"))
            throw std::runtime_error("server down");
    };
    EXPECT_THROW((void)ensure(unreadable), std::runtime_error);
    EXPECT_EQ(unreadable.created.size(), 10);
    EXPECT_TRUE(unreadable.createdIds("SettingPaymentMethods").isEmpty());
}

TEST(ProDefaultDataBootstrap, TextTrimsAndDropsEmptyValues)
{
    using S = ProDefaultDataBootstrapService;
    EXPECT_EQ(S::text(Json(" a ")), QStringLiteral("a"));
    // A number is turned into its text, so numeric ids can be compared like textual ones.
    EXPECT_EQ(S::text(Json(12)), QStringLiteral("12"));
    EXPECT_FALSE(S::text(Json("  ")));
    EXPECT_FALSE(S::text(Json()));
}

TEST(ProDefaultDataBootstrapGate, ACallerDuringARunSharesItAndALaterOneStartsAfresh)
{
    ProDefaultDataBootstrapGate gate;
    int started = 0;
    QPromise<Result> *current = nullptr;
    // QPromise can be moved but not copied, hence the shared pointers; they also keep current
    // valid while the list grows.
    QList<std::shared_ptr<QPromise<Result>>> promises;
    const auto operation = [&] {
        ++started;
        promises << std::make_shared<QPromise<Result>>();
        current = promises.last().get();
        current->start();
        return current->future();
    };

    const auto first = gate.run(operation);
    const auto second = gate.run(operation);
    // The second call came before the first run finished, so its operation was not invoked and
    // both futures yield the one result added below.
    EXPECT_EQ(started, 1);
    current->addResult(Result{1, 0, 0, false, false});
    current->finish();
    EXPECT_EQ(second.result(), first.result());

    // A run that failed is forgotten as well.
    const auto third = gate.run(operation);
    // The finished run is no longer shared: the gate invoked the operation again, and current now
    // points to the new promise.
    EXPECT_EQ(started, 2);
    current->setException(std::make_exception_ptr(std::runtime_error("gagal")));
    current->finish();
    // result() rethrows the exception stored in the future.
    EXPECT_THROW((void)third.result(), std::runtime_error);
    (void)gate.run(operation);
    EXPECT_EQ(started, 3);
    current->finish();
}

} // namespace
