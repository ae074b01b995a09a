#pragma once

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

// The reads and writes of a table whose rows are never removed, only marked deleted: lists skip
// a deleted row, a look-up by key still finds it (so that past documents can show its name).
// Made for the tables in soft_delete_dao.cpp only. Writes throw the database's error.
template<typename Table>
class SoftDeleteDao
{
public:
    using Row = typename Table::Row;
    using Companion = typename Table::Companion;

    // Lists in the order of orderBy, a fixed column list such as "name ASC".
    explicit SoftDeleteDao(DatabaseContext &db, const char *orderBy = "name ASC");

    // Rows not deleted.
    [[nodiscard]] QList<Row> getAll() const;
    // The row with that key, deleted or not.
    [[nodiscard]] std::optional<Row> getById(const QString &key) const;
    // Inserts the row, or updates the present columns of the row with that key.
    void upsert(const Companion &row);
    // Marks the row deleted; returns the rows changed.
    int softDelete(const QString &key);

protected:
    DatabaseContext &m_db;

private:
    const char *m_orderBy;
};
