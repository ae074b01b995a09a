/*
 * Tests the help content from JSON to tables: the mapping of loosely typed fields, the loading of
 * seed files, and the rule by which the repository chooses between seed and cloud. The mapping and
 * seed tests work on returned values, while the repository tests run ensureLoaded() against a test
 * database and then read the tables. ScriptedHelpApi stands in for the cloud, and its content or
 * failure has to be set before ensureLoaded(true). Repositories are created afresh from the
 * fixture, so what carries over from one to the next lies in the shared tables.
 */
#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/daos/help_dao.h"
#include "data/local/database_connection.h"
#include "application/help/data/help_api.h"
#include "application/help/data/help_repository.h"
#include "application/help/data/help_seed.h"
#include "support/test_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A cloud whose answer the test sets: content, or a failure to throw.
class ScriptedHelpApi final : public HelpApi
{
public:
    HelpContent fetchAll() override
    {
        // Counted before the failure is thrown, so failed attempts count too.
        ++calls;
        if (failure)
            std::rethrow_exception(failure);
        return content;
    }

    HelpContent content;
    std::exception_ptr failure;
    int calls = 0;
};

// A missing list is passed on as a null Json, which lets a test give categories or articles alone.
HelpContent contentOf(const char *json)
{
    const Json parsed = Json::parse(json);
    return helpContentOf(parsed.value("categories", Json()), parsed.value("articles", Json()));
}

QStringList slugs(const QList<HelpCategory> &rows)
{
    QStringList out;
    for (const HelpCategory &row : rows)
        out << row.slug;
    return out;
}

} // namespace

// The input mixes types on purpose. Fractions are cut toward zero (2.9 gives 2, -1.5 gives -1), a
// missing sort gives 0, numbers and booleans become text, and empty or null optional fields become
// nullopt.
TEST(HelpMappingTest, FillsEveryColumnByTheSameRules)
{
    const HelpContent content = contentOf(R"({
        "categories": [
            {"slug": "mulai", "title": "Mulai", "icon": "", "description": null, "sort": 2.9},
            {"slug": 7, "title": true}
        ],
        "articles": [
            {"slug": "a", "category": {"slug": "mulai"}, "title": "A", "summary": "",
             "keywords": ["jual", "bayar"], "sort": -1.5},
            {"slug": "b", "category": "mulai", "title": "B", "body": "# Judul", "keywords": ""},
            {"slug": "c", "category": 5, "keywords": 12},
            {"slug": "d", "category": null, "keywords": ["x", 3, true]}
        ]})");
    ASSERT_EQ(content.categories.size(), 2);
    const HelpCategory &first = content.categories.at(0);
    EXPECT_EQ(first.sort, 2);
    EXPECT_EQ(first.icon, std::nullopt);
    EXPECT_EQ(first.description, std::nullopt);
    const HelpCategory &second = content.categories.at(1);
    EXPECT_EQ(second.slug, QStringLiteral("7"));
    EXPECT_EQ(second.title, QStringLiteral("true"));
    EXPECT_EQ(second.sort, 0);

    ASSERT_EQ(content.articles.size(), 4);
    // One row per article, in input order. A category may be an object, whose slug is taken, or a
    // plain value turned into text; null gives an empty string. A keyword array is joined with
    // commas, so ["x", 3, true] becomes "x,3,true".
    const struct
    {
        QString category;
        std::optional<QString> keywords;
        std::optional<QString> summary;
        qint64 sort;
    } expected[] = {
        {QStringLiteral("mulai"), QStringLiteral("jual,bayar"), std::nullopt, -1},
        {QStringLiteral("mulai"), std::nullopt, std::nullopt, 0},
        {QStringLiteral("5"), QStringLiteral("12"), std::nullopt, 0},
        {QString(), QStringLiteral("x,3,true"), std::nullopt, 0},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(content.articles.at(i).category, expected[i].category);
        EXPECT_EQ(content.articles.at(i).keywords, expected[i].keywords);
        EXPECT_EQ(content.articles.at(i).summary, expected[i].summary);
        EXPECT_EQ(content.articles.at(i).sort, expected[i].sort);
    }
    EXPECT_EQ(content.articles.at(1).body, QStringLiteral("# Judul"));
}

// Unlike the text fields, sort is not converted: even "1" throws, and the exception takes the
// whole list with it instead of dropping one row.
TEST(HelpMappingTest, ASortGivenAsTextFailsTheWholeList)
{
    EXPECT_THROW((void)contentOf(R"({"categories": [{"slug": "a", "sort": "1"}]})"),
                 HelpFormatException);
    EXPECT_THROW((void)contentOf(R"({"articles": [{"slug": "a", "sort": [1]}]})"),
                 HelpFormatException);
}

TEST(HelpSeedTest, ABrokenSeedGivesNoContent)
{
    QTemporaryDir dir;
    // The cases go from text that does not parse, through a wrong shape at the top, in the list
    // and in an element, to a sort of the wrong type. The loader has to turn them all into empty
    // content without throwing.
    const struct
    {
        const char *name;
        const char *text;
    } cases[] = {
        {"not-json", "{ nope"},
        {"array", "[1, 2]"},
        {"categories-not-array", R"({"categories": {"slug": "a"}})"},
        {"element-not-object", R"({"categories": ["a"]})"},
        {"sort-text", R"({"categories": [{"slug": "a", "sort": "2"}]})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        // Closing flushes the buffered text, so the loader finds the complete file when it opens
        // the path.
        file.close();
        const HelpContent content = loadHelpSeed(path);
        EXPECT_TRUE(content.categories.isEmpty());
        EXPECT_TRUE(content.articles.isEmpty());
    }
    // No file was written under this name, so an absent seed is treated like a broken one.
    EXPECT_TRUE(loadHelpSeed(dir.filePath(QStringLiteral("missing"))).categories.isEmpty());
}

TEST(HelpSeedTest, TheShippedSeedHoldsCategoriesWithTheirArticles)
{
    const HelpContent seed = loadHelpSeed();
    ASSERT_FALSE(seed.categories.isEmpty());
    const QStringList categories = slugs(seed.categories);
    // Articles refer to their category by slug, so a slug that is not in the list would leave the
    // article without a category to appear under.
    for (const HelpArticle &article : seed.articles) {
        SCOPED_TRACE(article.slug.toStdString());
        EXPECT_TRUE(categories.contains(article.category));
        EXPECT_FALSE(article.title.isEmpty());
    }
    // Writable as a whole: no slug twice.
    TestDatabase db;
    HelpDao dao(db);
    EXPECT_NO_THROW(dao.replaceAll(seed.categories, seed.articles));
}

class HelpRepositoryTest : public ::testing::Test
{
protected:
    // The default loader reads seedContent when it is called, not when the repository is made, so
    // a test may still change it in between. It captures the fixture, which must outlive the
    // repository.
    HelpRepository repository(HelpRepository::SeedLoader seed = {})
    {
        if (!seed)
            seed = [this] { return seedContent; };
        return HelpRepository(dao, api, std::move(seed));
    }

    TestDatabase db;
    std::shared_ptr<HelpDao> dao = std::make_shared<HelpDao>(db);
    std::shared_ptr<ScriptedHelpApi> api = std::make_shared<ScriptedHelpApi>();
    HelpContent seedContent = contentOf(R"({
        "categories": [{"slug": "seed", "title": "Seed"}],
        "articles": [{"slug": "s1", "category": "seed", "title": "Satu"}]})");
    HelpContent cloudContent = contentOf(R"({
        "categories": [{"slug": "cloud", "title": "Cloud", "sort": 1}],
        "articles": [{"slug": "c1", "category": {"slug": "cloud"}, "title": "Awan"}]})");
};

// The fetch counter proves that an offline load does not even try the cloud.
TEST_F(HelpRepositoryTest, OfflineTheSeedFillsEmptyTablesAndNothingIsFetched)
{
    repository().ensureLoaded(false);
    EXPECT_EQ(slugs(dao->getCategories()), QStringList{QStringLiteral("seed")});
    EXPECT_EQ(api->calls, 0);
}

TEST_F(HelpRepositoryTest, OnlineTheCloudReplacesTheSeedAndTheSeedNeverComesBack)
{
    api->content = cloudContent;
    HelpRepository repo = repository();
    repo.ensureLoaded(true);
    EXPECT_EQ(slugs(repo.categories()), QStringList{QStringLiteral("cloud")});
    // The article names its category as an object, so this count also shows that the mapped slug
    // matches the category's.
    EXPECT_EQ(repo.articleCounts().value(QStringLiteral("cloud")), 1);

    // The tables now hold content, and the seed is used only to fill empty ones, so going offline
    // changes nothing.
    repo.ensureLoaded(false);
    EXPECT_EQ(slugs(repo.categories()), QStringList{QStringLiteral("cloud")});
}

TEST_F(HelpRepositoryTest, WhatTheCloudCannotGiveLeavesTheLocalContent)
{
    // Half an answer counts as none: categories without articles, or the reverse, must not replace
    // what is there. Connection errors and HTTP error statuses are swallowed in the same way.
    const struct
    {
        const char *name;
        HelpContent content;
        std::exception_ptr failure;
    } cases[] = {
        {"categories without articles", {cloudContent.categories, {}}, nullptr},
        {"articles without categories", {{}, cloudContent.articles}, nullptr},
        {"no connection",
         {},
         std::make_exception_ptr(
             HttpException(HttpFailureKind::ConnectionError, QStringLiteral("offline")))},
        {"error status", {}, std::make_exception_ptr(HttpException(500, QStringLiteral("rusak")))},
        {"refused", {}, std::make_exception_ptr(HttpException(403, QStringLiteral("ditolak")))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied in each round, so the seed found afterwards was written by this round and is not
        // left over from the one before.
        dao->replaceAll({}, {});
        api->content = c.content;
        api->failure = c.failure;
        EXPECT_NO_THROW(repository().ensureLoaded(true));
        EXPECT_EQ(slugs(dao->getCategories()), QStringList{QStringLiteral("seed")});
    }
}

TEST_F(HelpRepositoryTest, OtherFailuresArePassedOnAndKeepTheContent)
{
    // Puts the seed into the tables first, which gives the failures below something to preserve.
    repository().ensureLoaded(false);
    api->failure = std::make_exception_ptr(HelpFormatException("sort"));
    EXPECT_THROW(repository().ensureLoaded(true), HelpFormatException);

    // Two articles with one slug: the replacement rolls back as a whole.
    api->failure = nullptr;
    api->content = cloudContent;
    // The copy repeats slug "c1". The write fails on the second article, and the seed category
    // must still be there afterwards, although the cloud's category was part of the same
    // replacement.
    api->content.articles << cloudContent.articles.first();
    EXPECT_ANY_THROW(repository().ensureLoaded(true));
    EXPECT_EQ(slugs(dao->getCategories()), QStringList{QStringLiteral("seed")});
}

TEST_F(HelpRepositoryTest, AnEmptySeedWritesNothingAndASeedWithoutArticlesIsWritten)
{
    repository([] { return HelpContent{}; }).ensureLoaded(false);
    EXPECT_FALSE(dao->hasContent());
    // The articles are removed after the fixture was built; a seed with categories alone is still
    // written, unlike a cloud answer of that shape.
    seedContent.articles.clear();
    repository().ensureLoaded(false);
    EXPECT_EQ(slugs(dao->getCategories()), QStringList{QStringLiteral("seed")});
}
