/*
 * Carries the id of the already stored product together with the text for the user.
 */
#include "application/products/data/product_partly_queued_exception.h"

#include <utility>

ProductPartlyQueuedException::ProductPartlyQueuedException(QString productId,
                                                           const QString &userText)
    : AppException(userText)
    , m_productId(std::move(productId))
{}
