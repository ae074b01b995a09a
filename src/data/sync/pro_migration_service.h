#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/local/result_row.h"
#include "data/local/sql_value.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class DirectusClient;
class SyncRecorder;
class SyncService;
class SyncStore;

enum class MigrationStepStatus { Pending, Running, Done, Error };

struct MigrationStep
{
    QString label;
    MigrationStepStatus status = MigrationStepStatus::Pending;
    std::optional<QString> error;
};

// Moves the business data that so far lived only on this device into the cloud: empties the
// tenant's records of the migrated collections, makes sure a branch exists, queues every local
// row as a create and pushes the outbox collection by collection. The local database is only
// read. Blocking; run it on a worker thread. One run at a time per service.
class ProMigrationService
{
public:
    // Called after every change with the whole step list and the fraction done (0 to 1); from
    // the run's own thread.
    using Progress = std::function<void(const QList<MigrationStep> &steps, double fraction)>;

    struct Dependencies
    {
        std::shared_ptr<AppDatabase> db;
        std::shared_ptr<SyncStore> store;
        std::shared_ptr<SyncRecorder> recorder;
        std::shared_ptr<DirectusClient> client;
        QString tenantId;
        // The server flow that records the migration as complete; empty: none is called.
        QString completionFlowId;
        // Makes the branch the active one (on whatever thread the run is).
        std::function<void(const QString &branch)> setActiveBranch;
        // The app writes straight to the cloud already: a migration would wipe live data.
        bool cloudDirect = false;
        // Reads the tenant record afresh: true when it says the data is in the cloud. May throw.
        std::function<bool()> tenantMigrated;
    };

    // One migrated collection: the local table it comes from and its step label.
    struct Collection
    {
        const char *table;
        const char *collection;
        const char *label;
    };

    static const QString alreadyInCloudText;
    static const QString busyText;
    static const QString unfinishedText;

    explicit ProMigrationService(Dependencies dependencies);
    virtual ~ProMigrationService() = default;
    ProMigrationService(const ProMigrationService &) = delete;
    ProMigrationService &operator=(const ProMigrationService &) = delete;

    // Runs the whole migration. Throws when it stopped early (refused, or the cleanse or the
    // set-up failed); later failures are left in the steps and it returns normally.
    virtual void migrate(const Progress &progress, SyncService &sync);
    // Whether a migration runs in this process: a service rebuilt by its provider mid-run must
    // not start a second one beside it.
    [[nodiscard]] static bool isRunning();

    // The 20 collections in push order.
    [[nodiscard]] static const QList<Collection> &collections();
    // Children before parents: the order the cleanse deletes in.
    [[nodiscard]] static const QStringList &cleanseOrder();
    // The fresh step list of a run (24 steps).
    [[nodiscard]] static QList<MigrationStep> initialSteps();

    struct Counters
    {
        bool cleansed = false;
        bool seeded = false;
        bool synced = false;
        bool finished = false;
        int total = 0;
        int pushed = 0;
    };
    [[nodiscard]] static double fraction(const Counters &counters);

    // Conversions of local row values into payload values.
    [[nodiscard]] static std::optional<QString> s(const SqlValue &value);
    [[nodiscard]] static std::optional<qint64> i(const SqlValue &value);
    [[nodiscard]] static std::optional<double> d(const SqlValue &value);
    [[nodiscard]] static std::optional<QString> iso(const SqlValue &value);
    [[nodiscard]] static bool b(const SqlValue &value, bool fallback = false);
    // Adds "image" (a cloud file id) or "_image_b64" (data the engine uploads) to payload.
    static void img(const SqlValue &value, Json &payload);

    // The key and payload of one local row of table, or none when its key does not convert.
    [[nodiscard]] static std::optional<std::pair<QString, Json>>
    rowPayload(const QString &table, const ResultRow &row, const QString &branch);

protected:
    // For test doubles that replace migrate.
    ProMigrationService() = default;

private:
    void cleanseCloud();
    [[nodiscard]] QString ensureDefaultBranch();
    void seedAll(const QString &branch);
    void seedRows(const QString &branch);
    void completeMigration();

    Dependencies m_deps;
};
