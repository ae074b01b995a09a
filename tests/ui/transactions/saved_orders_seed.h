#pragma once

#include <QString>

// Three held orders: SO-250115002 (newest, no adjustments, a stored total of 99.999 that its
// lines do not add up to), SO-250115001 (Budi, 10% discount, 5% service, 10% tax) and
// SO-250115003 (no lines).
inline QString heldOrders()
{
    return QStringLiteral(
        "INSERT INTO customers (id, name) VALUES ('c1', 'Budi');"
        "INSERT INTO products (id, name) VALUES ('p1', 'Es Teh'), ('p2', 'Nasi Goreng');"
        "INSERT INTO items (id, product, name, price, stock_enabled) VALUES"
        " ('i1', 'p1', 'Es Teh', 5000, 0), ('i2', 'p2', 'Nasi Goreng', 25000, 0);"
        "INSERT INTO orders (id, number, customer, subtotal, discount_type, discount_percentage,"
        " discount_amount, total, status, created_at, order_type, tax_percentage, tax_amount,"
        " service_charge_percentage, service_charge_amount) VALUES"
        " ('o-1', 'SO-250115001', 'c1', 35000, 'percentage', 10, 3500, 36383, 'Saved',"
        " 1736910000, 'Takeaway', 10, 3308, 5, 1575),"
        " ('o-2', 'SO-250115002', NULL, 5000, NULL, 0, 0, 99999, 'Saved', 1736913600,"
        " 'Takeaway', 0, 0, 0, 0),"
        " ('o-3', 'SO-250115003', NULL, 0, NULL, 0, 0, 0, 'Saved', 1736900000, 'Takeaway',"
        " 0, 0, 0, 0);"
        "INSERT INTO order_items (id, orders, product, item, qty, price, subtotal, note,"
        " is_deleted) VALUES ('l1', 'o-1', 'p1', 'i1', 2, 5000, 10000, NULL, 0),"
        " ('l2', 'o-1', 'p2', 'i2', 1, 25000, 25000, 'pedas', 0),"
        " ('l3', 'o-2', 'p1', 'i1', 1, 5000, 5000, NULL, 0);");
}
