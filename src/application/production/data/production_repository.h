#pragma once

#include "data/sync/sync_write_operation.h"
#include "application/production/data/production_models.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ProductionDao;
class StockDao;
class SyncRecorder;
class SyncService;
struct Stock;

// Recipes, production batches and their voids on the local database, their sync records in pro,
// and the cloud mirror the production screens and the checkout wait for. Blocking and
// thread-safe; for worker threads.
class ProductionRepository final
{
public:
    // The sync engine's mirror pulls; all empty in lite. Each future fails with the mirror's error.
    struct MirrorFunctions
    {
        std::function<QFuture<void>(const QString &collection)> afterRead;
        std::function<QFuture<void>(const QStringList &collections)> collectionsAfterRead;
        std::function<QFuture<void>(const QStringList &collections)> collectionsForCheckout;
    };

    // The engine's three pulls; none without an engine. The engine must outlive them.
    [[nodiscard]] static MirrorFunctions mirrorsOf(SyncService *service);

    // recorder: none outside pro. written: told after every stored write (a recipe saved or
    // removed, a batch run or voided), even when handing it to the recorder failed.
    ProductionRepository(ProductionDao &production, StockDao &stock,
                         std::shared_ptr<SyncRecorder> recorder, MirrorFunctions mirrors = {},
                         std::function<void()> written = {});

    [[nodiscard]] QList<RecipeSummary> recipesForProduct(const QString &productId) const;
    [[nodiscard]] QList<MaterialCandidate> materialCandidates(const QString &itemId) const;
    [[nodiscard]] RecipeEditorData editorData(const QString &itemId) const;
    [[nodiscard]] QList<RecipeComponentView> componentsOfRecipe(const QString &recipeId) const;

    // Creates or overwrites the item's recipe and makes the item's stock tracking follow the
    // mode. Throws ProductionRuleException before writing when a rule is broken.
    void saveRecipe(const QString &itemId, ProductionMode mode, bool autoUpdateCost,
                    const QList<RecipeComponentInput> &components,
                    const std::optional<QString> &recipeId = std::nullopt);
    // Retires the item's recipe; nothing happens without one.
    void removeRecipe(const QString &itemId);

    // Runs a batch; returns its id. Throws ProductionRuleException, or
    // InsufficientProductionMaterialsException with nothing written.
    QString createBatch(const ProductionCandidate &candidate, qint64 qty,
                        const std::optional<QString> &note = std::nullopt);
    // False when the batch is missing or no longer "Completed". Throws
    // AtomicInsufficientStockException, the batch untouched, when the finished stock is gone.
    bool voidBatch(const QString &id, std::optional<bool> online = std::nullopt);
    // The newest batches and on-sale runs.
    [[nodiscard]] QList<ProductionListItem> list() const;
    [[nodiscard]] QList<ProductionCandidate> stockCandidates() const;

    // Pulls the production collections and stock once in this repository's life. True when the
    // data is ready or no pull is needed (lite, offline), false when the pull failed; never
    // throws. online: none takes the recorder's flag.
    [[nodiscard]] bool prepareMirror(std::optional<bool> online = std::nullopt);
    // The smaller pull the checkout waits for before a sale; the same answers.
    [[nodiscard]] bool prepareCheckoutMirror(std::optional<bool> online = std::nullopt);

private:
    // One pull shared by every caller that asks while it runs.
    struct Flight;

    [[nodiscard]] QString localIdFor(const QString &collection, const QString &id) const;
    [[nodiscard]] bool isOnline(std::optional<bool> online) const;
    [[nodiscard]] bool hasMirror() const;
    // Runs `pull` once for all concurrent callers; done is set after a true result.
    [[nodiscard]] bool shareFlight(std::shared_ptr<Flight> &flight, bool &done,
                                   const std::function<bool()> &pull);
    [[nodiscard]] bool pullAll();
    [[nodiscard]] bool pullForCheckout(std::optional<bool> online);
    [[nodiscard]] QList<SyncWriteOperation> stockRecords(const QList<qint64> &ids) const;
    // Hands a stored change's records to the recorder (nothing without one), then tells
    // `written`.
    void send(const QList<SyncWriteOperation> &records) const;

    ProductionDao &m_production;
    StockDao &m_stock;
    std::shared_ptr<SyncRecorder> m_recorder;
    MirrorFunctions m_mirrors;
    std::function<void()> m_written;

    std::mutex m_mirrorMutex;
    std::shared_ptr<Flight> m_mirrorFlight;
    bool m_mirrored = false;
    std::shared_ptr<Flight> m_checkoutFlight;
    bool m_checkoutMirrored = false;
};
