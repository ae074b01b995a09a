#include "data/remote/directus_asset_cache.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "data/remote/directus_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

const QString kIndexName = QStringLiteral("index.tsv");
const QByteArray kIndexHeader = "bdDirectusAssets 1";

bool isKnownExtension(const QString &extension)
{
    static const QStringList known = {QString(),
                                      QStringLiteral(".jpg"),
                                      QStringLiteral(".png"),
                                      QStringLiteral(".webp"),
                                      QStringLiteral(".gif"),
                                      QStringLiteral(".svg"),
                                      QStringLiteral(".heic")};
    return known.contains(extension);
}

// A tag goes back in a request header: one that could break the header line is not kept.
QByteArray headerSafe(const QByteArray &tag)
{
    for (const char c : tag) {
        if (c == '\r' || c == '\n' || c == '\0')
            return {};
    }
    return tag;
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// The files and index of one folder, shared by every cache over it. All members lock.
class AssetFileStore final
{
public:
    struct Object
    {
        QString extension;
        qint64 validTillMs = 0;
        QByteArray eTag;
        qint64 touchedMs = 0;
    };

    struct Hit
    {
        Object object;
        QByteArray bytes;
    };

    static std::shared_ptr<AssetFileStore> open(const QString &folder)
    {
        return std::shared_ptr<AssetFileStore>(
            new AssetFileStore(QDir::cleanPath(QDir(folder).absolutePath())));
    }

    // The object and its bytes; forgets it when its file is gone.
    std::optional<Hit> find(const QString &url)
    {
        const std::lock_guard lock(m_mutex);
        if (evictLocked())
            saveLocked();
        const auto it = m_objects.constFind(url);
        if (it == m_objects.cend())
            return std::nullopt;
        QFile file(filePath(url, it->extension));
        if (!file.open(QIODevice::ReadOnly)) {
            m_objects.erase(it);
            saveLocked();
            return std::nullopt;
        }
        return Hit{*it, file.readAll()};
    }

    // Marks a use; a 304 also renews the validity and tag.
    void touch(const QString &url, std::optional<qint64> validTillMs = std::nullopt,
               std::optional<QByteArray> eTag = std::nullopt)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_objects.find(url);
        if (it == m_objects.end())
            return;
        it->touchedMs = Clock::nowMs();
        if (validTillMs)
            it->validTillMs = *validTillMs;
        if (eTag)
            it->eTag = headerSafe(*eTag);
        saveLocked();
    }

    // Drops the object and its file.
    void forget(const QString &url)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_objects.constFind(url);
        if (it == m_objects.cend())
            return;
        QFile::remove(filePath(url, it->extension));
        m_objects.erase(it);
        saveLocked();
    }

    void put(const QString &url, const AssetFileResponse &response)
    {
        const std::lock_guard lock(m_mutex);
        const Object object{response.fileExtension(), response.validTillMs(),
                            headerSafe(response.eTag().value_or(QByteArray())), Clock::nowMs()};
        const auto old = m_objects.constFind(url);
        if (old != m_objects.cend() && old->extension != object.extension)
            QFile::remove(filePath(url, old->extension));
        // Not cacheable here (a full disk): the file is still shown, just not kept.
        if (!QDir().mkpath(m_folder)
            || !writeAtomically(filePath(url, object.extension), response.content()))
            return;
        m_objects.insert(url, object);
        evictLocked();
        saveLocked();
    }

    QStringList urlsByUse() const
    {
        const std::lock_guard lock(m_mutex);
        return urlsByUseLocked();
    }

private:
    explicit AssetFileStore(QString folder)
        : m_folder(std::move(folder))
    {
        load();
        // Files the index does not name (a crash between writing a file and the index).
        QSet<QString> named;
        for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it)
            named.insert(fileName(it.key(), it->extension));
        const QDir dir(m_folder);
        for (const QString &name : dir.entryList(QDir::Files)) {
            if (name != kIndexName && !named.contains(name))
                QFile::remove(dir.filePath(name));
        }
    }

    static QString fileName(const QString &url, const QString &extension)
    {
        const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256);
        return QString::fromLatin1(hash.toHex()) + extension;
    }

    QString filePath(const QString &url, const QString &extension) const
    {
        return QDir(m_folder).filePath(fileName(url, extension));
    }

    // One line per object: address, extension, valid-till, tag and last use, tab-separated;
    // the texts percent-encoded so no tab or line break can reach a field.
    void load()
    {
        QFile file(QDir(m_folder).filePath(kIndexName));
        if (!file.open(QIODevice::ReadOnly) || file.readLine().trimmed() != kIndexHeader)
            return;
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().trimmed().split('\t');
            if (fields.size() != 5)
                continue;
            bool validOk = false;
            bool touchedOk = false;
            const Object object{QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1])),
                                fields[2].toLongLong(&validOk),
                                headerSafe(QByteArray::fromPercentEncoding(fields[3])),
                                fields[4].toLongLong(&touchedOk)};
            // The extension is part of a file name: only the known ones are trusted. A damaged
            // row is dropped; its file goes with the unnamed ones.
            if (validOk && touchedOk && isKnownExtension(object.extension))
                m_objects.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(fields[0])),
                                 object);
        }
        evictLocked();
    }

    void saveLocked() const
    {
        QByteArray index = kIndexHeader + '\n';
        for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
            index += it.key().toUtf8().toPercentEncoding() + '\t'
                     + it->extension.toUtf8().toPercentEncoding() + '\t'
                     + QByteArray::number(it->validTillMs) + '\t' + it->eTag.toPercentEncoding()
                     + '\t' + QByteArray::number(it->touchedMs) + '\n';
        }
        if (QDir().mkpath(m_folder))
            writeAtomically(QDir(m_folder).filePath(kIndexName), index);
    }

    QStringList urlsByUseLocked() const
    {
        QStringList urls = m_objects.keys();
        std::sort(urls.begin(), urls.end(), [this](const QString &a, const QString &b) {
            const qint64 ta = m_objects[a].touchedMs;
            const qint64 tb = m_objects[b].touchedMs;
            return ta != tb ? ta < tb : a < b;
        });
        return urls;
    }

    // Drops objects unused for the stale period, then the least recently used beyond the limit.
    bool evictLocked()
    {
        const qint64 staleBefore = Clock::nowMs() - DirectusAssetCache::stalePeriodSeconds * 1000;
        QStringList gone;
        for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
            if (it->touchedMs < staleBefore)
                gone.append(it.key());
        }
        const qsizetype excess = m_objects.size() - gone.size() - DirectusAssetCache::maxObjects;
        if (excess > 0) {
            const QStringList byUse = urlsByUseLocked();
            for (qsizetype i = 0, taken = 0; taken < excess; ++i) {
                if (m_objects[byUse[i]].touchedMs >= staleBefore) {
                    gone.append(byUse[i]);
                    ++taken;
                }
            }
        }
        for (const QString &url : gone) {
            QFile::remove(filePath(url, m_objects[url].extension));
            m_objects.remove(url);
        }
        return !gone.isEmpty();
    }

    const QString m_folder;
    mutable std::mutex m_mutex;
    QHash<QString, Object> m_objects;
};

DirectusAssetCache::DirectusAssetCache(DirectusClient &client, QString baseUrl,
                                       std::shared_ptr<AssetFileStore> store)
    : m_baseUrl(std::move(baseUrl))
    , m_files(client)
    , m_store(std::move(store))
{
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
}

DirectusAssetCache::~DirectusAssetCache() = default;

std::shared_ptr<AssetFileStore> DirectusAssetCache::openStore(const QString &folder)
{
    return AssetFileStore::open(folder);
}

QString DirectusAssetCache::defaultFolder()
{
    const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    return cache.filePath(storeKey);
}

QString DirectusAssetCache::pathOf(const QString &url) const
{
    const QString prefix = m_baseUrl + QStringLiteral("/assets/");
    const QString id = url.startsWith(prefix) ? url.mid(prefix.size()) : QString();
    if (id.isEmpty())
        throw AppException(QStringLiteral("Alamat berkas bukan berkas server."));
    // The id is one segment, whatever it holds.
    return DirectusClient::path({QStringLiteral("assets"), id});
}

QByteArray DirectusAssetCache::fetch(const QString &url)
{
    const QString path = pathOf(url);
    const std::optional<AssetFileStore::Hit> cached = m_store->find(url);
    if (cached && cached->object.validTillMs > Clock::nowMs()) {
        m_store->touch(url);
        return cached->bytes;
    }
    HttpHeaders headers;
    if (cached && !cached->object.eTag.isEmpty())
        headers.append({"If-None-Match", cached->object.eTag});
    AssetFileResponse response;
    try {
        response = m_files.get(path, headers);
    } catch (const HttpException &error) {
        // Offline, the copy on the device is better than the fallback. A file the server
        // withdrew or no longer lets this user see must disappear with it.
        if (cached && isConnectionFailure(error)) {
            m_store->touch(url);
            return cached->bytes;
        }
        if (error.status() == 403 || error.status() == 404)
            m_store->forget(url);
        throw;
    }
    const int status = response.statusCode();
    if (status == 304 && cached) {
        m_store->touch(url, response.validTillMs(), response.eTag());
        return cached->bytes;
    }
    if (status < 200 || status >= 300) {
        // A redirect a portal put in the server's place: as good as offline.
        if (cached) {
            m_store->touch(url);
            return cached->bytes;
        }
        throw HttpException(status,
                            QStringLiteral("Berkas tidak dapat diunduh (HTTP %1).").arg(status));
    }
    m_store->put(url, response);
    return response.content();
}

QStringList DirectusAssetCache::cachedUrls() const
{
    return m_store->urlsByUse();
}
