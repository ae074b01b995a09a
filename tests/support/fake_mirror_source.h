#pragma once

#include "data/sync/remote/remote_collection_source.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

// A mirror source whose pull (and read) runs a test's function instead of reading the cloud.
class FakeMirrorSource final : public RemoteCollectionSource
{
public:
    using OnPull =
        std::function<void(const QString &collection, const std::optional<QString> &since)>;

    FakeMirrorSource(DirectusClient &client, QString collection, QList<ForeignKeyRef> fkRefs = {},
                     OnPull onPull = {})
        : RemoteCollectionSource(client, std::move(collection), QStringLiteral("id"),
                                 std::move(fkRefs))
        , m_onPull(std::move(onPull))
    {}

    void pull(DatabaseContext &, SyncStore &, const QString &,
              const std::optional<QString> &since) override
    {
        if (m_onPull)
            m_onPull(collection(), since);
    }

    // The read of a full re-sync: the same function, and no rows.
    CloudRows fetchRaw(const QString &, const std::optional<QString> &since) override
    {
        if (m_onPull)
            m_onPull(collection(), since);
        return {};
    }

    void upsertRow(DatabaseConnection &, const QString &, const Json &) const override
    {
        throw std::logic_error("a fake source writes nothing");
    }

private:
    OnPull m_onPull;
};
