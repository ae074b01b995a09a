/*
 * Writes and reads flat ZIP archives held in memory. The writer streams one entry at a time into a
 * buffer, and finish() closes the archive and returns its bytes. The reader checks the list of
 * entries when it is built and then hands out a BackupEntryReader per entry, which enforces the
 * size limits on the bytes it really inflates. Failures surface as exceptions: AppException when
 * writing, BackupFormatException for an archive that breaks the rules.
 */
#include "data/backup/backup_archive.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSet>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

#include <zlib.h>

namespace {

constexpr qint64 kReadChunk = 256 * 1024;

// Names this program writes are flat, so anything path-like marks a file it did not make; such
// an archive is refused as a whole rather than having its odd entries skipped.
bool isPlainEntryName(const QString &name)
{
    // Catches a drive prefix without a slash, such as "C:data".
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // Two dots are refused anywhere in the name, so "a..b" fails as well.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String("..")) && !drive.match(name).hasMatch();
}

bool isSymbolicLink(const QuaZipFileInfo64 &info)
{
    constexpr quint32 kTypeMask = 0170000;
    constexpr quint32 kLink = 0120000;
    // Archives made on Unix keep the file mode in the upper 16 bits of the external attributes.
    // For 0xA1FF0000 the shift gives 0120777, and the mask leaves 0120000, a link.
    return info.isSymbolicLink() || ((info.externalAttr >> 16) & kTypeMask) == kLink;
}

} // namespace

BackupFormatException::BackupFormatException(const QString &detail)
    : AppException(QStringLiteral("Berkas backup tidak valid: ") + detail)
{}

struct BackupArchiveWriter::State
{
    // The order of the members matters: each one points at the one before it, and destruction runs
    // in reverse, so the entry goes before the archive, the archive before the buffer and the
    // buffer before the bytes.
    QByteArray bytes;
    QBuffer buffer{&bytes};
    QuaZip zip{&buffer};
    std::unique_ptr<QuaZipFile> entry;
};

BackupArchiveWriter::BackupArchiveWriter()
    : m_state(std::make_unique<State>())
{
    m_state->zip.setUtf8Enabled(true);
    if (!m_state->zip.open(QuaZip::mdCreate))
        throw AppException(QStringLiteral("Gagal membuat arsip backup."));
}

BackupArchiveWriter::~BackupArchiveWriter() = default;

void BackupArchiveWriter::beginEntry(const QString &name)
{
    // Finishes the previous entry first, as the archive can take data for just one at a time.
    endEntry();
    m_state->entry = std::make_unique<QuaZipFile>(&m_state->zip);
    if (!m_state->entry->open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION)) {
        throw AppException(QStringLiteral("Gagal membuat arsip backup: ") + name);
    }
}

void BackupArchiveWriter::write(const QByteArray &bytes)
{
    // Writing before beginEntry() or after endEntry() throws, and so does a short write.
    if (!m_state->entry || m_state->entry->write(bytes) != bytes.size())
        throw AppException(QStringLiteral("Gagal menulis arsip backup."));
}

void BackupArchiveWriter::endEntry()
{
    if (!m_state->entry)
        return;
    // Closing flushes the compressed data and records the entry's size and CRC, so the error is
    // read after it. The entry is dropped before a throw, which keeps a later endEntry() from
    // closing it again.
    m_state->entry->close();
    const int error = m_state->entry->getZipError();
    m_state->entry.reset();
    if (error != UNZ_OK)
        throw AppException(QStringLiteral("Gagal menulis arsip backup."));
}

QByteArray BackupArchiveWriter::finish()
{
    endEntry();
    // Closing writes the central directory; without it the bytes are not a complete ZIP.
    m_state->zip.close();
    if (m_state->zip.getZipError() != UNZ_OK || m_state->bytes.isEmpty())
        throw AppException(QStringLiteral("Gagal membuat arsip backup."));
    return m_state->bytes;
}

// The buffer reads from the member m_bytes rather than the argument, so the caller's array need
// not outlive the reader.
BackupArchiveReader::BackupArchiveReader(const QByteArray &bytes, const BackupLimits &limits)
    : m_bytes(bytes)
    , m_limits(limits)
    , m_buffer(std::make_unique<QBuffer>(&m_bytes))
    , m_zip(std::make_unique<QuaZip>(m_buffer.get()))
{
    if (!m_zip->open(QuaZip::mdUnzip))
        throw BackupFormatException(QStringLiteral("bukan arsip ZIP yang utuh."));
    // Checked before the list is built, so an oversized count is refused without loading the
    // details of its entries. The list's real length is checked again below.
    if (m_zip->getEntriesCount() > m_limits.maxEntries)
        throw BackupFormatException(QStringLiteral("terlalu banyak isi."));
    const QList<QuaZipFileInfo64> entries = m_zip->getFileInfoList64();
    if (m_zip->getZipError() != UNZ_OK)
        throw BackupFormatException(QStringLiteral("daftar isi rusak."));
    if (entries.size() > m_limits.maxEntries)
        throw BackupFormatException(QStringLiteral("terlalu banyak isi."));
    QSet<QString> seen;
    for (const QuaZipFileInfo64 &info : entries) {
        if (!isPlainEntryName(info.name))
            throw BackupFormatException(QStringLiteral("nama isi tidak sah: ") + info.name);
        if (isSymbolicLink(info))
            throw BackupFormatException(QStringLiteral("tautan simbolik: ") + info.name);
        // Bit 0 of the flags marks an encrypted entry in the ZIP format.
        if (info.flags & 1)
            throw BackupFormatException(QStringLiteral("isi terenkripsi: ") + info.name);
        // Entries are looked up by name, so a second one with the same name would make it unclear
        // which is read.
        if (seen.contains(info.name))
            throw BackupFormatException(QStringLiteral("nama isi ganda: ") + info.name);
        seen.insert(info.name);
        m_names.append(info.name);
    }
}

BackupArchiveReader::~BackupArchiveReader()
{
    m_zip->close();
}

bool BackupArchiveReader::contains(const QString &name) const
{
    return m_names.contains(name);
}

// Reads the archive's current entry, so open() must select it first. The archive and the total
// belong to the BackupArchiveReader, which therefore has to outlive this object. A null total
// means that the entry does not count towards the shared limit.
BackupEntryReader::BackupEntryReader(QuaZip &zip, const QString &name, quint64 headerSize,
                                     qint64 maxBytes, qint64 *total, qint64 maxTotal)
    : m_file(std::make_unique<QuaZipFile>(&zip))
    , m_name(name)
    , m_headerSize(headerSize)
    , m_maxBytes(maxBytes)
    , m_total(total)
    , m_maxTotal(maxTotal)
{
    if (!m_file->open(QIODevice::ReadOnly))
        throw BackupFormatException(QStringLiteral("isi tidak dapat dibuka: ") + name);
}

BackupEntryReader::~BackupEntryReader()
{
    if (m_file->isOpen())
        m_file->close();
}

// Returns the number of bytes read, or 0 at the end. Size and CRC are verified on the call that
// reaches the end, so a caller who stops earlier has unverified data.
qint64 BackupEntryReader::read(char *data, qint64 size)
{
    if (m_done || size <= 0)
        return 0;
    const qint64 got = m_file->read(data, size);
    if (got < 0)
        throw BackupFormatException(QStringLiteral("isi rusak: ") + m_name);
    if (got == 0) {
        m_done = true;
        // The inflater stops at the header's size, so a stream that ends early shows as a short
        // count, and the CRC is only compared once the whole entry has been read.
        if (quint64(m_read) != m_headerSize)
            throw BackupFormatException(QStringLiteral("ukuran isi tidak cocok: ") + m_name);
        // The CRC result is available only after closing, so the order of these two steps matters.
        m_file->close();
        if (m_file->getZipError() != UNZ_OK)
            throw BackupFormatException(QStringLiteral("CRC isi tidak cocok: ") + m_name);
        return 0;
    }
    // Counts inflated bytes, not the size the header claims. With a limit of 100, two reads of 64
    // give 128 and the second throws; exactly 100 passes.
    m_read += got;
    if (m_read > m_maxBytes)
        throw BackupFormatException(QStringLiteral("isi terlalu besar: ") + m_name);
    if (m_total) {
        *m_total += got;
        if (*m_total > m_maxTotal)
            throw BackupFormatException(QStringLiteral("arsip terlalu besar."));
    }
    return got;
}

std::unique_ptr<BackupEntryReader> BackupArchiveReader::open(const QString &name,
                                                             bool countTowardsTotal)
{
    // The match is case-sensitive, and it moves the archive to the entry that the calls below work
    // on.
    if (!contains(name) || !m_zip->setCurrentFile(name, QuaZip::csSensitive))
        throw BackupFormatException(QStringLiteral("isi tidak ditemukan: ") + name);
    QuaZipFileInfo64 info;
    if (!m_zip->getCurrentFileInfo(&info))
        throw BackupFormatException(QStringLiteral("isi rusak: ") + name);
    return std::unique_ptr<BackupEntryReader>(
        new BackupEntryReader(*m_zip, name, info.uncompressedSize, m_limits.maxEntryBytes,
                              countTowardsTotal ? &m_totalRead : nullptr, m_limits.maxTotalBytes));
}

QByteArray BackupArchiveReader::read(const QString &name, bool countTowardsTotal)
{
    const std::unique_ptr<BackupEntryReader> entry = open(name, countTowardsTotal);
    QByteArray content;
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    // Runs until read() returns 0, since that last call does the size and CRC checks.
    while (const qint64 got = entry->read(chunk.data(), chunk.size()))
        content.append(chunk.constData(), got);
    return content;
}

QByteArray BackupArchiveReader::readAtMost(const QString &name, qint64 maxBytes)
{
    const std::unique_ptr<BackupEntryReader> entry = open(name);
    QByteArray content;
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    while (const qint64 got = entry->read(chunk.data(), chunk.size())) {
        // Tested before appending, so the content does not grow past maxBytes. This limit comes on
        // top of those that the entry reader applies.
        if (content.size() + got > maxBytes)
            throw BackupFormatException(QStringLiteral("isi terlalu besar: ") + name);
        content.append(chunk.constData(), got);
    }
    return content;
}

// Tells whether the bytes pass the reader's checks and hold a manifest that can be read within its
// limit. The manifest's content is not parsed. Just format errors become false; other exceptions
// reach the caller.
bool isBackupArchive(const QByteArray &bytes)
{
    try {
        BackupArchiveReader reader(bytes, BackupLimits{});
        if (!reader.contains(QStringLiteral("manifest.json")))
            return false;
        (void)reader.readAtMost(QStringLiteral("manifest.json"), BackupLimits{}.maxManifestBytes);
        return true;
    } catch (const BackupFormatException &) {
        return false;
    }
}
