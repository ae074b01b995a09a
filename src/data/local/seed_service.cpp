/*
 * Fills the default rows in one transaction, table by table, from the seed lists and two receipt
 * texts written here. Each row is built as a companion, with the key and other insert values first
 * and the remaining fields after, then inserted in ignore mode. Products are mended last.
 */
#include "data/local/seed_service.h"

#include "data/local/daos/unit_dao.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/finance_tables.h"
#include "data/local/tables/settings_tables.h"
#include "data/local/tables/unit_tables.h"

#include <utility>

// Only a reference is kept, so the context must outlive the service.
SeedService::SeedService(DatabaseContext &db)
    : m_db(db)
{}

void SeedService::ensureSeeded()
{
    DatabaseConnection &db = m_db.connection();
    // Insert-or-ignore leaves every existing row as it is (deleted flag, edited names and texts
    // included) and skips a unit whose name a live unit already holds.
    constexpr InsertMode ignore = InsertMode::InsertOrIgnore;
    db.transaction([&] {
        const AccountsTable accounts;
        for (const DefaultAccountSeed &seed : defaultAccountSeeds()) {
            // The fixed id from the seed lets a later run recognise the account even after it was
            // renamed.
            AccountsCompanion row = AccountsCompanion::insert({.id = seed.localId});
            row.type = QString::fromLatin1(defaultAccountType);
            row.subtype = seed.subtype;
            row.name = seed.name;
            row.description = seed.name;
            row.isDeleted = false; // the column has no default
            // SQLite's OR IGNORE also skips a row that breaks a NOT NULL or CHECK rule, not only a
            // duplicate, so a seed lacking a needed value can go missing without an error.
            accounts.insert(db, row, ignore);
        }

        const SettingPaymentMethodsTable methods;
        for (const DefaultPaymentMethodSeed &seed : defaultPaymentMethodSeeds()) {
            SettingPaymentMethodsCompanion row = SettingPaymentMethodsCompanion::insert(
                {.name = seed.name, .label = seed.label, .type = seed.type});
            row.status = QString::fromLatin1(defaultPaymentMethodStatus);
            row.receiptAccount = seed.receiptAccount;
            methods.insert(db, row, ignore);
        }

        const SettingGeneralTable settings;
        const QList<std::pair<QString, QString>> texts = {
            {QStringLiteral("receipt_header"), QStringLiteral("Ini adalah bukti nota Anda")},
            {QStringLiteral("receipt_footer"), QStringLiteral("Terima kasih telah berbelanja")},
        };
        // The setting's name identifies the row; the text counts only when the row is first made,
        // so changing it here does not reach files that already have it.
        for (const auto &[key, text] : texts) {
            SettingGeneralCompanion row = SettingGeneralCompanion::insert({.name = key});
            row.value = text;
            settings.insert(db, row, ignore);
        }

        const MeasurementUnitsTable units;
        for (const DefaultUnitSeed &seed : defaultUnitSeeds()) {
            MeasurementUnitsCompanion row =
                MeasurementUnitsCompanion::insert({.id = seed.localId, .name = seed.name});
            row.symbol = seed.symbol;
            row.sort = seed.sort;
            row.isDefault = true;
            units.insert(db, row, ignore);
        }

        // TRIM strips spaces only, so NULL, empty and all-space units are replaced, while any
        // other text stays, even if no unit has that name.
        db.execute(
            QStringLiteral("UPDATE products SET unit = ? WHERE unit IS NULL OR TRIM(unit) = ''"),
            {QString(UnitDao::kFallbackUnit)});
    });
}
