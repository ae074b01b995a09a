#pragma once

#include "data/sync/remote/remote_collection_source.h"

// The mirror sources of the catalogue, the master data and the tenant settings. Each names its
// collection, its field list and its references, and maps one translated cloud row onto its
// local table; reading, local ids and the transaction are the base class's.

class CategoriesRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit CategoriesRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

class ProductsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit ProductsRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

// Cashiers' devices neither request nor keep item costs (includeCost false).
class ItemsRemoteDataSource final : public RemoteCollectionSource
{
public:
    ItemsRemoteDataSource(DirectusClient &client, bool includeCost);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

class UnitsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit UnitsRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

class ProductUnitConversionsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit ProductUnitConversionsRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

class AccountsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit AccountsRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

class CustomersRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit CustomersRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

class SuppliersRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit SuppliersRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

// A table without branch stops its batch: every table belongs to a branch.
class DiningTablesRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit DiningTablesRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

class SettingGeneralRemoteDataSource final : public NameKeyedRemoteSource
{
public:
    explicit SettingGeneralRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};

class SettingPaymentMethodsRemoteDataSource final : public NameKeyedRemoteSource
{
public:
    explicit SettingPaymentMethodsRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
};
