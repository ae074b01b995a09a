/*
 * Moves a tenant's local business data to the cloud in one run and reports each step as it goes.
 * migrate empties the tenant's cloud collections and the matching outbox entries, picks or creates
 * a branch, queues the rows of the migrated tables as creates, pushes them collection by
 * collection, and triggers a completion flow once the steps before it are done. An error while
 * cleansing or seeding ends the run with an exception; a later one is recorded on its step.
 * rowPayload turns a table row into the JSON sent, using the field declarations in
 * CloudCollections and the small converters s, i, d, iso, b and img.
 */
#include "data/sync/pro_migration_service.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "data/local/cloud_collections.h"
#include "data/local/database_connection.h"
#include "data/remote/directus_client.h"
#include "data/sync/sync_mappers.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sync_store.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>

const QString ProMigrationService::alreadyInCloudText =
    QStringLiteral("Data bisnis ini sudah berada di cloud. Migrasi tidak diperlukan.");
const QString ProMigrationService::busyText = QStringLiteral("Migrasi sedang berjalan.");
const QString ProMigrationService::unfinishedText =
    QStringLiteral("ada langkah belum tuntas — ulangi migrasi");

namespace {

constexpr int kCleansePage = 200;
constexpr int kCleanseRounds = 5000;

// What the migration sends of one collection after "local_id", in the order sent: the kept fields
// in declaration order, the branch link and pictures left to the end.
QList<const CloudField *> sentFields(const CloudCollection &collection)
{
    // A field with migratedAfter is moved to stand right behind the field it names. With A, B, C
    // and C after A, the list goes from A, B, C to A, C, B. If the named field is not sent, the
    // moved one goes to the end. Of two fields naming the same one, the later declared ends up in
    // front.
    QList<const CloudField *> sent;
    for (const CloudField &field : collection.fields) {
        if (field.isMigrated() && !field.isBranch() && !field.isPicture())
            sent << &field;
    }
    for (const CloudField &field : collection.fields) {
        if (!field.migratedAfter || !sent.contains(&field))
            continue;
        // The field is taken out before its new place is looked up, since removing it afterwards
        // would shift the position found.
        sent.removeOne(&field);
        const auto previous = std::find_if(sent.begin(), sent.end(), [&](const CloudField *f) {
            return qstrcmp(f->name, field.migratedAfter) == 0;
        });
        sent.insert(previous == sent.end() ? sent.end() : previous + 1, &field);
    }
    return sent;
}

// A text as the mirror would keep it: a missing one takes the declared fallback, and one of a few
// choices is that choice or the fallback.
std::optional<QString> sentText(const CloudField &field, std::optional<QString> text)
{
    const QString fallback = QString::fromLatin1(field.fallback);
    switch (field.read) {
    case CloudRead::NonEmptyTextOr:
        return text ? text : fallback;
    case CloudRead::TextChoice:
        // The choices are one string split at "|", and the match is exact: with "a|b", both "A"
        // and a missing text give the fallback.
        return text && QString::fromLatin1(field.choices).split(QLatin1Char('|')).contains(*text)
                   ? text
                   : fallback;
    default:
        return text;
    }
}

const CloudCollection *migratedCollectionOf(QStringView table)
{
    // A collection without a table name is passed over before the names are compared, so an empty
    // table name finds nothing.
    for (const CloudCollection &collection : CloudCollections::all()) {
        if (collection.isMigrated() && collection.tableName
            && table == QLatin1StringView(collection.tableName))
            return &collection;
    }
    return nullptr;
}

// Being no template, this overload is preferred for QString over the one below, which hands the
// value to Json as it is.
Json orNull(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

template<typename T>
Json orNull(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

QString errorText(const std::exception &error)
{
    // The user text of an AppException is shown on the failed step; other exceptions give their
    // what() text.
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->userText();
    return QString::fromUtf8(error.what());
}

// Accepts an id given as text or as an integer. Anything else gives an empty string, which
// ensureDefaultBranch treats as a failure.
QString jsonIdText(const Json &record)
{
    if (!record.is_object() || !record.contains("id"))
        return {};
    const Json &id = record["id"];
    if (id.is_string())
        return QString::fromStdString(id.get<std::string>()).trimmed();
    if (id.is_number_integer())
        return QString::number(id.get<qint64>());
    return {};
}

// One flag for the process, not for a service object, so two instances cannot migrate at the same
// time.
std::atomic<bool> g_running{false};

// Holds the process-wide running flag; a second run while one is going is refused.
class RunningGuard
{
public:
    explicit RunningGuard(std::atomic<bool> &flag)
        : m_flag(flag)
    {
        bool expected = false;
        // The exchange tests and sets the flag in one step, so of two threads starting together
        // one gets it. The refused guard throws from its constructor, its destructor does not run,
        // and the flag of the run in progress stays set.
        if (!m_flag.compare_exchange_strong(expected, true))
            throw AppException(ProMigrationService::busyText);
    }
    // Frees the flag however migrate ends, by return or by exception.
    ~RunningGuard() { m_flag.store(false); }
    RunningGuard(const RunningGuard &) = delete;
    RunningGuard &operator=(const RunningGuard &) = delete;

private:
    std::atomic<bool> &m_flag;
};

} // namespace

bool ProMigrationService::isRunning()
{
    return g_running.load();
}

ProMigrationService::ProMigrationService(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{}

// Built once, in the order of CloudCollections::all(). That order is also the order of the steps,
// of seeding and of pushing, and migrate finds the step of a collection by its index here.
const QList<ProMigrationService::Collection> &ProMigrationService::collections()
{
    static const QList<Collection> all = [] {
        QList<Collection> migrated;
        for (const CloudCollection &collection : CloudCollections::all()) {
            if (collection.isMigrated())
                migrated.append({collection.tableName, collection.name, collection.migrationLabel});
        }
        return migrated;
    }();
    return all;
}

// cleanseCloud empties the collections in this order, with item rows ahead of what they belong to,
// such as OrderItems before Orders. The list is kept by hand and not derived from collections(),
// so a newly migrated collection must be added here too if its cloud rows are to be cleared.
const QStringList &ProMigrationService::cleanseOrder()
{
    namespace C = ::Collection;
    static const QStringList order = {
        C::SettingPaymentMethods,
        C::AccountStatements,
        C::OrderItems,
        C::Stocks,
        C::ProductionMaterials,
        C::Productions,
        C::PurchaseItems,
        C::ProductionRecipeItems,
        C::ProductUnitConversions,
        C::Orders,
        C::Purchase,
        C::StockCards,
        C::ProductionRecipes,
        C::Items,
        C::Products,
        C::Units,
        C::Categories,
        C::Customers,
        C::Accounts,
        C::SettingGeneral,
    };
    return order;
}

// Two steps lead, one follows for each collection, and two close the list. migrate counts the
// closing ones from the end, so a step added here means changing the indexes there. With 10
// collections there are 14 steps: pushes at 2 to 11, the sync step at 12 and the completion at 13.
QList<MigrationStep> ProMigrationService::initialSteps()
{
    QList<MigrationStep> steps;
    steps << MigrationStep{QStringLiteral("Pembersihan data lama"), MigrationStepStatus::Pending,
                           std::nullopt}
          << MigrationStep{QStringLiteral("Inisiasi"), MigrationStepStatus::Pending, std::nullopt};
    for (const Collection &c : collections())
        steps << MigrationStep{QStringLiteral("Migrasi ") + QString::fromUtf8(c.label),
                               MigrationStepStatus::Pending, std::nullopt};
    steps << MigrationStep{QStringLiteral("Sinkronisasi cloud"), MigrationStepStatus::Pending,
                           std::nullopt}
          << MigrationStep{QStringLiteral("Finalisasi"), MigrationStepStatus::Pending,
                           std::nullopt};
    return steps;
}

// The share of pushed entries covers the stretch from 0.05 to 0.90: with 50 of 200 pushed it gives
// 0.05 + 0.85 * 0.25 = 0.2625. An empty total counts as a full share. The clamp holds the value at
// 0.95, below the 0.97 of the sync step, should more be pushed than was counted.
double ProMigrationService::fraction(const Counters &counters)
{
    if (!counters.seeded)
        return counters.cleansed ? 0.03 : 0.0;
    if (counters.finished)
        return 1.0;
    if (counters.synced)
        return 0.97;
    const double ratio =
        counters.total <= 0 ? 1.0 : double(counters.pushed) / double(counters.total);
    return std::clamp(0.05 + 0.85 * ratio, 0.0, 0.95);
}

// Empty text and the literal "null" count as missing. The text is not trimmed and the comparison
// minds case, so " " and "NULL" stay as values.
std::optional<QString> ProMigrationService::s(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    const QString text = value.toText();
    if (text.isEmpty() || text == QLatin1String("null"))
        return std::nullopt;
    return text;
}

std::optional<qint64> ProMigrationService::i(const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return std::nullopt;
    case SqlValue::Type::Integer:
        return value.toInt();
    case SqlValue::Type::Real: {
        const double real = value.toDouble();
        if (!std::isfinite(real))
            return std::nullopt;
        // Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2.
        return qint64(std::trunc(real));
    }
    case SqlValue::Type::Text: {
        bool ok = false;
        // Text must be a whole integer once trimmed: " 42 " gives 42, while "4.5" gives none.
        const qint64 parsed = value.toText().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<double> ProMigrationService::d(const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return std::nullopt;
    case SqlValue::Type::Integer:
    case SqlValue::Type::Real:
        return value.toDouble();
    case SqlValue::Type::Text: {
        bool ok = false;
        // The parse does not follow the user's locale: "1.5" is a number, "1,5" gives none.
        const double parsed = value.toText().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(parsed) : std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<QString> ProMigrationService::iso(const SqlValue &value)
{
    // Goes through i, so seconds stored as text or as a real are taken too. A stored 0 is passed
    // on as a time, not treated as missing.
    const std::optional<qint64> seconds = i(value);
    if (!seconds)
        return std::nullopt;
    return SyncMappers::unixToIso(*seconds);
}

// The fallback answers for NULL and for text that is not recognised. Empty text and "null" are
// false even when the fallback is true: with a fallback of true, "" gives false and "yes" gives
// true.
bool ProMigrationService::b(const SqlValue &value, bool fallback)
{
    switch (value.type()) {
    case SqlValue::Type::Null:
        return fallback;
    case SqlValue::Type::Integer:
        return value.toInt() != 0;
    case SqlValue::Type::Real:
        return value.toDouble() != 0.0;
    case SqlValue::Type::Text:
        break;
    }
    const QString text = value.toText().trimmed().toLower();
    if (text == QLatin1String("1") || text == QLatin1String("true"))
        return true;
    if (text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false")
        || text == QLatin1String("null"))
        return false;
    return fallback;
}

// A value shaped like a UUID goes out under "image", any other text under "_image_b64". Without a
// picture neither key is set, unlike the other fields, which are sent as null.
void ProMigrationService::img(const SqlValue &value, Json &payload)
{
    static const QRegularExpression uuidRe(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (value.isNull())
        return;
    const QString text = value.toText();
    if (text.isEmpty())
        return;
    if (uuidRe.match(text).hasMatch())
        payload["image"] = text.toStdString();
    else
        payload["_image_b64"] = text.toStdString();
}

// Gives the row's local key together with its payload. None means that the table is not migrated
// or the row has no usable key, and seedRows then skips the row.
std::optional<std::pair<QString, Json>>
ProMigrationService::rowPayload(const QString &table, const ResultRow &row, const QString &branch)
{
    const CloudCollection *collection = migratedCollectionOf(table);
    if (!collection)
        return std::nullopt;
    const TableInfo &info = *collection->table();
    const ColumnInfo &keyColumn = info.columns[info.keyIndex()];
    const SqlValue keyValue = row.value(QString::fromLatin1(keyColumn.name));
    std::optional<QString> key;
    // Integer keys go through i, so a key held as the text " 7 " becomes "7"; other keys are taken
    // as text by s.
    if (keyColumn.type == ColumnType::Int) {
        if (const std::optional<qint64> id = i(keyValue))
            key = QString::number(*id);
    } else {
        key = s(keyValue);
    }
    if (!key)
        return std::nullopt;

    Json payload = Json::object();
    // A key the database counted is every till's: the recorder gives such a row the key it goes
    // out with.
    payload["local_id"] = *key;
    for (const CloudField *field : sentFields(*collection)) {
        if (field->read == CloudRead::Key) {
            payload[field->name] = key->toStdString();
            continue;
        }
        const SqlValue value = row.value(QString::fromLatin1(field->column));
        // The key is added whatever the column holds, so a field without a value is sent as null
        // rather than left out.
        Json &out = payload[field->name];
        switch (field->type) {
        case CloudType::Boolean:
            out = b(value, field->read == CloudRead::BoolOrTrue);
            break;
        case CloudType::Timestamp:
            out = orNull(iso(value));
            break;
        case CloudType::Float:
            out = orNull(d(value));
            break;
        case CloudType::Integer:
        case CloudType::BigInteger: {
            // An integer the table defaults goes as that default.
            const ColumnInfo &column =
                info.columns[info.columnIndex(QString::fromLatin1(field->column))];
            const std::optional<qint64> number = i(value);
            // The default stands in only for a value i cannot read: with a default of 1, NULL goes
            // as 1, while a stored 0 stays 0.
            out = column.defaultSql && !number ? Json(QByteArray(column.defaultSql).toLongLong())
                                               : orNull(number);
            break;
        }
        case CloudType::String:
        case CloudType::Text:
        case CloudType::Uuid:
            out = orNull(sentText(*field, s(value)));
            break;
        }
    }
    for (const CloudField &field : collection->fields) {
        if (field.isMigrated() && field.isPicture())
            img(row.value(QString::fromLatin1(field.column)), payload);
    }
    if (collection->branchScoped)
        payload["branch"] = branch.toStdString();
    return std::pair{*key, payload};
}

// Blocks until the run is over. Cleansing and seeding rethrow their errors, as nothing after them
// can work without them. A failed push or sync step is only recorded, so the other collections
// still get their turn, and the completion is then withheld. In that case migrate returns
// normally, and the outcome shows in the last report.
void ProMigrationService::migrate(const Progress &progress, SyncService &sync)
{
    RunningGuard running(g_running);

    // A tenant already in the cloud would lose what it wrote there since: refuse before
    // anything is deleted.
    if (m_deps.cloudDirect || (m_deps.tenantMigrated && m_deps.tenantMigrated()))
        throw AppException(alreadyInCloudText);

    QList<MigrationStep> steps = initialSteps();
    Counters counters;
    const auto report = [&] {
        if (!progress)
            return;
        // A copy of its own: a list sharing our buffer would see the steps change through the
        // references held below while another thread reads it.
        QList<MigrationStep> snapshot = steps;
        snapshot.detach();
        progress(snapshot, fraction(counters));
    };
    // Steps change only through a fresh index: the list a report handed out may share its
    // buffer, and a reference kept across a report would write into the receiver's copy.
    const auto set = [&](qsizetype index, MigrationStepStatus status) {
        steps[index].status = status;
    };
    const auto failWith = [&](qsizetype index, const QString &text) {
        MigrationStep &step = steps[index];
        step.status = MigrationStepStatus::Error;
        step.error = text;
    };
    const auto fail = [&](qsizetype index, const std::exception &error) {
        failWith(index, errorText(error));
    };
    const qsizetype cleanse = 0;
    const qsizetype setup = 1;
    const qsizetype firstPush = 2;
    const qsizetype markSynced = steps.size() - 2;
    const qsizetype completion = steps.size() - 1;
    report();

    set(cleanse, MigrationStepStatus::Running);
    report();
    try {
        // The cloud is emptied first: if a delete throws, the outbox and the kept writes are still
        // untouched.
        cleanseCloud();
        // Writes stored here but not queued join the outbox first: those of other collections
        // are kept below, and none is queued again once the outbox is emptied.
        sync.repairUnqueuedWrites();
        // Offline writes of the collections the migration does not refill stay queued.
        QStringList migrated;
        for (const Collection &entry : collections())
            migrated << QString::fromUtf8(entry.collection);
        m_deps.store->clearAllSyncData(migrated);
        // The kept writes of the refilled collections must go along with their entries, since a
        // repair queues every kept write the outbox lacks and would bring the old ones back beside
        // the new.
        sync.forgetKeptWrites(migrated);
    } catch (const std::exception &error) {
        // The error is put on the step and reported before the rethrow, so the receiver of the
        // progress sees which step failed.
        fail(cleanse, error);
        report();
        throw;
    }
    set(cleanse, MigrationStepStatus::Done);
    counters.cleansed = true;
    report();

    set(setup, MigrationStepStatus::Running);
    report();
    try {
        // The branch must be known before seeding, because rowPayload writes it into the rows of
        // branch-scoped collections.
        const QString branch = ensureDefaultBranch();
        if (m_deps.setActiveBranch)
            m_deps.setActiveBranch(branch);
        seedAll(branch);
        // Set only after seedAll has returned, so a seeding that throws does not leave this state
        // behind.
        m_deps.store->setMigrationState(QStringLiteral("pro_migration"));
    } catch (const std::exception &error) {
        fail(setup, error);
        report();
        throw;
    }
    set(setup, MigrationStepStatus::Done);
    counters.seeded = true;

    // One snapshot serves both the total and the choice of collections to skip. If two collections
    // have 30 and 10 entries waiting, the total is 40 and the steps of the others are done at
    // once.
    const QMap<QString, int> waiting = m_deps.store->pendingCountByCollection();
    // The kept writes of other collections are not pushed here, so they are not counted.
    for (const Collection &entry : collections())
        counters.total += waiting.value(QString::fromUtf8(entry.collection));
    report();

    for (qsizetype index = 0; index < collections().size(); ++index) {
        const qsizetype step = firstPush + index;
        const QString collection = QString::fromUtf8(collections().at(index).collection);
        if (waiting.value(collection) == 0) {
            set(step, MigrationStepStatus::Done);
            report();
            continue;
        }
        set(step, MigrationStepStatus::Running);
        report();
        try {
            // The callback counts and reports during the push, so the progress moves within a
            // large collection and not only between collections.
            const CollectionPushResult result = sync.pushCollection(collection, [&] {
                ++counters.pushed;
                report();
            });
            // Entries left waiting make the step an error without ending the loop. With 3 pending
            // and 1 failed the text is "tertunda 3, gagal 1"; with none failed it is "tertunda 3".
            if (result.pending != 0) {
                QString text = QStringLiteral("tertunda ") + QString::number(result.pending);
                if (result.failed >= 1)
                    text += QStringLiteral(", gagal ") + QString::number(result.failed);
                failWith(step, text);
            } else {
                set(step, MigrationStepStatus::Done);
            }
        } catch (const std::exception &error) {
            fail(step, error);
        }
        report();
    }

    set(markSynced, MigrationStepStatus::Running);
    report();
    // An error here stays on its step instead of being thrown, and the check of the steps below
    // then keeps the completion from running.
    try {
        sync.markSyncedWithoutPull();
        set(markSynced, MigrationStepStatus::Done);
    } catch (const std::exception &error) {
        fail(markSynced, error);
    }
    counters.synced = true;
    report();

    set(completion, MigrationStepStatus::Running);
    report();
    // The last step is left out, as it is the completion itself and is still running at this
    // point.
    const bool allDone = std::all_of(steps.cbegin(), steps.cend() - 1, [](const MigrationStep &st) {
        return st.status == MigrationStepStatus::Done;
    });
    if (!allDone) {
        failWith(completion, unfinishedText);
    } else {
        try {
            completeMigration();
            set(completion, MigrationStepStatus::Done);
            counters.finished = true;
        } catch (const std::exception &error) {
            fail(completion, error);
        }
    }
    report();
}

// Reads the first page of ids, deletes them and asks again until a page comes back empty. No
// offset is needed, because each delete moves the remaining rows to the front: 450 rows take pages
// of 200, 200 and 50, then an empty one.
void ProMigrationService::cleanseCloud()
{
    DirectusClient &client = *m_deps.client;
    // Limits the ids read, and so the rows deleted, to those of this tenant.
    const Json filter = {{"subscription", {{"_eq", m_deps.tenantId.toStdString()}}}};
    for (const QString &collection : cleanseOrder()) {
        const QString path = DirectusClient::path({QStringLiteral("items"), collection});
        // The cap keeps the loop from running forever if rows are still listed after their delete.
        // It allows 5000 rounds of 200, or 1,000,000 rows for each collection.
        for (int round = 0; round < kCleanseRounds; ++round) {
            const Json answer =
                client.get(path, {DirectusClient::filterParam(filter),
                                  {QStringLiteral("fields"), QStringLiteral("id")},
                                  {QStringLiteral("limit"), QString::number(kCleansePage)}});
            Json ids = Json::array();
            if (answer.is_object() && answer.contains("data") && answer["data"].is_array()) {
                for (const Json &record : answer["data"]) {
                    if (record.is_object() && record.contains("id") && !record["id"].is_null())
                        ids.push_back(record["id"]);
                }
            }
            if (ids.empty())
                break;
            (void)client.removeBatch(path, ids);
        }
    }
}

// Prefers the branch called "Cabang Utama", ignoring case and outer spaces, then the first by
// name, and creates one only if the tenant has no live branch. Running it again therefore finds
// the branch made before.
QString ProMigrationService::ensureDefaultBranch()
{
    DirectusClient &client = *m_deps.client;
    const QString path =
        DirectusClient::path({QStringLiteral("items"), QString(::Collection::Branches)});
    // Only the tenant's live branches: a deleted one would hide every migrated row.
    const Json filter = {{"_and",
                          {{{"subscription", {{"_eq", m_deps.tenantId.toStdString()}}}},
                           {{"is_deleted", {{"_eq", false}}}}}}};
    const Json answer = client.get(path, {DirectusClient::filterParam(filter),
                                          {QStringLiteral("fields"), QStringLiteral("id,name")},
                                          {QStringLiteral("sort"), QStringLiteral("name")},
                                          {QStringLiteral("limit"), QStringLiteral("-1")}});
    // A named empty array gives records something to refer to when the answer has no list, without
    // copying the list when it has one.
    const Json none = Json::array();
    const Json &records = answer.is_object() && answer.contains("data") && answer["data"].is_array()
                              ? answer["data"]
                              : none;
    if (!records.empty()) {
        const Json *chosen = &records.front();
        for (const Json &record : records) {
            if (record.is_object() && record.contains("name") && record["name"].is_string()
                && QString::fromStdString(record["name"].get<std::string>()).trimmed().toLower()
                       == QLatin1String("cabang utama")) {
                chosen = &record;
                break;
            }
        }
        const QString id = jsonIdText(*chosen);
        if (id.isEmpty())
            throw AppException(QStringLiteral("ID cabang pertama tidak valid."));
        return id;
    }
    const Json created = client.post(path, {{"name", "Cabang Utama"}});
    const QString id =
        created.is_object() && created.contains("data") ? jsonIdText(created["data"]) : QString();
    // Without a branch id nothing may be seeded. The exception reaches migrate's setup step, which
    // records it and ends the run.
    if (id.isEmpty())
        throw AppException(QStringLiteral("Cabang Utama gagal dibuat. Migrasi dibatalkan."));
    return id;
}

// The main-database transaction sits inside the outbox's and so ends first. Swapping the two could
// leave queued writes whose keys the main database does not hold.
void ProMigrationService::seedAll(const QString &branch)
{
    // The keys the stock rows go out with are kept in the main database before their writes
    // are queued, so that a second run sends the same keys.
    m_deps.store->transaction(
        [&] { m_deps.db->connection().transaction([&] { seedRows(branch); }); });
}

// Queues the rows of each migrated table as creates. The select has no condition, so rows go out
// whatever their state.
void ProMigrationService::seedRows(const QString &branch)
{
    DatabaseConnection &db = m_deps.db->connection();
    for (const Collection &c : collections()) {
        const QString table = QString::fromLatin1(c.table);
        const QString collection = QString::fromLatin1(c.collection);
        // The table names are this file's constants, never outside input.
        const QList<ResultRow> rows = db.select(QStringLiteral("SELECT * FROM ") + table);
        for (const ResultRow &row : rows) {
            const std::optional<std::pair<QString, Json>> entry = rowPayload(table, row, branch);
            // A skipped row raises no error and is not queued, so it does not count towards the
            // total either.
            if (!entry)
                continue;
            m_deps.recorder->enqueue(collection, entry->first, QStringLiteral("create"), branch,
                                     entry->second);
        }
    }
}

void ProMigrationService::completeMigration()
{
    // A missing flow id becomes the error of the last step, after the data has already been
    // pushed.
    if (m_deps.completionFlowId.isEmpty())
        throw AppException(QStringLiteral("Alur penyelesaian migrasi belum diatur."));
    (void)m_deps.client->post(
        DirectusClient::path(
            {QStringLiteral("flows"), QStringLiteral("trigger"), m_deps.completionFlowId}),
        Json::object());
}
