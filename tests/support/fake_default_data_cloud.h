#pragma once

#include "data/local/default_data_seeds.h"
#include "data/sync/pro_default_data_bootstrap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

// The three collections the default-data bootstrap reads, held in memory, with the operations
// the service is built from. Records what was read, created and mapped; a write may be refused
// and a read may fail. Safe to call from a worker thread.
class FakeDefaultDataCloud
{
public:
    using Write = ProDefaultDataBootstrapService::Write;

    [[nodiscard]] ProDefaultDataBootstrapService::Operations operations()
    {
        ProDefaultDataBootstrapService::Operations ops;
        ops.units = [this] { return load(QStringLiteral("Units"), units); };
        ops.accounts = [this] { return load(QStringLiteral("Accounts"), accounts); };
        ops.paymentMethods = [this] {
            return load(QStringLiteral("SettingPaymentMethods"), paymentMethods);
        };
        ops.writeDirect = [this](const Write &write) {
            const std::lock_guard lock(m_mutex);
            if (refuse && refuse(write))
                return false;
            created.append(write);
            return true;
        };
        ops.putMapping = [this](const QString &collection, const QString &localId,
                                const QString &cloudId) {
            const std::lock_guard lock(m_mutex);
            mappings.append(collection + QLatin1Char(':') + localId + QLatin1Char('=') + cloudId);
        };
        return ops;
    }

    // Every default in the cloud under its local id, as after a cloud migration: units by
    // number from 1, accounts as "a-" and the name in branch "b-old", methods by number.
    void holdEveryDefault()
    {
        int n = 0;
        for (const DefaultUnitSeed &seed : defaultUnitSeeds())
            units << Json{{"id", ++n}, {"local_id", seed.localId}, {"name", seed.name}};
        for (const DefaultAccountSeed &seed : defaultAccountSeeds())
            accounts << Json{{"id", "a-" + seed.name.toStdString()},
                             {"local_id", seed.localId},
                             {"name", seed.name},
                             {"branch", "b-old"}};
        for (const DefaultPaymentMethodSeed &seed : defaultPaymentMethodSeeds())
            paymentMethods << Json{{"id", ++n}, {"local_id", seed.name}, {"name", seed.name}};
    }

    [[nodiscard]] QStringList createdIds(const QString &collection) const
    {
        QStringList ids;
        for (const Write &write : created) {
            if (write.collection == collection)
                ids << write.localPk;
        }
        return ids;
    }

    QList<Json> units;
    QList<Json> accounts;
    QList<Json> paymentMethods;
    // Refuses the writes it answers true for.
    std::function<bool(const Write &)> refuse;
    // Runs before every read; may block or throw.
    std::function<void(const QString &collection)> beforeRead;

    QList<Write> created;
    QStringList mappings;
    QStringList reads;

private:
    QList<Json> load(const QString &collection, const QList<Json> &rows)
    {
        if (beforeRead)
            beforeRead(collection);
        const std::lock_guard lock(m_mutex);
        reads << collection;
        return rows;
    }

    std::mutex m_mutex;
};
