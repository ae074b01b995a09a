#pragma once

#include "data/local/tables/help_tables.h"
#include "application/help/data/help_mappers.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class HelpApi;
class HelpDao;

// The help content on this device: the shipped seed in empty tables, replaced by the cloud's
// published content whenever the help pages load online.
class HelpRepository final
{
public:
    using SeedLoader = std::function<HelpContent()>;

    HelpRepository(std::shared_ptr<HelpDao> dao, std::shared_ptr<HelpApi> api,
                   SeedLoader seed = {});

    // Seeds empty tables, then, online, replaces the content with the cloud's when it holds at
    // least one category and one article. A cloud read that fails at the network or with an
    // error status keeps the local content; any other failure is thrown.
    void ensureLoaded(bool online);

    [[nodiscard]] QList<HelpCategory> categories() const;
    [[nodiscard]] QHash<QString, qint64> articleCounts() const;
    [[nodiscard]] QList<HelpArticle> articlesIn(const QString &categorySlug) const;
    [[nodiscard]] QList<HelpArticle> search(const QString &text) const;

private:
    std::shared_ptr<HelpDao> m_dao;
    std::shared_ptr<HelpApi> m_api;
    SeedLoader m_seed;
};
