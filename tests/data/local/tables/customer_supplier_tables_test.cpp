/*
 * Checks how customer and supplier rows treat their deleted flag on upsert, and which website
 * texts the supplier rule accepts. The first test follows one customer through insert, flagging
 * and a later edit, then writes a supplier as a full row. The second needs no database and
 * compares the rule's optional error text with a table of inputs.
 */
#include "data/local/tables/customer_supplier_tables.h"
#include "data/local/tables/supplier_rules.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

TEST(CustomerSupplierTablesTest, EditsNeitherReviveNorDeleteAndRemoveOnlyFlips)
{
    auto db = TestDatabase::openConnection();
    const CustomersTable customers;
    // An edit of a customer that does not exist yet inserts it live.
    customers.upsert(*db, CustomersCompanion{.id = "c1", .name = "Budi", .phone = std::nullopt});
    EXPECT_FALSE(customers.select(*db).value(0).isDeleted);

    // Only the flag is present in this companion, so the row stays in the table with its name as
    // it was.
    customers.update(*db, CustomersCompanion{.isDeleted = true}, QStringLiteral("id = ?"), {"c1"});
    // The id exists by now, so this updates the row. isDeleted is absent here and keeps its stored
    // true, while name and phone change.
    customers.upsert(*db, CustomersCompanion{.id = "c1", .name = "Budi S", .phone = "0812"});
    const Customer edited = customers.select(*db).value(0);
    EXPECT_EQ(edited.name, QStringLiteral("Budi S"));
    EXPECT_EQ(edited.phone, QStringLiteral("0812"));
    EXPECT_TRUE(edited.isDeleted);

    // The mirror gives every column, the flag included.
    SuppliersTable().upsert(*db, Supplier{"s1", "Toko Grosir", std::nullopt, std::nullopt,
                                          std::nullopt, "grosir.id", true});
    EXPECT_TRUE(SuppliersTable().select(*db).value(0).isDeleted);
}

TEST(CustomerSupplierTablesTest, SupplierWebsiteCheck)
{
    const QString invalid = QStringLiteral("Format website tidak valid");
    const struct
    {
        const char *name;
        const char *website;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"blank", "   ", true},
        {"bare host", "grosir.co.id", true},
        {"with path", "grosir.co.id/katalog?x=1", true},
        {"http", "http://grosir.co.id", true},
        {"https", "HTTPS://grosir.co.id", true},
        {"blank inside", "grosir .co.id", false},
        {"no dot", "localhost", false},
        {"other scheme", "ftp://grosir.co.id", false},
        {"no host", "https://", false},
        {"scheme only host", "http:///path", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> error = supplierWebsiteError(QString::fromUtf8(c.website));
        if (c.valid)
            EXPECT_EQ(error, std::nullopt);
        else
            EXPECT_EQ(error, invalid);
    }
}
