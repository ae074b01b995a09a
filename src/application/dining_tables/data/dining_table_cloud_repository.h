#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/local/tables/dining_job_tables.h"

#include <QList>
#include <QString>

class CloudReadApi;

// The dining tables of a branch as the cloud holds them. Throws what the API throws.
class DiningTableCloudRepository final
{
public:
    explicit DiningTableCloudRepository(CloudReadApi &api);

    // Live tables of the branch by area, sort, then name.
    [[nodiscard]] QList<DiningTable> forBranch(const QString &branch) const;

    // One cloud record as a table row; missing texts are empty, unreadable numbers absent.
    [[nodiscard]] static DiningTable fromCloud(const Json &row);

private:
    CloudReadApi &m_api;
};
