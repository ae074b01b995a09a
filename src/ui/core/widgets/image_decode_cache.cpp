/*
 * Decodes base64 texts and remembers each outcome under the text itself, failures included, so a
 * repeated text is answered by the lookup alone.
 */
#include "ui/core/widgets/image_decode_cache.h"

std::optional<QByteArray> ImageDecodeCache::decode(const QString &text)
{
    const auto found = m_entries.constFind(text);
    if (found != m_entries.constEnd()) {
        if (found->isEmpty())
            return std::nullopt;
        return *found;
    }
    ++m_decodes;
    // Stays empty when decoding fails, which is the mark the lookup above reads as "no bytes".
    QByteArray bytes;
    // Latin-1 maps any other character to '?', which is not base64 either.
    const auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result)
        bytes = *result;
    // Cleared before the insert, so the newest entry survives.
    if (m_entries.size() > maxEntries)
        m_entries.clear();
    m_entries.insert(text, bytes);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

const Provider<std::shared_ptr<ImageDecodeCache>>
    imageDecodeCacheProvider(QStringLiteral("imageDecodeCacheProvider"),
                             [](ProviderRef &) { return std::make_shared<ImageDecodeCache>(); });
