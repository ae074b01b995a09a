#include "data/backup/backup_service.h"

#include "foundation/utils/json.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/local_wipe_tables.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/schema_upkeep.h"
#include "data/local/seed_service.h"
#include "data/local/sql_value.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <istream>
#include <limits>
#include <map>
#include <optional>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const QString kManifest = QStringLiteral("manifest.json");
constexpr qsizetype kFlushBytes = 1 << 20;

QString entryName(const QString &table)
{
    return table + QStringLiteral(".json");
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Writes one table as a JSON array of row objects, keys in column order, and returns the rows.
// The values are encoded by the JSON library's own serializer (reals keep their ".0", text
// stays raw UTF-8); only the braces, commas and the column keys, encoded once per table, are
// joined here, so that the hundreds of thousands of rows of a large shop do not each build and
// dump a document of their own.
qint64 writeTableEntry(DatabaseConnection &connection, const QString &table,
                       BackupArchiveWriter &writer)
{
    Statement rows = connection.prepare(QStringLiteral("SELECT * FROM ") + quoted(table));
    std::vector<std::string> keys;
    for (int column = 0; column < rows.columnCount(); ++column)
        keys.push_back(Json(rows.columnName(column).toStdString()).dump() + ':');
    // A stock row without a branch is written without the key, as older releases read it.
    const int omitWhenNull =
        table == QLatin1String("stocks")
            ? int(std::find(keys.begin(), keys.end(), "\"branch\":") - keys.begin())
            : -1;
    std::string out;
    out.reserve(size_t(kFlushBytes) + 64 * 1024);
    nlohmann::detail::serializer<Json> values(nlohmann::detail::output_adapter<char>(out), ' ',
                                              Json::error_handler_t::replace);
    out += '[';
    qint64 count = 0;
    while (rows.step()) {
        if (count > 0)
            out += ',';
        out += '{';
        bool first = true;
        for (int column = 0; column < int(keys.size()); ++column) {
            const SqlValue::Type type = rows.type(column);
            if (column == omitWhenNull && type == SqlValue::Type::Null)
                continue;
            if (!first)
                out += ',';
            first = false;
            out += keys[size_t(column)];
            switch (type) {
            case SqlValue::Type::Null:
                out += "null";
                break;
            case SqlValue::Type::Integer:
                out += std::to_string(rows.int64(column));
                break;
            case SqlValue::Type::Real:
                values.dump(Json(rows.real(column)), false, false, 0);
                break;
            case SqlValue::Type::Text: {
                const QByteArray text = rows.utf8(column);
                values.dump(Json(std::string(text.constData(), size_t(text.size()))), false, false,
                            0);
                break;
            }
            }
        }
        out += '}';
        ++count;
        if (qsizetype(out.size()) >= kFlushBytes) {
            writer.write(QByteArray::fromRawData(out.data(), qsizetype(out.size())));
            out.clear();
        }
    }
    out += ']';
    writer.write(QByteArray::fromRawData(out.data(), qsizetype(out.size())));
    return count;
}

[[noreturn]] void refuse(const QString &detail)
{
    throw BackupFormatException(detail);
}

[[noreturn]] void refuseAsOtherTenant()
{
    throw AppException(QStringLiteral(
        "Backup ini milik akun/langganan lain — tidak dapat dipulihkan ke akun ini."));
}

constexpr qint64 kStreamChunk = 64 * 1024;

// Hands one entry to the JSON parser as it inflates. The parser keeps the text of the token it
// is reading (and the blanks before it), so a stretch longer than the row limit between two
// row boundaries is refused: neither one huge value nor padding makes memory follow the entry.
class EntryStreamBuf final : public std::streambuf
{
public:
    EntryStreamBuf(BackupEntryReader &entry, QString name, qint64 maxRowBytes)
        : m_entry(entry)
        , m_name(std::move(name))
        , m_maxRowBytes(maxRowBytes)
        , m_buffer(size_t(kStreamChunk))
    {}

    // A row starts or ends at the byte just read.
    void markRow() { m_mark = consumed(); }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (consumed() - m_mark > m_maxRowBytes)
            refuse(QStringLiteral("baris terlalu besar: ") + m_name);
        const qint64 got = m_entry.read(m_buffer.data(), qint64(m_buffer.size()));
        if (got == 0)
            return traits_type::eof();
        m_delivered += got;
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    [[nodiscard]] qint64 consumed() const { return m_delivered - qint64(egptr() - gptr()); }

    BackupEntryReader &m_entry;
    QString m_name;
    qint64 m_maxRowBytes;
    std::vector<char> m_buffer;
    qint64 m_delivered = 0;
    qint64 m_mark = 0;
};

// What a column of the table accepts: numbers (and booleans) only for INTEGER and REAL ones.
enum class ColumnKind { Numeric, Other };

struct TableColumn
{
    std::string name;
    ColumnKind kind = ColumnKind::Other;
};

ColumnKind kindOfDeclaredType(const QString &declared)
{
    const QString type = declared.toUpper();
    const bool numeric = type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL"))
                         || type.contains(QLatin1String("FLOA"))
                         || type.contains(QLatin1String("DOUB"));
    return numeric ? ColumnKind::Numeric : ColumnKind::Other;
}

// One value of a restored row, as it is bound: the column it fills and the SQL value.
struct BackupCell
{
    int column = -1;
    SqlValue::Type type = SqlValue::Type::Null;
    qint64 integer = 0;
    double real = 0;
    std::string text; // UTF-8
};

// Walks one table entry event by event: the whole entry must be an array of objects nested no
// deeper than the limit. It hands over each row as it closes, holding only the keys that name
// one of the table's columns, in the order of their first appearance (a key given twice keeps
// its last value). A text or a nested value for a numeric column, or more rows than the
// manifest counts, refuses the entry at once.
class TableEntrySax final : public nlohmann::json_sax<Json>
{
public:
    using RowHandler = std::function<void(const std::vector<BackupCell> &row)>;

    TableEntrySax(QString table, int maxDepth, const std::vector<TableColumn> &columns,
                  RowHandler onRow, EntryStreamBuf *stream, std::optional<qint64> expectedRows)
        : m_table(std::move(table))
        , m_entry(entryName(m_table))
        , m_maxDepth(maxDepth)
        , m_onRow(std::move(onRow))
        , m_stream(stream)
        , m_expectedRows(expectedRows)
        , m_slots(columns.size(), -1)
    {
        for (size_t i = 0; i < columns.size(); ++i) {
            m_columns.emplace(columns[i].name, int(i));
            m_kinds.push_back(columns[i].kind);
            m_names.push_back(columns[i].name);
        }
    }

    [[nodiscard]] qint64 rows() const { return m_rows; }

    bool null() override
    {
        return scalar([](BackupCell &) {}, [] { return Json(nullptr); });
    }
    bool boolean(bool v) override
    {
        return scalar([v](BackupCell &cell) { setInteger(cell, v ? 1 : 0); },
                      [v] { return Json(v); });
    }
    bool number_integer(number_integer_t v) override
    {
        return scalar([v](BackupCell &cell) { setInteger(cell, v); }, [v] { return Json(v); });
    }
    bool number_unsigned(number_unsigned_t v) override
    {
        return scalar(
            [v](BackupCell &cell) {
                if (v > number_unsigned_t(std::numeric_limits<qint64>::max()))
                    setReal(cell, double(v));
                else
                    setInteger(cell, qint64(v));
            },
            [v] { return Json(v); });
    }
    bool number_float(number_float_t v, const string_t &) override
    {
        return scalar([v](BackupCell &cell) { setReal(cell, v); }, [v] { return Json(v); });
    }
    bool string(string_t &v) override
    {
        return scalar(
            [&v](BackupCell &cell) {
                cell.type = SqlValue::Type::Text;
                cell.text = std::move(v);
            },
            [&v] { return Json(std::move(v)); });
    }
    bool binary(binary_t &) override { refuse(shapeError()); }

    bool start_object(std::size_t) override
    {
        enter();
        if (m_depth == 1)
            refuse(shapeError());
        if (m_depth == 2) {
            startRow();
            return true;
        }
        openNested('{');
        return true;
    }
    bool key(string_t &name) override
    {
        if (m_depth == 2) {
            const auto found = m_columns.find(name);
            m_column = found == m_columns.end() ? -1 : found->second;
        } else if (m_building) {
            separate();
            m_nestedText +=
                Json(std::move(name)).dump(-1, ' ', false, Json::error_handler_t::replace);
            m_nestedText += ':';
            m_afterKey = true;
        }
        return true;
    }
    bool end_object() override
    {
        if (m_depth == 2) {
            ++m_rows;
            if (m_expectedRows && m_rows > *m_expectedRows)
                refuse(QStringLiteral("jumlah baris tidak cocok: ") + m_table);
            m_onRow(m_cells);
            if (m_stream)
                m_stream->markRow();
        } else {
            closeNested('}');
        }
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        enter();
        if (m_depth == 1)
            return true;
        if (m_depth == 2)
            refuse(shapeError());
        openNested('[');
        return true;
    }
    bool end_array() override
    {
        if (m_depth > 2)
            closeNested(']');
        --m_depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        refuse(QStringLiteral("JSON atau UTF-8 tidak sah: ") + m_entry);
    }

private:
    [[nodiscard]] QString shapeError() const
    {
        return QStringLiteral("bukan daftar objek: ") + m_entry;
    }
    static void setInteger(BackupCell &cell, qint64 v)
    {
        cell.type = SqlValue::Type::Integer;
        cell.integer = v;
    }
    static void setReal(BackupCell &cell, double v)
    {
        cell.type = SqlValue::Type::Real;
        cell.real = v;
    }

    void enter()
    {
        if (++m_depth > m_maxDepth)
            refuse(QStringLiteral("susunan terlalu dalam: ") + m_entry);
    }

    void startRow()
    {
        if (m_stream)
            m_stream->markRow();
        for (const BackupCell &cell : m_cells)
            m_slots[size_t(cell.column)] = -1;
        m_cells.clear();
        m_column = -1;
    }

    // A numeric column takes numbers, booleans and null; text there is a damaged value.
    void checkKind(const BackupCell &cell) const
    {
        if (cell.type == SqlValue::Type::Text
            && m_kinds[size_t(cell.column)] == ColumnKind::Numeric) {
            refuse(QStringLiteral("nilai tidak sesuai jenis kolom: ") + m_table + QLatin1Char('.')
                   + QString::fromStdString(m_names[size_t(cell.column)]));
        }
    }

    // The cell of the current key's column, reset; the first key of a column places it.
    BackupCell &cell()
    {
        int &slot = m_slots[size_t(m_column)];
        if (slot < 0) {
            slot = int(m_cells.size());
            m_cells.emplace_back();
        }
        BackupCell &target = m_cells[size_t(slot)];
        target = BackupCell();
        target.column = m_column;
        return target;
    }

    template<typename Set, typename Make>
    bool scalar(Set set, Make make)
    {
        if (m_depth < 2)
            refuse(shapeError());
        if (m_depth == 2) {
            if (m_column >= 0) {
                BackupCell &target = cell();
                set(target);
                checkKind(target);
            }
        } else if (m_building) {
            separate();
            m_nestedText += make().dump(-1, ' ', false, Json::error_handler_t::replace);
        }
        return true;
    }

    // A nested array or object of a known column is kept as its JSON text, written as it is
    // read rather than built as a document first.
    void separate()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (!m_firstInLevel.empty() && !m_firstInLevel.back())
            m_nestedText += ',';
        if (!m_firstInLevel.empty())
            m_firstInLevel.back() = false;
    }
    void openNested(char bracket)
    {
        if (m_depth == 3) {
            m_building = m_column >= 0;
            m_nestedText.clear();
            m_firstInLevel.clear();
            m_afterKey = false;
        }
        if (!m_building)
            return;
        separate();
        m_nestedText += bracket;
        m_firstInLevel.push_back(true);
    }
    void closeNested(char bracket)
    {
        if (!m_building)
            return;
        m_nestedText += bracket;
        m_firstInLevel.pop_back();
        if (!m_firstInLevel.empty())
            return;
        m_building = false;
        BackupCell &target = cell();
        target.type = SqlValue::Type::Text;
        target.text = std::move(m_nestedText);
        m_nestedText.clear();
        checkKind(target);
    }

    QString m_table;
    QString m_entry;
    int m_maxDepth;
    RowHandler m_onRow;
    EntryStreamBuf *m_stream;
    std::optional<qint64> m_expectedRows;
    std::unordered_map<std::string, int> m_columns;
    std::vector<ColumnKind> m_kinds;
    std::vector<std::string> m_names;
    std::vector<int> m_slots; // per column: its index in m_cells, or -1
    std::vector<BackupCell> m_cells;
    int m_depth = 0;
    int m_column = -1; // the column of the current row key, -1 when it names none
    qint64 m_rows = 0;
    bool m_building = false;
    bool m_afterKey = false;
    std::string m_nestedText;
    std::vector<bool> m_firstInLevel; // per open nested level: nothing written in it yet
};

void bindCell(Statement &insert, int index, const BackupCell &cell)
{
    switch (cell.type) {
    case SqlValue::Type::Null:
        insert.bind(index, SqlValue());
        break;
    case SqlValue::Type::Integer:
        insert.bind(index, SqlValue(cell.integer));
        break;
    case SqlValue::Type::Real:
        insert.bind(index, SqlValue(cell.real));
        break;
    case SqlValue::Type::Text:
        insert.bind(index,
                    SqlValue(QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size()))));
        break;
    }
}

// Fills one emptied table from its entry while the entry inflates: each row is checked and
// inserted as it closes, so memory holds one row, not the entry. Only column names PRAGMA
// table_info gives reach the SQL; every value is bound. One prepared insert per list of columns:
// the rows of one table nearly always share it. Throws BackupFormatException; the caller's
// transaction then rolls every table back.
void insertRows(DatabaseConnection &connection, BackupArchiveReader &archive, const QString &table,
                std::optional<qint64> expectedRows, const BackupLimits &limits)
{
    std::vector<TableColumn> columns;
    for (const ResultRow &column :
         connection.select(QStringLiteral("PRAGMA table_info(") + quoted(table) + ')')) {
        columns.push_back({column.value(QStringLiteral("name")).toText().toStdString(),
                           kindOfDeclaredType(column.value(QStringLiteral("type")).toText())});
    }

    std::map<std::vector<int>, Statement> inserts;
    std::vector<int> signature;
    std::vector<int> lastSignature;
    Statement *last = nullptr;
    const auto insertRow = [&](const std::vector<BackupCell> &row) {
        if (row.empty())
            return;
        signature.clear();
        for (const BackupCell &cell : row)
            signature.push_back(cell.column);
        if (!last || signature != lastSignature) {
            auto found = inserts.find(signature);
            if (found == inserts.end()) {
                QStringList keys;
                for (const int column : signature)
                    keys.append(quoted(QString::fromStdString(columns[size_t(column)].name)));
                const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoted(table), keys.join(QLatin1Char(',')),
                                             sqlPlaceholders(signature.size()));
                found = inserts.emplace(signature, connection.prepare(sql)).first;
            }
            last = &found->second;
            lastSignature = signature;
        }
        last->reset();
        for (size_t i = 0; i < row.size(); ++i)
            bindCell(*last, int(i) + 1, row[i]);
        last->exec();
    };

    const QString entry = entryName(table);
    const std::unique_ptr<BackupEntryReader> reader = archive.open(entry);
    EntryStreamBuf stream(*reader, entry, limits.maxRowBytes);
    std::istream input(&stream);
    TableEntrySax sax(table, limits.maxDepth, columns, insertRow, &stream, expectedRows);
    if (!Json::sax_parse(input, &sax))
        refuse(QStringLiteral("JSON tidak sah: ") + entry);
    // The parser stops at the end of the entry, which is where its size and CRC are checked;
    // reading on makes sure that check has run.
    char rest = 0;
    if (reader->read(&rest, 1) != 0)
        refuse(QStringLiteral("JSON tidak sah: ") + entry);
    if (expectedRows && sax.rows() != *expectedRows)
        refuse(QStringLiteral("jumlah baris tidak cocok: ") + table);
}

struct Manifest
{
    std::optional<QString> subscription;
    std::optional<qint64> schemaVersion;
    bool schemaVersionValid = true;
    std::map<QString, qint64> tables;
};

// Reads the manifest's keys event by event; anything of the wrong kind refuses the archive.
class ManifestSax final : public nlohmann::json_sax<Json>
{
public:
    explicit ManifestSax(int maxDepth)
        : m_maxDepth(maxDepth)
    {}

    Manifest manifest;

    bool null() override { return scalar(Kind::Null, 0, {}); }
    bool boolean(bool) override { return scalar(Kind::Other, 0, {}); }
    bool number_integer(number_integer_t v) override { return scalar(Kind::Integer, v, {}); }
    bool number_unsigned(number_unsigned_t v) override
    {
        if (v > number_unsigned_t(std::numeric_limits<qint64>::max()))
            return scalar(Kind::Other, 0, {});
        return scalar(Kind::Integer, qint64(v), {});
    }
    bool number_float(number_float_t, const string_t &) override
    {
        return scalar(Kind::Other, 0, {});
    }
    bool string(string_t &v) override { return scalar(Kind::String, 0, v); }
    bool binary(binary_t &) override { refuse(QStringLiteral("manifest tidak sah.")); }
    bool start_object(std::size_t) override
    {
        enter();
        if (m_depth == 2 && m_key == "tables")
            m_inTables = true;
        else if ((m_depth == 2 && isKnownKey()) || (m_depth == 3 && m_inTables))
            invalid();
        return true;
    }
    bool key(string_t &name) override
    {
        if (m_depth == 1)
            m_key = name;
        else if (m_depth == 2 && m_inTables)
            m_tableKey = name;
        return true;
    }
    bool end_object() override
    {
        if (m_depth == 2)
            m_inTables = false;
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        enter();
        if (m_depth == 1 || (m_depth == 2 && isKnownKey()) || (m_depth == 3 && m_inTables))
            invalid();
        return true;
    }
    bool end_array() override
    {
        --m_depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        refuse(QStringLiteral("manifest bukan JSON atau UTF-8 yang sah."));
    }

private:
    enum class Kind { Null, Integer, String, Other };

    [[noreturn]] static void invalid() { refuse(QStringLiteral("manifest tidak sah.")); }
    [[nodiscard]] bool isKnownKey() const
    {
        return m_key == "schemaVersion" || m_key == "subscription" || m_key == "tables";
    }
    void enter()
    {
        if (++m_depth > m_maxDepth)
            refuse(QStringLiteral("manifest terlalu dalam."));
    }

    bool scalar(Kind kind, qint64 number, const std::string &text)
    {
        if (m_depth == 0)
            invalid(); // the manifest must be an object
        if (m_depth == 1) {
            if (m_key == "schemaVersion") {
                manifest.schemaVersion =
                    kind == Kind::Integer ? std::optional(number) : std::nullopt;
                manifest.schemaVersionValid = kind == Kind::Integer;
            } else if (m_key == "subscription") {
                if (kind == Kind::String)
                    manifest.subscription = QString::fromStdString(text);
                else if (kind == Kind::Null)
                    manifest.subscription.reset();
                else
                    invalid();
            } else if (m_key == "tables") {
                invalid();
            }
        } else if (m_depth == 2 && m_inTables) {
            if (kind != Kind::Integer || number < 0)
                invalid();
            manifest.tables[QString::fromStdString(m_tableKey)] = number;
        }
        return true;
    }

    int m_maxDepth;
    int m_depth = 0;
    bool m_inTables = false;
    std::string m_key;
    std::string m_tableKey;
};

Manifest readManifest(const QByteArray &bytes, int maxDepth)
{
    ManifestSax sax(maxDepth);
    if (!Json::sax_parse(bytes.cbegin(), bytes.cend(), &sax))
        refuse(QStringLiteral("manifest tidak sah."));
    return sax.manifest;
}

// Deletes every row. The WHERE keeps SQLite from truncating the table, which its update hook
// does not report: the commit then names this table, and every read of it learns of the restore.
void emptyTable(DatabaseConnection &connection, const QString &table)
{
    connection.execute(QStringLiteral("DELETE FROM ") + quoted(table) + QStringLiteral(" WHERE 1"));
}

} // namespace

BackupService::BackupService(DatabaseContext &db, BackupLimits limits, BackupProbe probe)
    : m_db(db)
    , m_limits(limits)
    , m_probe(std::move(probe))
{}

const QStringList &BackupService::tables()
{
    static const QStringList names = [] {
        QStringList list;
        for (const TableName table : LocalWipe::businessTables)
            list.append(QString::fromLatin1(table.sql()));
        return list;
    }();
    return names;
}

const QStringList &BackupService::clearedTables()
{
    static const QStringList names{
        QStringLiteral("loyalty_checkouts"),       QStringLiteral("loyalty_transactions"),
        QStringLiteral("loyalty_accounts"),        QStringLiteral("loyalty_programs"),
        QStringLiteral("order_attachments"),       QStringLiteral("job_status_logs"),
        QStringLiteral("production_materials"),    QStringLiteral("productions"),
        QStringLiteral("production_recipe_items"), QStringLiteral("production_recipes"),
    };
    return names;
}

QByteArray BackupService::exportArchive(const QString &tenantId)
{
    DatabaseConnection &connection = m_db.connection();
    BackupArchiveWriter writer;
    Json counts = Json::object();
    // One transaction: a sale committed while the export runs is in every entry or in none.
    connection.transaction([&] {
        for (const QString &table : tables()) {
            writer.beginEntry(entryName(table));
            counts[table.toStdString()] = writeTableEntry(connection, table, writer);
            if (m_probe.afterTableRead)
                m_probe.afterTableRead(table);
        }
    });
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    Json manifest = Json::object();
    manifest["schemaVersion"] = schemaVersion;
    manifest["createdAt"] = backupCreatedAt(micros);
    manifest["subscription"] = tenantId;
    manifest["tables"] = std::move(counts);
    writer.beginEntry(kManifest);
    writer.write(QByteArray::fromStdString(manifest.dump(-1, ' ', false)));
    return writer.finish();
}

BackupRestoreResult BackupService::restore(const QByteArray &bytes, const QString &tenantId)
{
    assertLoyaltySettled(m_db);
    BackupArchiveReader archive(bytes, m_limits);

    // Everything below up to the transaction only reads: a refusal here changes nothing. An
    // archive that does not name its tenant cannot show that it is this one's, so it is refused
    // exactly as another tenant's.
    if (!archive.contains(kManifest))
        refuseAsOtherTenant();
    const Manifest manifest =
        readManifest(archive.readAtMost(kManifest, m_limits.maxManifestBytes), m_limits.maxDepth);
    if (!manifest.subscription || manifest.subscription->isEmpty()
        || *manifest.subscription != tenantId) {
        refuseAsOtherTenant();
    }
    if (!manifest.schemaVersionValid || !manifest.schemaVersion || *manifest.schemaVersion < 1
        || *manifest.schemaVersion > schemaVersion) {
        refuse(QStringLiteral("versi skema tidak didukung."));
    }
    for (const auto &[table, count] : manifest.tables) {
        if (!tables().contains(table) || !archive.contains(entryName(table)))
            refuse(QStringLiteral("tabel hilang dari arsip: ") + table);
    }
    QStringList present;
    for (const QString &table : tables()) {
        if (archive.contains(entryName(table)))
            present.append(table);
    }
    if (present.isEmpty())
        refuse(QStringLiteral("tidak ada tabel backup di dalam arsip."));

    // Entries are checked as they are inserted; any refusal rolls the whole restore back.
    DatabaseConnection &connection = m_db.connection();
    connection.transaction([&] {
        // Checked again under the write lock, so no checkout lands between check and deletes.
        assertLoyaltySettled(m_db);
        connection.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        for (const QString &table : clearedTables())
            emptyTable(connection, table);
        for (const QString &table : present) {
            emptyTable(connection, table);
            // The keys this till's stock rows went out with name rows the archive replaces, as
            // do those an earlier version's file still owes.
            if (table == QLatin1StringView(Tables::Stocks.sql())) {
                emptyTable(connection, QString::fromLatin1(Tables::StockSyncKeys.sql()));
                SchemaUpkeep::settle(connection, SchemaUpkeep::stockKeysStep);
            }
            const auto counted = manifest.tables.find(table);
            insertRows(connection, archive, table,
                       counted == manifest.tables.end() ? std::nullopt
                                                        : std::optional(counted->second),
                       m_limits);
            if (m_probe.afterTableRestored)
                m_probe.afterTableRestored(table);
        }
    });

    try {
        SeedService(m_db).ensureSeeded();
    } catch (const std::exception &) {
        // The restored data is committed; only the defaults wait for the next seed run.
        return BackupRestoreResult::RestoredDefaultsPending;
    }
    return BackupRestoreResult::Restored;
}

QString backupCreatedAt(qint64 microsSinceEpoch)
{
    const qint64 millis = microsSinceEpoch / 1000 - (microsSinceEpoch % 1000 < 0 ? 1 : 0);
    const int micros = int(microsSinceEpoch - millis * 1000);
    QString text =
        QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}
