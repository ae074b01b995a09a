/*
 * Converts item roles to and from text, copies and orders product filters, and classifies list
 * rows by type and variant count. Both role conversions share kRawMaterial so that they stay in
 * step.
 */
#include "domain/products/product_models.h"

#include <tuple>

namespace {

const QString kRawMaterial = QStringLiteral("raw_material");

} // namespace

QString itemRoleText(ItemRole role)
{
    return role == ItemRole::RawMaterial ? kRawMaterial : QStringLiteral("sellable");
}

ItemRole itemRoleFromText(const QString &text)
{
    return text == kRawMaterial ? ItemRole::RawMaterial : ItemRole::Sellable;
}

ProductFilter ProductFilter::copyWith(std::optional<bool> inStock) const
{
    ProductFilter copy = *this;
    copy.inStockOnly = inStock.value_or(inStockOnly);
    // Set even when the source filter had it off, so a copy made without arguments can differ from
    // its source.
    copy.sellableOnly = true;
    return copy;
}

bool ProductFilter::operator<(const ProductFilter &other) const
{
    return std::tie(categoryId, search, inStockOnly, sellableOnly)
           < std::tie(other.categoryId, other.search, other.inStockOnly, other.sellableOnly);
}

bool ProductListItem::isVariant() const
{
    return type == QStringLiteral("Variasi");
}

bool ProductListItem::isSingle() const
{
    // A count of 0 is not single either.
    return !isVariant() && variantCount == 1;
}
