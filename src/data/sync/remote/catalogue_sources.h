#pragma once

#include "data/sync/remote/mirrored_names.h"
#include "data/sync/remote/remote_collection_source.h"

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

// A live unit whose name (in any letter case) another live unit holds here, a till's own not
// sent yet, is stored as that name plus " (2)", " (3)", ...; it takes its own name back once
// that is free (the till's unit, sent, is paired with it and merged into it).
class UnitsRemoteDataSource final : public RemoteCollectionSource
{
public:
    explicit UnitsRemoteDataSource(DirectusClient &client);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
    void settleBatch(DatabaseConnection &db,
                     const QList<std::pair<QString, const Json *>> &written) const override;

private:
    MirroredNames m_names{"measurement_units", nullptr};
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
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;
    void settleBatch(DatabaseConnection &db,
                     const QList<std::pair<QString, const Json *>> &written) const override;

private:
    MirroredNames m_names{"dining_tables", "branch"};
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
