/*
 * Translates between the stored product, the draft as typed and the input of a save, without
 * calling any repository. draftOf() fills a draft from stored data, snapshot() turns a draft into
 * text that can be compared, and plan() checks a draft and parses its texts into what create and
 * update take. For a create, giveNewIds() has to run before plan(), since plan() copies the row
 * ids as it finds them.
 */
#include "application/products/product_form_rules.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "foundation/utils/money.h"
#include "application/units/data/unit_repository.h"

#include <QSet>

namespace {

// Keeps an absent value apart from an empty text, so a change from one to the other shows in the
// snapshot.
Json optionalText(const std::optional<QString> &text)
{
    return text ? Json(*text) : Json(nullptr);
}

std::optional<QString> nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

ItemDraft ItemDraft::of(std::optional<QString> id, const QString &name, qint64 price, double cost,
                        const std::optional<QString> &sku, bool stockEnabled, ItemRole role)
{
    ItemDraft draft;
    draft.id = std::move(id);
    draft.name = name;
    draft.price = price != 0 ? Money::plain(price) : QString();
    // The zero test looks at the unrounded cost, so only an exact 0 leaves the field empty. The
    // form holds whole amounts, hence the rounding before the text is made.
    draft.cost = cost != 0 ? Money::plain(roundHalfAwayFromZero(cost)) : QString();
    draft.sku = sku.value_or(QString());
    draft.stockEnabled = stockEnabled;
    draft.role = role;
    return draft;
}

ConversionDraft ConversionDraft::of(std::optional<QString> id, std::optional<QString> unitId,
                                    qint64 factor)
{
    // A factor of 12 starts as "12", while 0 or a negative one starts empty for the user to fill
    // in.
    return {std::move(id), std::move(unitId), factor >= 1 ? QString::number(factor) : QString()};
}

bool ProductDraft::isVariants() const
{
    return type == QLatin1String(productTypeVariants);
}

namespace ProductFormRules {

// Takes the field texts untrimmed and unparsed, so a typed space already counts as an edit. Rows
// stand in arrays, so their order counts too.
QString snapshot(const ProductDraft &draft)
{
    Json conversions = Json::array();
    for (const ConversionDraft &row : draft.conversions) {
        Json entry = Json::object();
        entry["id"] = optionalText(row.id);
        entry["unit"] = optionalText(row.unitId);
        entry["factor"] = row.factor;
        conversions.push_back(std::move(entry));
    }
    Json items = Json::array();
    for (const ItemDraft &row : draft.items) {
        Json entry = Json::object();
        entry["id"] = optionalText(row.id);
        entry["name"] = row.name;
        entry["price"] = row.price;
        entry["cost"] = row.cost;
        entry["sku"] = row.sku;
        entry["stock"] = row.stockEnabled;
        entry["role"] = itemRoleText(row.role);
        items.push_back(std::move(entry));
    }
    Json out = Json::object();
    out["name"] = draft.name;
    out["category"] = optionalText(draft.categoryId);
    out["type"] = draft.type;
    out["image"] = optionalText(draft.image);
    out["unit"] = draft.unitId;
    out["unitConversions"] = std::move(conversions);
    out["items"] = std::move(items);
    return QString::fromStdString(out.dump());
}

std::optional<QString> priceError(const QString &text)
{
    // plan() does not repeat this check, so the caller has to ask for it separately.
    if (Money::parse(text) > 0)
        return std::nullopt;
    return QStringLiteral("Harga wajib diisi");
}

// Stops at the first error found. The input may then be partly filled, so the error has to be
// looked at before the input is used.
ProductSavePlan plan(const ProductDraft &draft, const QString &loadedName)
{
    ProductSavePlan out;
    QSet<QString> used;
    for (const ConversionDraft &row : draft.conversions) {
        bool isNumber = false;
        // Reads whole numbers only: "2" and " 12 " pass, while "1", "2.5" and an empty text are
        // refused below.
        const qint64 factor = row.factor.trimmed().toLongLong(&isNumber);
        if (!row.unitId || row.unitId->isEmpty() || !isNumber || factor < 2) {
            out.error =
                QStringLiteral("Setiap konversi wajib memiliki satuan dan faktor minimal 2");
            return out;
        }
        // The product's own unit counts as taken from the start, so converting it to itself is
        // refused like a repeated unit.
        if (*row.unitId == draft.unitId || used.contains(*row.unitId)) {
            out.error = QStringLiteral("Satuan konversi tidak boleh duplikat");
            return out;
        }
        used.insert(*row.unitId);
        out.input.units << ProductUnitInput{row.id, *row.unitId, factor};
    }

    const QString productName = draft.name.trimmed();
    const bool variants = draft.isVariants();
    // A single product saves its first row only, and further rows in the draft do not reach the
    // input.
    const QList<ItemDraft> rows = variants ? draft.items : draft.items.mid(0, 1);
    for (const ItemDraft &row : rows) {
        ItemInput item;
        item.id = row.id;
        const QString own = row.name.trimmed();
        // For a single product, an item that was named like the product follows a rename. Loaded
        // as "Kopi" and renamed to "Kopi Susu", an item called "Kopi" or left blank becomes "Kopi
        // Susu", while one called "Kopi Besar" keeps its name.
        if (variants)
            item.name = own;
        else
            item.name = !own.isEmpty() && own != loadedName ? own : productName;
        const bool raw = row.role == ItemRole::RawMaterial;
        // A raw material is not sold, so whatever was typed as its price is saved as 0.
        item.price = raw ? 0 : Money::parse(row.price);
        item.cost = double(Money::parse(row.cost));
        item.sku = nullIfEmpty(row.sku.trimmed());
        // Raw materials are stock-tracked whatever the switch says.
        item.stockEnabled = raw || row.stockEnabled;
        item.role = row.role;
        out.input.items << item;
    }
    // A lone variant may stay unnamed; names are demanded once there are two to tell apart.
    if (variants && out.input.items.size() >= 2) {
        for (const ItemInput &item : std::as_const(out.input.items)) {
            if (item.name.isEmpty()) {
                out.error = QStringLiteral("Nama setiap varian wajib diisi");
                return out;
            }
        }
    }
    out.input.name = productName;
    out.input.type = draft.type;
    return out;
}

void giveNewIds(ProductDraft &draft)
{
    // Rows that have an id keep it, so calling this again on the same draft changes nothing.
    for (ItemDraft &row : draft.items) {
        if (!row.id)
            row.id = IdGen::v4();
    }
    for (ConversionDraft &row : draft.conversions) {
        if (!row.id)
            row.id = IdGen::v4();
    }
}

ProductDraft draftOf(const StoredProductForm &stored)
{
    ProductDraft draft;
    // Without a stored product the draft keeps its defaults: an empty name and the fallback unit.
    if (stored.product) {
        const Product &product = *stored.product;
        draft.name = product.name;
        draft.categoryId = product.category;
        draft.image = product.image;
        draft.unitId = product.unit.value_or(QString::fromLatin1(fallbackUnitId));
    }
    for (const UnitConversionInput &row : stored.conversions)
        draft.conversions << ConversionDraft::of(row.id, row.unitId, row.factor);
    for (const Item &item : stored.items) {
        draft.items << ItemDraft::of(item.id, item.name.value_or(QString()), item.price.value_or(0),
                                     item.cost.value_or(0), item.sku, item.stockEnabled,
                                     itemRoleFromText(item.itemRole));
    }
    // The form needs a row to edit, even for a product without items.
    if (draft.items.isEmpty())
        draft.items << ItemDraft{};
    const bool storedVariants =
        stored.product
        && stored.product->type.value_or(QString()) == QLatin1String(productTypeVariants);
    // Either sign is enough. A product stored as single but holding three items opens as variants,
    // since plan() would otherwise save only the first. One stored as variants with a single item
    // stays so.
    draft.type = QString::fromLatin1(draft.items.size() >= 2 || storedVariants ? productTypeVariants
                                                                               : productTypeSingle);
    return draft;
}

} // namespace ProductFormRules
