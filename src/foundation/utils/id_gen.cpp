#include "foundation/utils/id_gen.h"

#include <QRandomGenerator>

#include <mutex>

namespace {

QString formatted(const unsigned char (&bytes)[16])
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

void randomV4(unsigned char (&bytes)[16])
{
    // QRandomGenerator::system() draws from the operating system's secure source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes), 4);
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
}

// The process's run. The version and variant bits lie in the first half: counting in the last
// four bytes keeps every id a version 4 UUID.
class Run
{
public:
    QString next()
    {
        const std::lock_guard lock(m_mutex);
        if (m_left == 0) {
            randomV4(m_bytes);
            // Room to count before the last four bytes wrap: below half of it is drawn again.
            m_bytes[12] &= 0x7f;
            m_left = 0xffffffffu
                     - (quint32(m_bytes[12]) << 24 | quint32(m_bytes[13]) << 16
                        | quint32(m_bytes[14]) << 8 | quint32(m_bytes[15]));
        }
        const QString id = formatted(m_bytes);
        for (int i = 15; i >= 12 && ++m_bytes[i] == 0; --i) {
        }
        --m_left;
        return id;
    }

private:
    std::mutex m_mutex;
    unsigned char m_bytes[16]{};
    quint32 m_left = 0;
};

Run &processRun()
{
    static Run run;
    return run;
}

} // namespace

QString IdGen::v4()
{
    unsigned char bytes[16];
    randomV4(bytes);
    return formatted(bytes);
}

QString IdGen::V4Run::next()
{
    return processRun().next();
}

QStringList IdGen::v4Run(qsizetype count)
{
    QStringList ids;
    if (count <= 0)
        return ids;
    ids.reserve(count);
    V4Run run;
    for (qsizetype i = 0; i < count; ++i)
        ids << run.next();
    return ids;
}
