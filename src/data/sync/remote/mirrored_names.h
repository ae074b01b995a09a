#pragma once

#include "foundation/utils/json_fwd.h"

#include <QList>
#include <QString>

#include <utility>

class DatabaseConnection;

// Names a till keeps unique among its live rows (in any ASCII letter case, within a scope such
// as a branch) while the cloud may hold a row of that name beside a till's own not sent yet, or
// a batch may swap two names. A pulled row whose name another live row holds is stored under
// "<name> (2)", "(3)"..., so the pull never stops on the till's index and neither row is lost;
// once the name is free it takes its own back.
class MirroredNames final
{
public:
    // scopeField: the column and cloud field within whose value names are unique, or nullptr.
    MirroredNames(const char *table, const char *scopeField);

    // The name a pulled row is stored under.
    [[nodiscard]] QString storedName(DatabaseConnection &db, const QString &id,
                                     const Json &row) const;
    // After a batch: each written row stored under another name takes its own back where free.
    void restore(DatabaseConnection &db,
                 const QList<std::pair<QString, const Json *>> &written) const;

private:
    [[nodiscard]] bool taken(DatabaseConnection &db, const QString &scope, const QString &name,
                             const QString &id) const;
    [[nodiscard]] QString scopeOf(const Json &row) const;

    const char *m_table;
    const char *m_scope;
};
