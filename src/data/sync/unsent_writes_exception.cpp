/*
 * Words the refusal of a re-sync from two counts, and keeps the counts beside the text for
 * callers.
 */
#include "data/sync/unsent_writes_exception.h"

namespace {

QString textOf(int pending, int refused)
{
    // pending already includes refused, so the two are not added: 5 and 2 read as five unsent, two
    // of them refused.
    if (refused > 0) {
        return QStringLiteral("Masih ada %1 data yang belum terkirim ke cloud, %2 di antaranya "
                              "ditolak server. Kirim ulang atau buang dulu dari antrean, lalu "
                              "sinkronkan ulang.")
            .arg(pending)
            .arg(refused);
    }
    return QStringLiteral("Masih ada %1 data yang belum terkirim ke cloud. Kirim dulu dengan "
                          "\"Coba Kirim Sekarang\", lalu sinkronkan ulang.")
        .arg(pending);
}

} // namespace

UnsentWritesException::UnsentWritesException(int pending, int refused)
    : AppException(textOf(pending, refused))
    , m_pending(pending)
    , m_refused(refused)
{}
