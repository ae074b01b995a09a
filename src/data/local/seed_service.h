#pragma once

#include "data/local/default_data_seeds.h"

class DatabaseContext;

// Writes the default accounts, payment methods, receipt texts and units where their keys are
// missing, and gives products without a unit the fallback unit. Never overwrites an existing row
// (a deleted or edited default stays as the user left it), so it is safe to run at any time.
class SeedService final
{
public:
    explicit SeedService(DatabaseContext &db);

    // One transaction: a failure rolls back the whole run and reaches the caller.
    void ensureSeeded();

private:
    DatabaseContext &m_db;
};
