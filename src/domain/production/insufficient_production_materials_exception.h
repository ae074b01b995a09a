#pragma once

#include "foundation/utils/app_exception.h"

#include <QList>
#include <QString>

// One material that a run or a sale needs more of than there is.
struct MaterialShortage
{
    QString materialName{};
    qint64 available = 0; // the balance before the run or sale
    qint64 requested = 0;

    bool operator==(const MaterialShortage &) const = default;
};

// The materials of a run or of an on-sale recipe ran short; nothing was written.
class InsufficientProductionMaterialsException final : public AppException
{
public:
    explicit InsufficientProductionMaterialsException(QList<MaterialShortage> shortages);

    // One entry per short material, in the order the stock check met them.
    [[nodiscard]] const QList<MaterialShortage> &shortages() const { return m_shortages; }

private:
    QList<MaterialShortage> m_shortages;
};
