#pragma once

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/sql_value.h"
#include "domain/sale/cart_state.h"
#include "support/cloud_peer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The "other" tenant's owner against the local cloud server, with the programme the loyalty
// peer tests price with (a point per 10 000, 100 per redeemed point, from 10 points up to half
// of a sale), a new member customer and "Kopi" at 18 000 on the server. Each test writes the
// matching local rows itself.
class LoyaltyPeerTest : public CloudPeerTest
{
protected:
    void SetUp() override
    {
        CloudPeerTest::SetUp();
        if (IsSkipped())
            return;
        m_device = signedIn("other", "owner");
        m_branch = tenant("other")["branch"].get<QString>();
        m_tenant = tenant("other")["subscription"].get<QString>();

        const Json program = loyalty("program", Json::object());
        const bool ready = program.is_object() && program["enabled"] == true
                           && program["earn_every"] == 10000 && program["redeem_value"] == 100
                           && program["minimum_redeem"] == 10 && program["maximum_percent"] == 50;
        if (!ready) {
            // Another test of the suite may set the same rules at the same time: its 409 leaves
            // the programme as wanted.
            const int refused = statusOf([&] {
                loyalty("configure",
                        {{"request_id", IdGen::v4()},
                         {"expected_version", program.is_object() ? program["version"] : Json(0)},
                         {"enabled", true},
                         {"earn_every", 10000},
                         {"redeem_value", 100},
                         {"minimum_redeem", 10},
                         {"maximum_percent", 50}});
            });
            ASSERT_TRUE(refused == 0 || refused == 409) << refused;
        }
        m_program = loyalty("program", Json::object());

        m_customer = post(QStringLiteral("/items/Customers"),
                          {{"name", "Anggota"}, {"phone", "08" + IdGen::v4().left(10)}})["id"]
                         .get<QString>();
        m_account = loyalty("enroll", {{"request_id", IdGen::v4()},
                                       {"customer", m_customer},
                                       {"branch", m_branch}})["id"]
                        .get<QString>();
        const QString product = post(QStringLiteral("/items/Products"),
                                     {{"name", "Kopi"}, {"local_id", m_product}})["id"]
                                    .get<QString>();
        post(QStringLiteral("/items/Items"),
             {{"product", product}, {"name", "Kopi"}, {"price", 18000}, {"local_id", m_item}});
    }

    // The same shop on the device: "Kopi" with 50 in stock and the member as a customer.
    void seedLocalShop(const std::function<void(const QString &, const SqlArgs &)> &exec) const
    {
        exec(QStringLiteral("INSERT INTO products (id, name) VALUES (?, 'Kopi')"), {m_product});
        exec(QStringLiteral("INSERT INTO items (id, product, cost, price, stock_enabled) VALUES"
                            " (?, ?, 5000, 18000, 1)"),
             {m_item, m_product});
        exec(QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at) VALUES"
                            " (?, 'In', 50, 50, 1)"),
             {m_item});
        exec(QStringLiteral("INSERT INTO customers (id, name) VALUES (?, 'Anggota')"),
             {m_customer});
    }

    // The member buying qty coffees, without a loyalty choice yet.
    [[nodiscard]] CartState memberCart(qint64 qty) const
    {
        CartState cart;
        cart.customer = CartCustomer{.id = m_customer, .name = QStringLiteral("Anggota")};
        cart.lines = {CartLine{.itemId = m_item,
                               .productId = m_product,
                               .name = QStringLiteral("Kopi"),
                               .price = 18000,
                               .cost = 5000,
                               .qty = qty,
                               .stockEnabled = true}};
        return cart;
    }

    Json post(const QString &path, const Json &body)
    {
        return m_device->client.post(path, body)["data"];
    }
    Json loyalty(const char *action, const Json &body)
    {
        return post(QStringLiteral("/brindo-checkout/loyalty/") + QLatin1String(action), body);
    }
    [[nodiscard]] qint64 balance()
    {
        return loyalty("account", {{"account", m_account}})["balance"].get<qint64>();
    }

    std::unique_ptr<PeerDevice> m_device;
    QString m_branch, m_tenant, m_customer, m_account;
    QString m_product = IdGen::v4(), m_item = IdGen::v4();
    Json m_program;
};
