/*
 * Keeps the local help tables filled and answers the help pages from them. ensureLoaded is the
 * writing step and belongs before the reads, which go straight to the DAO and never contact the
 * cloud.
 */
#include "application/help/data/help_repository.h"

#include "data/local/daos/help_dao.h"
#include "application/help/data/help_api.h"
#include "application/help/data/help_seed.h"

HelpRepository::HelpRepository(std::shared_ptr<HelpDao> dao, std::shared_ptr<HelpApi> api,
                               SeedLoader seed)
    : m_dao(std::move(dao))
    , m_api(std::move(api))
    , m_seed(seed ? std::move(seed) : SeedLoader([] { return loadHelpSeed(); }))
{}

void HelpRepository::ensureLoaded(bool online)
{
    // Only into empty tables: the seed never overwrites what came from the cloud.
    if (!m_dao->hasContent()) {
        const HelpContent seed = m_seed();
        // A seed without categories is not written, so the tables stay empty and the next call
        // tries the seed again.
        if (!seed.categories.isEmpty())
            m_dao->replaceAll(seed.categories, seed.articles);
    }
    if (!online || !m_api)
        return;
    HelpContent cloud;
    try {
        // The fetch completes before anything is written, so a failure here leaves the local rows
        // as they were.
        cloud = m_api->fetchAll();
    } catch (const HttpException &) {
        // Unreachable, or refused with a status: the local content serves until next time.
        return;
    }
    // Replacing with a half-empty answer would wipe good local content.
    if (cloud.categories.isEmpty() || cloud.articles.isEmpty())
        return;
    m_dao->replaceAll(cloud.categories, cloud.articles);
}

QList<HelpCategory> HelpRepository::categories() const
{
    return m_dao->getCategories();
}

QHash<QString, qint64> HelpRepository::articleCounts() const
{
    return m_dao->articleCounts();
}

QList<HelpArticle> HelpRepository::articlesIn(const QString &categorySlug) const
{
    return m_dao->articlesByCategory(categorySlug);
}

QList<HelpArticle> HelpRepository::search(const QString &text) const
{
    return m_dao->search(text);
}
