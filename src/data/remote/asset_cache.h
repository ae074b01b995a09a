#pragma once

#include <QByteArray>
#include <QString>

// The device's cache of files from the cloud server's file store (pictures and other files).
class AssetCache
{
public:
    // Fetches a caller should run at once; more wait inside `fetch`.
    static constexpr int maxConcurrentFetches = 10;

    virtual ~AssetCache() = default;

    // The cloud server's base address; a stored file is this followed by "/assets/<file id>".
    [[nodiscard]] virtual QString baseUrl() const = 0;
    // The file at `url`, from the device when it is cached and fresh, else downloaded (a copy
    // past its freshness still serves when the download fails). Blocks: call it off the GUI
    // thread; safe from several threads. Throws when there is neither.
    [[nodiscard]] virtual QByteArray fetch(const QString &url) = 0;
};
