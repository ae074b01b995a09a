#pragma once

#include "data/local/table_macros.h"

// Help categories and articles, keyed by slug.
BD_TABLE_HelpCategories(BD_DECLARE_TABLE) BD_TABLE_HelpArticles(BD_DECLARE_TABLE)
