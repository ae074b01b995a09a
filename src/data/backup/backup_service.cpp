#include "data/backup/backup_service.h"

#include "core/utils/json.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/local_wipe_tables.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/seed_service.h"
#include "data/local/sql_value.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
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
// deeper than the limit. With a row handler it hands over each row as it closes, holding only
// the keys that name one of the table's columns, in the order of their first appearance (a key
// given twice keeps its last value); without one it only checks and counts, building nothing.
class TableEntrySax final : public nlohmann::json_sax<Json>
{
public:
    using RowHandler = std::function<void(const std::vector<BackupCell> &row)>;

    TableEntrySax(QString entry, int maxDepth, const std::vector<std::string> &columns = {},
                  RowHandler onRow = {})
        : m_entry(std::move(entry))
        , m_maxDepth(maxDepth)
        , m_onRow(std::move(onRow))
        , m_slots(columns.size(), -1)
    {
        for (size_t i = 0; i < columns.size(); ++i)
            m_columns.emplace(columns[i], int(i));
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
        openNested(Json::object());
        return true;
    }
    bool key(string_t &name) override
    {
        if (m_depth == 2) {
            if (build()) {
                const auto found = m_columns.find(name);
                m_column = found == m_columns.end() ? -1 : found->second;
            }
        } else if (m_building) {
            m_nestedKeys.back() = std::move(name);
        }
        return true;
    }
    bool end_object() override
    {
        if (m_depth == 2) {
            ++m_rows;
            if (build())
                m_onRow(m_cells);
        } else {
            closeNested();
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
        openNested(Json::array());
        return true;
    }
    bool end_array() override
    {
        if (m_depth > 2)
            closeNested();
        --m_depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        refuse(QStringLiteral("JSON atau UTF-8 tidak sah: ") + m_entry);
    }

private:
    [[nodiscard]] bool build() const { return bool(m_onRow); }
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
        for (const BackupCell &cell : m_cells)
            m_slots[size_t(cell.column)] = -1;
        m_cells.clear();
        m_column = -1;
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
            if (build() && m_column >= 0)
                set(cell());
        } else if (m_building) {
            addNested(make());
        }
        return true;
    }

    // A nested array or object of a known column is kept as its JSON text.
    void openNested(Json empty)
    {
        if (m_depth == 3)
            m_building = build() && m_column >= 0;
        if (!m_building)
            return;
        Json *slot = &m_nestedRoot;
        if (m_depth == 3) {
            m_nestedRoot = std::move(empty);
        } else {
            addNested(std::move(empty));
            Json &parent = *m_nested.back();
            slot = parent.is_array() ? &parent.back() : &parent[m_nestedKeys.back()];
        }
        m_nested.push_back(slot);
        m_nestedKeys.emplace_back();
    }
    void closeNested()
    {
        if (!m_building)
            return;
        m_nested.pop_back();
        m_nestedKeys.pop_back();
        if (!m_nested.empty())
            return;
        m_building = false;
        BackupCell &target = cell();
        target.type = SqlValue::Type::Text;
        target.text = m_nestedRoot.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    void addNested(Json v)
    {
        Json &parent = *m_nested.back();
        if (parent.is_array())
            parent.push_back(std::move(v));
        else
            parent[m_nestedKeys.back()] = std::move(v);
    }

    QString m_entry;
    int m_maxDepth;
    RowHandler m_onRow;
    std::unordered_map<std::string, int> m_columns;
    std::vector<int> m_slots; // per column: its index in m_cells, or -1
    std::vector<BackupCell> m_cells;
    int m_depth = 0;
    int m_column = -1; // the column of the current row key, -1 when it names none
    qint64 m_rows = 0;
    bool m_building = false;
    Json m_nestedRoot;
    std::vector<Json *> m_nested;
    std::vector<std::string> m_nestedKeys;
};

qint64 walkTableEntry(const QByteArray &bytes, const QString &entry, int maxDepth,
                      const std::vector<std::string> &columns = {},
                      TableEntrySax::RowHandler onRow = {})
{
    TableEntrySax sax(entry, maxDepth, columns, std::move(onRow));
    if (!Json::sax_parse(bytes.cbegin(), bytes.cend(), &sax))
        refuse(QStringLiteral("JSON tidak sah: ") + entry);
    return sax.rows();
}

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

// Fills one emptied table from its checked entry. Only column names PRAGMA table_info gives
// reach the SQL; every value is bound. One prepared insert per list of columns: the rows of one
// table nearly always share it.
void insertRows(DatabaseConnection &connection, const QString &table, const QByteArray &content,
                int maxDepth)
{
    std::vector<std::string> columns;
    for (const ResultRow &column :
         connection.select(QStringLiteral("PRAGMA table_info(") + quoted(table) + ')'))
        columns.push_back(column.value(QStringLiteral("name")).toText().toStdString());

    std::map<std::vector<int>, Statement> inserts;
    std::vector<int> signature;
    std::vector<int> lastSignature;
    Statement *last = nullptr;
    walkTableEntry(
        content, entryName(table), maxDepth, columns, [&](const std::vector<BackupCell> &row) {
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
                        keys.append(quoted(QString::fromStdString(columns[size_t(column)])));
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
        });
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
        for (const char *table : LocalWipe::businessTables)
            list.append(QString::fromLatin1(table));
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

    // Everything below up to the transaction only reads: a refusal here changes nothing.
    std::optional<Manifest> manifest;
    if (archive.contains(kManifest)) {
        manifest = readManifest(archive.read(kManifest), m_limits.maxDepth);
        const std::optional<QString> &owner = manifest->subscription;
        if (owner && !owner->isEmpty() && *owner != tenantId) {
            throw AppException(QStringLiteral(
                "Backup ini milik akun/langganan lain — tidak dapat dipulihkan ke akun ini."));
        }
        if (!manifest->schemaVersionValid || !manifest->schemaVersion
            || *manifest->schemaVersion < 1 || *manifest->schemaVersion > schemaVersion) {
            refuse(QStringLiteral("versi skema tidak didukung."));
        }
        for (const auto &[table, count] : manifest->tables) {
            if (!tables().contains(table) || !archive.contains(entryName(table)))
                refuse(QStringLiteral("tabel hilang dari arsip: ") + table);
        }
    }
    // The checked entries stay inflated for the writes, so each is inflated only once.
    std::vector<std::pair<QString, QByteArray>> present;
    for (const QString &table : tables()) {
        const QString entry = entryName(table);
        if (!archive.contains(entry))
            continue;
        QByteArray content = archive.read(entry);
        const qint64 rows = walkTableEntry(content, entry, m_limits.maxDepth);
        if (manifest && manifest->tables.count(table) && manifest->tables.at(table) != rows)
            refuse(QStringLiteral("jumlah baris tidak cocok: ") + table);
        present.emplace_back(table, std::move(content));
    }
    if (present.empty())
        refuse(QStringLiteral("tidak ada tabel backup di dalam arsip."));

    DatabaseConnection &connection = m_db.connection();
    connection.transaction([&] {
        // Checked again under the write lock, so no checkout lands between check and deletes.
        assertLoyaltySettled(m_db);
        connection.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        for (const QString &table : clearedTables())
            connection.execute(QStringLiteral("DELETE FROM ") + quoted(table));
        for (auto &[table, content] : present) {
            connection.execute(QStringLiteral("DELETE FROM ") + quoted(table));
            insertRows(connection, table, content, m_limits.maxDepth);
            content = QByteArray(); // done with: memory goes back table by table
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
