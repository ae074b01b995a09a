#pragma once

#include "data/local/tables/help_tables.h"

#include <QHash>
#include <QList>
#include <QString>

class DatabaseContext;

// The help center's content: categories and articles, replaced only as a whole.
class HelpDao final
{
public:
    explicit HelpDao(DatabaseContext &db);

    // By sort ascending.
    [[nodiscard]] QList<HelpCategory> getCategories() const;
    [[nodiscard]] QList<HelpArticle> articlesByCategory(const QString &categorySlug) const;
    // Category slug to its number of articles; categories without articles have no entry.
    [[nodiscard]] QHash<QString, qint64> articleCounts() const;
    [[nodiscard]] bool hasContent() const;
    // Articles whose title, summary, body or keywords contain the trimmed text (ASCII case
    // ignored; "%" and "_" act as wildcards), title matches first, then by sort. A blank text
    // gives no rows without reading the database.
    [[nodiscard]] QList<HelpArticle> search(const QString &text) const;
    // Deletes every article and category, then inserts the given rows, in one transaction; any
    // failure rolls back to the previous content and throws.
    void replaceAll(const QList<HelpCategory> &categories, const QList<HelpArticle> &articles);

private:
    DatabaseContext &m_db;
};
