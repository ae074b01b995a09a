#include "data/local/seed_service.h"

#include "data/local/daos/unit_dao.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/tables/finance_tables.h"
#include "data/local/tables/settings_tables.h"
#include "data/local/tables/unit_tables.h"

#include <utility>

namespace {

const QString kCashAccount = QStringLiteral("4n6bfcrgnca0vnhbyztn54y85vl67wi5");
const QString kBcaAccount = QStringLiteral("iyv6onxk4xs4bfvwzw01771dqkvn0bxm");
const QString kBriAccount = QStringLiteral("ns9wyi2f0pr85x31rn1iqb08qigkmcwj");

} // namespace

QList<DefaultAccountSeed> defaultAccountSeeds()
{
    return {
        {kCashAccount, QStringLiteral("Cash"), QStringLiteral("Kas")},
        {kBcaAccount, QStringLiteral("Bank"), QStringLiteral("Bank BCA")},
        {kBriAccount, QStringLiteral("Bank"), QStringLiteral("Bank BRI")},
    };
}

QList<DefaultPaymentMethodSeed> defaultPaymentMethodSeeds()
{
    const QString cashless = QStringLiteral("cashless");
    return {
        {QStringLiteral("cash"), QStringLiteral("Tunai"), QStringLiteral("cash"), kCashAccount},
        {QStringLiteral("qris"), QStringLiteral("QRIS"), cashless, kBcaAccount},
        {QStringLiteral("transfer"), QStringLiteral("Transfer"), cashless, kBcaAccount},
        {QStringLiteral("debit"), QStringLiteral("Kartu Debit"), cashless, kBcaAccount},
        {QStringLiteral("credit"), QStringLiteral("Kartu Kredit"), cashless, kBcaAccount},
    };
}

QList<DefaultUnitSeed> defaultUnitSeeds()
{
    return {
        {QStringLiteral("unit-pcs"), QStringLiteral("Pcs"), QStringLiteral("pcs"), 1},
        {QStringLiteral("unit-dus"), QStringLiteral("Dus"), QStringLiteral("dus"), 2},
        {QStringLiteral("unit-pak"), QStringLiteral("Pak"), QStringLiteral("pak"), 3},
        {QStringLiteral("unit-lusin"), QStringLiteral("Lusin"), QStringLiteral("lsn"), 4},
        {QStringLiteral("unit-set"), QStringLiteral("Set"), QStringLiteral("set"), 5},
        {QStringLiteral("unit-gram"), QStringLiteral("Gram"), QStringLiteral("g"), 6},
        {QStringLiteral("unit-kilogram"), QStringLiteral("Kilogram"), QStringLiteral("kg"), 7},
        {QStringLiteral("unit-mililiter"), QStringLiteral("Mililiter"), QStringLiteral("ml"), 8},
        {QStringLiteral("unit-liter"), QStringLiteral("Liter"), QStringLiteral("l"), 9},
        {QStringLiteral("unit-meter"), QStringLiteral("Meter"), QStringLiteral("m"), 10},
    };
}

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
            AccountsCompanion row = AccountsCompanion::insert({.id = seed.localId});
            row.type = QStringLiteral("Asset");
            row.subtype = seed.subtype;
            row.name = seed.name;
            row.description = seed.name;
            row.isDeleted = false; // the column has no default
            accounts.insert(db, row, ignore);
        }

        const SettingPaymentMethodsTable methods;
        for (const DefaultPaymentMethodSeed &seed : defaultPaymentMethodSeeds()) {
            SettingPaymentMethodsCompanion row = SettingPaymentMethodsCompanion::insert(
                {.name = seed.name, .label = seed.label, .type = seed.type});
            row.status = QStringLiteral("Active");
            row.receiptAccount = seed.receiptAccount;
            methods.insert(db, row, ignore);
        }

        const SettingGeneralTable settings;
        const QList<std::pair<QString, QString>> texts = {
            {QStringLiteral("receipt_header"), QStringLiteral("Ini adalah bukti nota Anda")},
            {QStringLiteral("receipt_footer"), QStringLiteral("Terima kasih telah berbelanja")},
        };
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

        db.execute(
            QStringLiteral("UPDATE products SET unit = ? WHERE unit IS NULL OR TRIM(unit) = ''"),
            {QString(UnitDao::kFallbackUnit)});
    });
}
