#pragma once

#include "data/local/table_macros.h"

// Recipes with their material lines, production runs and the materials each run consumed.
BD_TABLE_ProductionRecipes(BD_DECLARE_TABLE) BD_TABLE_ProductionRecipeItems(BD_DECLARE_TABLE)
    BD_TABLE_Productions(BD_DECLARE_TABLE) BD_TABLE_ProductionMaterials(BD_DECLARE_TABLE)
