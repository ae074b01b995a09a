#pragma once

#include "foundation/utils/json_fwd.h"
#include "application/finance/data/finance_repository.h"
#include "domain/finance/statement_filter.h"

#include <QList>

class CloudReadApi;

// Balances, the total and the statement history read from the cloud. Statement reads are
// confined to the operational branch, so these figures cover that branch only. Made afresh for
// each read; throws what the reads throw.
class FinanceCloudRepository final
{
public:
    explicit FinanceCloudRepository(CloudReadApi &reader);

    // The cloud's live accounts by name, each with the sum of its statements (0 without any).
    [[nodiscard]] QList<AccountWithBalance> accountsWithBalance() const;
    [[nodiscard]] qint64 totalCashBank() const;
    // At most 50 rows from offset, newest first.
    [[nodiscard]] QList<StatementRow> pagedStatements(const StmtFilter &filter, int offset) const;

private:
    [[nodiscard]] QList<Json> validStatements() const;

    CloudReadApi &m_reader;
};
