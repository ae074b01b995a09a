#pragma once

#include "application/core/database/database_providers.h"
#include "data/local/app_database.h"
#include "application/services/pdf/pdf_output_providers.h"
#include "foundation/utils/run_async.h"
#include "support/test_database.h"

#include <QList>

#include <memory>
#include <stdexcept>

// A paid takeaway order "SO-250115001" (id "o-1") in a fresh in-memory database, and print and
// share dialogs that record what they are handed.
struct RecordingPdfOutput final : public PdfPrinter, public PdfSharer
{
    bool print(const QByteArray &pdf, const QString &) override
    {
        // Thrown before the append, so a failed print leaves no entry in printed. share() does not
        // look at failWith.
        if (failWith)
            throw AppException(*failWith);
        printed.append(pdf);
        return true;
    }
    bool share(const QByteArray &pdf, const QString &fileName) override
    {
        // Appended together, so the same index in both lists belongs to one call.
        shared.append(pdf);
        sharedNames.append(fileName);
        return true;
    }

    QList<QByteArray> printed;
    QList<QByteArray> shared;
    QStringList sharedNames;
    std::optional<QString> failWith;
};

// The amounts fit together: 2 x 5000 + 25000 = 35000, less 10% is 31500; 5% service adds 1575,
// giving 33075; 10% tax on that is 3307.5, stored as 3308, for a total of 36383. Paid with 40000,
// the change is 3617. Tests look for these figures, so change them together.
inline QString seedScript()
{
    return QStringLiteral(
        "INSERT INTO setting_general (name, value) VALUES ('business_name', ' Kedai Brindo '),"
        " ('receipt_header', 'Jl. Melati 1, Bandung'), ('receipt_footer', 'Terima kasih');"
        "INSERT INTO setting_payment_methods (name, label, type, is_deleted) VALUES"
        " ('cash', 'Tunai', 'cash', 0);"
        "INSERT INTO customers (id, name) VALUES ('c1', 'Budi');"
        "INSERT INTO products (id, name) VALUES ('p1', 'Es Teh'), ('p2', 'Nasi Goreng');"
        "INSERT INTO items (id, product, name, price) VALUES ('i1', 'p1', 'Jumbo', 5000),"
        " ('i2', 'p2', 'Nasi Goreng', 25000);"
        "INSERT INTO orders (id, number, customer, subtotal, discount_type, discount_percentage,"
        " discount_amount, total, payment_method, payment_amount, status, created_at, order_type,"
        " tax_percentage, tax_amount, service_charge_percentage, service_charge_amount) VALUES"
        " ('o-1', 'SO-250115001', 'c1', 35000, 'percentage', 10, 3500, 36383, 'cash', 40000,"
        " 'Completed', 1736910000, 'Takeaway', 10, 3308, 5, 1575);"
        "INSERT INTO order_items (id, orders, product, item, qty, price, subtotal, note, "
        "is_deleted)"
        " VALUES ('l1', 'o-1', 'p1', 'i1', 2, 5000, 10000, NULL, 0),"
        " ('l2', 'o-1', 'p2', 'i2', 1, 25000, 25000, 'pedas', 0);");
}

inline std::shared_ptr<AppDatabase> completedOrderDatabase()
{
    // The wait makes sure the order exists before any page can ask for it.
    auto db = std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // Statements never run on the GUI thread.
    runAsync([db] { db->connection().executeScript(seedScript()); }).waitForFinished();
    return db;
}

inline void useCompletedOrder(ProviderContainer &container,
                              const std::shared_ptr<RecordingPdfOutput> &output)
{
    // Each call seeds a new database, so tests don't share changes.
    container.overrideWithValue(appDatabaseProvider, completedOrderDatabase());
    // One object serves both roles. The interface types are named because the provider holds a
    // pointer to the base, not to the recorder.
    container.overrideWithValue<std::shared_ptr<PdfPrinter>>(pdfPrinterProvider, output);
    container.overrideWithValue<std::shared_ptr<PdfSharer>>(pdfSharerProvider, output);
}
