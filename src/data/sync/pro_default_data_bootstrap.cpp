/*
 * Fills in the default units, accounts and payment methods that a cloud tenant lacks.
 * ensureForBranch handles units first, then reads the payment method names, and goes on to
 * accounts and methods only when each of those names is a default one. For units and accounts the
 * cloud records are loaded once and indexed, and each seed is either mapped to the record found or
 * created by a direct write. Loads, writes and mappings go through the functions in Operations,
 * which directus binds to the real services. The gate keeps the latest run's future and hands it
 * to callers that come before it has finished.
 */
#include "data/sync/pro_default_data_bootstrap.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/local/default_data_seeds.h"
#include "data/remote/json_text.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace {

const QString kUnits = QString(Collection::Units);
const QString kAccounts = QString(Collection::Accounts);
const QString kPaymentMethods = QString(Collection::SettingPaymentMethods);

// Answers a reference into record, or to a shared null value when the key is missing, so lookups
// can be chained without checks. The record must outlive the reference: do not pass a temporary
// and keep the result.
const Json &field(const Json &record, const char *key)
{
    static const Json absent;
    if (!record.is_object())
        return absent;
    const auto found = record.find(key);
    return found == record.end() ? absent : *found;
}

std::optional<QString> textOf(const Json &record, const char *key)
{
    return ProDefaultDataBootstrapService::text(field(record, key));
}

// The first record under each key wins.
void indexBy(QHash<QString, Json> &index, const std::optional<QString> &key, const Json &record)
{
    // A record without a usable key is left out of this index, though another index may still hold
    // it.
    if (key && !index.contains(*key))
        index.insert(*key, record);
}

// The record's branch: a plain id or an expanded branch row.
std::optional<QString> branchOf(const Json &record)
{
    // An expanded row without an id gives none, and ensureAccounts then leaves the record out of
    // its index by branch and name.
    const Json &branch = field(record, "branch");
    return ProDefaultDataBootstrapService::text(branch.is_object() ? field(branch, "id") : branch);
}

// Without the separator, branch "b1" with name "2x" and branch "b12" with name "x" would both give
// "b12x".
QString pairKey(const QString &branch, const QString &name)
{
    // A unit separator cannot occur in an id, so the pair cannot be forged by a name.
    return branch + QChar(0x1f) + name;
}

// The comparison is exact, so a name that differs from a seed only in case counts as the tenant's
// own and makes ensureForBranch stop after the units.
bool isDefaultMethodName(const QString &name)
{
    for (const DefaultPaymentMethodSeed &seed : defaultPaymentMethodSeeds()) {
        if (seed.name == name)
            return true;
    }
    return false;
}

} // namespace

bool ProDefaultDataBootstrapResult::createdAny() const
{
    return unitsCreated > 0 || accountsCreated > 0 || paymentMethodsCreated > 0;
}

ProDefaultDataBootstrapService::ProDefaultDataBootstrapService(Operations operations)
    : m_ops(std::move(operations))
{}

ProDefaultDataBootstrapService
ProDefaultDataBootstrapService::directus(CloudReadApi &api, SyncStore &store, SyncService &sync)
{
    // No filter and no limit of their own: the read layer confines them to the tenant, and none
    // of these collections belongs to a branch.
    const auto loader = [&api](QString collection, QString fields) -> Loader {
        // The collection and field list are captured by value because the loader is called long
        // after directus has returned; api is held by reference.
        return [&api, collection, fields] { return api.list(collection, fields); };
    };
    Operations ops;
    // The matching below sees only the fields asked for here. Were local_id or name dropped,
    // existing defaults would read as missing and be created again. Accounts need branch too,
    // since their names are matched per branch.
    ops.accounts = loader(kAccounts, QStringLiteral("id,local_id,name,branch,is_deleted"));
    ops.paymentMethods = loader(kPaymentMethods, QStringLiteral("id,local_id,name,is_deleted"));
    ops.units = loader(kUnits, QStringLiteral("id,local_id,name,is_deleted"));
    ops.writeDirect = [&sync](const Write &write) {
        return sync.writeDirect(write.branch, write.collection, write.localPk,
                                QStringLiteral("create"), write.payload);
    };
    ops.putMapping = [&store](const QString &collection, const QString &localId,
                              const QString &cloudId) {
        store.putMapping(collection, localId, cloudId);
    };
    return ProDefaultDataBootstrapService(std::move(ops));
}

std::optional<QString> ProDefaultDataBootstrapService::text(const Json &value)
{
    const std::optional<QString> raw = jsonTextOf(value);
    if (!raw)
        return std::nullopt;
    const QString trimmed = raw->trimmed();
    // Blank text counts as none, so a text that is present has at least one character and can
    // serve as an index key.
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

ProDefaultDataBootstrapResult
ProDefaultDataBootstrapService::ensureForBranch(const QString &branchId) const
{
    ProDefaultDataBootstrapResult result;
    // Units come before the check of the payment methods, so a tenant with methods of its own
    // still gets them.
    result.unitsCreated = ensureUnits();

    QSet<QString> methodNames;
    // is_deleted is not looked at: a deleted default is not created again, and a deleted method of
    // the tenant's own still counts as custom.
    for (const Json &record : m_ops.paymentMethods()) {
        if (const std::optional<QString> name = textOf(record, "name"))
            methodNames.insert(*name);
    }
    // A tenant that set up payment methods of its own keeps its own accounts and methods.
    for (const QString &name : std::as_const(methodNames)) {
        if (!isDefaultMethodName(name)) {
            result.skippedCustomPaymentMethods = true;
            return result;
        }
    }

    result.accountsCreated = ensureAccounts(branchId);

    for (const DefaultPaymentMethodSeed &seed : defaultPaymentMethodSeeds()) {
        if (methodNames.contains(seed.name))
            continue; // its local id is its name: nothing to map
        const Json payload = {
            {"local_id", seed.name},
            {"name", seed.name},
            {"label", seed.label},
            {"type", seed.type},
            {"status", defaultPaymentMethodStatus},
            {"receipt_account", seed.receiptAccount},
            {"is_deleted", false},
        };
        // A false answer ends the run here. A later run finds the methods already created by their
        // names and goes on with the rest.
        if (!m_ops.writeDirect({kPaymentMethods, seed.name, payload, std::nullopt}))
            throw AppException(QStringLiteral("Metode pembayaran ") + seed.label
                               + QStringLiteral(" belum dapat dibuat."));
        ++result.paymentMethodsCreated;
    }
    return result;
}

int ProDefaultDataBootstrapService::ensureUnits() const
{
    QHash<QString, Json> byLocalId;
    QHash<QString, Json> byName;
    for (const Json &record : m_ops.units()) {
        indexBy(byLocalId, textOf(record, "local_id"), record);
        const std::optional<QString> name = textOf(record, "name");
        // Unit names are compared in lower case: a cloud unit "KG" matches a seed named "Kg".
        indexBy(byName, name ? std::optional(name->toLower()) : std::nullopt, record);
    }

    int created = 0;
    for (const DefaultUnitSeed &seed : defaultUnitSeeds()) {
        // A deleted default counts as existing: the user removed it on purpose.
        const Json record = byLocalId.value(seed.localId, byName.value(seed.name.toLower()));
        // A match by local id wins over one by name. No match leaves a null record, whose id reads
        // as none, so the code falls through to the create.
        if (const std::optional<QString> cloudId = textOf(record, "id")) {
            m_ops.putMapping(kUnits, seed.localId, *cloudId);
            continue;
        }
        const Json payload = {
            {"local_id", seed.localId}, {"name", seed.name},  {"symbol", seed.symbol},
            {"sort", seed.sort},        {"is_default", true}, {"is_deleted", false},
        };
        if (!m_ops.writeDirect({kUnits, seed.localId, payload, std::nullopt}))
            throw AppException(QStringLiteral("Satuan bawaan ") + seed.name
                               + QStringLiteral(" belum dapat dibuat."));
        ++created;
    }
    return created;
}

int ProDefaultDataBootstrapService::ensureAccounts(const QString &branchId) const
{
    QHash<QString, Json> byLocalId;
    QHash<QString, Json> byBranchAndName;
    for (const Json &record : m_ops.accounts()) {
        indexBy(byLocalId, textOf(record, "local_id"), record);
        const std::optional<QString> branch = branchOf(record);
        const std::optional<QString> name = textOf(record, "name");
        // An account lacking a branch or a name can still be found by its local id.
        if (branch && name)
            indexBy(byBranchAndName, pairKey(*branch, *name), record);
    }

    int created = 0;
    for (const DefaultAccountSeed &seed : defaultAccountSeeds()) {
        // The default's own record in any branch, else one of its name in this branch: an
        // account of that name in another branch belongs to that branch.
        const Json record =
            byLocalId.value(seed.localId, byBranchAndName.value(pairKey(branchId, seed.name)));
        if (const std::optional<QString> cloudId = textOf(record, "id")) {
            m_ops.putMapping(kAccounts, seed.localId, *cloudId);
            continue;
        }
        const Json payload = {
            {"local_id", seed.localId}, {"type", defaultAccountType}, {"subtype", seed.subtype},
            {"name", seed.name},        {"description", seed.name},   {"is_deleted", false},
            {"branch", branchId},
        };
        // The branch goes both into the payload and along with the write; units and payment
        // methods pass none.
        if (!m_ops.writeDirect({kAccounts, seed.localId, payload, branchId}))
            throw AppException(QStringLiteral("Akun bawaan ") + seed.name
                               + QStringLiteral(" belum dapat dibuat."));
        ++created;
    }
    return created;
}

ProDefaultDataBootstrapGate::Run
ProDefaultDataBootstrapGate::run(const std::function<Run()> &operation)
{
    // operation is called while the lock is held, so it must start the work and return its future
    // at once. Calling run again from inside it would deadlock, as the mutex is not recursive.
    const std::lock_guard lock(m_mutex);
    // A finished run is forgotten, whether it gave a result or an error.
    if (m_inFlight && !m_inFlight->isFinished())
        return *m_inFlight;
    m_inFlight = operation();
    return *m_inFlight;
}
