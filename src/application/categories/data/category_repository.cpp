/*
 * Writes category changes to the local table together with the matching cloud record, and reads
 * categories back from either side. Each write first refuses a cashier, then settles the id,
 * builds the payload and passes the table write to WriteSupport::storeAndSend as a callback beside
 * the record to send. The cloud reader maps JSON rows to the same Category type but with cloud
 * ids, so ensureLocalId and pickerIdFor translate between the two kinds.
 */
#include "application/categories/data/category_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/category_dao.h"
#include "data/sync/sync_recorder.h"
#include "data/cloud_read/cloud_read_api.h"
#include "application/common/data/write_support.h"

#include <utility>

namespace {

const QString kCategories = QString(Collection::Categories);

// A missing key or a JSON null gives a null QString; any other value that is not text gives its
// JSON form, so a numeric id 12 reads as "12".
QString textOf(const Json &row, const char *key)
{
    const auto value = row.find(key);
    if (value == row.end() || value->is_null())
        return {};
    return value->is_string() ? value->get<QString>() : QString::fromStdString(value->dump());
}

} // namespace

CategoryRepository::CategoryRepository(CategoryDao &dao, std::shared_ptr<SyncRecorder> recorder,
                                       StaffRole role)
    : m_dao(dao)
    , m_recorder(std::move(recorder))
    , m_role(role)
{}

QString CategoryRepository::create(const QString &name)
{
    WriteSupport::refuseCashier(m_role);
    const QString id = IdGen::v4();
    CategoriesCompanion row;
    row.id = id;
    row.name = name;
    // Null is written out both here and in the payload, so the row and the cloud record agree that
    // there is no parent.
    row.parent = std::nullopt;
    Json payload = Json::object();
    payload["local_id"] = id;
    payload["name"] = name;
    payload["parent"] = nullptr;
    payload["is_deleted"] = false;
    WriteSupport::storeAndSend(m_recorder.get(), [&] { m_dao.upsert(row); },
                               {kCategories, QStringLiteral("create"), id, payload, std::nullopt});
    return id;
}

void CategoryRepository::rename(const QString &id, const QString &name)
{
    WriteSupport::refuseCashier(m_role);
    const QString localId = WriteSupport::localId(m_recorder.get(), kCategories, id);
    CategoriesCompanion row;
    row.id = localId;
    // Only the name is set in the row and in the payload; the parent is left unset, not written as
    // null as create does.
    row.name = name;
    Json payload = Json::object();
    payload["name"] = name;
    WriteSupport::storeAndSend(
        m_recorder.get(), [&] { m_dao.upsert(row); },
        {kCategories, QStringLiteral("update"), localId, payload, std::nullopt});
}

void CategoryRepository::remove(const QString &id)
{
    WriteSupport::refuseCashier(m_role);
    const QString localId = WriteSupport::localId(m_recorder.get(), kCategories, id);
    WriteSupport::storeAndSend(
        m_recorder.get(), [&] { m_dao.softDelete(localId); },
        {kCategories, QStringLiteral("delete"), localId, Json::object(), std::nullopt});
}

QList<Category> CategoryRepository::getAll() const
{
    return m_dao.getAll();
}

std::optional<Category> CategoryRepository::getById(const QString &id) const
{
    return m_dao.getById(id);
}

QString CategoryRepository::ensureLocalId(const Category &category)
{
    // The existence test goes through getById, which finds deleted rows too, so a category deleted
    // here counts as present.
    return WriteSupport::ensureLocalId(
        m_recorder.get(), kCategories, category.id,
        [this](const QString &id) { return m_dao.getById(id).has_value(); },
        [this, &category](const QString &id) {
            CategoriesCompanion row;
            row.id = id;
            row.name = category.name;
            row.parent = category.parent;
            m_dao.upsert(row);
        });
}

QString CategoryRepository::pickerIdFor(const QString &localId) const
{
    if (!m_recorder)
        return localId;
    return m_recorder->cloudIdFor(kCategories, localId).value_or(localId);
}

CategoriesCloudRepository::CategoriesCloudRepository(CloudReadApi &reader)
    : m_reader(reader)
{}

QList<Category> CategoriesCloudRepository::getAll() const
{
    const QList<Json> rows =
        m_reader.list(kCategories, QStringLiteral("id,name,parent,is_deleted"),
                      Json{{"is_deleted", {{"_neq", true}}}}, QStringLiteral("name"), -1, 0);
    QList<Category> categories;
    for (const Json &row : rows) {
        Category category;
        category.id = textOf(row, "id");
        category.name = textOf(row, "name");
        const QString parent = textOf(row, "parent");
        // A missing, null or empty parent all become no parent.
        category.parent = parent.isEmpty() ? std::nullopt : std::optional<QString>(parent);
        // Not read from the row: the filter above has already left deleted categories out.
        category.isDeleted = false;
        categories.append(category);
    }
    return categories;
}
