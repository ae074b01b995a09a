/*
 * Points a provider container at DAOs over the catalogue database and at fixed answers for its
 * surroundings: lite mode, offline, owner role, no branch, no sync recorder and no cloud reads.
 * The constructor does this for the fixture's own container, and overrideIn() does the same for
 * another. Tests fill in restaurant and branchPrices, then work through cart() and check the
 * result with qtyOf().
 */
#pragma once

#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/sync/mirror_providers.h"
#include "application/branches/branch_price_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "data/local/daos/category_dao.h"
#include "data/local/daos/product_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "application/sale/cart_notifier.h"
#include "application/settings/settings_providers.h"
#include "support/catalogue_fixture.h"

#include <QHash>
#include <QThreadPool>

// A lite till over a fresh catalogue: real product and stock reads, restaurant settings and
// branch prices answered from values the test sets before the first read.
struct PosCatalogue : CatalogueFixture
{
    // The body runs once the members below are built, so store and container can be used here
    // although they are declared last.
    PosCatalogue() { overrideIn(container); }
    // Workers hold the sync store, which reads the sync database this fixture owns.
    ~PosCatalogue() { QThreadPool::globalInstance()->waitForDone(); }

    // Points a container (the fixture's own, or a signed-in one) at this catalogue.
    void overrideIn(ProviderContainer &container)
    {
        container.overrideWithValue(appModeProvider, AppMode::Lite);
        container.overrideWithValue(cloudDirectProvider, false);
        container.overrideWithValue(isOnlineProvider, false);
        container.overrideWithValue(effectiveRoleProvider, StaffRole::Owner);
        container.overrideWithValue(operationalBranchProvider, std::optional<QString>());
        // The type is written out because nullptr alone does not name a shared_ptr type.
        container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, nullptr);
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, nullptr);
        container.overrideWithValue(syncStoreProvider, store);
        container.overrideWithValue(productDaoProvider, std::make_shared<ProductDao>(db));
        container.overrideWithValue(stockDaoProvider, std::make_shared<StockDao>(db));
        container.overrideWithValue(categoryDaoProvider, std::make_shared<CategoryDao>(db));
        // The lambda reads restaurant when the provider is built, not here, so a value set after
        // the constructor still counts. It captures this, so another container must not build the
        // provider once the fixture is gone.
        container.overrideWith<std::shared_ptr<FutureNotifier<RestaurantSettings>>>(
            cachedRestaurantSettingsProvider,
            [this](ProviderRef &) { return answeredNotifier(restaurant); });
        container.overrideWith<std::shared_ptr<FutureNotifier<QHash<QString, BranchItemPrice>>>>(
            cachedBranchPricesProvider,
            [this](ProviderRef &) { return answeredNotifier(branchPrices); });
    }

    // Prices are keyed by item, so a second call for the same item replaces the first.
    // branchPrice("i1", 12000) stores id "i1-b1" at 12000 with no cost.
    void branchPrice(const QString &item, qint64 price, std::optional<double> cost = {})
    {
        branchPrices.insert(item, BranchItemPrice{.id = item + QStringLiteral("-b1"),
                                                  .branch = QStringLiteral("b1"),
                                                  .item = item,
                                                  .price = price,
                                                  .cost = cost});
    }

    [[nodiscard]] std::shared_ptr<CartNotifier> cart() { return container.read(cartProvider); }

    // An item without a line counts as 0, so tests need no null check for one that was not added
    // or has been taken out.
    [[nodiscard]] qint64 qtyOf(const QString &itemId)
    {
        const CartLine *line = cart()->state().lineOf(itemId);
        return line ? line->qty : 0;
    }

    // Must stay above store, which is built from a plain reference to it: holding store does not
    // keep this database alive.
    std::shared_ptr<SyncDatabase> syncDb = std::make_shared<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    std::shared_ptr<SyncStore> store = std::make_shared<SyncStore>(*syncDb);
    RestaurantSettings restaurant;
    QHash<QString, BranchItemPrice> branchPrices;
    // Declared last so that it is destroyed first, while the store and the values its overrides
    // use still exist.
    ProviderContainer container;
};
