/*
 * Checks how the answers of four counter sources become the operations counters, which of them
 * depend on a module being on, and what is shown while a source fails or reloads. In the fixture
 * tests a source is given a new answer through publish and the counters are read again. The last
 * test uses a bare container to check how held orders are counted from their list.
 */
#include "application/operations/operations_counters_provider.h"

#include "application/operations/operations_counter_sources.h"
#include "application/transactions/transaction_providers.h"
#include "support/signed_in_fixture.h"

#include <gtest/gtest.h>

class OperationsCountersTest : public SignedInFixture
{
protected:
    OperationsCounters counters() { return container.read(operationsCountersProvider); }
};

TEST_F(OperationsCountersTest, ModulesOffLeaveOnlyHeldOrders)
{
    // Four different numbers, so two sources swapped by mistake would show up.
    incoming = count(4);
    occupied = count(2);
    jobs = count(3);
    held = count(5);
    // The sources have answers, but three of them read 0 while their modules are off. Once all are
    // enabled the total is 4 + 2 + 3 + 5 = 14.
    EXPECT_EQ(counters(), (OperationsCounters{0, 0, 0, 5}));
    enableAll();
    EXPECT_EQ(counters(), (OperationsCounters{4, 2, 3, 5}));
    EXPECT_EQ(counters().total(), 14);
}

TEST_F(OperationsCountersTest, AFailedOrReloadingSourceKeepsItsLastCount)
{
    enableAll();
    publish(activeJobCountSourceProvider, jobs, AsyncValue<int>::failure(failure()));
    EXPECT_EQ(counters().activeJobs, 0); // a failed first read counts 0

    publish(activeJobCountSourceProvider, jobs, AsyncValue<int>::data(3));
    EXPECT_EQ(counters().activeJobs, 3);
    // This answer carries no value, so the 3 has to be remembered from the earlier read. The later
    // answer of 1 replaces it, even though it is lower.
    publish(activeJobCountSourceProvider, jobs, AsyncValue<int>::failure(failure()));
    EXPECT_EQ(counters().activeJobs, 3);
    publish(activeJobCountSourceProvider, jobs, AsyncValue<int>::loading());
    EXPECT_EQ(counters().activeJobs, 3);
    publish(activeJobCountSourceProvider, jobs, AsyncValue<int>::data(1));
    EXPECT_EQ(counters().activeJobs, 1);

    // A failure of the source's own reload keeps the count it held.
    publish(heldOrderCountSourceProvider, held, AsyncValue<int>::data(7).reloading());
    EXPECT_EQ(counters().pendingOrders, 7);
    publish(heldOrderCountSourceProvider, held, AsyncValue<int>::data(7).failed(failure()));
    EXPECT_EQ(counters().pendingOrders, 7);
}

TEST_F(OperationsCountersTest, ValueOfASourceIsItsAnswerElseTheLastCount)
{
    // The second argument is the last count: 9 gives way to a real answer of 2 and is used while
    // there is none.
    EXPECT_EQ(countersValueOf(AsyncValue<int>::data(2), 9), 2);
    EXPECT_EQ(countersValueOf(AsyncValue<int>::loading(), 9), 9);
    EXPECT_EQ(countersValueOf(AsyncValue<int>::failure(failure()), 0), 0);
}

TEST(OperationsCounterSourcesTest, HeldOrdersCountTheirListUpToTwoHundred)
{
    // Default rows will do, as the length is what counts: 3 gives 3 and 250 gives 200. A loading
    // list stays loading instead of turning into 0.
    const struct
    {
        const char *name;
        AsyncValue<QList<TransactionListItem>> list;
        AsyncValue<int> count;
    } cases[] = {
        {"loading", AsyncValue<QList<TransactionListItem>>::loading(), AsyncValue<int>::loading()},
        {"three", AsyncValue<QList<TransactionListItem>>::data(QList<TransactionListItem>(3)),
         AsyncValue<int>::data(3)},
        {"capped", AsyncValue<QList<TransactionListItem>>::data(QList<TransactionListItem>(250)),
         AsyncValue<int>::data(200)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProviderContainer container;
        container.overrideWith<std::shared_ptr<FutureNotifier<QList<TransactionListItem>>>>(
            savedOrdersProvider, [&c](ProviderRef &) {
                // c is captured by reference; the container is destroyed in the same pass of the
                // loop, so the factory does not outlive the row.
                return std::make_shared<FutureNotifier<QList<TransactionListItem>>>(c.list);
            });
        EXPECT_EQ(container.read(heldOrderCountSourceProvider)->state(), c.count);
    }
}
