#include "data/sync/unsent_writes_exception.h"

UnsentWritesException::UnsentWritesException(int pending)
    : AppException(QStringLiteral("Masih ada %1 data yang belum terkirim ke cloud. Kirim dulu "
                                  "dengan \"Coba Kirim Sekarang\", lalu sinkronkan ulang.")
                       .arg(pending))
    , m_pending(pending)
{}
