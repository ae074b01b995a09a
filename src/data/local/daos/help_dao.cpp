/*
 * Reads the stored help categories and articles for display and search, and swaps the whole set
 * for a new one. The class keeps no content of its own, so a read after replaceAll sees the new
 * rows. Queries written out in full get their typed rows through mapped; articlesByCategory leaves
 * that to the table class.
 */
#include "data/local/daos/help_dao.h"

#include "data/local/database_connection.h"
#include "data/local/database_context.h"

namespace {

// Callers select * here, because map builds a complete Row out of the table's columns.
template<typename Table>
QList<typename Table::Row> mapped(const QList<ResultRow> &rows)
{
    const Table table;
    QList<typename Table::Row> out;
    out.reserve(rows.size());
    for (const ResultRow &row : rows)
        out << table.map(row);
    return out;
}

} // namespace

HelpDao::HelpDao(DatabaseContext &db)
    : m_db(db)
{}

QList<HelpCategory> HelpDao::getCategories() const
{
    return mapped<HelpCategoriesTable>(m_db.connection().select(
        QStringLiteral("SELECT * FROM help_categories ORDER BY sort ASC")));
}

QList<HelpArticle> HelpDao::articlesByCategory(const QString &categorySlug) const
{
    return HelpArticlesTable().select(
        m_db.connection(), QStringLiteral("category = ? ORDER BY sort ASC"), {categorySlug});
}

QHash<QString, qint64> HelpDao::articleCounts() const
{
    QHash<QString, qint64> counts;
    // Read by position: column 0 is the category and column 1 its count, so the SELECT list must
    // keep this order.
    for (const ResultRow &row : m_db.connection().select(QStringLiteral(
             "SELECT category, COUNT(slug) AS c FROM help_articles GROUP BY category")))
        counts.insert(row.at(0).toText(), row.at(1).toInt());
    return counts;
}

bool HelpDao::hasContent() const
{
    // Looks at categories alone; articles without any category row do not count as content.
    return !m_db.connection()
                .select(QStringLiteral("SELECT slug FROM help_categories LIMIT 1"))
                .isEmpty();
}

QList<HelpArticle> HelpDao::search(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Lower-cased by SQLite on both sides: it folds ASCII letters only, so the pattern must be
    // folded the same way or a query with other capitals would miss its own text.
    const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
    // ?1 is bound once and used in five places. The comparison in ORDER BY gives 1 for a title hit
    // and 0 otherwise, so DESC puts title hits first.
    return mapped<HelpArticlesTable>(m_db.connection().select(
        QStringLiteral("SELECT * FROM help_articles "
                       "WHERE lower(title) LIKE lower(?1) OR lower(summary) LIKE lower(?1) "
                       "OR lower(body) LIKE lower(?1) OR lower(keywords) LIKE lower(?1) "
                       "ORDER BY (lower(title) LIKE lower(?1)) DESC, sort ASC"),
        {pattern}));
}

void HelpDao::replaceAll(const QList<HelpCategory> &categories, const QList<HelpArticle> &articles)
{
    DatabaseConnection &connection = m_db.connection();
    connection.transaction([&] {
        // Articles are deleted before categories and inserted after them, so no step removes a
        // category from under its articles. Two empty lists leave both tables empty.
        connection.execute(QStringLiteral("DELETE FROM help_articles"));
        connection.execute(QStringLiteral("DELETE FROM help_categories"));
        const HelpCategoriesTable categoryTable;
        for (const HelpCategory &category : categories)
            categoryTable.insert(connection, category);
        const HelpArticlesTable articleTable;
        for (const HelpArticle &article : articles)
            articleTable.insert(connection, article);
    });
}
