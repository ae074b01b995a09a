/*
 * Tests the paging rules themselves, through a fake list that logs its requests and lets the test
 * choose when, in what order and whether they succeed. A reload asks for the first page,
 * loadMore() for the page after the rows held, and a page shorter than 50 ends the list. Much of
 * the work lies in overlaps: a page asked for before a reload must not reach the rows that the
 * reload brings. The last test puts the list behind a provider, where a change signal reloads it
 * in place.
 */
#include "application/core/pagination/paged_notifier_mixin.h"

#include "support/fake_paged_notifier.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace {

// Reads the rows and paging flags out of the list's state. A reload keeps the old value while it
// runs, so the tests can also use this in the middle of one.
const PagedState<int> &paged(const FakePaged &list)
{
    return list.state().value();
}

QList<int> range(int from, int count)
{
    QList<int> out(count);
    std::iota(out.begin(), out.end(), from);
    return out;
}

} // namespace

TEST(PagedNotifierMixinTest, PagesUntilAPageIsShort)
{
    // A full page cannot show whether more rows follow. With exactly 50 rows the first page
    // therefore still says hasMore, and it takes an empty page at offset 50 to end the list; with
    // 49 the first page settles it.
    const struct
    {
        const char *name;
        int rows;
        bool firstHasMore;
        QList<PageRequest> requests;
    } cases[] = {
        {"49 rows: one request", 49, false, {{50, 0}}},
        {"50 rows: an empty second page ends it", 50, true, {{50, 0}, {50, 50}}},
        {"120 rows: three pages", 120, true, {{50, 0}, {50, 50}, {50, 100}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakePaged list(c.rows);
        list.autoAnswer = true;
        list.reload();
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(list.state().hasValue());
        EXPECT_EQ(paged(list).hasMore, c.firstHasMore);
        // Five rounds are more than the longest case needs, which is two. The surplus calls check
        // that a finished list sends no further request.
        for (int i = 0; i < 5; ++i) {
            list.loadMore();
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_EQ(list.requests, c.requests);
        EXPECT_EQ(paged(list).items, range(0, c.rows));
        EXPECT_FALSE(paged(list).hasMore);
        EXPECT_FALSE(paged(list).loadingMore);
    }
}

TEST(PagedNotifierMixinTest, FirstPageLoadsThenFailsAsTheListState)
{
    FakePaged list(10);
    EXPECT_TRUE(list.state().isLoading());
    list.loadMore(); // nothing to extend yet
    EXPECT_TRUE(list.requests.isEmpty());

    list.reload();
    EXPECT_TRUE(list.state().isLoading());
    // With no rows to keep, the failure becomes the state of the whole list. A further page that
    // fails is handled differently: the rows stay and no error shows.
    list.fail();
    EXPECT_TRUE(list.state().hasError());
    EXPECT_EQ(list.state().errorText(), QStringLiteral("Gagal memuat data"));
    // loadMore() is no retry: without a first page it sends nothing, and the count stays at 1.
    // Recovery goes through reload().
    list.loadMore();
    EXPECT_EQ(list.requests.size(), 1);

    list.reload(); // the retry
    EXPECT_TRUE(list.state().isLoading());
    list.answer();
    EXPECT_FALSE(list.state().hasError());
    EXPECT_EQ(paged(list).items, range(0, 10));
}

TEST(PagedNotifierMixinTest, SecondLoadMoreWhileOneRunsAsksForNothing)
{
    FakePaged list(120);
    list.reload();
    list.answer();
    // Attached after the first page, so it counts the changes made by loadMore() alone.
    QSignalSpy changed(&list, &ChangeNotifier::changed);

    list.loadMore();
    EXPECT_TRUE(paged(list).loadingMore);
    EXPECT_EQ(paged(list).items.size(), 50); // the loaded rows stay while the page loads
    list.loadMore();
    EXPECT_EQ(list.requests, (QList<PageRequest>{{50, 0}, {50, 50}}));
    // The one change is the loading flag going up. The refused second call must not notify, or
    // listeners would redraw for nothing.
    EXPECT_EQ(changed.size(), 1);

    list.answer();
    EXPECT_EQ(paged(list).items, range(0, 100));
    // The second page was full, so the list goes on although 20 rows are left.
    EXPECT_TRUE(paged(list).hasMore);
    EXPECT_FALSE(paged(list).loadingMore);
}

TEST(PagedNotifierMixinTest, FailedFurtherPageKeepsTheRowsAndIsAskedAgainAtTheSameOffset)
{
    FakePaged list(120);
    list.reload();
    list.answer();
    list.loadMore();
    list.fail();

    EXPECT_FALSE(list.state().hasError());
    EXPECT_EQ(paged(list).items, range(0, 50));
    EXPECT_TRUE(paged(list).hasMore);
    EXPECT_FALSE(paged(list).loadingMore);

    list.loadMore();
    // The offset comes from the rows held, still 50 after the failure, so no page is skipped.
    EXPECT_EQ(list.requests.last(), (PageRequest{50, 50}));
    list.answer();
    EXPECT_EQ(paged(list).items, range(0, 100));
}

TEST(PagedNotifierMixinTest, FurtherPageAskedBeforeAReloadNeverLandsOnTheReloadedList)
{
    // The reload lands first: the old page arrives later and must change nothing.
    {
        FakePaged list(120);
        list.reload();
        list.answer();
        list.loadMore(); // old list, offset 50: waits
        list.setRowCount(120, 1000);
        // Two requests now wait: index 0 is the old further page, index 1 the new first page. The
        // test answers them in reverse.
        list.reload();                              // the list changed underneath
        EXPECT_EQ(paged(list).items, range(0, 50)); // still shown while reloading
        list.answer(1);                             // the new first page
        ASSERT_EQ(paged(list).items, range(1000, 50));
        EXPECT_FALSE(paged(list).loadingMore);

        QSignalSpy changed(&list, &ChangeNotifier::changed);
        // Appending this page would put rows asked of the old list behind row 1049 of the new one.
        // It is dropped without a notification, and the paging flags stay as the reload left them.
        list.answer(0); // the old further page
        EXPECT_EQ(changed.size(), 0);
        EXPECT_EQ(paged(list).items, range(1000, 50));
        EXPECT_TRUE(paged(list).hasMore);
        EXPECT_FALSE(paged(list).loadingMore);

        list.loadMore(); // the new list pages on from its own rows
        EXPECT_EQ(list.requests.last(), (PageRequest{50, 50}));
        list.answer();
        EXPECT_EQ(paged(list).items, range(1000, 100));
    }
    // The old page lands (or fails) while the reload runs: the reload still decides.
    for (const bool oldPageFails : {false, true}) {
        SCOPED_TRACE(oldPageFails ? "old page fails" : "old page succeeds");
        FakePaged list(120);
        list.reload();
        list.answer();
        list.loadMore();
        // With 30 rows the reloaded list ends on its first page, so a leftover hasMore or
        // loadingMore from the old list would show.
        list.setRowCount(30, 1000);
        list.reload();
        if (oldPageFails)
            list.fail(0);
        else
            list.answer(0);
        // Even a successful old page is not appended while the reload runs: the list stays at 50
        // rows, not 100.
        EXPECT_EQ(paged(list).items, range(0, 50));
        list.answer();
        EXPECT_EQ(paged(list).items, range(1000, 30));
        EXPECT_FALSE(paged(list).hasMore);
        EXPECT_FALSE(paged(list).loadingMore);
    }
}

TEST(PagedNotifierMixinTest, OnlyTheLatestReloadPublishes)
{
    FakePaged list(120);
    list.reload();
    list.setRowCount(10, 500);
    list.reload();
    // The later reload is answered first. The earlier answer then comes last, and must lose
    // although it is the most recent to arrive.
    list.answer(1);
    EXPECT_EQ(paged(list).items, range(500, 10));
    list.answer(0); // the first reload's page, asked of the old rows
    EXPECT_EQ(paged(list).items, range(500, 10));
    EXPECT_FALSE(list.state().isLoading());
}

namespace {

// Stands in for a commit signal: setting a new number makes the list provider below build again.
const Provider<std::shared_ptr<ValueNotifier<int>>>
    revisionProvider(QStringLiteral("revisionProvider"),
                     [](ProviderRef &) { return std::make_shared<ValueNotifier<int>>(0); });

// A list provider that watches one change signal, as the feature lists do.
const NotifierProvider<FakePaged> fakePagedProvider(
    QStringLiteral("fakePagedProvider"),
    [](ProviderRef &ref) {
        ref.watch(revisionProvider);
        // Takes a factory rather than a finished list, so that a rebuild can keep the notifier it
        // has and reload it. With 70 rows the list has two pages, of 50 and 20.
        return buildPagedNotifier<FakePaged>(ref, [] { return std::make_shared<FakePaged>(70); });
    },
    true);

} // namespace

TEST(PagedNotifierMixinTest, ChangedSignalReloadsAsManyRowsAsWereShownKeepingThemOnScreen)
{
    ProviderContainer container;
    std::shared_ptr<FakePaged> seen;
    // The listener keeps this auto-disposed provider alive for the whole test. The final true
    // delivers the list at once, so it is set before the next line copies it.
    container.listen<std::shared_ptr<FakePaged>>(
        fakePagedProvider, &container, [&seen](const auto &list) { seen = list; }, true);
    std::shared_ptr<FakePaged> list = seen;
    // The build has already asked for the first page; the test makes no reload() call of its own.
    list->answer();
    list->loadMore();
    list->answer();
    ASSERT_EQ(paged(*list).items.size(), 70);

    container.read(revisionProvider)->set(1);
    // The same object, not a new one: whoever holds the list keeps it across the rebuild.
    EXPECT_EQ(seen, list);
    EXPECT_TRUE(list->state().isLoading());
    EXPECT_EQ(paged(*list).items.size(), 70);
    EXPECT_EQ(list->requests.last(), (PageRequest{50, 0}));
    list->answer();
    // The first page alone would cut a list scrolled past it: the next page is read before the
    // new rows replace the old ones.
    EXPECT_EQ(paged(*list).items.size(), 70);
    EXPECT_TRUE(list->state().isLoading());
    EXPECT_EQ(list->requests.last(), (PageRequest{50, 50}));
    // Only now do the 70 rows swap in as one. The reload had to cover the 70 rows shown, which
    // took requests at offsets 0 and 50.
    list->answer();
    EXPECT_FALSE(list->state().isLoading());
    EXPECT_EQ(paged(*list).items, range(0, 70));
    EXPECT_FALSE(paged(*list).hasMore);
}
