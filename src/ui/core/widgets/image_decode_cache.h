#pragma once

#include "application/core/providers/provider_container.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// Base64 picture texts and their bytes, shared by every product image so that a text is decoded
// once, and a text that gives no bytes is never decoded again. Used on the GUI thread only.
class ImageDecodeCache final
{
public:
    // Past this many entries the cache is emptied before the next one is stored.
    static constexpr int maxEntries = 200;

    // The bytes of `text` read as base64, or none when it is not base64 or gives zero bytes.
    [[nodiscard]] std::optional<QByteArray> decode(const QString &text);

    [[nodiscard]] int size() const { return int(m_entries.size()); }
    // How many texts were actually decoded (not served from the cache).
    [[nodiscard]] int decodeCount() const { return m_decodes; }

private:
    QHash<QString, QByteArray> m_entries; // an empty value marks "no bytes"
    int m_decodes = 0;
};

extern const Provider<std::shared_ptr<ImageDecodeCache>> imageDecodeCacheProvider;
