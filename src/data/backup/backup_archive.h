#pragma once

#include "foundation/utils/app_exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QBuffer;
class QuaZip;
class QuaZipFile;

// Bounds on what reading one backup archive may cost, so that a crafted archive cannot exhaust
// memory or time. Inflated bytes are counted while inflating; the sizes in the ZIP headers are
// never trusted for this.
struct BackupLimits
{
    qint64 maxEntryBytes = qint64(1) << 30; // inflated bytes of one entry
    qint64 maxTotalBytes = qint64(4) << 30; // inflated bytes of every entry read, all together
    int maxEntries = 1000;
    int maxDepth = 16; // nesting of arrays and objects in one JSON entry
    // Bytes of one row of a table entry (and of the text between two rows). Entries are parsed
    // as they inflate, so this, not the entry's size, bounds what one restore holds in memory.
    qint64 maxRowBytes = qint64(8) << 20;
    qint64 maxManifestBytes = qint64(1) << 20;
};

// The archive is not a backup this program can read: damaged, truncated, foreign or hostile.
// Nothing has been changed when it is thrown.
class BackupFormatException final : public AppException
{
public:
    explicit BackupFormatException(const QString &detail);
};

// Writes a ZIP archive into memory: flat entries, Deflate, names as UTF-8.
class BackupArchiveWriter final
{
public:
    BackupArchiveWriter();
    ~BackupArchiveWriter();
    BackupArchiveWriter(const BackupArchiveWriter &) = delete;
    BackupArchiveWriter &operator=(const BackupArchiveWriter &) = delete;

    // Starts an entry; the previous one is finished first.
    void beginEntry(const QString &name);
    void write(const QByteArray &bytes);
    // Finishes the archive and returns its bytes. Throws AppException when the encoder fails.
    [[nodiscard]] QByteArray finish();

private:
    void endEntry();

    struct State;
    std::unique_ptr<State> m_state;
};

// One entry of an open archive, inflated chunk by chunk as it is read.
class BackupEntryReader final
{
public:
    ~BackupEntryReader();
    BackupEntryReader(const BackupEntryReader &) = delete;
    BackupEntryReader &operator=(const BackupEntryReader &) = delete;

    // Up to size bytes of the entry; 0 once it is all read, and only after its size and CRC-32
    // have been checked against its header. Throws BackupFormatException.
    [[nodiscard]] qint64 read(char *data, qint64 size);

private:
    friend class BackupArchiveReader;
    BackupEntryReader(QuaZip &zip, const QString &name, quint64 headerSize, qint64 maxBytes,
                      qint64 *total, qint64 maxTotal);

    std::unique_ptr<QuaZipFile> m_file;
    QString m_name;
    quint64 m_headerSize = 0;
    qint64 m_maxBytes = 0;
    qint64 *m_total = nullptr; // the archive's running count, or none when not counted
    qint64 m_maxTotal = 0;
    qint64 m_read = 0;
    bool m_done = false;
};

// Reads a backup archive held in memory. Opening checks the directory as a whole: a name with a
// folder, a drive, "..", a backslash or a leading "/", a symbolic link, an encrypted entry, a
// name twice or more entries than the limit refuse the archive. Entries are looked up by their
// exact name and inflated into memory only, never onto disk.
class BackupArchiveReader final
{
public:
    // Throws BackupFormatException.
    BackupArchiveReader(const QByteArray &bytes, const BackupLimits &limits);
    ~BackupArchiveReader();
    BackupArchiveReader(const BackupArchiveReader &) = delete;
    BackupArchiveReader &operator=(const BackupArchiveReader &) = delete;

    [[nodiscard]] bool contains(const QString &name) const;
    // The whole entry, inflated under the per-entry limit (and the total limit when counted),
    // with its size and CRC-32 checked against its header. Throws BackupFormatException.
    [[nodiscard]] QByteArray read(const QString &name, bool countTowardsTotal = true);
    // The same, under a tighter cap of its own (the manifest).
    [[nodiscard]] QByteArray readAtMost(const QString &name, qint64 maxBytes);
    // The entry as a stream under the same limits. One entry is open at a time: the reader
    // must be gone before the archive opens another entry or is destroyed.
    [[nodiscard]] std::unique_ptr<BackupEntryReader> open(const QString &name,
                                                          bool countTowardsTotal = true);

private:
    QByteArray m_bytes;
    BackupLimits m_limits;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QuaZip> m_zip;
    QList<QString> m_names;
    qint64 m_totalRead = 0;
};

// Whether the bytes open as an archive of this program: a readable ZIP holding "manifest.json".
[[nodiscard]] bool isBackupArchive(const QByteArray &bytes);
