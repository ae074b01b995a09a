// Renders the operations and manage hubs and the job screens at phone, desktop and split sizes
// to PNG files for review by eye.
// Usage: brindo_hubs_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/future_reads.h"
#include "ui/core/theme/app_theme.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/local/daos/order_seed.h"
#include "data/local/daos/setting_dao.h"
#include "application/attachments/attachment_providers.h"
#include "application/attachments/data/attachment_repository.h"
#include "application/categories/category_providers.h"
#include "application/checkout/order_detail_provider.h"
#include "application/customers/customer_providers.h"
#include "application/dining_tables/dining_table_providers.h"
#include "application/jobs/job_providers.h"
#include "application/jobs/data/job_repository.h"
#include "ui/jobs/job_detail_page.h"
#include "ui/jobs/job_status_page.h"
#include "ui/manage/manage_page.h"
#include "application/products/product_providers.h"
#include "application/self_order/self_order_providers.h"
#include "application/settings/data/settings_repository.h"
#include "application/stock/stock_providers.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each render() call builds a session on a temporary database and photo folder, seeds job orders
// with a status history, and overrides the remaining providers with ready answers for the hubs'
// figures. The job screens therefore run on a real repository, while tables, inbox, products,
// customers and stock are canned. Once the data is in place the view opens on the route for the
// What value, and job details, the status sheet or the status form are opened from code. One PNG
// is saved per shot.
enum class What { Operations, Manage, ManageKasir, Jobs, JobsOne, Detail, Sheet, Settings, Form };

struct Shot
{
    const char *name;
    QSize size;
    What what;
};

// Makes the provider give an already answered notifier, so a page has nothing to wait for. T is
// deduced from both the provider and the value, so the value must have the provider's exact type,
// with no conversion.
template<typename T>
void answer(ProviderContainer &container, const Provider<std::shared_ptr<FutureNotifier<T>>> &p,
            T value)
{
    container.overrideWith<std::shared_ptr<FutureNotifier<T>>>(
        p, [value](ProviderRef &) { return answeredNotifier(value); });
}

bool render(const Shot &shot, const QString &folder)
{
    SignedInContainer session;
    TestDatabase db;
    // Holds the photos and is deleted with its contents when render() returns.
    QTemporaryDir documents;
    auto settings = std::make_shared<SettingsRepository>(std::make_shared<SettingDao>(db), nullptr);
    FeatureFlagStore store;
    store.repository = [settings] { return settings; };
    // Set before setUp() and enableAll(), so that both work with the notifier backed by this
    // shot's database.
    session.flags = std::make_shared<FeatureFlagsNotifier>(store);
    session.setUp();
    ProviderContainer &container = session.container;
    session.enableAll();
    auto jobs = std::make_shared<JobDao>(db);
    auto photos = std::make_shared<AttachmentRepository>(
        std::make_shared<OrderAttachmentDao>(db),
        std::make_shared<AttachmentStorage>(documents.path()), settings);
    auto repository = std::make_shared<JobRepository>(jobs, photos, JobActor{}, nullptr, nullptr);
    // The statuses go in first, because the orders and status changes below refer to them by id.
    repository->seedDefaultStatuses();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Two hours old and promised three days ago, so this job is overdue. It is also the one that
    // the detail and sheet shots open.
    seedOrder(db.connection(), {.id = "250310001",
                                .createdAt = now - 7200,
                                .total = 85000,
                                .customer = "c1",
                                .jobStatus = "diterima",
                                .promisedAt = now - 3 * 86400});
    // One job only, to see a list of one row.
    if (shot.what != What::JobsOne) {
        // The other jobs vary the row: this one is due in a day, the next has a customer but no
        // promised time, and the last has neither.
        seedOrder(db.connection(), {.id = "250310002",
                                    .createdAt = now - 3600,
                                    .total = 120000,
                                    .jobStatus = "diproses",
                                    .promisedAt = now + 86400});
        seedOrder(db.connection(), {.id = "250310003",
                                    .createdAt = now - 600,
                                    .total = 45000,
                                    .customer = "c1",
                                    .jobStatus = "diterima"});
        seedOrder(db.connection(), {.id = "250310004",
                                    .createdAt = now - 300,
                                    .total = 30000,
                                    .jobStatus = "siap-diambil"});
    }
    seedCustomer(db.connection(), "c1", "Budi Santoso", "0812-345 678");
    // A history entry with two photos.
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(QColor(0x2563EB));
    // The painter is a temporary that ends with this statement, so the image is no longer being
    // painted on when it is saved.
    QPainter(&photo).fillRect(40, 40, 120, 100, QColor(0xF59E0B));
    // The extension selects the JPEG format in save(). The one file is handed over twice to make
    // two photos.
    const QString file = documents.filePath(QStringLiteral("a.jpg"));
    photo.save(file);
    (void)repository->changeStatus(QStringLiteral("250310001"), QStringLiteral("diterima"),
                                   QStringLiteral("diproses"), QStringLiteral("Sparepart datang"),
                                   {file, file});
    (void)repository->changeStatus(QStringLiteral("250310001"), QStringLiteral("diproses"),
                                   QStringLiteral("diterima"), QString(), {});
    // The same objects that wrote the history, so the job screens read back exactly what was
    // seeded.
    container.overrideWithValue(jobRepositoryProvider, repository);
    container.overrideWithValue(attachmentRepositoryProvider, photos);
    // The order detail is answered from this hand-made row, not from the database, so it has to
    // repeat the seeded order's id and times. Its status is diterima because the two changes above
    // go to diproses and back.
    OrderRow order;
    order.id = QStringLiteral("250310001");
    order.number = QStringLiteral("SO-250310001");
    order.jobStatus = QStringLiteral("diterima");
    order.createdAt = now - 7200;
    order.promisedAt = now - 3 * 86400;
    OrderDetail detail;
    detail.order = order;
    detail.customerName = QStringLiteral("Budi Santoso");
    answer(container, orderDetailProvider(order.id), detail);

    QList<DiningTableBoardEntry> board;
    for (int i = 0; i < 8; ++i) {
        DiningTableBoardEntry entry;
        entry.table.id = QString::number(i);
        // True for 0, 3 and 6, which makes three of the eight tables occupied, the number given as
        // session.occupied below.
        if (i % 3 == 0)
            entry.orderId = QStringLiteral("o%1").arg(i);
        board << entry;
    }
    answer(container, diningTableBoardProvider, board);
    QList<SelfOrderInboxItem> inbox;
    // The orders grow with i: the third has number SO-250310003, a total of 75000 and three lines.
    // The parentheses in QList<SelfOrderLine>(i) create i default lines.
    for (int i = 1; i <= 4; ++i)
        inbox << SelfOrderInboxItem{.id = QString::number(i),
                                    .number = QStringLiteral("SO-25031000%1").arg(i),
                                    .total = 25000 * i,
                                    .tableName = QStringLiteral("Meja %1").arg(i),
                                    .lines = QList<SelfOrderLine>(i)};
    answer(container, selfOrderInboxProvider, inbox);
    // These counts are set by hand and do not follow the lists: 4 matches the inbox, 3 the
    // occupied tables and 4 the seeded jobs of the shots other than JobsOne. Change them together.
    session.incoming = SignedInContainer::count(4);
    session.occupied = SignedInContainer::count(3);
    session.jobs = SignedInContainer::count(4);
    session.held = SignedInContainer::count(2);
    answer(container, productCategoryCountsProvider, CategoryCounts{.total = 48});
    // Six default categories without names, there for their number.
    answer(container, categoriesProvider, QList<Category>(6));
    answer(container, customersSummaryProvider(QString()), CustomerSummary{.total = 132});
    // The answer is tied to this argument, so it uses the page's own constant: a different
    // threshold would be a different provider without this override.
    answer(container, stockSummaryProvider(ManagePage::lowStockThreshold),
           StockSummary{.total = 40, .items = 40, .low = 3});
    // The manage hub is shown twice, once for the kasir role and once in Pro mode. Both are set
    // before the view is created, so it opens with them.
    if (shot.what == What::ManageKasir)
        session.signIn(kShellRoles.kasir);
    if (shot.what == What::Manage)
        session.setMode(AppMode::Pro);

    AppRouterView view(container);
    view.resize(shot.size);
    view.show();
    AppRouter &router = *container.read(routerProvider);
    switch (shot.what) {
    case What::Operations:
        router.go(QStringLiteral("/operationsPage"));
        break;
    case What::Manage:
    case What::ManageKasir:
        router.go(QStringLiteral("/managePage"));
        break;
    case What::Jobs:
    case What::JobsOne:
        router.go(QStringLiteral("/jobsPage"));
        break;
    case What::Settings:
    case What::Form:
        router.go(QStringLiteral("/settingsJobsPage"));
        break;
    case What::Detail:
    case What::Sheet: {
        // The jobs page comes first, so that the pushed detail page lies over the screen it is
        // normally reached from.
        router.go(QStringLiteral("/jobsPage"));
        QTest::qWait(500);
        // Kept in a variable because the Sheet shot calls changeStatus() on it, after the wait
        // that lets the job load.
        auto *page = new JobDetailPage(container, QStringLiteral("250310001"));
        PushedPage::push(&view, page);
        QTest::qWait(800);
        if (shot.what == What::Sheet)
            page->changeStatus();
        break;
    }
    }
    QTest::qWait(900);
    // The form needs the settings page, which is there only after the wait above. at(2) takes the
    // third status, so the defaults must number at least three.
    if (shot.what == What::Form) {
        if (auto *page = view.findChild<JobStatusPage *>())
            page->edit(repository->statuses().at(2));
        QTest::qWait(600);
    }
    return view.grab().save(QStringLiteral("%1/hubs_%2.png").arg(folder, shot.name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const Shot shots[] = {
        {"operations_phone", QSize(390, 844), What::Operations},
        {"operations_desktop", QSize(1280, 800), What::Operations},
        {"operations_split", QSize(1000, 700), What::Operations},
        {"manage_phone", QSize(390, 844), What::Manage},
        {"manage_desktop", QSize(1280, 800), What::Manage},
        {"manage_split", QSize(1000, 700), What::Manage},
        {"manage_kasir_phone", QSize(390, 844), What::ManageKasir},
        {"jobs_phone", QSize(390, 844), What::Jobs},
        {"jobs_desktop", QSize(1280, 800), What::Jobs},
        {"jobs_one_phone", QSize(390, 844), What::JobsOne},
        {"jobs_one_desktop", QSize(1280, 800), What::JobsOne},
        {"job_detail_phone", QSize(390, 844), What::Detail},
        {"job_sheet_phone", QSize(390, 844), What::Sheet},
        {"job_settings_desktop", QSize(1280, 800), What::Settings},
        {"job_form_desktop", QSize(1280, 800), What::Form},
    };
    // Stays true only if each picture was saved; the loop runs to its end either way.
    bool ok = true;
    for (const Shot &shot : shots)
        ok &= render(shot, folder);
    return ok ? 0 : 1;
}
