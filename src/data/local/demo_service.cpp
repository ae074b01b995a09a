/*
 * Empties the local database and fills it with an invented shop history reaching back 35 days. A
 * reset clears first, lets the seed service restore its rows, then reads the product pictures and
 * hands them to a DemoWriter, which writes the whole history in one transaction. The writer's
 * steps share its item list, stock balances, statement counter and random generator, so their
 * order shapes the data. Clearing and filling are separate transactions: if filling fails, the old
 * data is already gone.
 */
#include "data/local/demo_service.h"

#include "foundation/utils/app_constants.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/money.h"
#include "data/local/daos/category_dao.h"
#include "data/local/daos/customer_dao.h"
#include "data/local/daos/document_numbers.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/product_dao.h"
#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/demo_catalogue.h"
#include "data/local/local_wipe_tables.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/schema_upkeep.h"
#include "data/local/seed_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

struct DemoCustomer
{
    const char *id;
    const char *name;
    const char *phone;
};

// Sales pick a customer by index, so the order of the entries is part of what a run produces.
constexpr std::array<DemoCustomer, 6> kCustomers{{
    {"demo-customer-a", "Pelanggan A", "081200000001"},
    {"demo-customer-b", "Pelanggan B", "081200000002"},
    {"demo-customer-c", "Pelanggan C", "081200000003"},
    {"demo-customer-d", "Pelanggan D", "081200000004"},
    {"demo-customer-e", "Pelanggan E", "081200000005"},
    {"demo-customer-f", "Pelanggan F", "081200000006"},
}};

// Cash three times in eight, QRIS twice.
constexpr std::array<const char *, 8> kSaleMethods{"cash", "cash",     "cash",  "qris",
                                                   "qris", "transfer", "debit", "credit"};

constexpr qint64 kDaySeconds = 24 * 60 * 60;
// Five days longer than the sales period, so opening stock and opening balances are dated before
// the first sale.
constexpr qint64 kHistorySeconds = 35 * kDaySeconds;
constexpr int kSalesDays = 30; // days back of the oldest sales day; today is day 0
constexpr qint64 kOpeningStock = 150;
constexpr qint64 kPurchaseQty = 15;
constexpr int kPurchaseLines = 5;
// Taken off the price to get an item's cost: a price of 17500 gives a cost of 15500.
constexpr qint64 kCostBelowPrice = 2000;

const QString kManualEntity = QStringLiteral("Manual");

// One product of the run with its item.
struct DemoItem
{
    qint64 cost = 0;
    QString itemId;
    qint64 price = 0;
    QString productId;
};

// For the plain ASCII literals of this file and the catalogue; product names are read as UTF-8
// instead.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// The writes of one run: the generator, the balances and the statement counter live here and
// nowhere else.
class DemoWriter final
{
public:
    // The time is passed in once, so every day of the run is counted back from the same instant.
    DemoWriter(DatabaseContext &db, QHash<QString, QString> images, qint64 now,
               QString businessName)
        : m_db(db)
        , m_images(std::move(images))
        , m_now(now)
        , m_businessName(std::move(businessName))
        , m_cash(defaultAccountSeeds().at(0).localId)
        , m_bank(defaultAccountSeeds().at(1).localId)
    {}

    // Categories come before the products that name them, and products before any purchase or
    // sale, since those read m_items and m_balance. The days then run from oldest to newest, which
    // makes running balances and statement numbers rise with time.
    void write()
    {
        const QDateTime start = DateX::fromUnix(m_now - kHistorySeconds);
        writeCategories();
        writeProducts(start);
        writeCustomers();
        SettingDao(m_db).setValue(QStringLiteral("business_name"), m_businessName);
        writeOpeningBalances(start);
        // Both ends count, so this covers 31 days. Within a day the calls follow the clock:
        // purchase at 9, expense at 10, transfer at 11, sales from 12 on.
        for (int d = kSalesDays; d >= 0; --d) {
            const QDateTime day = DateX::fromUnix(m_now - d * kDaySeconds);
            // The running number also selects the products bought, so the two purchases have to
            // keep the values 1 and 2.
            if (d == 22 || d == 8)
                writePurchase(day, d == 22 ? 1 : 2);
            if (d == 25)
                writeExpense(day, -350000, QStringLiteral("Bayar listrik"));
            if (d == 12)
                writeExpense(day, -150000, QStringLiteral("Beli ATK"));
            if (d == 9)
                writeTransfer(day);
            // One to four sales a day. The upper limit matters to writeSale, which derives the
            // time of day from the index.
            const int sales = m_rng.next(4) + 1;
            for (int i = 0; i < sales; ++i)
                writeSale(day, i);
        }
    }

private:
    static qint64 tsOf(const QDateTime &day, int hour, int minute = 0)
    {
        // Only the local calendar date of the day is used; its time of day, left over from the
        // moment of the run, is replaced by the given hour and minute.
        return DateX::toUnix(QDateTime(day.toLocalTime().date(), QTime(hour, minute)));
    }

    // One counter over the whole data set: the running part keeps rising across days.
    QString nextStatementNumber(const QDateTime &day)
    {
        // The counter is raised before use, so the first statement gets 1. Each call uses up a
        // number.
        return DocumentNumbers::compose(DocPrefix::Statement, DateX::receiptDate(day),
                                        ++m_statementCounter, true);
    }

    // Builds a row without storing it, but takes a statement number in doing so: call it only for
    // rows that will be written, in the order they should be numbered. The sign of the amount is
    // not checked against the type. Callers pass positive amounts with Debit for money coming in
    // and negative ones with Credit for money going out.
    AccountStatementsCompanion statement(const QDateTime &day, qint64 at, const QString &account,
                                         qint64 amount, QLatin1StringView type,
                                         const QString &entity,
                                         const std::optional<QString> &entityId,
                                         const QString &description)
    {
        AccountStatementsCompanion row = AccountStatementsCompanion::insert(
            {.id = IdGen::v4(), .number = nextStatementNumber(day)});
        row.type = QString(type);
        row.account = account;
        row.amount = amount;
        row.createdAt = at;
        row.entity = entity;
        row.entityId = entityId;
        row.description = description;
        row.attachment = std::nullopt;
        row.isDeleted = false;
        return row;
    }

    void writeCategories()
    {
        CategoryDao categories(m_db);
        for (const DemoCatalogue::Category &category : DemoCatalogue::categories) {
            categories.upsert(CategoriesCompanion::insert(
                {.id = text(category.id), .name = text(category.name)}));
        }
    }

    // Writes each product with a single item and its opening stock movement. It also fills m_items
    // in catalogue order, which the purchases index into and the sales draw from, and starts the
    // running balance of each item.
    void writeProducts(const QDateTime &start)
    {
        ProductDao products(m_db);
        StockDao stock(m_db);
        for (const DemoCatalogue::Product &demo : DemoCatalogue::products) {
            const QString productId = text(demo.id);
            const QString name = QString::fromUtf8(demo.name);
            ProductsCompanion product = ProductsCompanion::insert({.id = productId, .name = name});
            product.category = text(DemoCatalogue::categories.at(demo.category).id);
            const auto image = m_images.constFind(productId);
            // A product without a loaded picture gets a null image.
            product.image = image == m_images.cend() ? std::optional<QString>()
                                                     : std::optional<QString>(*image);
            product.type = QStringLiteral("Single");

            // The cost is floored at zero for prices under 2000. The cheapest product at present
            // costs 3000, which leaves 1000.
            const DemoItem record{.cost = std::max<qint64>(demo.price - kCostBelowPrice, 0),
                                  .itemId = IdGen::v4(),
                                  .price = demo.price,
                                  .productId = productId};
            m_items << record;
            ItemsCompanion item =
                ItemsCompanion::insert({.id = record.itemId, .product = productId});
            item.name = name;
            item.cost = double(record.cost);
            item.price = record.price;
            item.stockEnabled = true;
            // The item is stored before the stock movement that refers to it.
            products.createProductWithItems(product, {item}, {});

            // Starts at the quantity of the opening movement. From here on, each purchase and sale
            // has to change this balance by the same amount as the stock rows it writes.
            m_balance[record.itemId] = kOpeningStock;
            StocksCompanion opening = StocksCompanion::insert({.item = record.itemId,
                                                               .type = StockMovementType::In,
                                                               .qty = kOpeningStock,
                                                               .stock = kOpeningStock,
                                                               .createdAt = DateX::toUnix(start)});
            opening.note = QStringLiteral("Stok awal");
            stock.insertMovement(opening);
        }
    }

    void writeCustomers()
    {
        CustomerDao customers(m_db);
        for (const DemoCustomer &demo : kCustomers) {
            CustomersCompanion customer =
                CustomersCompanion::insert({.id = text(demo.id), .name = text(demo.name)});
            customer.phone = text(demo.phone);
            customers.upsert(customer);
        }
    }

    void writeOpeningBalances(const QDateTime &start)
    {
        StatementDao statements(m_db);
        // Six in the morning of the first day, and the first two statement numbers, so the
        // balances precede all other money movements.
        const qint64 at = tsOf(start, 6);
        const QString entity = QStringLiteral("Saldo Awal");
        statements.insertStatement(statement(start, at, m_cash, 3000000, StatementType::Debit,
                                             entity, std::nullopt,
                                             QStringLiteral("Saldo awal kas")));
        statements.insertStatement(statement(start, at, m_bank, 5000000, StatementType::Debit,
                                             entity, std::nullopt,
                                             QStringLiteral("Saldo awal Bank BCA")));
    }

    // No draw: the two purchases are fixed. The first buys products 0, 3, 6, 9, 12, the second
    // 1, 4, 7, 10, 13.
    void writePurchase(const QDateTime &day, int running)
    {
        const QString purchaseId = IdGen::v4();
        const QString number =
            DocumentNumbers::compose(DocPrefix::Purchase, DateX::receiptDate(day), running, true);
        const QString note = NotePrefix::Purchase + number;
        const qint64 at = tsOf(day, 9);
        // Turns the running number 1 or 2 into a starting product of 0 or 1.
        const int offset = running - 1;

        QList<PurchaseItemsCompanion> lines;
        PurchaseDao::Effects effects;
        qint64 total = 0;
        for (int i = 0; i < kPurchaseLines; ++i) {
            // The highest index reached is 3 * 4 + 1 = 13, so with 18 items the remainder changes
            // nothing. In a shorter catalogue it would wrap round and could pick the same item
            // twice.
            const DemoItem &record = m_items.at((3 * i + offset) % m_items.size());
            // An item whose cost was floored to zero is bought at its selling price instead.
            const qint64 unitPrice = record.cost < 1 ? record.price : record.cost;
            PurchaseItemsCompanion line =
                PurchaseItemsCompanion::insert({.id = IdGen::v4(),
                                                .purchase = purchaseId,
                                                .product = record.productId,
                                                .item = record.itemId});
            line.price = unitPrice;
            line.qty = kPurchaseQty;
            line.subtotal = unitPrice * kPurchaseQty;
            line.isDeleted = false;
            lines << line;

            // A reference into the hash, so that the addition is kept. The stock row then carries
            // the balance after the purchase: 150 with nothing sold in between becomes 165.
            qint64 &balance = m_balance[record.itemId];
            balance += kPurchaseQty;
            StocksCompanion in = StocksCompanion::insert({.item = record.itemId,
                                                          .type = StockMovementType::In,
                                                          .qty = kPurchaseQty,
                                                          .stock = balance,
                                                          .createdAt = at});
            in.note = note;
            effects.stockRows << in;
            // The first purchase has unit costs of 15500, 5500, 14000, 7500 and 33000, together
            // 75500, so its total is 75500 * 15 = 1132500.
            total += unitPrice * kPurchaseQty;
        }

        PurchaseCompanion purchase =
            PurchaseCompanion::insert({.id = purchaseId,
                                       .number = number,
                                       .supplierName = QStringLiteral("Supplier Demo"),
                                       .status = QString(DocStatus::Completed),
                                       .createdAt = at});
        purchase.supplierPhone = QStringLiteral("081299999999");
        purchase.supplier = std::nullopt;
        purchase.total = total;
        purchase.payFromAccount = m_bank;
        purchase.stockAdjustment = true;
        purchase.isDeleted = false;
        // The demo keeps the item costs as they are: no new costs in the effects. Nothing is
        // paid for a purchase worth nothing.
        std::optional<AccountStatementsCompanion> payment;
        if (total != 0) {
            // Built only when there is something to pay, because building the row already uses up
            // a statement number. The amount is negative: money leaves the bank.
            payment = statement(day, at, m_bank, -total, StatementType::Credit,
                                QStringLiteral("Purchase"), purchaseId, note);
        }
        PurchaseDao(m_db).savePurchase(purchase, lines, effects, payment);
    }

    // Always paid from the cash box. The amount is stored as given, so callers pass it negative.
    void writeExpense(const QDateTime &day, qint64 amount, const QString &description)
    {
        StatementDao(m_db).insertStatement(statement(day, tsOf(day, 10), m_cash, amount,
                                                     StatementType::Credit, kManualEntity,
                                                     std::nullopt, description));
    }

    void writeTransfer(const QDateTime &day)
    {
        const qint64 at = tsOf(day, 11);
        const QString entity = QStringLiteral("Transfer");
        const QString description = QStringLiteral("Setor ke bank");
        // The legs take their numbers in this order: out of the cash box first.
        const AccountStatementsCompanion outgoing = statement(
            day, at, m_cash, -1000000, StatementType::Credit, entity, std::nullopt, description);
        const AccountStatementsCompanion incoming = statement(
            day, at, m_bank, 1000000, StatementType::Debit, entity, std::nullopt, description);
        // Both rows are built beforehand because the evaluation order of function arguments is
        // unspecified; built inside this call, the legs could swap their numbers. Their amounts
        // cancel out, so the transfer leaves the combined balance unchanged.
        StatementDao(m_db).transfer(outgoing, incoming);
    }

    // Draws in a fixed order: the number of attempts, a product and mostly a quantity for each
    // attempt, then discount, customer and payment method. Adding, removing or moving a draw
    // changes everything generated after it.
    void writeSale(const QDateTime &day, int index)
    {
        // Index 0 falls at 12:00 and index 3 at 15:45. An index of 4 would ask for minute 60,
        // which is not a valid time, so more than four sales a day need another formula here.
        const qint64 at = tsOf(day, 12 + index, 15 * index);
        // Sale numbers start again at 1 each day and follow the index, so a dropped sale leaves a
        // gap.
        const QString number =
            DocumentNumbers::compose(DocPrefix::Sale, DateX::receiptDate(day), index + 1, false);
        const QString orderId = IdGen::v4();
        const QString note = NotePrefix::Sale + number;

        OrderSaleRows sale;
        QList<OrderItemsCompanion> lines;
        QSet<QString> used;
        qint64 subtotal = 0;
        // One to three attempts, not lines: repeated products and short stock can leave the sale
        // with fewer.
        const int attempts = m_rng.next(3) + 1;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const DemoItem &record = m_items.at(m_rng.next(int(m_items.size())));
            // A product already tried is skipped before any quantity is drawn, so this path takes
            // one draw fewer.
            if (used.contains(record.itemId))
                continue;
            // Marked before the stock check, so a product that was short is not tried again in
            // this sale.
            used.insert(record.itemId);
            const qint64 qty = m_rng.next(3) + 1;
            qint64 &balance = m_balance[record.itemId];
            if (balance < qty)
                continue; // a demo sale never takes stock below zero
            OrderItemsCompanion line = OrderItemsCompanion::insert({.id = IdGen::v4()});
            line.orders = orderId;
            line.product = record.productId;
            line.item = record.itemId;
            line.cost = record.cost;
            line.price = record.price;
            line.qty = qty;
            line.totalCost = qty * record.cost;
            line.subtotal = qty * record.price;
            line.note = std::nullopt;
            lines << line;
            // Lowered only once the line is certain, and by the same quantity the stock mutation
            // takes off, to keep the writer's balance in step with the stored stock.
            balance -= qty;
            // The demo's stock rows name the sale by their note only.
            sale.stockMutations << AtomicStockMutation{.item = record.itemId,
                                                       .qty = -qty,
                                                       .createdAt = at,
                                                       .note = note,
                                                       .orders = std::nullopt,
                                                       .production = std::nullopt,
                                                       .strict = true};
            subtotal += qty * record.price;
        }
        // The sale is dropped with no further draw; the next one keeps its own time and number.
        if (lines.isEmpty())
            return;

        // One value in four gives a discount of 5 percent: a subtotal of 17500 is reduced by 875
        // to 16625.
        const bool discounted = m_rng.next(4) == 0;
        const qint64 discount = discounted ? roundHalfAwayFromZero(double(subtotal) * 0.05) : 0;
        std::optional<QString> customer;
        // Four values in ten give a named customer; only then is a second draw made to choose
        // which. The other sales have no customer.
        if (m_rng.next(10) < 4)
            customer = text(kCustomers.at(m_rng.next(int(kCustomers.size()))).id);
        // Methods repeat in the list to weight the choice, so one even draw over its eight entries
        // is enough.
        const QString method = text(kSaleMethods.at(m_rng.next(int(kSaleMethods.size()))));
        const qint64 total = subtotal - discount;

        OrdersCompanion order = OrdersCompanion::insert(
            {.id = orderId, .number = number, .subtotal = subtotal, .total = total});
        order.customer = customer;
        // Without a discount the type is null while the amount is still stored as 0.
        order.discountType =
            discounted ? std::optional<QString>(QStringLiteral("amount")) : std::nullopt;
        order.discountAmount = discount;
        order.paymentMethod = method;
        // Paid exactly, so no change is due.
        order.paymentAmount = total;
        order.status = QString(DocStatus::Completed);
        order.createdAt = at;
        // The same split as in the default payment methods: cash goes to the cash account,
        // everything else to the first bank account.
        const QString account = method == QLatin1StringView("cash") ? m_cash : m_bank;
        // The statement number is taken only here, after the check for an empty sale, so dropped
        // sales leave no gap in the statement numbers.
        sale.statement = statement(day, at, account, total, StatementType::Debit,
                                   QStringLiteral("Orders"), orderId, note);
        OrderDao(m_db).saveOrder(order, lines, sale);
    }

    // Held by reference, so the context must outlive the writer.
    DatabaseContext &m_db;
    const QHash<QString, QString> m_images;
    const qint64 m_now;
    const QString m_businessName;
    const QString m_cash;
    const QString m_bank;
    // One generator for the whole run; a second one, or a restart between days, would change the
    // sequence.
    DemoService::Rng m_rng;
    QList<DemoItem> m_items;
    // Stock on hand by item id, as it stands at the point the history has reached.
    QHash<QString, qint64> m_balance;
    qint64 m_statementCounter = 0;
};

} // namespace

DemoService::Rng::Rng(quint32 seed)
    : m_state(seed)
{}

// Steps a linear congruential generator and reduces the state to 0 up to n - 1. From state 1 the
// next state is 1103527590, so next(4) returns 2. With n of zero or less the answer is 0, which
// avoids a division by zero, but the state still moves on.
int DemoService::Rng::next(int n)
{
    // Unsigned 32-bit arithmetic wraps, and the low 31 bits are all that stay.
    m_state = (m_state * 1103515245u + 12345u) & 0x7fffffffu;
    return n <= 0 ? 0 : int(m_state % quint32(n));
}

// Keeps references to the context and the seed service, so both must outlive this object.
DemoService::DemoService(DatabaseContext &db, SeedService &seed, QString imageFolder)
    : m_db(db)
    , m_seed(seed)
    , m_imageFolder(std::move(imageFolder))
{}

void DemoService::resetAndSeedDemo(const std::optional<QString> &businessName)
{
    // The shop shows and prints the name its account carries.
    const QString name = businessName ? businessName->trimmed() : QString();
    // Clearing has to come first: the demo's categories, products and customers have fixed ids,
    // and its statements refer to the default accounts.
    clearAllData();
    // A name that is missing, empty or only spaces falls back to the demo shop's own name.
    insertDemoData(name.isEmpty() ? QStringLiteral("Toko Demo Brindo") : name);
}

void DemoService::clearAllData()
{
    // The check and the wipe share one transaction, so no checkout can slip in between them:
    // wiping an order whose loyalty result is unknown would lose it for good.
    m_db.connection().transaction([&] {
        assertLoyaltySettled(m_db);
        wipeLocal();
    });
    // Runs after the wipe's transaction has ended and before any demo row is written.
    m_seed.ensureSeeded();
}

void DemoService::wipeLocal()
{
    DatabaseConnection &connection = m_db.connection();
    // Called from clearAllData, this runs inside the transaction already open there.
    connection.transaction([&] {
        // SQLite then checks foreign keys at commit instead of at each statement, so the tables
        // can be emptied without regard to which refers to which. The setting lasts only until the
        // transaction ends, so it has to be made inside it.
        connection.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        const auto emptyTable = [&connection](TableName table) {
            // A table name cannot be a bound parameter in SQL, so it is put into the text as a
            // quoted identifier.
            connection.execute(
                QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1StringView(table.sql())));
        };
        for (const TableName table : LocalWipe::businessTables) {
            // Compares the names by content, since equal names need not share a pointer.
            if (qstrcmp(table.sql(), Tables::JobStatuses.sql()) == 0)
                continue; // the job stages are the shop's set-up, not its business data
            emptyTable(table);
        }
        // Tables emptied in addition to the business list. A table named in neither list is not
        // emptied by these loops, so a new one has to be added to one of them.
        for (const TableName table :
             {Tables::OrderAttachments, Tables::JobStatusLogs, Tables::LoyaltyCheckouts,
              Tables::LoyaltyTransactions, Tables::LoyaltyAccounts, Tables::LoyaltyPrograms,
              Tables::PendingSyncWrites, Tables::StockSyncKeys, Tables::UpkeepDone})
            emptyTable(table);
        // With the ledger and its keys gone, no key is owed.
        SchemaUpkeep::settle(connection, SchemaUpkeep::stockKeysStep);
    });
}

void DemoService::insertDemoData(const QString &businessName)
{
    // The picture files are read before the transaction opens, so it does not stay open during
    // that work.
    const QHash<QString, QString> images = loadDemoImages();
    DemoWriter writer(m_db, images, Clock::nowUnix(), businessName);
    // One transaction around the whole history spares a separate commit for each row.
    m_db.connection().transaction([&] { writer.write(); });
}

// Maps product ids to base64 text. The file names follow the "<product id>.jpg" pattern that the
// image build step writes.
QHash<QString, QString> DemoService::loadDemoImages() const
{
    QHash<QString, QString> images;
    for (const DemoCatalogue::Product &product : DemoCatalogue::products) {
        const QString id = QString::fromLatin1(product.id);
        QFile file(m_imageFolder + QLatin1Char('/') + id + QStringLiteral(".jpg"));
        if (!file.open(QIODevice::ReadOnly))
            continue; // the product simply has no picture
        const QByteArray bytes = file.readAll();
        // An empty file counts as no picture, the same as a missing one.
        if (!bytes.isEmpty())
            images.insert(id, QString::fromLatin1(bytes.toBase64()));
    }
    return images;
}
