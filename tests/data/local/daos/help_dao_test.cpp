/*
 * Tests HelpDao's search, listings and bulk replacement. The fixture fills the tables through
 * replaceAll before each test, so the read tests also depend on that call working. Its data is
 * deliberately uneven, with one category that has no articles and one article whose category does
 * not exist.
 */
#include "data/local/daos/help_dao.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

HelpCategory category(const char *slug, qint64 sort)
{
    return HelpCategory{.slug = slug, .title = QStringLiteral("Judul ") + slug, .sort = sort};
}

HelpArticle article(const char *slug, const char *categorySlug, const char *title, qint64 sort,
                    const char *body = nullptr, const char *keywords = nullptr)
{
    // Body and keywords stay at their defaults unless given, so an article can be matched by its
    // title alone.
    HelpArticle row{
        .slug = slug, .category = categorySlug, .title = QString::fromUtf8(title), .sort = sort};
    if (body)
        row.body = QString::fromUtf8(body);
    if (keywords)
        row.keywords = QString::fromUtf8(keywords);
    return row;
}

class HelpDaoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dao.replaceAll(
            {category("kasir", 2), category("stok", 1), category("kosong", 3)},
            {article("struk", "kasir", "Mencetak struk", 5, "Pilih printer."),
             article("diskon", "kasir", "Diskon pesanan", 1, "Struk menampilkan diskon."),
             article("opname", "stok", "Stok opname", 0, nullptr, "hitung,STRUK"),
             article("ekspor", "stok", "Ekspor CSV", 2, "Berkas 100%_siap"),
             article("yatim", "hilang", "Éclair dan kue", 4)});
    }

    TestDatabase db;
    HelpDao dao{db};
};

} // namespace

TEST_F(HelpDaoTest, SearchRanksTitleMatchesFirstThenBySort)
{
    // "STRUK" occurs in a title, in keywords and in a body. The title match leads despite its sort
    // of 5; the other two follow by sort, 0 then 1. Queries are trimmed, a blank one finds
    // nothing, and "%" and "_" act as wildcards, so "s_ok" finds "Stok".
    const struct
    {
        const char *query;
        QStringList slugs;
    } cases[] = {
        {"   ", {}},
        {"STRUK", {"struk", "opname", "diskon"}},
        {" pilih ", {"struk"}},
        {"100%siap", {"ekspor"}},
        {"s_ok", {"opname"}},
        {"Éclair", {"yatim"}},
        {"tidak ada", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(fieldOf(dao.search(QString::fromUtf8(c.query)), &HelpArticle::slug), c.slugs);
    }
}

TEST_F(HelpDaoTest, ReadsCategoriesArticlesAndCounts)
{
    EXPECT_TRUE(dao.hasContent());
    QStringList categories;
    for (const HelpCategory &c : dao.getCategories())
        categories << c.slug;
    EXPECT_EQ(categories, (QStringList{"stok", "kasir", "kosong"}));
    EXPECT_EQ(fieldOf(dao.articlesByCategory(QStringLiteral("kasir")), &HelpArticle::slug),
              (QStringList{"diskon", "struk"}));
    // Counts come from the articles: "hilang" appears without a category row, and "kosong" has no
    // entry at all, so callers must treat a missing key as zero.
    EXPECT_EQ(dao.articleCounts(),
              (QHash<QString, qint64>{{"kasir", 2}, {"stok", 2}, {"hilang", 1}}));
}

TEST_F(HelpDaoTest, ReplaceAllSwapsTheWholeContentOrNothing)
{
    // The repeated slug fails partway through the replacement. The old three categories and their
    // articles must still be there, so clearing and inserting have to share one transaction.
    EXPECT_THROW(dao.replaceAll({category("baru", 0), category("baru", 1)}, {}), DatabaseException);
    EXPECT_EQ(dao.getCategories().size(), 3);
    EXPECT_EQ(dao.articleCounts().value(QStringLiteral("kasir")), 2);

    dao.replaceAll({category("baru", 0)}, {article("mulai", "baru", "Mulai", 0)});
    EXPECT_EQ(dao.getCategories().size(), 1);
    EXPECT_TRUE(dao.articlesByCategory(QStringLiteral("kasir")).isEmpty());
    EXPECT_EQ(dao.articleCounts(), (QHash<QString, qint64>{{"baru", 1}}));

    // Empty lists are a valid replacement and clear everything, search results included.
    dao.replaceAll({}, {});
    EXPECT_FALSE(dao.hasContent());
    EXPECT_TRUE(dao.search(QStringLiteral("Mulai")).isEmpty());
}
