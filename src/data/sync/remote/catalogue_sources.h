#pragma once

#include "data/sync/remote/remote_collection_source.h"

#include <QList>

#include <utility>

// The mirror sources of the catalogue, the master data and the tenant settings. Each names its
// collection, its field list and its references, and maps one translated cloud row onto its
// local table; reading, local ids and the transaction are the base class's.

class CategoriesRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit CategoriesRemoteDataSource(DirectusClient &client);
};

class ProductsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit ProductsRemoteDataSource(DirectusClient &client);
};

// Cashiers' devices neither request nor keep item costs (includeCost false).
class ItemsRemoteDataSource final : public RemoteCollectionSource
{
public:
    ItemsRemoteDataSource(DirectusClient &client, bool includeCost);
};

class UnitsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit UnitsRemoteDataSource(DirectusClient &client);
};

class ProductUnitConversionsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit ProductUnitConversionsRemoteDataSource(DirectusClient &client);
};

class AccountsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit AccountsRemoteDataSource(DirectusClient &client);
};

class CustomersRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit CustomersRemoteDataSource(DirectusClient &client);
};

class SuppliersRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit SuppliersRemoteDataSource(DirectusClient &client);
};

// A table without branch stops its batch: every table belongs to a branch.
// A live table whose name another live table of its branch holds here (the cloud may keep two,
// or a batch may swap two names) is stored under that name plus " (2)", " (3)", ...; once the
// batch has landed it takes its own name back where that is free, so a pull never stops on the
// local name index.
class DiningTablesRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit DiningTablesRemoteDataSource(DirectusClient &client);
    void applyRows(DatabaseContext &db, SyncStore &store, CloudRows rows) override;
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;

private:
    // Tables stored under another name in the current batch: local id and cloud name.
    mutable QList<std::pair<QString, QString>> m_renamed;
};

class SettingGeneralRemoteDataSource final : public NameKeyedRemoteSource
{
public:
    explicit SettingGeneralRemoteDataSource(DirectusClient &client);
};

class SettingPaymentMethodsRemoteDataSource final : public NameKeyedRemoteSource
{
public:
    explicit SettingPaymentMethodsRemoteDataSource(DirectusClient &client);
};
