// The help center's cloud read against the real local server, whose test set-up publishes a
// little help content and leaves one category and one article in draft.

#include "data/local/daos/help_dao.h"
#include "application/help/data/help_api.h"
#include "application/help/data/help_repository.h"
#include "support/cloud_peer.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// Reads the published help content through HelpApi and checks how HelpRepository combines it with
// a built-in seed. A signed-in device gets the server's categories and articles in place of the
// seed, and one that is not signed in keeps the seed. Each test passes its device through apiOf,
// and the repository tests store the content in a fresh local database.
class HelpPeerTest : public CloudPeerTest
{
protected:
    // Built from an empty owner and a plain address, the shared pointer never deletes the client,
    // which remains part of the device.
    std::shared_ptr<HelpApi> apiOf(PeerDevice &device)
    {
        // The device outlives the api in every test.
        return std::make_shared<HelpApi>(
            std::shared_ptr<DirectusClient>(std::shared_ptr<void>(), &device.client));
    }
};

// Keeps the order of the rows, so comparing slugs also checks the sorting.
QStringList slugsOf(const auto &rows)
{
    QStringList out;
    for (const auto &row : rows)
        out << row.slug;
    return out;
}

} // namespace

TEST_F(HelpPeerTest, EveryRoleReadsOnlyThePublishedContent)
{
    for (const char *role : {"owner", "kasir"}) {
        SCOPED_TRACE(role);
        const auto device = signedIn("demo", role);
        const HelpContent content = apiOf(*device)->fetchAll();
        EXPECT_EQ(slugsOf(content.categories), (QStringList{"awal", "kas"}));
        EXPECT_EQ(slugsOf(content.articles), (QStringList{"sambut", "kas-harian"}));
        ASSERT_EQ(content.articles.size(), 2);
        EXPECT_EQ(content.articles.at(0).category, "awal");
        EXPECT_EQ(content.articles.at(0).keywords, QStringLiteral("cloud,awal"));
        EXPECT_EQ(content.articles.at(0).body, QStringLiteral("## Halo"));
        EXPECT_EQ(content.articles.at(1).category, "kas");
        EXPECT_EQ(content.categories.at(1).description, QStringLiteral("Arus kas"));
        // An icon name is passed on as plain text, even one the application may not know.
        EXPECT_EQ(content.categories.at(1).icon, QStringLiteral("unknown_icon"));
    }
}

TEST_F(HelpPeerTest, OnlineLoadingReplacesTheSeedWithThePublishedContent)
{
    const auto device = signedIn("demo", "admin");
    TestDatabase db;
    auto dao = std::make_shared<HelpDao>(db);
    HelpRepository repository(dao, apiOf(*device), [] {
        return HelpContent{
            {HelpCategory{.slug = QStringLiteral("seed"), .title = QStringLiteral("S")}}, {}};
    });
    repository.ensureLoaded(true);
    EXPECT_EQ(slugsOf(repository.categories()), (QStringList{"awal", "kas"}));
    // The draft must not be found by search either, so it has not slipped into the local store.
    EXPECT_TRUE(repository.search(QStringLiteral("draf")).isEmpty());
    EXPECT_EQ(repository.articleCounts().value(QStringLiteral("awal")), 1);
}

TEST_F(HelpPeerTest, WithoutSignInTheServerRefusesAndTheLocalContentStays)
{
    // The local variable hides the fixture's function of the same name, hence this->.
    const auto device = this->device();
    TestDatabase db;
    auto dao = std::make_shared<HelpDao>(db);
    HelpRepository repository(dao, apiOf(*device), [] {
        return HelpContent{
            {HelpCategory{.slug = QStringLiteral("seed"), .title = QStringLiteral("S")}}, {}};
    });
    // The refused fetch is absorbed inside the repository, so a caller need not catch anything and
    // still has the seed to show.
    EXPECT_NO_THROW(repository.ensureLoaded(true));
    EXPECT_EQ(slugsOf(repository.categories()), (QStringList{"seed"}));
}
