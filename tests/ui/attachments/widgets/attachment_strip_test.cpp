/*
 * Checks the photo strip of an order from the outside: its count title, thumbnails, add tile,
 * source sheet, confirm dialog, viewer page and the files it leaves on disk. A fixture wires a
 * provider container to a test database, a temporary attachment folder and a scripted picker.
 * Tests seed photos through the repository on a worker, open a strip, act on it, then wait for a
 * title, snackbar or picker request, because results come back through the event loop. Provider
 * overrides have to be in place before a strip is opened, and the window has to go before the pool
 * is drained and the container dies.
 */
#include "ui/attachments/widgets/attachment_strip.h"

#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "data/local/app_database.h"
#include "data/local/attachment_storage.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/local/daos/setting_dao.h"
#include "application/attachments/data/attachment_repository.h"
#include "ui/attachments/widgets/attachment_viewer_page.h"
#include "application/settings/data/settings_repository.h"
#include "application/services/image_picker/image_picker.h"
#include "support/fake_cloud_read_api.h"
#include "support/fake_image_picker.h"
#include "support/fake_sync_recorder.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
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
    // The calling thread blocks until the callable has finished, which is why callers may capture
    // locals by reference. The callable must not need the GUI event loop, since that loop stands
    // still meanwhile.
    auto done = runAsync(std::move(fn));
    done.waitForFinished();
    // The branch is settled at compile time, so result() is not asked of a callable that returns
    // nothing, such as one that only writes.
    if constexpr (!std::is_void_v<std::invoke_result_t<Fn>>)
        return done.result();
}

// The photos of orders on a device whose documents folder is a temporary one, with a picker
// that answers with files of the test.
struct Strips
{
    Strips()
    {
        AppTheme::light().apply();
        // The repository given to the container is the one the tests seed through, on the same
        // database object, so a photo added by a test also reaches the strip's list.
        container.overrideWithValue(appDatabaseProvider, app);
        container.overrideWithValue(attachmentRepositoryProvider, repository);
        // The default device has no cloud API. The cloud id test overrides this provider again
        // before it opens a strip.
        container.overrideWithValue<std::shared_ptr<CloudReadApi>>(cloudReadApiProvider, nullptr);
        container.overrideWithValue<std::shared_ptr<ImagePicker>>(imagePickerProvider, picker);
    }

    ~Strips()
    {
        // The widgets go first because the strip was built on the container. Then the pool is
        // drained while the database, repository and temporary folders still exist, as running
        // tasks may use them; members are destroyed only after this body.
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        // Objects released with deleteLater() wait for an event loop to delete them. Sending those
        // events here keeps them from outliving the fixture's members.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A picture file outside the attachment folder, as a picker hands it over.
    QString picture(const QString &name, QColor colour = Qt::darkCyan)
    {
        // The format follows the suffix of the name, so names need one that Qt can write, such as
        // "p0.png". A repeated name overwrites the earlier picked file.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = QDir(pickedDir.path()).filePath(name);
        image.save(path);
        return path;
    }

    void addPhotos(const QString &orderId, int count)
    {
        // Seeds through the repository, not the strip, so it works with no window open. A count of
        // 3 draws and adds p0.png, p1.png and p2.png, each of which must be accepted. A failed
        // assertion leaves this helper only, not the calling test.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(onWorker([&] {
                          return repository->addPhoto(orderId,
                                                      picture(QStringLiteral("p%1.png").arg(i)));
                      }),
                      AddAttachmentResult::added);
    }

    AttachmentStrip *open(const QString &orderId)
    {
        // Assigning a new window deletes the previous one together with its strip, so a pointer
        // returned by an earlier call is dead after the next call.
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        // The window is the parent and owns the strip; callers must not delete it.
        auto *strip = new AttachmentStrip(container, orderId, window.get());
        strip->resize(480, 160);
        window->show();
        // The strip shows its read list, and every thumbnail has read its file.
        EXPECT_TRUE(waitUntil([&] {
            // The list state is checked first: while the list is loading there may be no
            // thumbnails yet, and the loop below would pass with nothing to look at.
            if (container.read(orderAttachmentViewsProvider(orderId))->state().isLoading())
                return false;
            for (const AttachmentThumbnail *thumbnail : strip->thumbnails())
                if (!thumbnail->isLoaded())
                    return false;
            return true;
        }));
        // Gives events still queued after the last thumbnail a chance to run before the test
        // starts clicking.
        QTest::qWait(10);
        return strip;
    }

    static bool titled(AttachmentStrip *strip, const QString &title)
    {
        // The title carries the photo count, so waiting for it covers the write on a worker, the
        // new read of the list and the repaint of the strip in one check.
        return waitUntil([&] { return strip->title() == title; });
    }

    static bool snackbar(QWidget *context, const QString &text)
    {
        return waitUntil([&] {
            // There may be no bar yet, hence the null check. Comparing the whole text also keeps a
            // bar with another message from ending the wait.
            const BdSnackbar *bar = BdSnackbar::shownOn(context);
            return bar && bar->message() == text;
        });
    }

    static BdConfirmDialog *confirmDialog()
    {
        // The result of the wait is dropped because the pointer already tells it: it stays null
        // when no confirm dialog becomes the active modal widget, and callers assert on that.
        BdConfirmDialog *dialog = nullptr;
        (void)waitUntil([&] {
            dialog = qobject_cast<BdConfirmDialog *>(QApplication::activeModalWidget());
            return dialog != nullptr;
        });
        return dialog;
    }

    QStringList folderFiles() const
    {
        // A folder that does not exist yet gives an empty list, so a count of zero needs no
        // special case.
        return QDir(QDir(documents.path()).filePath(QStringLiteral("attachments")))
            .entryList(QDir::Files);
    }

    // A file in the attachment folder that no row names, last changed that long ago.
    QString stray(const QString &name, int secondsAgo)
    {
        const QString folder = QDir(documents.path()).filePath(QStringLiteral("attachments"));
        // The folder may not exist before the first photo is stored.
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("stray");
        // The bytes must be on disk before the time is set. Written later, at close, they would
        // renew the modification time and undo the back-dating.
        file.flush();
        file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                         QFileDevice::FileModificationTime);
        return path;
    }

    // The container's database: the photo lists follow its commits.
    std::shared_ptr<AppDatabase> app =
        std::make_shared<AppDatabase>(TestDatabase::openConnection());
    // Refers into the object held by app, so it must be declared after it. The settings and
    // repository initialisers below depend on both.
    AppDatabase &db = *app;
    QTemporaryDir documents;
    // Kept apart from the documents folder, so picked originals are not counted by folderFiles().
    QTemporaryDir pickedDir;
    std::shared_ptr<SettingsRepository> settings =
        std::make_shared<SettingsRepository>(std::make_shared<SettingDao>(db), nullptr);
    std::shared_ptr<AttachmentRepository> repository = std::make_shared<AttachmentRepository>(
        std::make_shared<OrderAttachmentDao>(db),
        std::make_shared<AttachmentStorage>(documents.path()), settings);
    std::shared_ptr<FakeImagePicker> picker = std::make_shared<FakeImagePicker>();
    ProviderContainer container;
    // Declared last and therefore destroyed first, before the container its strip refers to.
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST(AttachmentStripTest, ListsEveryLivePhotoAndOpensTheViewerOnTheTappedOne)
{
    Strips s;
    // Without photos the title has no count at all, not a zero.
    EXPECT_EQ(s.open(QStringLiteral("o1"))->title(), QStringLiteral("Lampiran"));
    s.addPhotos(QStringLiteral("o1"), 3);
    // A photo of a job stage change counts too; one file went missing from the device.
    ASSERT_EQ(onWorker([&] {
                  return s.repository->addPhoto(QStringLiteral("o1"),
                                                s.picture(QStringLiteral("j.png")),
                                                QStringLiteral("log-1"));
              }),
              AddAttachmentResult::added);
    ASSERT_EQ(onWorker([&] {
                  return s.repository->addPhoto(QStringLiteral("o1"),
                                                s.picture(QStringLiteral("g.png")));
              }),
              AddAttachmentResult::added);
    // The rows come in the order the strip shows them, so the last one is g.png. Deleting only its
    // file leaves the row, which still counts: 3 + 1 + 1 gives five thumbnails, and index 4 is the
    // broken one.
    const QList<OrderAttachment> rows =
        onWorker([&] { return s.repository->forOrder(QStringLiteral("o1")); });
    QFile::remove(s.repository->absolutePathOf(rows.last().path));
    // A photo of another order, which must not raise the count of the first.
    s.addPhotos(QStringLiteral("o2"), 1);

    AttachmentStrip *strip = s.open(QStringLiteral("o1"));
    EXPECT_EQ(strip->title(), QStringLiteral("Lampiran (5)"));
    ASSERT_EQ(strip->thumbnails().size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(strip->thumbnails()[i]->isBroken()) << i;
    EXPECT_TRUE(strip->thumbnails()[4]->isBroken());
    EXPECT_EQ(strip->thumbnails()[0]->removeButton()->toolTip(), QStringLiteral("Hapus lampiran"));

    // Index 2 is the third of five photos, which the viewer's title counts from one: 3/5.
    QTest::mouseClick(strip->thumbnails()[2], Qt::LeftButton);
    auto *viewer = s.window->findChild<AttachmentViewerPage *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->title(), QStringLiteral("Lampiran 3/5"));
    EXPECT_EQ(viewer->currentIndex(), 2);
    EXPECT_TRUE(waitUntil([&] { return viewer->currentView()->isLoaded(); }));
    EXPECT_FALSE(viewer->currentView()->isBroken());

    // Zoom stays between fitted and its most; paging leaves the zoom behind.
    AttachmentImageView *photo = viewer->currentView();
    // Factors multiply: 1 times 2 gives 2, and a further 100 would give 200, so the second call
    // has to stop at maxZoom.
    photo->zoomBy(2.0, QPointF(10, 10));
    EXPECT_DOUBLE_EQ(photo->zoom(), 2.0);
    photo->zoomBy(100.0, QPointF(10, 10));
    EXPECT_DOUBLE_EQ(photo->zoom(), AttachmentImageView::maxZoom);
    // Two steps from index 2 reach index 4, the photo without a file. The pointer taken before
    // paging still reads the view that was zoomed.
    QTest::keyClick(viewer, Qt::Key_Right);
    QTest::keyClick(viewer, Qt::Key_Right);
    EXPECT_EQ(viewer->currentIndex(), 4);
    EXPECT_DOUBLE_EQ(photo->zoom(), 1.0);
    // Loaded means that the read has ended, not that it succeeded; a missing file is loaded and
    // broken.
    EXPECT_TRUE(waitUntil([&] { return viewer->currentView()->isLoaded(); }));
    EXPECT_TRUE(viewer->currentView()->isBroken());
    // The last page is the last.
    QTest::keyClick(viewer, Qt::Key_Right);
    EXPECT_EQ(viewer->currentIndex(), 4);
}

TEST(AttachmentStripTest, AddingAPhotoPicksFromTheChosenSourceAndStoresIt)
{
    Strips s;
    AttachmentStrip *strip = s.open(QStringLiteral("o1"));

    strip->openSourceSheet();
    BdBottomSheet *sheet = BdBottomSheet::shownOn(strip);
    ASSERT_NE(sheet, nullptr);
    const QList<BdListTile *> rows = sheet->findChildren<BdListTile *>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->titleLabel()->text(), QStringLiteral("Ambil Foto"));
    EXPECT_EQ(rows[1]->titleLabel()->text(), QStringLiteral("Pilih dari Galeri"));
    // Dismissing the sheet chooses nothing.
    sheet->dismiss();
    // A pick started by mistake would need the event loop to show up, so the loop runs a little
    // before the absence is checked.
    QTest::qWait(20);
    EXPECT_TRUE(s.picker->sources.isEmpty());
    EXPECT_FALSE(strip->isBusy());

    // While the picked photo is on its way the tile spins and ignores taps.
    s.picker->hold = true;
    s.picker->files << s.picture(QStringLiteral("a.png"));
    strip->openSourceSheet();
    QTest::mouseClick(BdBottomSheet::shownOn(strip)->findChildren<BdListTile *>()[1],
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return s.picker->isWaiting(); }));
    EXPECT_TRUE(strip->addTile()->isBusy());
    // Tries both ways in while a pick is pending, the tile and the direct call. Neither may open a
    // sheet or reach the picker, so its record still holds the single gallery request.
    QTest::mouseClick(strip->addTile(), Qt::LeftButton);
    strip->addFrom(ImageSource::Camera);
    QTest::qWait(20);
    EXPECT_EQ(BdBottomSheet::shownOn(strip), nullptr);
    EXPECT_EQ(s.picker->sources, QList<ImageSource>{ImageSource::Gallery});
    // With no setting stored, both size limits are 1600. The inner parentheses keep the macro from
    // splitting the braces at their commas.
    EXPECT_EQ(s.picker->asked.first(), (ImagePickOptions{80, 1600, 1600}));
    s.picker->release();
    EXPECT_TRUE(Strips::titled(strip, QStringLiteral("Lampiran (1)")));
    EXPECT_FALSE(strip->addTile()->isBusy());
    EXPECT_EQ(s.folderFiles().size(), 1);

    // A cancelled pick leaves everything as it was; the asked size follows the setting.
    s.picker->hold = false;
    onWorker([&] {
        return s.settings->set(QStringLiteral("attachment_max_dimension"), QStringLiteral("1024"));
    });
    strip->addFrom(ImageSource::Camera);
    // The second request is awaited before the idle state; otherwise the idle check could pass
    // before the pick had run.
    EXPECT_TRUE(waitUntil([&] { return s.picker->sources.size() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return !strip->isBusy(); }));
    EXPECT_EQ(s.picker->asked.last(), (ImagePickOptions{80, 1024, 1024}));
    EXPECT_EQ(strip->title(), QStringLiteral("Lampiran (1)"));
    EXPECT_FALSE(strip->addTile()->isBusy());
}

TEST(AttachmentStripTest, AFullOrderOrAFailedCopySaysSoAndStoresNothing)
{
    Strips s;
    // Five is the limit with no setting stored, and the helper asserts that the fifth photo is
    // still accepted.
    s.addPhotos(QStringLiteral("o1"), 5);
    AttachmentStrip *strip = s.open(QStringLiteral("o1"));
    s.picker->files << s.picture(QStringLiteral("sixth.png"));
    strip->addFrom(ImageSource::Gallery);
    EXPECT_TRUE(Strips::snackbar(strip, QStringLiteral("Maksimum 5 lampiran per transaksi. Hapus "
                                                       "salah satu dulu, atau ubah batasnya di "
                                                       "Pengaturan.")));
    EXPECT_TRUE(waitUntil([&] { return !strip->isBusy(); }));
    // The refused sixth photo must not leave a copy behind in the folder.
    EXPECT_EQ(s.folderFiles().size(), 5);

    // A picked file that is gone by the time it is copied.
    AttachmentStrip *other = s.open(QStringLiteral("o2"));
    // This path is never created, so the pick succeeds and the copy is what fails.
    s.picker->files << QDir(s.pickedDir.path()).filePath(QStringLiteral("gone.png"));
    other->addFrom(ImageSource::Gallery);
    EXPECT_TRUE(Strips::snackbar(other, QStringLiteral("Gagal menyimpan lampiran")));
    EXPECT_TRUE(waitUntil([&] { return !other->isBusy(); }));
    // No count in the title means that the failed copy left no row either.
    EXPECT_EQ(other->title(), QStringLiteral("Lampiran"));
}

TEST(AttachmentStripTest, RemovingAPhotoAsksFirst)
{
    Strips s;
    s.addPhotos(QStringLiteral("o1"), 2);
    AttachmentStrip *strip = s.open(QStringLiteral("o1"));
    ASSERT_EQ(strip->thumbnails().size(), 2);

    // The click returns while the dialog is still open, which lets the test find it and answer it.
    QTest::mouseClick(strip->thumbnails()[0]->removeButton(), Qt::LeftButton);
    BdConfirmDialog *ask = Strips::confirmDialog();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->confirmButton()->label(), QStringLiteral("Hapus"));
    ask->cancelButton()->click();
    QTest::qWait(50);
    EXPECT_EQ(strip->title(), QStringLiteral("Lampiran (2)"));

    // The direct call has to ask the same question as the button, and the dialog is looked up
    // afresh because the first was already answered.
    strip->removeAt(0);
    ask = Strips::confirmDialog();
    ASSERT_NE(ask, nullptr);
    ask->confirmButton()->click();
    EXPECT_TRUE(Strips::titled(strip, QStringLiteral("Lampiran (1)")));
    // The file goes along with the row: one of two copies is left.
    EXPECT_EQ(s.folderFiles().size(), 1);
}

TEST(AttachmentStripTest, TheFirstStripOfARunSweepsStrayFilesOnce)
{
    Strips s;
    s.addPhotos(QStringLiteral("o1"), 1);
    // The two ages lie on either side of the sweep's age limit: 120 seconds is old enough to be
    // removed, 30 seconds is not.
    const QString old = s.stray(QStringLiteral("old.jpg"), 120);
    const QString fresh = s.stray(QStringLiteral("fresh.jpg"), 30);
    (void)s.open(QStringLiteral("o1"));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(old); }));
    EXPECT_TRUE(QFile::exists(fresh));

    // Later strips of the same run leave strays alone.
    const QString later = s.stray(QStringLiteral("later.jpg"), 120);
    (void)s.open(QStringLiteral("o1"));
    // Drains the pool so that a second sweep, had one started, would be finished before the file
    // is checked.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    EXPECT_TRUE(QFile::exists(later));
    // The photo of the order, fresh.jpg and later.jpg remain.
    EXPECT_EQ(s.folderFiles().size(), 3);
}

TEST(AttachmentStripTest, ACloudOrderIdReadsAndWritesThroughItsLocalId)
{
    Strips s;
    auto recorder = std::make_shared<FakeSyncRecorder>();
    // The id map is kept off the GUI thread.
    runAsync([recorder] {
        recorder->putMapping(QStringLiteral("Orders"), QStringLiteral("local-1"),
                             QStringLiteral("cloud-1"));
    }).waitForFinished();
    // Replaces the null API set by the fixture. Both overrides come before the strip opens, so its
    // first read already goes through the id map.
    s.container.overrideWithValue<std::shared_ptr<CloudReadApi>>(
        cloudReadApiProvider, std::make_shared<FakeCloudReadApi>());
    s.container.overrideWithValue<std::shared_ptr<SyncRecorder>>(syncRecorderProvider, recorder);
    // Stored under the local id but opened under the cloud id; a count of one shows that the strip
    // translated the id for reading.
    s.addPhotos(QStringLiteral("local-1"), 1);
    AttachmentStrip *strip = s.open(QStringLiteral("cloud-1"));
    EXPECT_EQ(strip->title(), QStringLiteral("Lampiran (1)"));
    s.picker->files << s.picture(QStringLiteral("b.png"));
    strip->addFrom(ImageSource::Gallery);
    EXPECT_TRUE(Strips::titled(strip, QStringLiteral("Lampiran (2)")));
    // The new photo must join the seeded one under the local id. A row under the cloud id would
    // mean that the write skipped the translation.
    EXPECT_EQ(onWorker([&] { return s.repository->forOrder(QStringLiteral("local-1")); }).size(),
              2);
    EXPECT_TRUE(
        onWorker([&] { return s.repository->forOrder(QStringLiteral("cloud-1")); }).isEmpty());
}
