/*
 * Writes accounts and statements to the local store and queues matching sync records, and answers
 * the local balance, history and delete questions. Each write prepares its rows, stores them
 * inside WriteSupport::storeWith, whose callback returns the sync records, and then passes those
 * records to queueAll. The outcome of queueing goes into the WriteResult, apart from store
 * failures, which are thrown. Numbers are derived from what is already stored, so they must be
 * drawn before the rows that use them are inserted.
 */
#include "application/finance/data/finance_repository.h"

#include "foundation/utils/app_constants.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/account_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/sync/sync_mappers.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_write_operation.h"
#include "application/finance/data/account_in_use_exception.h"
#include "application/common/data/write_support.h"

#include <QDateTime>

#include <utility>

namespace {

const QString kAccounts = QString(Collection::Accounts);
const QString kStatements = QString(Collection::AccountStatements);
const QString kCreate = QStringLiteral("create");
const QString kManual = QStringLiteral("Manual");
const QString kTransfer = QStringLiteral("Transfer");

// The sync record of a new statement; entity_id is never sent from here.
SyncWriteOperation statementRecord(const AccountStatementsCompanion &row)
{
    // The row's id serves both as local_id in the payload and as the record's key, so the queued
    // record points at the stored row.
    const QString id = row.id.value().value_or(QString());
    Json payload = Json::object();
    payload["local_id"] = id;
    payload["number"] = row.number.value().value_or(QString());
    payload["type"] = row.type.value().value_or(QString());
    payload["account"] = row.account.value().value_or(QString());
    payload["amount"] = row.amount.value().value_or(0);
    payload["created_at"] = SyncMappers::unixToIso(row.createdAt.value().value_or(0));
    payload["entity"] = row.entity.value().value_or(QString());
    // Unlike the texts above, a missing description is not replaced by an empty string.
    payload["description"] = WriteSupport::nullable(row.description.value());
    payload["is_deleted"] = false;
    return {kStatements, kCreate, id, std::move(payload), std::nullopt};
}

} // namespace

FinanceRepository::FinanceRepository(AccountDao &accounts, StatementDao &statements,
                                     SettingDao &settings, std::shared_ptr<SyncRecorder> recorder)
    : m_accounts(accounts)
    , m_statements(statements)
    , m_settings(settings)
    , m_recorder(std::move(recorder))
{}

// Maps an id that may come from a cloud read to the local key; renameAccount, removeAccount and
// accountDeleteBlockReason need this before they touch local tables.
QString FinanceRepository::localAccountId(const QString &id) const
{
    return WriteSupport::localId(m_recorder.get(), kAccounts, id);
}

QList<QString> FinanceRepository::nextNumbers(qint64 at, int count) const
{
    // The day's count alone repeats a number once a row of the day went missing from it (or a
    // mirrored row carries another date); the highest stored suffix keeps the numbers fresh.
    const QDateTime local = DateX::fromUnix(at);
    const QString prefix = DocPrefix::Statement + DateX::receiptDate(local) + QLatin1Char('/');
    // Looks up the highest suffix within the local day of the given time and under that day's
    // prefix, so numbering starts again each day. With 7 as the highest and count 2, the suffixes
    // are 8 and 9. Nothing is reserved: until a row is inserted, another call returns the same
    // numbers.
    const qint64 used =
        m_statements.lastSequence(DateX::startOfDay(local), DateX::endOfDay(local), prefix);
    QList<QString> numbers;
    for (int i = 1; i <= count; ++i)
        numbers << prefix + DateX::pad3(used + i);
    return numbers;
}

// Builds a statement row without storing it. The amount is taken with its sign and moneyIn sets
// just the type, so the caller must keep the two in step: positive with true (Debit), negative
// with false (Credit).
AccountStatementsCompanion
FinanceRepository::statement(const QString &id, const QString &number, const QString &accountId,
                             qint64 amount, bool moneyIn, qint64 at, const QString &entity,
                             const std::optional<QString> &description) const
{
    AccountStatementsCompanion row =
        AccountStatementsCompanion::insert({.id = id, .number = number});
    row.type = moneyIn ? QStringLiteral("Debit") : QStringLiteral("Credit");
    row.account = accountId;
    row.amount = amount;
    row.createdAt = at;
    row.entity = entity;
    row.description = description;
    return row;
}

bool FinanceRepository::queueAll(const QList<SyncWriteOperation> &operations) const
{
    // Without a recorder, or with nothing to send, there is nothing that could fail to queue, so
    // this counts as success.
    if (!m_recorder || operations.isEmpty())
        return true;
    // The first operation stands for the whole batch in the call below; the empty list was ruled
    // out above, so first() is valid.
    const SyncWriteOperation &first = operations.first();
    return WriteSupport::queueAfterCommit(first.collection, first.localPk,
                                          [&] { m_recorder->enqueueAll(operations); });
}

WriteResult FinanceRepository::addAccount(const QString &name, qint64 openingBalance,
                                          const QString &subtype)
{
    const QString id = IdGen::v4();
    const QString trimmed = name.trimmed();
    AccountsCompanion account = AccountsCompanion::insert({.id = id});
    account.type = QStringLiteral("Asset");
    account.subtype = subtype;
    account.name = trimmed;
    account.description = trimmed;
    account.isDeleted = false;

    // Stays empty for a zero or negative opening balance, and then neither a statement nor its
    // sync record is made. An opening balance of 50000 gives a Debit row of +50000.
    std::optional<AccountStatementsCompanion> opening;
    if (openingBalance > 0) {
        const qint64 at = DateX::nowUnix();
        // The row is complete before the store step, so the stored statement and its sync record
        // share one id, number and time.
        opening = statement(IdGen::v4(), nextNumbers(at, 1).first(), id, openingBalance, true, at,
                            kManual, QStringLiteral("Saldo awal ") + trimmed);
    }
    const QList<SyncWriteOperation> records = WriteSupport::storeWith(m_recorder.get(), [&] {
        m_accounts.createWithOpening(account, opening);
        QList<SyncWriteOperation> made;
        Json payload = Json::object();
        payload["local_id"] = id;
        payload["type"] = "Asset";
        payload["subtype"] = subtype;
        payload["name"] = trimmed;
        payload["description"] = trimmed;
        payload["is_deleted"] = false;
        // The account's record goes ahead of the opening statement's, because the statement refers
        // to the account by id.
        made.append({kAccounts, kCreate, id, std::move(payload), std::nullopt});
        if (opening)
            made.append(statementRecord(*opening));
        return made;
    });
    const WriteResult result{queueAll(records)};
    return result;
}

// Expects the amount without a sign: 2500 with income false is stored as -2500, Credit. The
// account id goes into the row as given, without localAccountId.
WriteResult FinanceRepository::record(const QString &accountId, qint64 amount,
                                      const std::optional<QString> &description, bool income)
{
    const qint64 at = DateX::nowUnix();
    const AccountStatementsCompanion row =
        statement(IdGen::v4(), nextNumbers(at, 1).first(), accountId, income ? amount : -amount,
                  income, at, kManual, description);
    return {queueAll(WriteSupport::storeWith(m_recorder.get(), [&] {
        m_statements.insertStatement(row);
        return QList<SyncWriteOperation>{statementRecord(row)};
    }))};
}

WriteResult FinanceRepository::transfer(qint64 amount, const QString &fromAccountId,
                                        const std::optional<QString> &note,
                                        const QString &toAccountId)
{
    const qint64 at = DateX::nowUnix();
    // Both numbers come from one call, since two calls before the insert would return the same
    // number. With 4 as the day's highest suffix, the outgoing side gets 5 and the incoming side
    // 6.
    const QList<QString> numbers = nextNumbers(at, 2);
    // The two sides carry the same time and opposite amounts, so a transfer of 1000 adds -1000 and
    // +1000 and leaves the overall total unchanged. A given note replaces the default text on both
    // sides, even when it is empty.
    const AccountStatementsCompanion outgoing =
        statement(IdGen::v4(), numbers[0], fromAccountId, -amount, false, at, kTransfer,
                  note ? *note : QStringLiteral("Transfer keluar"));
    const AccountStatementsCompanion incoming =
        statement(IdGen::v4(), numbers[1], toAccountId, amount, true, at, kTransfer,
                  note ? *note : QStringLiteral("Transfer masuk"));
    return {queueAll(WriteSupport::storeWith(m_recorder.get(), [&] {
        m_statements.transfer(outgoing, incoming);
        return QList<SyncWriteOperation>{statementRecord(outgoing), statementRecord(incoming)};
    }))};
}

WriteResult FinanceRepository::renameAccount(const QString &accountId, const QString &name)
{
    // Resolved once, so the local update and the sync record name the same account.
    const QString id = localAccountId(accountId);
    const WriteResult result{queueAll(WriteSupport::storeWith(m_recorder.get(), [&] {
        m_accounts.updateAccount(id, name);
        // Carries just the changed field, unlike the full payload of a create.
        Json payload = Json::object();
        payload["name"] = name;
        return QList<SyncWriteOperation>{
            {kAccounts, QStringLiteral("update"), id, std::move(payload), std::nullopt}};
    }))};
    return result;
}

std::optional<QString> FinanceRepository::accountDeleteBlockReason(const QString &accountId) const
{
    return blockReason(localAccountId(accountId));
}

// Expects an id that has already been through localAccountId. The first reason found wins, so an
// account with both payment methods and statements reports the methods; two of them give "Akun
// masih digunakan oleh 2 metode pembayaran."
std::optional<QString> FinanceRepository::blockReason(const QString &id) const
{
    // Payment methods first: the cashier's screens break when their receiving account goes.
    const qint64 methods = m_settings.paymentMethodsUsingAccount(id);
    if (methods > 0)
        return QStringLiteral("Akun masih digunakan oleh %1 metode pembayaran.").arg(methods);
    if (m_statements.hasStatementsForAccount(id))
        return QStringLiteral("Akun memiliki mutasi dan tidak dapat dihapus.");
    return std::nullopt;
}

WriteResult FinanceRepository::removeAccount(const QString &accountId)
{
    const QString id = localAccountId(accountId);
    // Checked before the store step, so a refusal leaves neither a deleted account nor a queued
    // record behind.
    if (const std::optional<QString> reason = blockReason(id))
        throw AccountInUseException(*reason);
    const WriteResult result{queueAll(WriteSupport::storeWith(m_recorder.get(), [&] {
        // The row is marked rather than erased, and the sync record needs no payload beyond the
        // id.
        m_accounts.softDelete(id);
        return QList<SyncWriteOperation>{
            {kAccounts, QStringLiteral("delete"), id, Json::object(), std::nullopt}};
    }))};
    return result;
}

QList<AccountWithBalance> FinanceRepository::accountsWithBalance() const
{
    QList<AccountWithBalance> out;
    // Asks for one balance per account, so the number of queries grows with the account list.
    for (const Account &account : m_accounts.getAll())
        out.append({account, m_statements.accountBalance(account.id)});
    return out;
}

qint64 FinanceRepository::totalCashBank() const
{
    return m_statements.totalCashBank();
}

QList<StatementRow> FinanceRepository::pagedStatements(const StmtFilter &filter, int offset) const
{
    QList<StatementRow> rows;
    for (const StatementDao::HistoryRow &row :
         m_statements.pagedStatements(filter.account, stmtCatName(filter.category), filter.from,
                                      offset, filter.query, filter.to)) {
        // A missing amount shows as 0. The account name is left out when one account is selected,
        // as in the cloud history.
        rows.append({row.amount.value_or(0), row.createdAt, row.number, row.description,
                     filter.account ? std::nullopt : row.accountName});
    }
    return rows;
}
