#pragma once

#include "data/remote/asset_cache.h"
#include "data/remote/directus_asset_file_service.h"

#include <QString>

#include <memory>

class AssetFileStore;
class DirectusClient;

// The device's cache of cloud files: a folder of files named by a hash of their address and an
// index of when each is valid till, its entity tag and when it was last used. A fresh file is
// read from the folder; a file past its validity is asked again with its tag (a 304 keeps it);
// a cached file is still shown when the server cannot be reached, and dropped when the server
// answers 403 or 404 (the file was withdrawn). Files unused for 30 days go,
// and beyond 500 files the least recently used go.
class DirectusAssetCache final : public AssetCache
{
public:
    static constexpr QLatin1StringView storeKey{"bdDirectusAssets"};
    static constexpr qint64 stalePeriodSeconds = 30 * 24 * 60 * 60;
    static constexpr int maxObjects = 500;

    // Caches sharing one store share its index, so an old and a new cache never undo each other.
    DirectusAssetCache(DirectusClient &client, QString baseUrl,
                       std::shared_ptr<AssetFileStore> store);
    ~DirectusAssetCache() override;
    DirectusAssetCache(const DirectusAssetCache &) = delete;
    DirectusAssetCache &operator=(const DirectusAssetCache &) = delete;

    // The files and index kept in `folder`; files the index does not name are removed. Open one
    // store per folder and share it.
    [[nodiscard]] static std::shared_ptr<AssetFileStore> openStore(const QString &folder);
    // The store key's folder under the application's cache folder.
    [[nodiscard]] static QString defaultFolder();

    [[nodiscard]] QString baseUrl() const override { return m_baseUrl; }
    // Only addresses of the form baseUrl + "/assets/" + file id; anything else throws.
    [[nodiscard]] QByteArray fetch(const QString &url) override;

    // Addresses held, least recently used first.
    [[nodiscard]] QStringList cachedUrls() const;
    [[nodiscard]] DirectusAssetFileService &fileService() { return m_files; }

private:
    [[nodiscard]] QString pathOf(const QString &url) const;

    QString m_baseUrl;
    DirectusAssetFileService m_files;
    std::shared_ptr<AssetFileStore> m_store;
};
