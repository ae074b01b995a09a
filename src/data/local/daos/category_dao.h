#pragma once

#include "data/local/daos/soft_delete_dao.h"
#include "data/local/tables/catalogue_tables.h"

// Product categories, listed by name. Removal only marks a row.
class CategoryDao final : public SoftDeleteDao<CategoriesTable>
{
public:
    explicit CategoryDao(DatabaseContext &db);
};
