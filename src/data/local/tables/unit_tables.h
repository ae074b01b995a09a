#pragma once

#include "data/local/table_macros.h"

// Units of measure and the extra units of a product with their factor to its base unit.
BD_TABLE_MeasurementUnits(BD_DECLARE_TABLE) BD_TABLE_ProductUnitConversions(BD_DECLARE_TABLE)
