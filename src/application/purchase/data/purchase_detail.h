#pragma once

#include "data/local/tables/purchase_tables.h"
#include "domain/purchase/purchase_models.h"

#include <QList>

#include <optional>

// One purchase with its lines, for the detail page.
struct PurchaseDetail
{
    QList<PurchaseLineDetail> lines{};
    std::optional<PurchaseRow> purchase{};

    bool operator==(const PurchaseDetail &) const = default;
};
