/*
 * Supplies the backup tests with known rows, a comparable picture of table content and hand-made
 * zip archives. fillBackupFixture writes the rows, and tableContent and contentHash turn them into
 * something that can be compared before and after a restore. zipOf builds an archive from a list
 * of ZipEntry, and entriesOf unpacks an exported archive into such a list. withEntry, withoutEntry
 * and manifestOf then vary that list, so one good archive yields many damaged ones.
 */
#pragma once

#include "data/backup/backup_archive.h"
#include "data/backup/backup_service.h"
#include "data/local/database_connection.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <zlib.h>

// One or two rows in each of the 30 tables a restore touches: a whole-valued real, NULLs,
// non-ASCII text, a stock row with a branch and one without.
inline void fillBackupFixture(DatabaseConnection &db)
{
    // Most of these inserts name no columns, so they depend on the number and order of columns in
    // the schema, and a new column means editing them. Several rows are also spelled out as JSON
    // in the service tests, so a changed value has to be changed there too.
    db.executeScript(QStringLiteral(R"(
INSERT INTO account_statements VALUES ('as-1','KM-0001','in','acc-1',18000,1718000000,'Orders','o-1','Penjualan kopi ☕',NULL,0),
    ('as-2','KM-0002','in','acc-1',5000,1718000100,'Manual',NULL,'Setoran',NULL,0);
INSERT INTO accounts VALUES ('acc-1','asset','cash','Kas Toko',NULL,0);
INSERT INTO categories VALUES ('cat-1','Minuman',NULL,0);
INSERT INTO customers VALUES ('cus-1','Budi Śantoso','0812-1',0), ('cus-2','Siti',NULL,1);
INSERT INTO dining_tables VALUES ('dt-1','br-1','Meja 1','Teras',4,1,0);
INSERT INTO measurement_units VALUES ('mu-1','Gelas','gls',1,0,0);
INSERT INTO items VALUES ('it-1','p-1','single','Kopi Susu',5.0,18000,'KS-1','sellable',1,0,0),
    ('it-2','p-1','variant','Gula',2.75,NULL,NULL,'material',1,0,0);
INSERT INTO order_items VALUES ('oi-1','o-1','p-1','it-1',5,18000,1,5,18000,NULL,0);
INSERT INTO orders (id, number, subtotal, total, status, created_at, branch)
    VALUES ('o-1','SO-1',18000,18000,'Saved',1718000000,'br-1');
INSERT INTO products VALUES ('p-1','Kopi Susu','cat-1','single',NULL,'mu-1',0);
INSERT INTO product_unit_conversions VALUES ('puc-1','p-1','mu-1',12,0);
INSERT INTO production_recipes VALUES ('pr-1','it-1','on_sale',0,1,0);
INSERT INTO production_recipe_items VALUES ('pri-1','pr-1','it-2',3,0);
INSERT INTO productions (id, number, item, mode, qty, created_at)
    VALUES ('pd-1','PRD-1','it-1','stock',2,1718000000);
INSERT INTO production_materials VALUES ('pm-1','pd-1','it-2',6,3,18,0);
INSERT INTO suppliers VALUES ('sup-1','CV Kopi Nusantara','0813',NULL,'Jl. Merdeka',NULL,0);
INSERT INTO purchase (id, number, supplier_name, total, status, created_at)
    VALUES ('pu-1','PO-1','CV Kopi Nusantara',30000,'Completed',1718000000);
INSERT INTO purchase_items VALUES ('pui-1','pu-1','p-1','it-2',3000,10,'mu-1',1,10,30000,0);
INSERT INTO setting_general VALUES ('receipt_footer','Terima kasih 🙏'), ('tax',NULL);
INSERT INTO setting_payment_methods VALUES ('cash','Tunai','cash','active','acc-1',0);
INSERT INTO stock_cards VALUES ('sc-1','SC-1','Opname',1718000000,0);
INSERT INTO stocks (id, item, type, qty, stock, created_at, branch)
    VALUES (1,'it-1','in',10,10,1718000000,NULL), (2,'it-1','out',-1,9,1718000100,'br-1');
INSERT INTO subscription VALUES ('t-1','Kopi Ñusantara');
INSERT INTO job_statuses VALUES ('js-1','Antri',1,'#FF9800',0,1,0);
INSERT INTO loyalty_programs VALUES ('lp-1','t-1',1,1,'{}');
INSERT INTO loyalty_accounts VALUES ('la-1','t-1','cus-1','active',10,1718000000,'{}');
INSERT INTO loyalty_transactions VALUES ('lt-1','t-1','la-1','o-1','ev-1','earn',10,10,'{}');
INSERT INTO loyalty_checkouts VALUES ('lc-1','t-1','u-1','br-1','o-1','complete','{}',1,1,'done',NULL,NULL,1718000000);
INSERT INTO order_attachments VALUES ('oa-1','o-1',NULL,'photo','/tmp/x.jpg',NULL,NULL,1718000000,0);
INSERT INTO job_status_logs VALUES ('jl-1','o-1',NULL,'js-1',1718000000,NULL,'Ani',NULL);
)"));
}

// The 24 backed-up tables and the six others a restore empties.
inline QStringList restoredTables()
{
    // The six names are written out instead of taken from BackupService::clearedTables(), so the
    // content hash goes on covering them whatever that list holds.
    return BackupService::tables() + QStringList{"loyalty_programs",     "loyalty_accounts",
                                                 "loyalty_transactions", "loyalty_checkouts",
                                                 "order_attachments",    "job_status_logs"};
}

// Every value of the tables with its storage class, row by row.
inline QByteArray tableContent(DatabaseConnection &db, const QStringList &tables)
{
    QByteArray out;
    for (const QString &table : tables) {
        out += table.toUtf8() + ":\n";
        // Ordering by rowid makes the text repeatable and lets rows restored in another order show
        // up as a difference.
        for (const ResultRow &row :
             db.select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table))) {
            for (int i = 0; i < row.size(); ++i) {
                const SqlValue &v = row.at(i);
                // The type number keeps values apart that read alike: the integer 5 and the text
                // '5' differ only in the number before the equals sign.
                out += QByteArray::number(int(v.type())) + '=' + v.toText().toUtf8() + '|';
            }
            out += '\n';
        }
    }
    return out;
}

// Covers the tables of restoredTables() only; a change in another table does not alter the hash.
inline QByteArray contentHash(DatabaseConnection &db)
{
    return QCryptographicHash::hash(tableContent(db, restoredTables()), QCryptographicHash::Sha256)
        .toHex();
}

// One entry of a hand-made archive.
struct ZipEntry
{
    QString name;
    QByteArray data;
    int method = Z_DEFLATED; // 0 stores it
    // For entries made on Unix the upper 16 bits hold the file mode, which is how a test marks an
    // entry as a symbolic link.
    quint32 externalAttr = 0;
};

// An archive written entry by entry, exactly as given (hostile names included).
inline QByteArray zipOf(const QList<ZipEntry> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    // An empty result means that the archive could not be built, so a test that expects a refusal
    // has to rule it out first.
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const ZipEntry &entry : entries) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(entry.name);
        info.externalAttr = entry.externalAttr;
        // Method 0 goes with level 0 and leaves the data readable in the archive's bytes, where a
        // test can alter it in place.
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, entry.method,
                       entry.method ? Z_DEFAULT_COMPRESSION : 0)) {
            return {};
        }
        file.write(entry.data);
        file.close();
    }
    // Closing writes the zip's central directory, so the bytes are a complete archive only after
    // this call.
    zip.close();
    return bytes;
}

// The entries of an archive of this program, in archive order.
inline QList<ZipEntry> entriesOf(const QByteArray &archive)
{
    QList<ZipEntry> entries;
    BackupArchiveReader reader(archive, BackupLimits{});
    // The names come from tables() and not from the archive's own directory, so an entry's index
    // is its table's index and the manifest is last. The test that takes entry 3 as customers
    // leans on this.
    for (const QString &table : BackupService::tables())
        entries.append({table + ".json", reader.read(table + ".json")});
    entries.append({"manifest.json", reader.read("manifest.json")});
    return entries;
}

// Works on its own copy of the list. The first entry of that name is replaced where it stands, and
// an unknown name is added at the end, after the manifest. A name already present does not get a
// second entry, so the duplicate-name case joins two lists instead.
inline QList<ZipEntry> withEntry(QList<ZipEntry> entries, const ZipEntry &replacement)
{
    for (ZipEntry &entry : entries) {
        if (entry.name == replacement.name) {
            entry = replacement;
            return entries;
        }
    }
    entries.append(replacement);
    return entries;
}

// A manifest of the tenant that lists no row counts, so that hand-made entries pass its checks.
inline ZipEntry manifestOf(const QString &tenant = QStringLiteral("t-1"))
{
    // The tenant is put between the quotes without escaping, so it must not contain a quote or a
    // backslash. Version 15 is also what the export test expects in a manifest.
    return {QStringLiteral("manifest.json"),
            QStringLiteral(R"({"schemaVersion":15,"subscription":"%1"})").arg(tenant).toUtf8()};
}

// Removes each entry of that name from a copy of the list. A name that is not there changes
// nothing, so a misspelt one would leave the archive intact.
inline QList<ZipEntry> withoutEntry(QList<ZipEntry> entries, const QString &name)
{
    entries.removeIf([&](const ZipEntry &entry) { return entry.name == name; });
    return entries;
}
