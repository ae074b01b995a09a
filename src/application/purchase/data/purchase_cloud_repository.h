#pragma once

#include "data/local/tables/purchase_tables.h"
#include "domain/purchase/purchase_models.h"

#include <QList>
#include <QString>

#include <optional>

class CloudReadApi;

// The purchase reads from the cloud, answering as their local twins in PurchaseRepository. The
// read API adds the tenant and branch. Throws what the API throws.
class PurchaseCloudRepository final
{
public:
    explicit PurchaseCloudRepository(CloudReadApi &api);

    [[nodiscard]] QList<PurchaseListItem> list(const PurchaseFilter &filter, int offset) const;
    [[nodiscard]] PurchaseListSummary summary(const PurchaseFilter &filter) const;
    [[nodiscard]] std::optional<PurchaseRow> getPurchase(const QString &id) const;
    [[nodiscard]] QList<PurchaseLineDetail> lines(const QString &purchaseId) const;

private:
    CloudReadApi &m_api;
};
