// Renders the completed-order page with its on-screen receipt at phone, desktop and split sizes
// to PNG files for review by eye.
// Usage: brindo_checkout_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/theme/app_theme.h"
#include "ui/checkout/order_completed_page.h"
#include "support/signed_in_fixture.h"
#include "ui/checkout/completed_order_seed.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// The name becomes part of the file name and has to be unique. The two flags default to false, so
// a row sets them only when needed, in the order scrolled, busyBar.
struct Shot
{
    const char *name;
    QSize size;
    const char *orderId;
    bool scrolled = false;
    // Unsent writes put their chip in the top bar beside the title.
    bool busyBar = false;
};

bool render(const Shot &shot, const QString &folder)
{
    SignedInContainer session;
    // Mode and the count of three unsent writes are assigned before setUp() and before the view is
    // built, so the top bar has its chip from the start.
    if (shot.busyBar) {
        session.mode = AppMode::Pro;
        session.pending = SignedInContainer::count(3);
    }
    session.setUp();
    useCompletedOrder(session.container, std::make_shared<RecordingPdfOutput>());
    AppRouterView view(session.container);
    view.resize(shot.size);
    view.show();
    AppRouter &router = *session.container.read(routerProvider);
    router.go(QStringLiteral("/pOSPage"));
    // Pushed on top of the sales route instead of replacing it, so the completed page has a page
    // beneath it, as after a real checkout.
    router.push(OrderCompletedPage::locationFor(QString::fromLatin1(shot.orderId)));
    QTest::qWait(600);
    if (shot.scrolled) {
        // Scrolls whatever areas the view has to their ends, without having to know which one
        // holds the receipt. This follows the long wait because the maximum is right only once the
        // layout is done.
        for (QScrollArea *area : view.findChildren<QScrollArea *>())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QTest::qWait(100);
    }
    return view.grab().save(QStringLiteral("%1/checkout_%2.png").arg(folder, shot.name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const Shot shots[] = {
        {"phone_completed", QSize(390, 844), "o-1"},
        {"phone_completed_receipt", QSize(390, 844), "o-1", true},
        {"phone_missing", QSize(390, 844), "missing"},
        {"phone_completed_busy_bar", QSize(390, 844), "o-1", false, true},
        {"desktop_completed", QSize(1280, 800), "o-1"},
        {"desktop_completed_busy_bar", QSize(1280, 800), "o-1", false, true},
        {"split_completed", QSize(1000, 700), "o-1"},
    };
    bool ok = true;
    // &= still calls render() after a failure, so one bad picture does not cost the others.
    for (const Shot &shot : shots)
        ok &= render(shot, folder);
    return ok ? 0 : 1;
}
