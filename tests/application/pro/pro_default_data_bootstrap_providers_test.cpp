/*
 * Checks the provider that fills a shop's cloud with default units, accounts and payment methods,
 * by running it in a ProviderContainer against a fake cloud. The overrides read the fixture's
 * fields at the moment they are evaluated, so a test changes a field, invalidates the provider
 * that reads it, and calls settled() to wait for the new answer. The fake's records of reads and
 * writes pile up over a whole test, and the revision counters show which collections were reported
 * as changed.
 */
#include "application/pro/pro_default_data_bootstrap_providers.h"

#include "application/core/app_mode/app_mode_providers.h"
#include "application/branches/branch_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/providers/revision_providers.h"
#include "support/fake_default_data_cloud.h"

#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using Result = ProDefaultDataBootstrapResult;
using ResultNotifier = FutureNotifier<Result>;
using BranchList = QList<Branch>;

Branch branch(const char *id, const char *name)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), std::nullopt};
}

// A cloud-direct owner online whose inputs the test changes; the service works on a fake cloud.
class ProDefaultDataBootstrapProvidersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.overrideWith<AppMode>(appModeProvider, [this](ProviderRef &) { return mode; });
        container.overrideWith<bool>(cloudDirectProvider, [this](ProviderRef &) { return direct; });
        container.overrideWith<StaffRole>(currentStaffRoleProvider,
                                          [this](ProviderRef &) { return role; });
        container.overrideWith<bool>(isOnlineProvider, [this](ProviderRef &) { return online; });
        container.overrideWith<std::shared_ptr<ProDefaultDataBootstrapService>>(
            proDefaultDataBootstrapServiceProvider, [this](ProviderRef &) {
                return std::make_shared<ProDefaultDataBootstrapService>(cloud.operations());
            });
        container.overrideWith<std::shared_ptr<FutureNotifier<BranchList>>>(
            accessibleBranchesProvider, [this](ProviderRef &) { return branches; });
    }

    // Puts a new notifier in place instead of changing the old one, so the override has to be
    // evaluated again: without the invalidate the container could go on handing out the previous
    // pointer. The list arrives as ready data, with no loading phase.
    void setBranches(BranchList list)
    {
        branches = std::make_shared<FutureNotifier<BranchList>>(
            AsyncValue<BranchList>::data(std::move(list)));
        container.invalidate(accessibleBranchesProvider);
    }

    // Watches the provider as the shell does and waits for its answer.
    AsyncValue<Result> settled()
    {
        // One listener per test is enough, though settled() is called after each change of input.
        if (!m_listening) {
            container.listen<std::shared_ptr<ResultNotifier>>(proDefaultDataBootstrapProvider,
                                                              nullptr, [](const auto &) {});
            m_listening = true;
        }
        // qWaitFor keeps the event loop running, which lets the run's result arrive. The provider
        // is read afresh on each poll because an invalidated input can give it another notifier.
        // After 10 seconds the wait is recorded as a failure and the state is returned as it
        // stands.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                return !container.read(proDefaultDataBootstrapProvider)->state().isLoading();
            },
            10000));
        return container.read(proDefaultDataBootstrapProvider)->state();
    }

    int revision(const char *collection)
    {
        return container.read(collectionRevisionProvider(QString::fromLatin1(collection)))->state();
    }

    AppMode mode = AppMode::Pro;
    bool direct = true;
    StaffRole role = StaffRole::Owner;
    bool online = true;
    FakeDefaultDataCloud cloud;
    std::shared_ptr<FutureNotifier<BranchList>> branches =
        std::make_shared<FutureNotifier<BranchList>>(
            AsyncValue<BranchList>::data({branch("b-1", "Toko")}));
    ProviderContainer container;

private:
    bool m_listening = false;
};

TEST_F(ProDefaultDataBootstrapProvidersTest, RunsOnlyForACloudDirectOwnerOnline)
{
    // Each row breaks one condition and keeps the other three as a run needs them, so a check that
    // went missing shows up under its own name.
    const struct
    {
        const char *name;
        AppMode mode;
        bool direct;
        StaffRole role;
        bool online;
    } cases[] = {
        {"lite", AppMode::Lite, true, StaffRole::Owner, true},
        {"owner before the migration", AppMode::Pro, false, StaffRole::Owner, true},
        {"admin", AppMode::Pro, true, StaffRole::Admin, true},
        {"kasir", AppMode::Pro, true, StaffRole::Kasir, true},
        {"offline", AppMode::Pro, true, StaffRole::Owner, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mode = c.mode;
        direct = c.direct;
        role = c.role;
        online = c.online;
        for (const ProviderBase *input : std::initializer_list<const ProviderBase *>{
                 &appModeProvider, &cloudDirectProvider, &currentStaffRoleProvider,
                 &isOnlineProvider})
            container.invalidate(*input);
        const AsyncValue<Result> state = settled();
        ASSERT_TRUE(state.hasValue());
        EXPECT_EQ(state.value(), Result{});
    }
    // Nothing is cleared between the cases, so an empty list here covers all five of them.
    EXPECT_TRUE(cloud.reads.isEmpty());
    EXPECT_TRUE(cloud.created.isEmpty());

    // Going online starts the run.
    online = true;
    // The offline row came last and left mode, cloud access and role fitting, so this one change
    // completes the conditions.
    container.invalidate(isOnlineProvider);
    EXPECT_EQ(settled().value(), (Result{10, 3, 5, false, false}));
}

TEST_F(ProDefaultDataBootstrapProvidersTest, NoBranchDoesNothing)
{
    setBranches({});
    const AsyncValue<Result> state = settled();
    // The last flag marks a missing branch. The empty read list below shows that the branch is
    // settled before the cloud is asked anything.
    EXPECT_EQ(state.value(), (Result{0, 0, 0, false, true}));
    EXPECT_TRUE(cloud.reads.isEmpty());
}

TEST_F(ProDefaultDataBootstrapProvidersTest, TheMainBranchIsChosenByName)
{
    const struct
    {
        const char *name;
        BranchList branches;
        const char *chosen;
    } cases[] = {
        {"cabang utama in any case and spacing",
         {branch("b-g", "Gudang"), branch("b-u", " Cabang UTAMA ")},
         "b-u"},
        {"else the first", {branch("b-g", "Gudang"), branch("b-t", "Toko")}, "b-g"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bootstrapBranch(c.branches)->id, QString::fromLatin1(c.chosen));
    }
    EXPECT_FALSE(bootstrapBranch({}));

    setBranches(cases[0].branches);
    ASSERT_TRUE(settled().hasValue());
    // Asserted before the loop, which would also pass if no account had been written.
    ASSERT_EQ(cloud.createdIds("Accounts").size(), 3);
    for (const FakeDefaultDataCloud::Write &write : cloud.created) {
        if (write.collection == QStringLiteral("Accounts")) {
            EXPECT_EQ(write.branch, QStringLiteral("b-u"));
        }
    }
}

TEST_F(ProDefaultDataBootstrapProvidersTest, SignalsMoveOnlyForWhatWasCreated)
{
    // Every default exists: mappings only, no signal.
    cloud.holdEveryDefault();
    EXPECT_EQ(settled().value(), Result{});
    EXPECT_EQ(cloud.mappings.size(), 13);
    EXPECT_EQ(revision("Units") + revision("Accounts") + revision("SettingPaymentMethods"), 0);

    // One payment method missing: accounts and methods move, units do not.
    cloud.paymentMethods.removeLast();
    // Setting the same branch again serves to have the provider evaluated anew, now with a method
    // missing.
    setBranches({branch("b-1", "Toko")});
    EXPECT_EQ(settled().value(), (Result{0, 0, 1, false, false}));
    // Waited for apart from the result, so the test does not depend on the counter moving before
    // the state settles.
    EXPECT_TRUE(QTest::qWaitFor([this] { return revision("SettingPaymentMethods") == 1; }, 10000));
    EXPECT_EQ(revision("Accounts"), 1);
    EXPECT_EQ(revision("Units"), 0);

    // A failed run holds its error and moves nothing.
    cloud.paymentMethods.clear();
    // The methods were cleared so that the run has something to write; without a write there would
    // be nothing to refuse.
    cloud.refuse = [](const FakeDefaultDataCloud::Write &) { return true; };
    setBranches({branch("b-1", "Toko")});
    const AsyncValue<Result> failed = settled();
    EXPECT_TRUE(failed.hasError());
    EXPECT_EQ(revision("Accounts"), 1);
}

TEST_F(ProDefaultDataBootstrapProvidersTest, TwoEvaluationsDuringARunShareIt)
{
    // Starts with no permit, so the run stays stuck in its read of Units until the test releases
    // it. The single permit given later is enough for one such read; a second run would hang
    // there.
    QSemaphore release;
    cloud.beforeRead = [&release](const QString &collection) {
        if (collection == QStringLiteral("Units"))
            release.acquire();
    };
    // Listens directly because settled() would wait for an answer that cannot come while the read
    // is held.
    container.listen<std::shared_ptr<ResultNotifier>>(proDefaultDataBootstrapProvider, nullptr,
                                                      [](const auto &) {});
    // The new list would choose b-2 by its name, while the run under way began with b-1, so the
    // branch on the writes tells which evaluation they belong to.
    setBranches({branch("b-2", "Cabang Utama"), branch("b-1", "Toko")});
    EXPECT_TRUE(container.read(proDefaultDataBootstrapProvider)->state().isLoading());
    release.release();
    EXPECT_EQ(settled().value(), (Result{10, 3, 5, false, false}));
    EXPECT_EQ(cloud.reads.count(QStringLiteral("Units")), 1);
    // The shared run was for the first evaluation's branch.
    EXPECT_EQ(cloud.created[10].branch, QStringLiteral("b-1"));
}

} // namespace
