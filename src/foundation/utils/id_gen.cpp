#include "foundation/utils/id_gen.h"

#include <QRandomGenerator>

namespace {

QString formatted(const quint8 (&bytes)[16])
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += QLatin1Char('-');
        out += QLatin1Char(hex[bytes[i] >> 4]);
        out += QLatin1Char(hex[bytes[i] & 0x0f]);
    }
    return out;
}

void randomV4(quint8 (&bytes)[16])
{
    // QRandomGenerator::system() draws from the operating system's secure source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes), 4);
    bytes[6] = quint8((bytes[6] & 0x0f) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3f) | 0x80);
}

} // namespace

QString IdGen::v4()
{
    quint8 bytes[16];
    randomV4(bytes);
    return formatted(bytes);
}

QStringList IdGen::v4Run(qsizetype count)
{
    QStringList ids;
    if (count <= 0)
        return ids;
    ids.reserve(count);
    quint8 bytes[16];
    randomV4(bytes);
    // The version and variant bits lie in the first half: counting in the last four bytes
    // keeps every id a version 4 UUID.
    quint32 tail = quint32(bytes[12]) << 24 | quint32(bytes[13]) << 16 | quint32(bytes[14]) << 8
                   | quint32(bytes[15]);
    for (qsizetype i = 0; i < count; ++i, ++tail) {
        bytes[12] = quint8(tail >> 24);
        bytes[13] = quint8(tail >> 16);
        bytes[14] = quint8(tail >> 8);
        bytes[15] = quint8(tail);
        ids << formatted(bytes);
    }
    return ids;
}
