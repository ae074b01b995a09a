/*
 * Runs the help providers in a container whose online flag the test can switch, over a repository
 * with a one-article seed and a counting cloud stub. The first test keeps the help centre open and
 * follows it from the seed to the cloud's content after the switch. The second covers the search:
 * short queries are answered without loading anything, longer ones wait for the content, and the
 * query is forgotten once nobody listens. Results are polled with waitUntil(), because loading is
 * asynchronous.
 */
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "data/local/daos/help_dao.h"
#include "application/help/help_providers.h"
#include "application/help/data/help_api.h"
#include "application/help/data/help_repository.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

class CountingHelpApi final : public HelpApi
{
public:
    HelpContent fetchAll() override
    {
        ++calls;
        return content;
    }
    HelpContent content;
    // Atomic, so that fetchAll() may run on another thread while the test reads the count.
    std::atomic<int> calls = 0;
};

// Starts as false, so a test begins offline and goes online through set(true).
const NotifierProvider<ValueNotifier<bool>>
    testOnlineProvider(QStringLiteral("testOnlineProvider"),
                       [](ProviderRef &) { return std::make_shared<ValueNotifier<bool>>(false); });

class HelpProvidersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HelpCategory seed{.slug = QStringLiteral("seed"), .title = QStringLiteral("Seed")};
        HelpArticle article{.slug = QStringLiteral("s1"),
                            .category = QStringLiteral("seed"),
                            .title = QStringLiteral("Struk belanja")};
        // The flag is watched and not read once, so a change of testOnlineProvider reaches
        // everything that depends on isOnlineProvider.
        container.overrideWith<bool>(isOnlineProvider, [](ProviderRef &ref) {
            return ref.watch(testOnlineProvider)->state();
        });
        // The seed rows are captured by copy, because the loader may run after SetUp() has
        // returned and its locals are gone.
        container.overrideWith<std::shared_ptr<HelpRepository>>(
            helpRepositoryProvider, [this, seed, article](ProviderRef &) {
                return std::make_shared<HelpRepository>(dao, api, [seed, article] {
                    return HelpContent{{seed}, {article}};
                });
            });
        api->content = {
            {HelpCategory{.slug = QStringLiteral("cloud"), .title = QStringLiteral("Cloud")}},
            {HelpArticle{.slug = QStringLiteral("c1"),
                         .category = QStringLiteral("cloud"),
                         .title = QStringLiteral("Awan")}}};
    }

    // Gives an empty list while there is no value yet, which makes it usable as a polling
    // condition.
    QStringList shownCategories()
    {
        const auto state = container.read(helpCenterProvider)->state();
        QStringList out;
        if (state.hasValue())
            for (const HelpCategory &c : state.value().categories)
                out << c.slug;
        return out;
    }

    TestDatabase db;
    std::shared_ptr<HelpDao> dao = std::make_shared<HelpDao>(db);
    std::shared_ptr<CountingHelpApi> api = std::make_shared<CountingHelpApi>();
    // Declared last and so destroyed first, while the DAO, the API and the database still exist.
    ProviderContainer container;
};

} // namespace

TEST_F(HelpProvidersTest, ReadersWaitForTheContentAndFollowTheOnlineFlag)
{
    const int listener = container.listen<std::shared_ptr<FutureNotifier<HelpCenterData>>>(
        helpCenterProvider, &container, [](const auto &) {});
    // Checked before the event loop gets a turn: the reader must report loading, not an empty help
    // centre.
    EXPECT_TRUE(container.read(helpCenterProvider)->state().isLoading());
    ASSERT_TRUE(waitUntil([&] { return shownCategories() == QStringList{"seed"}; }));
    EXPECT_EQ(api->calls, 0);

    // Online while the page is open: one refresh, and the view shows the cloud's content.
    container.read(testOnlineProvider)->set(true);
    ASSERT_TRUE(waitUntil([&] { return shownCategories() == QStringList{"cloud"}; }));
    EXPECT_EQ(api->calls, 1);
    EXPECT_EQ(container.read(helpCenterProvider)->state().value().articleCounts.value("cloud"), 1);
    container.removeListener(listener);
}

TEST_F(HelpProvidersTest, ShortQueriesAnswerAtOnceAndTheQueryStartsEmptyAtEachOpening)
{
    const auto listen = [this] {
        return container.listen<std::shared_ptr<FutureNotifier<QList<HelpArticle>>>>(
            helpSearchResultsProvider, &container, [](const auto &) {});
    };
    int listener = listen();
    // Surrounding blanks do not count, so "  s  " is still one character and gets an immediate
    // empty answer.
    for (const QString &query : {QStringLiteral("s"), QStringLiteral("  s  "), QString()}) {
        container.read(helpSearchQueryProvider)->set(query);
        const auto state = container.read(helpSearchResultsProvider)->state();
        EXPECT_FALSE(state.isLoading()) << query.toStdString();
        EXPECT_TRUE(state.hasValue() && state.value().isEmpty());
    }
    // The short queries must not have started the content load.
    EXPECT_FALSE(container.exists(helpReadyProvider));

    // Trimmed, this has two characters, enough to search. It matches "Struk belanja" regardless of
    // case.
    container.read(helpSearchQueryProvider)->set(QStringLiteral(" st "));
    ASSERT_TRUE(waitUntil([&] {
        const auto state = container.read(helpSearchResultsProvider)->state();
        return state.hasValue() && state.value().size() == 1;
    }));
    container.removeListener(listener);
    // Lets the event loop run between closing and reopening, so that the query without a listener
    // can be dropped.
    QTest::qWait(0);
    listener = listen();
    EXPECT_EQ(container.read(helpSearchQueryProvider)->state(), QString());
    container.removeListener(listener);
}
