#pragma once

#include "data/sync/remote/remote_collection_source.h"

// The mirror sources of the operational collections: sales with their lines, purchases with
// their lines, account statements, stock cards, recipes and productions. Sources built with
// includeCost false (cashiers' devices) neither request nor keep cost fields.

// A pulled held order never takes a dining table another held order on this device holds.
class OrdersRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit OrdersRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

class OrderItemsRemoteDataSource final : public RemoteCollectionSource
{
public:
    OrderItemsRemoteDataSource(DirectusClient &client, bool includeCost);
};

class PurchaseRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit PurchaseRemoteDataSource(DirectusClient &client);
};

class PurchaseItemsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit PurchaseItemsRemoteDataSource(DirectusClient &client);
};

// The cloud gives statements their numbers: a row here holding the number a mirrored row
// brings (one not sent yet, or one the cloud renumbered and that comes later) moves to a free
// number of the same prefix and day.
class AccountStatementsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit AccountStatementsRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

class StockCardsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit StockCardsRemoteDataSource(DirectusClient &client);
};

class ProductionRecipesRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit ProductionRecipesRemoteDataSource(DirectusClient &client);
};

class ProductionRecipeItemsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit ProductionRecipeItemsRemoteDataSource(DirectusClient &client);
};

class ProductionsRemoteDataSource final : public RemoteCollectionSource
{
public:
    ProductionsRemoteDataSource(DirectusClient &client, bool includeCost);
};

class ProductionMaterialsRemoteDataSource final : public RemoteCollectionSource
{
public:
    ProductionMaterialsRemoteDataSource(DirectusClient &client, bool includeCost);
};
