/*
 * Lowers the query once and each name in turn, then tests for a substring, so " Kopi " finds "Es
 * kopi".
 */
#include "application/categories/category_search.h"

QList<Category> filterCategories(const QList<Category> &categories, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return categories;
    QList<Category> matches;
    for (const Category &category : categories) {
        if (category.name.toLower().contains(needle))
            matches << category;
    }
    return matches;
}
