/*
 * Computes account balances, the overall total and pages of statement history from cloud rows. The
 * two sums fetch their rows through validStatements and add them up in memory, while the history
 * builds a filter so that the cloud selects, sorts and pages. Nothing is cached between calls, so
 * calling two of the methods reads the cloud twice.
 */
#include "application/finance/data/finance_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"
#include "data/sync/sync_mappers.h"
#include "application/finance/data/accounts_cloud_repository.h"

#include <QHash>

namespace {

const QString kStatements = QString(Collection::AccountStatements);
// The dotted fields ask for the account as a nested object, from which accountOf takes the id and
// pagedStatements the name.
const QString kWithAccount =
    QStringLiteral("number,type,amount,created_at,description,account.id,account.name");
const QString kNewestFirst = QStringLiteral("-created_at");
constexpr int kPageSize = 50;

const Json &live()
{
    static const Json condition = {{"is_deleted", {{"_neq", true}}}};
    return condition;
}

// The account a statement row names: the nested object's id or the bare id.
std::optional<QString> accountOf(const Json &row)
{
    const auto found = row.find("account");
    if (found == row.end())
        return std::nullopt;
    if (found->is_object())
        return jsonTextOf(*found, "id");
    return jsonTextOf(*found);
}

} // namespace

FinanceCloudRepository::FinanceCloudRepository(CloudReadApi &reader)
    : m_reader(reader)
{}

// Live statements that name an account: the common basis of accountsWithBalance and totalCashBank,
// which keeps the two on the same set of rows.
QList<Json> FinanceCloudRepository::validStatements() const
{
    const Json filter = {{"_and", {live(), {{"account", {{"_nnull", true}}}}}}};
    return m_reader.list(kStatements, kWithAccount, filter, kNewestFirst, -1, 0);
}

QList<AccountWithBalance> FinanceCloudRepository::accountsWithBalance() const
{
    const QList<Account> accounts = AccountsCloudRepository(m_reader).getAll();
    // Statements are summed by account id first, then matched to the account list. With 500 and
    // -200 on one account and nothing on another, the balances are 300 and 0; sums for an id
    // outside the list are dropped.
    QHash<QString, qint64> sums;
    for (const Json &row : validStatements()) {
        const std::optional<QString> account = accountOf(row);
        if (account && !account->isEmpty())
            sums[*account] += SyncMappers::moneyToInt(row.value("amount", Json()));
    }
    QList<AccountWithBalance> out;
    for (const Account &account : accounts)
        out.append({account, sums.value(account.id, 0)});
    return out;
}

qint64 FinanceCloudRepository::totalCashBank() const
{
    // Sums without looking at the account list, so a statement whose account is missing from that
    // list still counts here, though accountsWithBalance leaves it out.
    qint64 total = 0;
    for (const Json &row : validStatements())
        total += SyncMappers::moneyToInt(row.value("amount", Json()));
    return total;
}

QList<StatementRow> FinanceCloudRepository::pagedStatements(const StmtFilter &filter,
                                                            int offset) const
{
    // Starts as an explicit JSON array; each active filter appends one condition and all of them
    // must hold.
    Json conditions = Json::array({live()});
    if (filter.account)
        conditions.push_back({{"account", {{"_eq", *filter.account}}}});
    else
        conditions.push_back({{"account", {{"_nnull", true}}}});
    const QString query = filter.query.trimmed();
    // A blank query adds no condition; otherwise a match in either the number or the description
    // is enough.
    if (!query.isEmpty()) {
        conditions.push_back({{"_or",
                               {{{"number", {{"_icontains", query}}}},
                                {{"description", {{"_icontains", query}}}}}}});
    }
    // Both time bounds are inclusive.
    if (filter.from)
        conditions.push_back({{"created_at", {{"_gte", SyncMappers::unixToIso(*filter.from)}}}});
    if (filter.to)
        conditions.push_back({{"created_at", {{"_lte", SyncMappers::unixToIso(*filter.to)}}}});
    // A zero amount falls under income: 0 passes the first test, -1 the second. For other
    // categories no sign condition is added.
    if (filter.category == StmtCat::Income)
        conditions.push_back({{"amount", {{"_gte", 0}}}});
    else if (filter.category == StmtCat::Expense)
        conditions.push_back({{"amount", {{"_lt", 0}}}});

    // With one account selected its name would be the same on every line, so it is not requested
    // and accountName stays unset below.
    const QString fields =
        filter.account ? QStringLiteral("number,type,amount,created_at,description") : kWithAccount;
    QList<StatementRow> rows;
    for (const Json &row : m_reader.list(kStatements, fields, Json{{"_and", conditions}},
                                         kNewestFirst, kPageSize, offset)) {
        StatementRow line;
        line.amount = SyncMappers::moneyToInt(row.value("amount", Json()));
        line.createdAt = SyncMappers::isoToUnix(jsonTextOf(row, "created_at"));
        line.number = jsonTextOf(row, "number").value_or(QString());
        line.description = jsonTextOf(row, "description");
        const auto account = row.find("account");
        if (!filter.account && account != row.end() && account->is_object())
            line.accountName = jsonTextOf(*account, "name");
        rows.append(std::move(line));
    }
    return rows;
}
