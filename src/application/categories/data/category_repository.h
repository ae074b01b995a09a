#pragma once

#include "foundation/models/staff_role.h"
#include "data/local/tables/catalogue_tables.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CategoryDao;
class CloudReadApi;
class SyncRecorder;

// Product categories: a flat list of names. Writes are refused to a cashier with an
// AppException; store and queue failures reach the caller. Blocking.
class CategoryRepository final
{
public:
    // recorder: none in lite.
    CategoryRepository(CategoryDao &dao, std::shared_ptr<SyncRecorder> recorder, StaffRole role);

    QString create(const QString &name);
    void rename(const QString &id, const QString &name);
    void remove(const QString &id);
    // Live categories by name.
    [[nodiscard]] QList<Category> getAll() const;
    // Deleted or not.
    [[nodiscard]] std::optional<Category> getById(const QString &id) const;
    // The local id standing for a category that may come from the cloud, copying it locally
    // when needed. Queues nothing and moves no signal: the cloud has it already.
    QString ensureLocalId(const Category &category);
    // The cloud id of a local category, or the local id while it has none.
    [[nodiscard]] QString pickerIdFor(const QString &localId) const;

private:
    CategoryDao &m_dao;
    std::shared_ptr<SyncRecorder> m_recorder;
    StaffRole m_role;
};

// The tenant's live categories read from the cloud, by name, with cloud ids.
class CategoriesCloudRepository final
{
public:
    explicit CategoriesCloudRepository(CloudReadApi &reader);

    [[nodiscard]] QList<Category> getAll() const;

private:
    CloudReadApi &m_reader;
};
