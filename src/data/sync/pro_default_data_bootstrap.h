#pragma once

#include "foundation/utils/json.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

class CloudReadApi;
class SyncService;
class SyncStore;

// What one run of the default-data bootstrap did.
struct ProDefaultDataBootstrapResult
{
    int unitsCreated = 0;
    int accountsCreated = 0;
    int paymentMethodsCreated = 0;
    // The tenant has payment methods of its own: accounts and methods were left alone.
    bool skippedCustomPaymentMethods = false;
    // The user has no branch to bootstrap: nothing was done.
    bool noBranch = false;

    bool operator==(const ProDefaultDataBootstrapResult &) const = default;
    [[nodiscard]] bool createdAny() const;
};

// Makes sure a tenant that works on the cloud holds the default units, accounts and payment
// methods the local seed gives a new device, under the same local ids. Creates only what is
// missing and maps each default that exists to its cloud record, so a run on a complete tenant
// writes nothing to the cloud. Blocking and sequential; run it on a worker thread.
class ProDefaultDataBootstrapService final
{
public:
    // Every record of one cloud collection, deleted ones included.
    using Loader = std::function<QList<Json>()>;
    struct Write
    {
        QString collection;
        QString localPk;
        Json payload;
        std::optional<QString> branch;
    };
    // True when the cloud holds the record afterwards; throws when the request failed.
    using DirectWriter = std::function<bool(const Write &)>;
    using MappingWriter = std::function<void(const QString &collection, const QString &localId,
                                             const QString &cloudId)>;

    struct Operations
    {
        Loader accounts;
        Loader paymentMethods;
        Loader units;
        DirectWriter writeDirect;
        MappingWriter putMapping;
    };

    explicit ProDefaultDataBootstrapService(Operations operations);

    // Reads through api, creates through the sync engine's direct write and maps in store; all
    // three must outlive the service.
    [[nodiscard]] static ProDefaultDataBootstrapService
    directus(CloudReadApi &api, SyncStore &store, SyncService &sync);

    // Ensures the defaults for the branch; throws AppException naming the default that could not
    // be created, or what a failed read or write threw. What was created before stays.
    [[nodiscard]] ProDefaultDataBootstrapResult ensureForBranch(const QString &branchId) const;

    // A value as trimmed text; none when absent or empty.
    [[nodiscard]] static std::optional<QString> text(const Json &value);

private:
    [[nodiscard]] int ensureUnits() const;
    [[nodiscard]] int ensureAccounts(const QString &branchId) const;

    Operations m_ops;
};

// At most one bootstrap at a time: a caller that comes while a run is in flight gets that run,
// whatever branch it meant. Thread-safe.
class ProDefaultDataBootstrapGate final
{
public:
    using Run = QFuture<ProDefaultDataBootstrapResult>;

    // The run in flight, or the run operation starts now.
    [[nodiscard]] Run run(const std::function<Run()> &operation);

private:
    std::mutex m_mutex;
    std::optional<Run> m_inFlight;
};
