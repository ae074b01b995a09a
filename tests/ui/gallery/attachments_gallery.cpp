// Renders an order's detail page with its photo strip and job card, the photo viewer and the
// attachment settings page at phone and desktop sizes, to PNG files for review by eye.
// Usage: brindo_attachments_gallery [output folder]   (run under xvfb-run)
#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/sync/mirror_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/local/attachment_storage.h"
#include "data/local/database_connection.h"
#include "application/attachments/attachment_providers.h"
#include "application/attachments/data/attachment_repository.h"
#include "ui/attachments/widgets/attachment_strip.h"
#include "ui/transactions/transactions_page.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using Gallery::settle;

// Writes the rows with plain SQL, so each id or name used later has to match by hand: o0 refers to
// 'cash' and 's2', which are inserted first, and shoot() attaches photos to 'o0' and 'o3'.
void fill(DatabaseConnection &db)
{
    db.execute(QStringLiteral("INSERT INTO setting_payment_methods (name, label, type, status)"
                              " VALUES ('cash', 'Tunai', 'cash', 'active')"));
    db.execute(
        QStringLiteral("INSERT INTO job_statuses (id, name, sort, color) VALUES"
                       " ('s1', 'Diterima', 0, '2563EB'), ('s2', 'Dikerjakan', 1, 'CC8E30')"));
    // The two placeholders are bound in order: created_at is one hour before now, promised_at one
    // day (86400 s) after it. Taking both from the clock keeps the order an hour old and its
    // promise ahead on whatever day the program runs.
    db.execute(QStringLiteral("INSERT INTO orders (id, number, status, subtotal, total,"
                              " payment_method, created_at, job_status, promised_at)"
                              " VALUES ('o0', 'SO-250310001', 'Completed', 45000, 45000, 'cash', ?,"
                              " 's2', ?)"),
               {DateX::nowUnix() - 3600, DateX::nowUnix() + 86400});
    // This order names no job_status or promised_at, so those columns get their defaults. It is
    // the plain counterpart to o0: still 'Saved', ten minutes old.
    db.execute(QStringLiteral("INSERT INTO orders (id, number, status, subtotal, total,"
                              " payment_method, created_at)"
                              " VALUES ('o3', 'SO-250310004', 'Saved', 27500, 27500, 'cash', ?)"),
               {DateX::nowUnix() - 600});
}

// Draws a numbered gradient and returns its file path. The index picks the hue, the number shown
// (index + 1) and the file name, so different indexes give different files in the same folder.
QString picture(const QString &folder, int index)
{
    QImage image(1200, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1200, 900);
    // The hue moves 70 degrees per index, and the modulo keeps it within the 0 to 359 that fromHsv
    // accepts. Index 3 runs from 210 to 250.
    gradient.setColorAt(0, QColor::fromHsv((index * 70) % 360, 140, 230));
    gradient.setColorAt(1, QColor::fromHsv((index * 70 + 40) % 360, 200, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(160);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(index + 1));
    // Painting has to end before the image is written, so that the file holds the finished
    // drawing.
    painter.end();
    const QString path = QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(index));
    image.save(path);
    return path;
}

// Both SaleDetail and Viewer open order o0, HeldDetail opens o3, and Settings goes to another
// route without opening an order.
enum class Shot { HeldDetail, SaleDetail, Viewer, Settings };

// Builds a session and photo folder of its own per picture, seeds them, drives the real router to
// the wanted page and saves the view. Returns false when an expected widget is not found or the
// save reports failure.
bool shoot(const QSize &size, const QString &path, Shot shot)
{
    // Declared first, so it is destroyed last: the photo files stay on disk until the view and the
    // session are gone.
    QTemporaryDir documents;
    SignedInContainer session;
    session.setUp();
    session.enableAll();
    ProviderContainer &container = session.container;
    // Set before the repository is read below, so that the storage it can get from the container
    // is the one in the temporary folder.
    container.overrideWithValue(attachmentStorageProvider,
                                std::make_shared<AttachmentStorage>(documents.path()));
    // The database is read from the container before the task starts and captured, so the task
    // itself does not touch the container. The wait makes sure that the orders exist before photos
    // are added to them.
    runAsync([db = container.read(appDatabaseProvider)] {
        fill(db->connection());
    }).waitForFinished();
    const auto repository = container.read(attachmentRepositoryProvider);
    runAsync([repository, folder = documents.path()] {
        // Indexes 0 to 2 go to o0 and index 3 to o3, so o0 gets three real pictures plus the
        // missing one below, and o3 gets one.
        for (int i = 0; i < 4; ++i)
            (void)repository->addPhoto(i < 3 ? QStringLiteral("o0") : QStringLiteral("o3"),
                                       picture(folder, i));
        // A photo whose file is gone shows the broken tile.
        (void)repository->addPhoto(QStringLiteral("o0"), QDir(folder).filePath("x.jpg"));
    }).waitForFinished();

    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    AppRouter &router = *container.read(routerProvider);
    if (shot == Shot::Settings) {
        router.go(QStringLiteral("/settingsAttachmentsPage"));
        settle(800);
    } else {
        router.go(QStringLiteral("/transactionsPage"));
        // The page is looked up right after this, so the route needs this time to build it.
        settle(800);
        auto *page = view.findChild<TransactionsPage *>();
        if (!page) {
            qWarning("the history route shows no history page");
            return false;
        }
        page->openOrder(shot == Shot::HeldDetail ? QStringLiteral("o3") : QStringLiteral("o0"));
        settle(800);
        if (shot == Shot::Viewer) {
            // Searched from the window rather than from the history page, as the strip belongs to
            // the order detail, which need not be a child of that page.
            auto *strip = view.window()->findChild<AttachmentStrip *>();
            if (!strip) {
                qWarning("the detail page shows no photo strip");
                return false;
            }
            strip->openViewer(1);
            settle(600);
        }
    }
    return Gallery::save(view, path);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application and the first date conversion, so local times come out in this
    // zone whatever the machine uses.
    qputenv("TZ", "Asia/Jakarta");
    QApplication app(argc, argv);
    AppTheme::light().apply();
    const QString out = Gallery::outputFolder(argc, argv);
    bool ok = shoot({390, 844}, out + "/detail-phone-held.png", Shot::HeldDetail);
    // shoot() stands to the left of &&, so it still runs after an earlier failure. With ok first,
    // one failed picture would skip the rest.
    ok = shoot({390, 844}, out + "/detail-phone-sale.png", Shot::SaleDetail) && ok;
    ok = shoot({1280, 800}, out + "/detail-desktop-sale.png", Shot::SaleDetail) && ok;
    ok = shoot({1280, 800}, out + "/viewer-desktop.png", Shot::Viewer) && ok;
    ok = shoot({1280, 800}, out + "/settings-desktop.png", Shot::Settings) && ok;
    ok = shoot({390, 844}, out + "/settings-phone.png", Shot::Settings) && ok;
    return ok ? 0 : 1;
}
