/*
 * Helpers for tests that drive pages and dialogs through a real widget tree with no cloud behind
 * it. The lookups poll with waitUntil(), because pages, labels and dialogs may appear some time
 * after the action that causes them. The row builders give tables and orders fixed values, and
 * these agree with the catalogue answers scripted in SelfOrderBench: both use branch "b1" and the
 * items "gula" and "kopi". A test passes its container to install(), so that code reading the two
 * self-order providers gets the bench's repositories, which work on the fake cloud reader and the
 * loopback server.
 */
#pragma once

#include "data/local/cloud_collections.h"
#include "ui/core/navigation/router/app_router.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/dining_tables/dining_table_providers.h"
#include "application/self_order/self_order_providers.h"
#include "application/self_order/self_order_qr_providers.h"
#include "application/self_order/data/self_order_repository.h"
#include "support/fake_cloud_read_api.h"
#include "support/loopback_listener.h"

#include "ui/core/widgets/bd_snackbar.h"
#include "support/wait.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Boards, inboxes and self-order services for the table and self-order screens.
namespace DiningUi {

// Whether a label under root shows the text (within its text), once it does.
inline bool shows(QWidget *root, const QString &text)
{
    return waitUntil([&] {
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            // isVisibleTo() ignores whether root itself is on screen, but a label inside a hidden
            // page or section does not count.
            if (label->text().contains(text) && label->isVisibleTo(root))
                return true;
        }
        return false;
    });
}

inline bool snackbarSays(QWidget *window, const QString &text)
{
    // The whole message must be equal, unlike shows(), which accepts a part of the text.
    return waitUntil([&] {
        const BdSnackbar *bar = BdSnackbar::shownOn(window);
        return bar && bar->message() == text;
    });
}

// The dialog of that kind showing over the window, once one does.
template<typename Dialog>
Dialog *shownDialog(QWidget *window)
{
    Dialog *found = nullptr;
    (void)waitUntil([&] {
        // The loop does not stop at a match, so with several visible dialogs of the type the last
        // one in findChildren() order is returned.
        for (Dialog *dialog : window->findChildren<Dialog *>()) {
            if (dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    // Null when no dialog appeared within the wait, so callers check it before use.
    return found;
}

// The page of the route, once the router shows it in the view.
template<typename Page>
Page *openPage(ProviderContainer &container, QWidget &view, const QString &route,
               QSize size = QSize(1280, 800))
{
    view.resize(size);
    view.show();
    container.read(routerProvider)->go(route);
    Page *page = nullptr;
    // EXPECT is used since ASSERT macros cannot return from a function with a result. After a
    // failed wait the page is null and the test goes on, so callers must check it.
    EXPECT_TRUE(waitUntil([&] { return (page = view.findChild<Page *>()) != nullptr; }));
    return page;
}

inline DiningTable table(const QString &id, const QString &name, std::optional<QString> area = {},
                         std::optional<qint64> capacity = {}, qint64 sort = 0)
{
    DiningTable row;
    row.id = id;
    // The same branch id as in the filters of SelfOrderBench::catalogue().
    row.branch = QStringLiteral("b1");
    row.name = name;
    row.area = std::move(area);
    row.capacity = capacity;
    row.sort = sort;
    return row;
}

inline DiningTableBoardEntry entry(const DiningTable &table)
{
    return {table};
}

inline DiningTableBoardEntry occupiedBy(const DiningTable &table, const QString &orderId,
                                        const QString &number, qint64 total, qint64 createdAt)
{
    return {table, orderId, number, total, createdAt};
}

inline QByteArray reply(int status, const QByteArray &body)
{
    // Content-Length counts the bytes of the body, not its characters, so text outside ASCII must
    // already be encoded in it.
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
           + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
           + body;
}

inline SelfOrderInboxItem order(const QString &id, const QString &status, qint64 ageSeconds)
{
    SelfOrderInboxItem item;
    item.id = id;
    item.number = QStringLiteral("SO-") + id;
    item.status = status;
    item.tableName = QStringLiteral("Meja 3");
    item.customerName = QStringLiteral("Budi");
    item.customerPhone = QStringLiteral("0812000111");
    item.total = 43500;
    // A positive age lies in the past: 90 gives an order that came in a minute and a half ago.
    item.incomingAt = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
    item.note = QStringLiteral("Tanpa es");
    // The lines add up to the total above: 1.5 x 5000 = 7500 and 2 x 18000 = 36000, together
    // 43500. Change them together.
    item.lines = {{QStringLiteral("gula"), QStringLiteral("Es Teh"), 1.5, 5000, 7500,
                   QStringLiteral("Kurang manis")},
                  {QStringLiteral("kopi"), QStringLiteral("Kopi Susu"), 2, 18000, 36000, {}}};
    if (status == QLatin1String("Void"))
        item.rejectionReason = QStringLiteral("Menu sedang habis");
    return item;
}

// The cloud reader and the self-order service of a test: catalogue reads for the conflict check
// and one scripted answer of the service at a time.
struct SelfOrderBench
{
    // "gula" is gone from the catalogue: one conflict for an order of both.
    SelfOrderBench() { catalogue({"gula", "kopi"}); }

    // Answers the conflict check's reads for the item ids; only "kopi" is still sold.
    void catalogue(const QStringList &itemIds)
    {
        const Json live = Json{{"is_deleted", {{"_neq", true}}}};
        Json ids = Json::array();
        for (const QString &id : itemIds)
            ids.push_back(id);
        const Json inBranch = Json{{"_and", Json::array({Json{{"branch", {{"_eq", "b1"}}}},
                                                         Json{{"item", {{"_in", ids}}}}, live})}};
        // The answer is the same for whatever ids are passed; they only change the filter. The
        // price of 18000 equals the unit price of "kopi" in order(), so that line brings no price
        // difference.
        api->onList({"Items", "id,name,price,stock_enabled",
                     Json{{"_and", Json::array({Json{{"id", {{"_in", ids}}}}, live})}}},
                    {Json::parse(R"({"id":"kopi","price":18000,"stock_enabled":false})")});
        api->onList({"BranchItemPrice", "item,price", inBranch}, {});
        api->onList(
            {"Stocks", "item,stock,created_at,date_created", inBranch, "-created_at,-date_created"},
            {});
    }

    // Scripts the lookup of one table's QR state. A null row stands for a table that is not found
    // and gives an empty list.
    void status(const QString &tableId, Json row)
    {
        api->onList({QString(Collection::DiningTables),
                     QStringLiteral("id,self_order_enabled,self_order_token_hint,"
                                    "self_order_token_rotated_at"),
                     Json{{"id", {{"_eq", tableId}}}},
                     {},
                     1},
                    row.is_null() ? QList<Json>() : QList<Json>{row});
    }

    void install(ProviderContainer &container)
    {
        container.overrideWithValue(selfOrderRepositoryProvider, orders);
        container.overrideWithValue(selfOrderQrRepositoryProvider, qr);
    }

    // Members are initialised in the order of declaration: the service needs the server's url, and
    // both repositories need api and service. The constructor body runs after them all, so
    // catalogue() can already use api.
    LoopbackListener server;
    std::shared_ptr<FakeCloudReadApi> api = std::make_shared<FakeCloudReadApi>();
    SelfOrderServiceClient service{QString::fromLatin1(server.url()),
                                   [] { return std::optional<QString>(QStringLiteral("tok-1")); },
                                   {}};
    std::shared_ptr<SelfOrderRepository> orders =
        std::make_shared<SelfOrderRepository>(api, service, [] {});
    std::shared_ptr<SelfOrderQrRepository> qr =
        std::make_shared<SelfOrderQrRepository>(api, service);
};

} // namespace DiningUi
