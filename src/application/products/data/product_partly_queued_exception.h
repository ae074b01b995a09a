#pragma once

#include "foundation/utils/app_exception.h"

#include <QString>

// A product was written locally but not every change of it reached the sync queue. The form
// goes on as an update of productId instead of creating it again.
class ProductPartlyQueuedException final : public AppException
{
public:
    ProductPartlyQueuedException(QString productId, const QString &userText);

    [[nodiscard]] const QString &productId() const { return m_productId; }

private:
    QString m_productId;
};
