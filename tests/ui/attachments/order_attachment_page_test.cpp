/*
 * Opens the order attachment page over a real test database, a temporary documents folder and the
 * real settings and attachment repositories, then compares what the page shows with what is
 * stored. Clicks go to the page's own controls, and their effect is read back through the
 * repositories. Database statements run on workers, so a test wraps its own in onWorker() and
 * waits for the page's results through the event loop. What a test stores beforehand must be
 * written before open() builds the page.
 */
#include "ui/attachments/order_attachment_page.h"

#include "application/core/database/database_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "data/local/app_database.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/local/daos/setting_dao.h"
#include "application/attachments/attachment_providers.h"
#include "application/attachments/data/attachment_repository.h"
#include "application/settings/feature_flags.h"
#include "application/settings/data/settings_repository.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// The container's database takes no statement on the GUI thread: the test's own run on a worker.
template<typename Fn>
auto onWorker(Fn fn)
{
    // Blocks the calling thread until the worker is done, which is why lambdas may capture locals
    // by reference. The function must not wait for anything the GUI thread has to deliver.
    auto done = runAsync(std::move(fn));
    done.waitForFinished();
    // A void function has no result to fetch, so this branch must not even be compiled for it.
    if constexpr (!std::is_void_v<std::invoke_result_t<Fn>>)
        return done.result();
}

struct SettingsPage
{
    SettingsPage()
    {
        AppTheme::light().apply();
        container.overrideWithValue(appDatabaseProvider, app);
        container.overrideWithValue(attachmentRepositoryProvider, repository);
        container.overrideWith<std::shared_ptr<FeatureFlagsNotifier>>(
            featureFlagsProvider, [this](ProviderRef &) {
                auto dao = std::make_shared<SettingDao>(db);
                FeatureFlagStore store;
                store.read = [dao](const QString &key) { return dao->getValue(key); };
                store.repository = [this] { return settings; };
                auto flags = std::make_shared<FeatureFlagsNotifier>(std::move(store));
                // Only starts the load; the switches read as off until its result has arrived.
                flags->reload();
                return flags;
            });
    }

    ~SettingsPage()
    {
        // The page goes first so that it starts nothing new, then workers still using the database
        // end, then deferred deletions run. Only after that are the members destroyed.
        page.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    OrderAttachmentPage *open()
    {
        page = std::make_unique<OrderAttachmentPage>(container);
        page->resize(1280, 800);
        page->show();
        return page.get();
    }

    void settle()
    {
        // Draining the pool ends the work, but its results reach the page through the event loop,
        // hence the short wait after it.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(30);
    }

    // The container's database: the photo lists follow its commits.
    std::shared_ptr<AppDatabase> app =
        std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // A reference into `app`, so it must be declared after it and before the repositories built
    // from it.
    AppDatabase &db = *app;
    QTemporaryDir documents;
    std::shared_ptr<SettingsRepository> settings =
        std::make_shared<SettingsRepository>(std::make_shared<SettingDao>(db), nullptr);
    std::shared_ptr<AttachmentRepository> repository = std::make_shared<AttachmentRepository>(
        std::make_shared<OrderAttachmentDao>(db),
        std::make_shared<AttachmentStorage>(documents.path()), settings);
    ProviderContainer container;
    // Declared last, so that it is destroyed before the container and the repositories.
    std::unique_ptr<OrderAttachmentPage> page;
};

} // namespace

TEST(OrderAttachmentPageTest, UsedSizesReadInBytesKilobytesOrMegabytes)
{
    // The unit is chosen before rounding, so 1048575 bytes stay in kilobytes and read "1024 KB".
    // Halves round up: 1535 / 1024 is just under 1.5 and gives 1, while 1536 / 1024 is 1.5 and
    // gives 2. In megabytes 1.05 lies between 1101004 and 1101005 bytes, which therefore read 1.0
    // and 1.1.
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 B"},          {1023, "1023 B"},
        {1024, "1 KB"},      {1535, "1 KB"},
        {1536, "2 KB"},      {1048575, "1024 KB"},
        {1048576, "1.0 MB"}, {1101005, "1.1 MB"},
        {1101004, "1.0 MB"}, {5 * 1048576LL + 524288, "5.5 MB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrderAttachmentPage::usedSizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(OrderAttachmentPageTest, ShowsTheDefaultsTheSwitchOnceLoadedAndTheRoomUsed)
{
    SettingsPage s;
    onWorker([&] {
        return s.settings->set(QStringLiteral("feature_order_attachment_enabled"),
                               QStringLiteral("1"));
    });
    // The file is put straight into the storage folder with no database row, so the room used has
    // to come from the files themselves: 1536 bytes read "2 KB".
    const QString folder = QDir(s.documents.path()).filePath(QStringLiteral("attachments"));
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("a.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1536, 'x'));
    file.close();

    OrderAttachmentPage *page = s.open();
    // Off until the module map has loaded.
    EXPECT_FALSE(page->moduleSwitch()->value());
    // No event has been processed since the page opened, so the measured size cannot have arrived
    // yet.
    EXPECT_EQ(page->usedLabel()->text(), QStringLiteral("0 B"));
    EXPECT_TRUE(waitUntil([&] { return page->moduleSwitch()->value(); }));
    EXPECT_TRUE(waitUntil([&] { return page->usedLabel()->text() == "2 KB"; }));
    // Nothing is stored for the limits, so these are the defaults: five photos and the second
    // size.
    EXPECT_EQ(page->countGroup()->value().toInt(), 5);
    EXPECT_TRUE(page->sizeGroup()->isRowSelected(1));
    EXPECT_FALSE(page->sizeGroup()->isRowSelected(0));

    // Switching it off is stored.
    QTest::mouseClick(page->moduleSwitch(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !page->moduleSwitch()->value(); }));
    // Read from the settings, not from the page: switching off stores "0" and does not remove the
    // key.
    EXPECT_EQ(onWorker([&] {
                  return s.settings->get(QStringLiteral("feature_order_attachment_enabled"));
              }),
              QStringLiteral("0"));
}

TEST(OrderAttachmentPageTest, ALowerLimitKeepsPhotosAndRefusesTheNextOne)
{
    SettingsPage s;
    QTemporaryDir picked;
    const QString photo = QDir(picked.path()).filePath(QStringLiteral("p.jpg"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();
    // Five photos fill the default limit exactly; the same file counts anew each time it is added.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(onWorker([&] { return s.repository->addPhoto(QStringLiteral("o1"), photo); }),
                  AddAttachmentResult::added);
    // A size stored outside the offered ones leaves its group without a choice.
    onWorker([&] {
        return s.settings->set(QStringLiteral("attachment_max_dimension"), QStringLiteral("900"));
    });

    OrderAttachmentPage *page = s.open();
    s.settle();
    // The stored 900 matches none of the three rows, so none may look chosen.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(page->sizeGroup()->isRowSelected(i)) << i;
    // The first row stands for 3 photos, and the third size row below for 2048.
    QTest::mouseClick(page->countGroup()->row(0), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return page->countGroup()->value().toInt() == 3; }));
    QTest::mouseClick(page->sizeGroup()->row(2), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return page->sizeGroup()->value().toInt() == 2048; }));
    EXPECT_EQ(onWorker([&] { return s.repository->settings(); }), (AttachmentSettings{3, 2048}));

    // The order keeps its five photos although the limit is now 3; the limit is applied only when
    // another is added, and 5 is already past it.
    EXPECT_EQ(onWorker([&] { return s.repository->forOrder(QStringLiteral("o1")); }).size(), 5);
    EXPECT_EQ(onWorker([&] { return s.repository->addPhoto(QStringLiteral("o1"), photo); }),
              AddAttachmentResult::limitReached);
}
