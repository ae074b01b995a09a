/*
 * Hands the database context to the soft-delete base, which does the work.
 */
#include "data/local/daos/category_dao.h"

CategoryDao::CategoryDao(DatabaseContext &db)
    : SoftDeleteDao(db)
{}
