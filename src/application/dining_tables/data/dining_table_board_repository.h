#pragma once

#include "data/local/tables/dining_job_tables.h"
#include "application/dining_tables/data/dining_table_board_entry.h"

#include <QList>
#include <QString>

#include <optional>

class CloudReadApi;
class DiningTableDao;

// The board of a branch: its live tables joined with their open orders, from the device or
// from the cloud. Blocking; throws what the store or the API throws.
class DiningTableBoardRepository final
{
public:
    explicit DiningTableBoardRepository(DiningTableDao &dao);

    [[nodiscard]] QList<DiningTableBoardEntry> local(const QString &branch) const;
    // A table with several open orders shows the oldest.
    [[nodiscard]] static QList<DiningTableBoardEntry> cloud(CloudReadApi &api,
                                                            const QString &branch);

private:
    DiningTableDao &m_dao;
};
