#pragma once

#include "data/local/tables/finance_tables.h"

#include <QList>

class CloudReadApi;

// The tenant's live accounts as the cloud holds them. Made afresh for each read.
class AccountsCloudRepository final
{
public:
    explicit AccountsCloudRepository(CloudReadApi &reader);

    // Live accounts by name; throws what the read throws.
    [[nodiscard]] QList<Account> getAll() const;

private:
    CloudReadApi &m_reader;
};
