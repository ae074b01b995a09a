#pragma once

#include "data/local/tables/catalogue_tables.h"

#include <QList>
#include <QString>

// The categories whose name holds the query, trimmed and without regard to case, in their order;
// all of them for a blank query.
[[nodiscard]] QList<Category> filterCategories(const QList<Category> &categories,
                                               const QString &query);
