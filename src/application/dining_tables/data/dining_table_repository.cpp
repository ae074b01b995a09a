/*
 * Keeps the dining tables of a branch on the device and describes each change in a sync record.
 * Creating and updating clean and check the input, look for a name clash, then build one table
 * from which both the local row and the payload are made, so the two cannot differ. Removing
 * checks for an open order instead. These three end in store, which hands the row change and its
 * record to WriteSupport together; ensureLocalId goes past it and only makes a local copy.
 */
#include "application/dining_tables/data/dining_table_repository.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/dining_table_dao.h"
#include "data/sync/sync_recorder.h"
#include "application/dining_tables/data/dining_table_errors.h"

#include <QRegularExpression>

#include <utility>

namespace {

const QString kDiningTables = QString(Collection::DiningTables);
// Counted in QString's UTF-16 units on the cleaned text, so surplus blanks do not use up the
// limit.
constexpr qsizetype kMaxText = 100;

// Carries the deleted mark along, so upserting a table built by tableOf writes it as live.
DiningTablesCompanion rowOf(const DiningTable &table)
{
    DiningTablesCompanion row;
    row.id = table.id;
    row.branch = table.branch;
    row.name = table.name;
    row.area = Value<QString>(table.area);
    row.capacity = Value<qint64>(table.capacity);
    row.sort = table.sort;
    row.isDeleted = table.isDeleted;
    return row;
}

DiningTable tableOf(const QString &id, const QString &branch, const QString &name,
                    const std::optional<QString> &area, const std::optional<qint64> &capacity,
                    qint64 sort)
{
    DiningTable table;
    table.id = id;
    table.branch = branch;
    table.name = name;
    table.area = area;
    table.capacity = capacity;
    table.sort = sort;
    table.isDeleted = false;
    return table;
}

// Shared by create and update, so a renamed table sends its new name and the matching unique_key
// together. An absent area or capacity is sent as null and not left out, which lets a cleared
// value reach the cloud.
Json payloadOf(const DiningTable &table)
{
    return {{"branch", table.branch},
            {"unique_key", diningTableUniqueKey(table.branch, table.name)},
            {"name", table.name},
            {"area", WriteSupport::nullable(table.area)},
            {"capacity", table.capacity ? Json(*table.capacity) : Json(nullptr)},
            {"sort", table.sort},
            {"is_deleted", false}};
}

} // namespace

QString cleanDiningTableText(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Trimming comes first, otherwise blanks at the ends would shrink to one space and stay. "
    // Meja   1 " becomes "Meja 1".
    return text.trimmed().replace(blanks, QStringLiteral(" "));
}

QString diningTableUniqueKey(const QString &branch, const QString &name)
{
    // Cleaning an already cleaned name changes nothing, so raw and cleaned names give the same
    // key. Branch "b1" with " Meja  1 " gives "b1:meja 1".
    return branch + QLatin1Char(':') + cleanDiningTableText(name).toLower();
}

DiningTableRepository::DiningTableRepository(DiningTableDao &dao,
                                             std::shared_ptr<SyncRecorder> recorder)
    : m_dao(dao)
    , m_recorder(std::move(recorder))
{}

// The first broken rule throws, so the caller gets a single message. Only the texts come back,
// because capacity and sort are checked but not altered.
DiningTableRepository::Cleaned
DiningTableRepository::validated(const QString &branch, const QString &name,
                                 const std::optional<QString> &area,
                                 const std::optional<qint64> &capacity, qint64 sort)
{
    // The trimmed form serves this test alone; the branch is used later exactly as given.
    if (branch.trimmed().isEmpty())
        throw DiningTableValidation(QStringLiteral("Cabang aktif wajib dipilih"));
    Cleaned cleaned{cleanDiningTableText(name), std::nullopt};
    if (cleaned.name.isEmpty())
        throw DiningTableValidation(QStringLiteral("Nama meja wajib diisi"));
    // An area made of blanks alone ends up as none and not as an empty text.
    if (area) {
        const QString cleanArea = cleanDiningTableText(*area);
        if (!cleanArea.isEmpty())
            cleaned.area = cleanArea;
    }
    if (cleaned.name.size() > kMaxText)
        throw DiningTableValidation(QStringLiteral("Nama meja maksimal 100 karakter"));
    if (cleaned.area && cleaned.area->size() > kMaxText)
        throw DiningTableValidation(QStringLiteral("Area maksimal 100 karakter"));
    // No capacity at all is allowed, but a given 0 is refused.
    if (capacity && *capacity < 1)
        throw DiningTableValidation(QStringLiteral("Kapasitas harus berupa angka minimal 1"));
    if (sort < 0)
        throw DiningTableValidation(QStringLiteral("Urutan tidak boleh negatif"));
    return cleaned;
}

QString DiningTableRepository::localId(const QString &id) const
{
    return WriteSupport::localId(m_recorder.get(), kDiningTables, id);
}

bool DiningTableRepository::store(const std::function<void()> &write, const QString &localId,
                                  const QString &op, const QString &branch, const Json &payload)
{
    // The branch travels in the sync write beside the payload; customer writes pass none in that
    // place.
    return WriteSupport::storeAndQueue(m_recorder.get(), write,
                                       {kDiningTables, op, localId, payload, branch});
}

CreatedDiningTable DiningTableRepository::create(const QString &branch, const QString &name,
                                                 const std::optional<QString> &area,
                                                 const std::optional<qint64> &capacity, qint64 sort)
{
    const Cleaned cleaned = validated(branch, name, area, capacity, sort);
    // The lookup gets the cleaned name, which is the form in which names are stored.
    if (m_dao.nameExists(branch, cleaned.name))
        throw DiningTableNameTaken(cleaned.name);
    CreatedDiningTable created;
    created.table = tableOf(IdGen::v4(), branch, cleaned.name, cleaned.area, capacity, sort);
    // A copy made on another thread since the check is refused here by the branch's unique name.
    Json payload = {{"local_id", created.table.id}};
    // Merges the shared fields into the object; local_id is not among them, so it survives.
    payload.update(payloadOf(created.table));
    // A failed queueing only turns allQueued false, and the caller still gets the stored table
    // with its id.
    created.result.allQueued = store([&] { m_dao.upsert(rowOf(created.table)); }, created.table.id,
                                     QStringLiteral("create"), branch, payload);
    return created;
}

WriteResult DiningTableRepository::update(const QString &id, const QString &branch,
                                          const QString &name, const std::optional<QString> &area,
                                          const std::optional<qint64> &capacity, qint64 sort)
{
    // Resolved before anything else because the clash check, the row and the sync record all need
    // the local id.
    const QString local = localId(id);
    const Cleaned cleaned = validated(branch, name, area, capacity, sort);
    // The table's own id goes along so that saving it under an unchanged name is not taken for a
    // clash with itself.
    if (m_dao.nameExists(branch, cleaned.name, local))
        throw DiningTableNameTaken(cleaned.name);
    const DiningTable table = tableOf(local, branch, cleaned.name, cleaned.area, capacity, sort);
    WriteResult result;
    result.allQueued = store([&] { m_dao.upsert(rowOf(table)); }, local, QStringLiteral("update"),
                             branch, payloadOf(table));
    return result;
}

WriteResult DiningTableRepository::remove(const DiningTable &table)
{
    // The table may have been read from the cloud, so the order check and the delete both work on
    // the resolved id.
    const QString local = localId(table.id);
    if (m_dao.activeOrderForTable(local))
        throw DiningTableInUse(table.name);
    // The removed row gives up its name key, so a new table of that name can take it.
    WriteResult result;
    // For local id "t1" the key becomes "deleted:t1". Having the id in it keeps the keys of
    // removed tables apart even if they once shared a name.
    result.allQueued =
        store([&] { (void)m_dao.softDelete(local); }, local, QStringLiteral("delete"), table.branch,
              {{"unique_key", QStringLiteral("deleted:") + local}});
    return result;
}

QList<DiningTable> DiningTableRepository::forBranch(const QString &branch) const
{
    return m_dao.forBranch(branch);
}

QString DiningTableRepository::ensureLocalId(const DiningTable &table)
{
    // The first function tells whether an id is stored here, the second stores the table under the
    // id it is handed.
    return WriteSupport::ensureLocalId(
        m_recorder.get(), kDiningTables, table.id,
        [this](const QString &id) { return m_dao.getById(id).has_value(); },
        [this, &table](const QString &localId) {
            // Only the id is exchanged. The copy goes directly to the DAO and not through store,
            // which is why no sync record arises.
            DiningTable copy = table;
            copy.id = localId;
            m_dao.upsert(rowOf(copy));
        });
}
