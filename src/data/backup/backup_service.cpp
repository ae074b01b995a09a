#include "data/backup/backup_service.h"

#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/local_wipe_tables.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/seed_service.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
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

// Walks one table entry event by event: the whole entry must be an array of objects nested no
// deeper than the limit. With a row handler it hands over each row object as it closes;
// without one it only checks and counts, so the check builds no document.
class TableEntrySax final : public nlohmann::json_sax<Json>
{
public:
    using RowHandler = std::function<void(Json &row)>;

    TableEntrySax(QString entry, int maxDepth, RowHandler onRow = {})
        : m_entry(std::move(entry))
        , m_maxDepth(maxDepth)
        , m_onRow(std::move(onRow))
    {}

    [[nodiscard]] qint64 rows() const { return m_rows; }

    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t &) override { return value(v); }
    bool string(string_t &v) override { return value(std::move(v)); }
    bool binary(binary_t &) override { refuse(shapeError()); }

    bool start_object(std::size_t) override
    {
        enter();
        if (m_depth == 1)
            refuse(shapeError());
        if (m_depth == 2) {
            m_row = Json::object();
            return true;
        }
        return openNested(Json::object());
    }
    bool key(string_t &name) override
    {
        if (m_depth == 2)
            m_key = std::move(name);
        else if (build())
            m_nestedKeys.back() = std::move(name);
        return true;
    }
    bool end_object() override
    {
        if (m_depth == 2) {
            ++m_rows;
            if (build())
                m_onRow(m_row);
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
        return openNested(Json::array());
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

    void enter()
    {
        if (++m_depth > m_maxDepth)
            refuse(QStringLiteral("susunan terlalu dalam: ") + m_entry);
    }

    bool value(Json v)
    {
        if (m_depth < 2)
            refuse(shapeError());
        if (!build())
            return true;
        if (m_depth == 2)
            m_row[m_key] = std::move(v);
        else
            addNested(std::move(v));
        return true;
    }

    bool openNested(Json empty)
    {
        if (!build())
            return true;
        Json *slot = nullptr;
        if (m_depth == 3) {
            slot = &(m_row[m_key] = std::move(empty));
        } else {
            addNested(std::move(empty));
            Json &parent = *m_nested.back();
            slot = parent.is_array() ? &parent.back() : &parent[m_nestedKeys.back()];
        }
        m_nested.push_back(slot);
        m_nestedKeys.emplace_back();
        return true;
    }
    void closeNested()
    {
        if (!build())
            return;
        m_nested.pop_back();
        m_nestedKeys.pop_back();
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
    int m_depth = 0;
    qint64 m_rows = 0;
    Json m_row;
    std::string m_key;
    std::vector<Json *> m_nested;
    std::vector<std::string> m_nestedKeys;
};

qint64 walkTableEntry(const QByteArray &bytes, const QString &entry, int maxDepth,
                      TableEntrySax::RowHandler onRow = {})
{
    TableEntrySax sax(entry, maxDepth, std::move(onRow));
    if (!Json::sax_parse(bytes.cbegin(), bytes.cend(), &sax))
        refuse(QStringLiteral("JSON tidak sah: ") + entry);
    return sax.rows();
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
    QStringList present;
    for (const QString &table : tables()) {
        const QString entry = entryName(table);
        if (!archive.contains(entry))
            continue;
        const qint64 rows = walkTableEntry(archive.read(entry), entry, m_limits.maxDepth);
        if (manifest && manifest->tables.count(table) && manifest->tables.at(table) != rows)
            refuse(QStringLiteral("jumlah baris tidak cocok: ") + table);
        present.append(table);
    }
    if (present.isEmpty())
        refuse(QStringLiteral("tidak ada tabel backup di dalam arsip."));

    DatabaseConnection &connection = m_db.connection();
    connection.transaction([&] {
        // Checked again under the write lock, so no checkout lands between check and deletes.
        assertLoyaltySettled(m_db);
        connection.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        for (const QString &table : clearedTables())
            connection.execute(QStringLiteral("DELETE FROM ") + quoted(table));
        for (const QString &table : present) {
            const QString entry = entryName(table);
            const QByteArray content = archive.read(entry, false);
            connection.execute(QStringLiteral("DELETE FROM ") + quoted(table));
            std::unordered_set<std::string> columns;
            for (const ResultRow &column :
                 connection.select(QStringLiteral("PRAGMA table_info(") + quoted(table) + ')'))
                columns.insert(column.value(QStringLiteral("name")).toText().toStdString());

            // One prepared insert per list of keys: rows of one table nearly always share it.
            std::map<std::string, Statement> inserts;
            std::vector<const Json *> values;
            walkTableEntry(content, entry, m_limits.maxDepth, [&](Json &row) {
                std::string signature;
                values.clear();
                for (auto it = row.begin(); it != row.end(); ++it) {
                    if (!columns.count(it.key()))
                        continue;
                    signature += it.key();
                    signature += ',';
                    values.push_back(&it.value());
                }
                if (values.empty())
                    return;
                auto found = inserts.find(signature);
                if (found == inserts.end()) {
                    QStringList keys;
                    for (const QString &key :
                         QString::fromStdString(signature).split(',', Qt::SkipEmptyParts))
                        keys.append(quoted(key));
                    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                            .arg(quoted(table), keys.join(QLatin1Char(',')),
                                                 sqlPlaceholders(values.size()));
                    found = inserts.emplace(signature, connection.prepare(sql)).first;
                }
                Statement &insert = found->second;
                insert.reset();
                for (size_t i = 0; i < values.size(); ++i)
                    insert.bind(int(i) + 1, backupValueToSql(*values[i]));
                insert.exec();
            });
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

SqlValue backupValueToSql(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return double(number);
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float())
        return value.get<double>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return SqlValue();
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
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
