/*
 * Reads and writes recipes and production batches, and brings their cloud collections to this
 * device beforehand. A write first checks its rules, then stores the local rows and builds the
 * matching sync operations inside one storeWith call, and last passes those to send, which queues
 * them and tells the listener. The prepare methods pull collections at most once with success;
 * callers that arrive during a pull wait for its answer. The flights and the done flags behind
 * this are shared between threads and guarded by m_mirrorMutex.
 */
#include "application/production/data/production_repository.h"

#include "foundation/utils/app_constants.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "foundation/utils/money.h"
#include "foundation/utils/run_async.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/document_numbers.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/stock_mutation.h"
#include "data/sync/sync_recorder.h"
#include "data/sync/sync_service.h"
#include "data/sync/sale_sync_records.h"
#include "application/common/data/write_support.h"

#include <QPromise>
#include <QScopeGuard>
#include <QSet>

#include <utility>

namespace {

const QString kCreate = QStringLiteral("create");
const QString kUpdate = QStringLiteral("update");
const QString kDelete = QStringLiteral("delete");
const QString kSellable = QStringLiteral("sellable");
const QString kRawMaterial = QStringLiteral("raw_material");

QString collection(QLatin1StringView name)
{
    return QString(name);
}

// The collections a production screen reads, pulled together.
QStringList productionCollections()
{
    return {collection(Collection::Items),
            collection(Collection::ProductionRecipes),
            collection(Collection::ProductionRecipeItems),
            collection(Collection::Productions),
            collection(Collection::ProductionMaterials),
            collection(Collection::Stocks)};
}

qint64 roundedCost(const std::optional<double> &cost)
{
    // An unset cost counts as 0. Halves go away from zero, so 2.5 becomes 3.
    return cost ? roundHalfAwayFromZero(*cost) : 0;
}

// The trimmed symbol of the base unit, else its name as stored.
std::optional<QString> unitLabel(const std::optional<QString> &symbol,
                                 const std::optional<QString> &name)
{
    if (symbol && !symbol->trimmed().isEmpty())
        return symbol->trimmed();
    return name;
}

// Waits for one pull; a cancelled one (the engine refused it) fails like an error.
void await(QFuture<void> pull)
{
    // Rethrows an error stored in the future. A plain cancellation ends quietly instead, which is
    // why it is checked separately.
    pull.waitForFinished();
    if (pull.isCanceled())
        throw AppException(QStringLiteral("Sinkronisasi data produksi gagal."));
}

// Mirrors one collection after another; true only when all of them came through.
bool pullEach(const std::function<QFuture<void>(const QString &)> &afterRead,
              const QStringList &collections)
{
    bool ok = true;
    for (const QString &name : collections) {
        try {
            await(afterRead(name));
        } catch (const std::exception &) {
            ok = false; // the others still run
        }
    }
    return ok;
}

// Never returns, so the checks that call it need no return of their own. The text goes through
// fromUtf8, so literals must be UTF-8.
[[noreturn]] void refuse(const char *message)
{
    throw ProductionRuleException(QString::fromUtf8(message));
}

} // namespace

// A pull under way: the caller that started it fills the future, the others wait on it. It is held
// by shared pointer so that a waiting caller keeps it after the member is reset.
struct ProductionRepository::Flight
{
    QFuture<bool> result;
};

ProductionRepository::ProductionRepository(ProductionDao &production, StockDao &stock,
                                           std::shared_ptr<SyncRecorder> recorder,
                                           MirrorFunctions mirrors, std::function<void()> written)
    : m_production(production)
    , m_stock(stock)
    , m_recorder(std::move(recorder))
    , m_mirrors(std::move(mirrors))
    , m_written(std::move(written))
{}

ProductionRepository::MirrorFunctions ProductionRepository::mirrorsOf(SyncService *service)
{
    // Empty functions make hasMirror false, and the prepare methods then answer true at once. The
    // functions below keep the bare pointer, so the service must outlive their use.
    if (!service)
        return {};
    return {
        .afterRead = [service](const QString &name) { return service->mirrorAfterRead(name); },
        .collectionsAfterRead =
            [service](const QStringList &names) {
                return service->mirrorCollectionsAfterRead(names);
            },
        .collectionsForCheckout =
            [service](const QStringList &names) {
                return service->mirrorCollectionsForCheckout(names);
            },
    };
}

QList<RecipeSummary> ProductionRepository::recipesForProduct(const QString &productId) const
{
    QList<RecipeSummary> out;
    for (const ProductionDao::RecipeSummary &row :
         m_production.recipesForProduct(localIdFor(collection(Collection::Products), productId))) {
        out << RecipeSummary{
            .itemId = row.itemId,
            .itemName = row.itemName.value_or(QString()),
            .mode = row.mode ? ProductionModeX::fromStorage(*row.mode) : std::nullopt,
            .componentCount = row.componentCount,
            .estimatedCost = roundHalfAwayFromZero(row.estimatedCost),
        };
    }
    return out;
}

QList<MaterialCandidate> ProductionRepository::materialCandidates(const QString &itemId) const
{
    QList<MaterialCandidate> out;
    for (const ProductionDao::MaterialCandidate &row :
         m_production.materialCandidates(localIdFor(collection(Collection::Items), itemId))) {
        out << MaterialCandidate{
            .itemId = row.itemId,
            .productName = row.productName,
            .itemName = row.itemName.value_or(QString()),
            .balance = row.balance,
            .cost = roundedCost(row.cost),
            .unitLabel = unitLabel(row.unitSymbol, row.unitName),
        };
    }
    return out;
}

RecipeEditorData ProductionRepository::editorData(const QString &itemId) const
{
    const std::optional<ProductionRecipe> recipe =
        m_production.recipeForItem(localIdFor(collection(Collection::Items), itemId));
    // The defaults stand for a new recipe: no id, no mode, no components, and automatic cost
    // update switched on.
    if (!recipe)
        return {};
    return RecipeEditorData{
        .recipeId = recipe->id,
        .mode = ProductionModeX::fromStorage(recipe->mode),
        .autoUpdateCost = recipe->autoUpdateCost,
        .components = componentsOfRecipe(recipe->id),
    };
}

// createBatch uses these rows too, so the rounding here also enters the costing: a material at
// 1250.4 a unit is costed at 1250.
QList<RecipeComponentView> ProductionRepository::componentsOfRecipe(const QString &recipeId) const
{
    QList<RecipeComponentView> out;
    for (const ProductionDao::ComponentDetail &row : m_production.recipeItemDetails(
             localIdFor(collection(Collection::ProductionRecipes), recipeId))) {
        out << RecipeComponentView{
            .id = row.id,
            .materialItemId = row.materialItem,
            .productName = row.productName.value_or(QString()),
            .itemName = row.itemName.value_or(QString()),
            .qty = row.qty,
            .unitCost = roundHalfAwayFromZero(row.unitCost),
            .balance = row.balance,
            .unitLabel = unitLabel(row.unitSymbol, row.unitName),
        };
    }
    return out;
}

// Creates the item's recipe or replaces the one it has. All checks come before the write, so a
// refusal leaves the store untouched. After them, the lines are matched to stored rows to decide
// which are updated, created or deleted.
void ProductionRepository::saveRecipe(const QString &itemId, ProductionMode mode,
                                      bool autoUpdateCost,
                                      const QList<RecipeComponentInput> &components,
                                      const std::optional<QString> &recipeId)
{
    if (components.isEmpty())
        refuse("Tambahkan minimal satu bahan baku.");
    const QString item = localIdFor(collection(Collection::Items), itemId);
    const std::optional<Item> finished = m_production.itemById(item);
    if (!finished || finished->isDeleted)
        refuse("Item hasil tidak ditemukan.");
    if (finished->itemRole != kSellable)
        refuse("Bahan baku tidak dapat menjadi produk hasil produksi.");
    // Recipes are kept one level deep from both sides: here the finished item must not be a
    // material elsewhere, and in the loop below no material may have a recipe itself.
    if (m_production.itemUsedAsActiveMaterial(item)) {
        refuse("Versi pertama hanya mendukung BOM satu tingkat. Item yang sudah menjadi bahan baku"
               " tidak dapat sekaligus menjadi produk produksi.");
    }
    // Local ids, in the order of components; materials[i] belongs to components[i] throughout. The
    // self and duplicate checks compare these translated ids, not the ids as the caller gave them.
    QList<QString> materials;
    for (const RecipeComponentInput &component : components) {
        const QString material =
            localIdFor(collection(Collection::Items), component.materialItemId);
        if (component.qty < 1)
            refuse("Qty bahan harus lebih dari nol.");
        if (material == item)
            refuse("Produk tidak dapat menjadi bahan untuk dirinya sendiri.");
        if (materials.contains(material))
            refuse("Bahan baku yang sama tidak boleh ditambahkan dua kali.");
        if (m_production.recipeForItem(material)) {
            refuse("Versi pertama hanya mendukung BOM satu tingkat. Pilih bahan baku yang bukan"
                   " produk produksi.");
        }
        const std::optional<Item> row = m_production.itemById(material);
        if (!row || row->isDeleted || row->itemRole != kRawMaterial)
            refuse("Semua komponen BOM harus berjenis Bahan Baku.");
        materials << material;
    }
    // On-sale mode switches the item's stock tracking off further down, so a balance must not be
    // left behind. A negative balance is refused just like a positive one.
    if (mode == ProductionMode::OnSale && m_stock.lastStockBalance(item) != 0)
        refuse("Kosongkan stok produk jadi sebelum mengubahnya menjadi produksi saat terjual.");

    const std::optional<ProductionRecipe> existing = m_production.recipeForItem(item);
    // The stored recipe's id wins over the one passed in, so saving with an outdated id still
    // updates the existing recipe. A new recipe takes the given id, or a fresh one without it.
    const QString recipeKey = existing ? existing->id : recipeId.value_or(IdGen::v4());
    const QList<ProductionRecipeItem> stored =
        existing ? m_production.recipeItems(existing->id) : QList<ProductionRecipeItem>();

    // Each stored row is claimed once: by its own id first, then by its material, so that
    // switching a row's material and adding a row for the old one keeps both components.
    QList<std::optional<QString>> matched(components.size());
    QSet<QString> claimed;
    // First pass, by row id. The claimed check matters when two lines carry the same id: the first
    // gets the row, the second goes on to the next pass.
    for (qsizetype i = 0; i < components.size(); ++i) {
        const std::optional<QString> &id = components[i].id;
        if (!id)
            continue;
        for (const ProductionRecipeItem &row : stored) {
            if (row.id == *id && !claimed.contains(row.id)) {
                matched[i] = row.id;
                claimed.insert(row.id);
                break;
            }
        }
    }
    // Second pass, by material, for lines still unmatched. Say row r1 holds sugar, and the editor
    // sends r1 with honey plus a new line with sugar. The first pass gave r1 to honey, so sugar
    // finds r1 claimed and becomes a new row. Matching by material first would have given r1 to
    // sugar.
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (matched[i])
            continue;
        for (const ProductionRecipeItem &row : stored) {
            if (row.materialItem == materials[i] && !claimed.contains(row.id)) {
                matched[i] = row.id;
                claimed.insert(row.id);
                break;
            }
        }
    }
    QList<QString> rowIds;
    QSet<QString> taken = claimed;
    // Settles the final id of each line. An unmatched line keeps the id it came with if that is
    // not empty and not in use; otherwise it gets a new one. With two lines both sent as r1, the
    // second ends up with a fresh id unless its material matched another row.
    for (qsizetype i = 0; i < components.size(); ++i) {
        QString id;
        if (matched[i])
            id = *matched[i];
        else if (components[i].id && !taken.contains(*components[i].id)
                 && !components[i].id->isEmpty())
            id = *components[i].id;
        else
            id = IdGen::v4();
        taken.insert(id);
        rowIds << id;
    }

    const QString modeText = ProductionModeX::storageName(mode);
    ProductionRecipesCompanion recipe;
    recipe.id = recipeKey;
    recipe.item = item;
    recipe.mode = modeText;
    recipe.autoUpdateCost = autoUpdateCost;
    recipe.isActive = true;
    recipe.isDeleted = false;
    QList<ProductionRecipeItemsCompanion> rows;
    for (qsizetype i = 0; i < components.size(); ++i) {
        ProductionRecipeItemsCompanion row;
        row.id = rowIds[i];
        row.recipe = recipeKey;
        row.materialItem = materials[i];
        row.qty = components[i].qty;
        row.isDeleted = false;
        rows << row;
    }
    // Finished goods are counted only in stock mode; an on-sale item is made at the moment of sale
    // and keeps no balance.
    const bool stockEnabled = mode == ProductionMode::Stock;
    // The item's tracking is written with the recipe: a failure leaves both as they were.
    send(WriteSupport::storeWith(m_recorder.get(), [&] {
        m_production.saveRecipe(recipe, rows, stockEnabled);
        QList<SyncWriteOperation> made;
        const QString recipes = collection(Collection::ProductionRecipes);
        const QString lines = collection(Collection::ProductionRecipeItems);
        // An update leaves out item and local_id, since neither changes for a recipe found by its
        // item.
        if (existing) {
            made.append({recipes, kUpdate, recipeKey,
                         Json{{"mode", modeText},
                              {"auto_update_cost", autoUpdateCost},
                              {"is_active", true},
                              {"is_deleted", false}},
                         std::nullopt});
        } else {
            made.append({recipes, kCreate, recipeKey,
                         Json{{"local_id", recipeKey},
                              {"item", item},
                              {"mode", modeText},
                              {"auto_update_cost", autoUpdateCost},
                              {"is_active", true},
                              {"is_deleted", false}},
                         std::nullopt});
        }
        // A stored row that no line took over was removed in the editor, so it goes out as a
        // delete.
        for (const ProductionRecipeItem &row : stored) {
            if (!rowIds.contains(row.id))
                made.append({lines, kDelete, row.id, Json::object(), std::nullopt});
        }
        for (qsizetype i = 0; i < components.size(); ++i) {
            // Whether a line is an update or a create depends on the match with a stored row, not
            // on whether the editor sent an id.
            if (matched[i]) {
                made.append({lines, kUpdate, rowIds[i],
                             Json{{"material_item", materials[i]},
                                  {"qty", components[i].qty},
                                  {"is_deleted", false}},
                             std::nullopt});
            } else {
                made.append({lines, kCreate, rowIds[i],
                             Json{{"local_id", rowIds[i]},
                                  {"recipe", recipeKey},
                                  {"material_item", materials[i]},
                                  {"qty", components[i].qty},
                                  {"is_deleted", false}},
                             std::nullopt});
            }
        }
        made.append({collection(Collection::Items), kUpdate, item,
                     Json{{"stock_enabled", stockEnabled}}, std::nullopt});
        return made;
    }));
}

void ProductionRepository::removeRecipe(const QString &itemId)
{
    const std::optional<ProductionRecipe> recipe =
        m_production.recipeForItem(localIdFor(collection(Collection::Items), itemId));
    // Nothing to remove: no write takes place and the listener is not told.
    if (!recipe)
        return;
    // Read before the removal, because a delete record is needed for each line and the ids come
    // from here. The lines' records go ahead of the recipe's own.
    const QList<ProductionRecipeItem> rows = m_production.recipeItems(recipe->id);
    send(WriteSupport::storeWith(m_recorder.get(), [&] {
        m_production.removeRecipe(recipe->id);
        QList<SyncWriteOperation> made;
        for (const ProductionRecipeItem &row : rows) {
            // Made in place: GCC 12 at -O3 takes a moved copy's empty outbox id for unset.
            made.emplaceBack(collection(Collection::ProductionRecipeItems), kDelete, row.id,
                             Json::object(), std::nullopt);
        }
        made.append({collection(Collection::ProductionRecipes), kDelete, recipe->id, Json::object(),
                     std::nullopt});
        return made;
    }));
}

// Runs a recipe for qty finished units and returns the new batch's id. The recipe's lines are read
// again here, so the costing follows what is stored now and not what the candidate list showed.
// Materials out, product in and the batch row itself are handed to the DAO in one call.
QString ProductionRepository::createBatch(const ProductionCandidate &candidate, qint64 qty,
                                          const std::optional<QString> &note)
{
    if (qty < 1)
        refuse("Jumlah produk jadi harus lebih dari nol.");
    const QList<RecipeComponentView> components = componentsOfRecipe(candidate.recipeId);
    if (components.isEmpty())
        refuse("Resep belum memiliki bahan baku.");
    QList<RecipeLineCost> lines;
    for (const RecipeComponentView &component : components)
        lines << RecipeLineCost{component.materialItemId, component.qty,
                                double(component.unitCost)};
    // A quantity whose amounts would not fit is as unusable as none.
    if (!costRunFits(lines, qty))
        refuse("Jumlah produk jadi harus lebih dari nol.");
    // Must come after costRunFits, which rules out quantities whose amounts would overflow.
    const RunCosting costing = costRun(lines, qty);

    // One reading of the clock: the day of the number and the day counted agree at midnight.
    const qint64 now = DateX::nowUnix();
    const QDateTime local = DateX::fromUnix(now);
    const QString batchId = IdGen::v4();
    // The number continues the day's sequence: if sequenceToday gives 4 for the local day, this
    // batch is composed with 5.
    const QString number = DocumentNumbers::compose(
        QString(DocPrefix::Production), DateX::receiptDate(local),
        m_production.sequenceToday(DateX::startOfDay(local), DateX::endOfDay(local)) + 1, false);
    const QString stockNote = NotePrefix::Production + number;

    QList<ProductionMaterialsCompanion> materials;
    QList<AtomicStockMutation> mutations;
    // Each material yields two entries: the cost line kept with the batch, and a stock movement
    // with a negative quantity, so 30 used is booked as -30. All movements share the batch id, the
    // time and the note, which ties them together.
    for (const MaterialCosting &material : costing.materials) {
        materials << ProductionMaterialsCompanion::insert({.id = IdGen::v4(),
                                                           .production = batchId,
                                                           .materialItem = material.materialItem,
                                                           .qty = material.qty,
                                                           .unitCost = material.unitCost,
                                                           .totalCost = material.totalCost});
        mutations << AtomicStockMutation{.item = material.materialItem,
                                         .qty = -material.qty,
                                         .createdAt = now,
                                         .note = stockNote,
                                         .orders = std::nullopt,
                                         .production = batchId,
                                         .strict = true};
    }
    // The finished item is the one positive movement and comes after the materials.
    mutations << AtomicStockMutation{.item = candidate.itemId,
                                     .qty = qty,
                                     .createdAt = now,
                                     .note = stockNote,
                                     .orders = std::nullopt,
                                     .production = batchId,
                                     .strict = true};

    ProductionsCompanion batch = ProductionsCompanion::insert({.id = batchId,
                                                               .number = number,
                                                               .item = candidate.itemId,
                                                               .mode = QStringLiteral("stock"),
                                                               .qty = qty,
                                                               .createdAt = now});
    batch.totalCost = costing.totalCost;
    batch.unitCost = costing.unitCost;
    // The cost as the candidate carried it, already rounded, kept beside the new unit cost.
    batch.previousCost = candidate.cost;
    batch.costAutoUpdated = candidate.autoUpdateCost;
    batch.status = QString(DocStatus::Completed);
    batch.orders = std::optional<QString>();
    batch.note = note;
    batch.branch = m_recorder ? m_recorder->branch() : std::nullopt;
    batch.isDeleted = false;

    QList<SyncWriteOperation> records;
    try {
        // The operations are built inside the call because the stock records need the ids of the
        // movements just inserted. Without a recorder there is nobody to send to, and the list
        // stays empty.
        records = WriteSupport::storeWith(m_recorder.get(), [&] {
            const QList<qint64> stockIds = m_production.completeProduction(
                materials, candidate.itemId, batch, costing.unitCost, mutations,
                candidate.autoUpdateCost);
            QList<SyncWriteOperation> made;
            if (!m_recorder)
                return made;
            made.append(SaleSyncRecords::productions({batch}, materials, true));
            // The item's cost is sent only when the recipe updates it, by the same flag that
            // completeProduction receives.
            if (candidate.autoUpdateCost)
                made.append(SaleSyncRecords::itemCost(candidate.itemId, costing.unitCost));
            made.append(stockRecords(stockIds));
            return made;
        });
    } catch (const AtomicInsufficientStockException &error) {
        // The error names materials by item id. The names come from the lines read at the start,
        // and an id found in none of them is shown as it is. The exception leaves before send, so
        // nothing is queued and the listener is not told.
        QList<MaterialShortage> shortages;
        for (const StockShortage &shortage : error.shortages()) {
            QString name = shortage.item;
            for (const RecipeComponentView &component : components) {
                if (component.materialItemId == shortage.item) {
                    name = component.displayName();
                    break;
                }
            }
            shortages << MaterialShortage{name, shortage.available, shortage.requested};
        }
        throw InsufficientProductionMaterialsException(std::move(shortages));
    }

    send(records);
    return batchId;
}

// Voids a batch and returns whether that happened: false when the batch is unknown or when the DAO
// reports nothing voided. Only a true result queues records and tells the listener.
bool ProductionRepository::voidBatch(const QString &id, std::optional<bool> online)
{
    // Fetches stock movements first, so that the reversal works on balances that include what is
    // in the cloud.
    if (m_mirrors.afterRead && isOnline(online)) {
        try {
            await(m_mirrors.afterRead(collection(Collection::Stocks)));
        } catch (const std::exception &) {
            // The void goes on with the stock this device holds.
        }
    }
    const QString batchId = localIdFor(collection(Collection::Productions), id);
    const std::optional<Production> batch = m_production.getProduction(batchId);
    if (!batch)
        return false;
    // Set inside the lambda, since storeWith hands back only the operations and an empty list
    // alone could also mean that there is no recorder.
    bool voided = false;
    const QList<SyncWriteOperation> records = WriteSupport::storeWith(m_recorder.get(), [&] {
        QList<SyncWriteOperation> made;
        const std::optional<QList<qint64>> stockIds =
            m_production.voidProduction(DateX::nowUnix(), batchId);
        voided = stockIds.has_value();
        if (!voided || !m_recorder)
            return made;
        // Read after voidProduction, so the cost sent is the one the void left on the item. An
        // item without a cost sends an explicit null, which clears the field instead of leaving it
        // out.
        const std::optional<Item> item = m_production.itemById(batch->item);
        made.append({collection(Collection::Productions), kUpdate, batchId,
                     Json{{"status", QString(DocStatus::Void)}}, std::nullopt});
        made.append(stockRecords(*stockIds));
        if (item) {
            made.append({collection(Collection::Items), kUpdate, item->id,
                         Json{{"cost", item->cost ? Json(*item->cost) : Json(nullptr)}},
                         std::nullopt});
        }
        return made;
    });
    if (!voided)
        return false;
    send(records);
    return true;
}

QList<ProductionListItem> ProductionRepository::list() const
{
    QList<ProductionListItem> out;
    // Gaps in a row get a value here: any mode other than "on_sale" shows as stock, a missing
    // total cost as 0 and an empty status as completed.
    for (const ProductionDao::BatchListRow &row : m_production.productionList()) {
        out << ProductionListItem{
            .id = row.id,
            .number = row.number,
            .mode = row.mode == QLatin1StringView("on_sale") ? ProductionMode::OnSale
                                                             : ProductionMode::Stock,
            .qty = row.qty,
            .totalCost = row.totalCost.value_or(0),
            .status = row.status.isEmpty() ? QString(DocStatus::Completed) : row.status,
            .createdAt = row.createdAt,
            .productName = row.productName.value_or(QString()),
            .itemName = row.itemName.value_or(QString()),
        };
    }
    return out;
}

QList<ProductionCandidate> ProductionRepository::stockCandidates() const
{
    QList<ProductionCandidate> out;
    // The cost rounded here is the one createBatch later stores as the batch's previous cost.
    for (const ProductionDao::StockCandidate &row : m_production.stockProductionCandidates()) {
        out << ProductionCandidate{
            .recipeId = row.recipeId,
            .itemId = row.itemId,
            .productName = row.productName,
            .itemName = row.itemName.value_or(QString()),
            .cost = roundHalfAwayFromZero(row.cost),
            .autoUpdateCost = row.autoUpdateCost,
        };
    }
    return out;
}

bool ProductionRepository::prepareMirror(std::optional<bool> online)
{
    // True means that the caller may go on, not that a pull took place: without a mirror or
    // offline, the data on this device has to do.
    if (!hasMirror() || !isOnline(online))
        return true;
    return shareFlight(m_mirrorFlight, m_mirrored, [this] { return pullAll(); });
}

bool ProductionRepository::prepareCheckoutMirror(std::optional<bool> online)
{
    if (!hasMirror() || !isOnline(online))
        return true;
    {
        // A completed full mirror already includes the items and recipes a checkout needs. The
        // inner scope frees the mutex before shareFlight takes it again.
        const std::lock_guard lock(m_mirrorMutex);
        if (m_mirrored)
            return true;
    }
    return shareFlight(m_checkoutFlight, m_checkoutMirrored,
                       [this, online] { return pullForCheckout(online); });
}

// Lets one caller do the pull while the others wait for its result. The first to arrive leads and
// pulls on its own thread; later ones block on its future. Only success is remembered in done.
// Both flight and done are members passed by reference, so they may be touched only under the
// lock.
bool ProductionRepository::shareFlight(std::shared_ptr<Flight> &flight, bool &done,
                                       const std::function<bool()> &pull)
{
    // Only the leader starts this promise. If the leader left before finish, the promise's
    // destructor would cancel the future and release those waiting.
    QPromise<bool> promise;
    std::shared_ptr<Flight> joined;
    {
        // The check for a flight and its creation share one lock, so two callers cannot both
        // become the leader.
        const std::lock_guard lock(m_mirrorMutex);
        if (done)
            return true;
        if (flight) {
            joined = flight;
        } else {
            promise.start();
            flight = std::make_shared<Flight>(Flight{promise.future()});
        }
    }
    if (joined) {
        try {
            return resultOf(joined->result);
        } catch (const std::exception &) {
            return false; // the leader ended without its answer
        }
    }
    bool ok = false;
    // The pull runs outside the lock. It can take long, and pullForCheckout calls prepareMirror,
    // which locks the same mutex and would otherwise deadlock.
    try {
        ok = pull();
    } catch (const std::exception &) {
        ok = false; // a mirror never fails its caller
    }
    {
        // Done and the flight change together, so a caller arriving now sees either a finished
        // mirror or a free place to lead. Those already waiting hold their own pointer and get the
        // result just below.
        const std::lock_guard lock(m_mirrorMutex);
        done = done || ok;
        flight.reset(); // a failed pull is tried again by the next caller
    }
    promise.addResult(ok);
    promise.finish();
    return ok;
}

// The combined call reports failure by throwing, which shareFlight turns into false; the
// one-by-one pull answers false itself after trying every collection.
bool ProductionRepository::pullAll()
{
    if (m_mirrors.collectionsAfterRead) {
        await(m_mirrors.collectionsAfterRead(productionCollections()));
        return true;
    }
    return pullEach(m_mirrors.afterRead, productionCollections());
}

// Uses the most specific pull available: the checkout call, then the combined one, then one
// collection at a time. The check for on-sale recipes must follow, as it reads what was just
// pulled. The nested prepareMirror uses m_mirrorFlight while this runs under m_checkoutFlight, so
// it does not wait for itself.
bool ProductionRepository::pullForCheckout(std::optional<bool> online)
{
    const QStringList collections{collection(Collection::Items),
                                  collection(Collection::ProductionRecipes)};
    if (m_mirrors.collectionsForCheckout)
        await(m_mirrors.collectionsForCheckout(collections));
    else if (m_mirrors.collectionsAfterRead)
        await(m_mirrors.collectionsAfterRead(collections));
    else if (!pullEach(m_mirrors.afterRead, collections))
        return false;
    // An on-sale recipe needs its lines and the materials' stock before a sale.
    if (m_production.hasActiveOnSaleRecipe() && !prepareMirror(online))
        return false;
    return true;
}

QList<SyncWriteOperation> ProductionRepository::stockRecords(const QList<qint64> &ids) const
{
    // Exactly the rows this write inserted; a void books each into the branch it reverses.
    const QList<Stock> rows = m_stock.movementsByIds(ids);
    QList<SyncWriteOperation> records = SaleSyncRecords::stocks(rows);
    // Pairs records with rows by index, so SaleSyncRecords::stocks has to return one record per
    // row in the same order.
    for (qsizetype i = 0; i < records.size(); ++i) {
        for (const char *key : {"unit", "source_qty", "conversion_factor"})
            records[i].payload.erase(key);
        records[i].branch = rows[i].branch;
    }
    return records;
}

void ProductionRepository::send(const QList<SyncWriteOperation> &records) const
{
    // The change is stored whatever the recorder does with it.
    const auto told = qScopeGuard([this] {
        if (m_written)
            m_written();
    });
    if (m_recorder && !records.isEmpty())
        m_recorder->enqueueAll(records);
}

// Translates an id from a caller before it is used in a DAO lookup or a sync record.
QString ProductionRepository::localIdFor(const QString &collectionName, const QString &id) const
{
    return WriteSupport::localId(m_recorder.get(), collectionName, id);
}

bool ProductionRepository::isOnline(std::optional<bool> online) const
{
    // The caller's own knowledge wins over the recorder's, in both directions. With neither, the
    // device counts as offline.
    if (online)
        return *online;
    return m_recorder && m_recorder->isOnline();
}

bool ProductionRepository::hasMirror() const
{
    // One function is enough to count as a mirror; the pull methods choose among those that are
    // set.
    return m_mirrors.afterRead || m_mirrors.collectionsAfterRead
           || m_mirrors.collectionsForCheckout;
}
