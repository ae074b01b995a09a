// Renders the table board, the table picker, the table settings with their form, the QR sheet
// after an issue, the self-order inbox with its detail sheet and conflict dialog, and the
// self-order settings at phone and desktop sizes to PNG files for review by eye.
// Usage: brindo_dining_tables_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "foundation/utils/json.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/dining_tables/dining_table_settings_page.h"
#include "ui/dining_tables/dining_tables_page.h"
#include "ui/self_order/self_order_inbox_page.h"
#include "ui/self_order/self_order_qr_sheet.h"
#include "support/signed_in_fixture.h"
#include "ui/dining_tables/dining_ui_support.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace DiningUi;

namespace {

// Each entry in main's shot list gets its own render() call, so no state passes from one picture
// to the next. render() fills a fresh signed-in session with canned tables, board entries and
// orders, then creates the view, so that the pages find this data on their first read. It goes to
// the page that the What value needs, waits, opens a sheet, form or dialog over it where asked,
// waits again and saves one PNG. The saved-or-not results are combined into the exit code.
enum class What {
    Board,
    Picker,
    Settings,
    SettingsOne,
    Form,
    Qr,
    QrStatus,
    QrOffline,
    Inbox,
    InboxOne,
    Detail,
    Conflict,
    SelfOrder
};

// The name becomes part of the file name, so it must be unique: two shots with the same name would
// write to the same PNG.
struct Shot
{
    const char *name;
    QSize size;
    What what;
};

// The tables vary what a card has to cope with: t4 and t5 leave the third argument empty, t3 the
// fourth, and t5 has a far longer name. board() and the settings list both build on this list,
// which keeps their ids in step.
QList<DiningTable> tables()
{
    return {table("t1", "Meja 01", QStringLiteral("Indoor"), 4, 1),
            table("t2", "Meja 02", QStringLiteral("Indoor"), 2, 2),
            table("t3", "Meja 03", QStringLiteral("Teras"), {}, 3), table("t4", "Bar 1", {}, 1, 4),
            table("t5", "Meja VIP Panjang Sekali", {}, 8, 5)};
}

// Picks the tables by position, so tables() must keep at least five entries in this order.
QList<DiningTableBoardEntry> board()
{
    const QList<DiningTable> all = tables();
    // Times are counted back from the clock, since fixed dates would look older on each run: 3900
    // seconds is 1 hour 5 minutes for Meja 02, and Bar 1 gets 40 seconds.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return {entry(all[0]), occupiedBy(all[1], "o1", "SO-20261215-0007", 87500, now - 3900),
            entry(all[2]), occupiedBy(all[3], "o2", "SO-20261215-0009", 23000, now - 40),
            entry(all[4])};
}

// The result says only whether the picture was saved. When a page or sheet is not found, its step
// is skipped and the picture is taken without it.
bool render(const Shot &shot, const QString &folder)
{
    SignedInContainer session;
    session.setUp();
    session.enableAll();
    session.branches =
        std::make_shared<FutureNotifier<QList<Branch>>>(AsyncValue<QList<Branch>>::data(
            {{QStringLiteral("b1"), QStringLiteral("Cabang Kemang"), {}}}));
    SelfOrderBench bench;
    // Keyed to t1 because the QR shots open their sheet for tables()[0]. A new id for the first
    // table has to be repeated here.
    bench.status("t1", Json{{"id", "t1"}, {"self_order_enabled", false}});
    bench.install(session.container);
    session.container.overrideWithValue<std::optional<QString>>(operationalBranchProvider,
                                                                QStringLiteral("b1"));
    session.container.overrideWith<std::shared_ptr<FutureNotifier<QList<DiningTableBoardEntry>>>>(
        diningTableBoardProvider, [](ProviderRef &) { return answeredNotifier(board()); });
    // The factory may run later than this statement, so it keeps its own copy of what instead of a
    // reference to shot.
    session.container.overrideWith<std::shared_ptr<FutureNotifier<QList<DiningTable>>>>(
        diningTablesProvider, [what = shot.what](ProviderRef &) {
            return answeredNotifier(what == What::SettingsOne ? tables().mid(0, 1) : tables());
        });
    session.container.overrideWith<std::shared_ptr<FutureNotifier<QList<SelfOrderInboxItem>>>>(
        selfOrderInboxProvider, [what = shot.what](ProviderRef &) {
            // The spans are in seconds: a minute and a half, three hours and two days. The
            // incoming order stands first, so mid(0, 1) leaves that one for the one-row shot.
            QList<SelfOrderInboxItem> orders{order("101", "Incoming", 90),
                                             order("100", "Saved", 3 * 3600),
                                             order("99", "Void", 2 * 86400)};
            return answeredNotifier(what == What::InboxOne ? orders.mid(0, 1) : orders);
        });
    // Declared after session and bench, so it is destroyed before them and its pages never outlive
    // the container they read from.
    AppRouterView view(session.container);
    view.resize(shot.size);
    view.show();
    AppRouter &router = *session.container.read(routerProvider);
    // Shots that differ only in what lies over the page share its route; the overlay itself is
    // opened further down.
    switch (shot.what) {
    case What::Board:
    case What::Picker:
        router.go(QStringLiteral("/diningTablesPage"));
        break;
    case What::Settings:
    case What::SettingsOne:
    case What::Form:
    case What::Qr:
    case What::QrStatus:
    case What::QrOffline:
        router.go(QStringLiteral("/settingsTablesPage"));
        break;
    case What::Inbox:
    case What::InboxOne:
    case What::Detail:
    case What::Conflict:
        router.go(QStringLiteral("/selfOrderInboxPage"));
        break;
    case What::SelfOrder:
        router.go(QStringLiteral("/settingsSelfOrderPage"));
        break;
    }
    // The page and its cards must exist before the findChild calls below can find them.
    QTest::qWait(600);
    if (shot.what == What::Picker)
        (void)showDiningTablePicker(&view, session.container, QStringLiteral("t4"));
    if (shot.what == What::Form) {
        if (auto *page = view.findChild<DiningTableSettingsPage *>())
            page->openForm(tables()[0]);
    }
    // The sheet before a QR is issued: its status card, or the offline notice.
    if (shot.what == What::QrStatus || shot.what == What::QrOffline) {
        // The connection drops after the page has loaded but before the sheet opens, so the sheet
        // is offline from its start.
        if (shot.what == What::QrOffline)
            session.connectivity->setOnline(false);
        (void)showSelfOrderQrSheet(&view, session.container, tables()[0]);
    }
    if (shot.what == What::Qr) {
        // The reply has to be ready before issue() is called. Its hint, 41c8, repeats the last
        // four characters of the url.
        bench.server.answerOnce(reply(
            200,
            R"({"ok":true,"url":"https://order.brindo.test/t/6f1c2a9be04d41c8","self_order_enabled":true,"self_order_token_hint":"41c8"})"));
        (void)showSelfOrderQrSheet(&view, session.container, tables()[0]);
        QTest::qWait(400);
        if (auto *sheet = view.findChild<SelfOrderQrSheet *>())
            sheet->issue(false);
        (void)waitUntil([&] {
            // Looked up again on each poll, so a sheet that has closed meanwhile gives null, not a
            // dangling pointer.
            auto *sheet = view.findChild<SelfOrderQrSheet *>();
            return sheet && sheet->issued();
        });
    }
    if (shot.what == What::Detail || shot.what == What::Conflict) {
        const QList<SelfOrderCard *> cards = view.findChildren<SelfOrderCard *>();
        for (SelfOrderCard *card : cards) {
            // Of the canned orders only 101 is made as Incoming, so a single card opens its detail
            // or is approved.
            if (card->item().isIncoming()) {
                if (shot.what == What::Detail)
                    card->showDetail();
                else
                    card->approve();
            }
        }
    }
    QTest::qWait(700);
    // The shot "phone_board" ends up as dining_phone_board.png in the folder.
    const QString file = QStringLiteral("%1/dining_%2.png").arg(folder, shot.name);
    // Dialogs are windows of their own: the screen shows them over the page.
    if (shot.what == What::Conflict)
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, view.x(), view.y(), view.width(), view.height())
            .save(file);
    return view.grab().save(file);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    AppTheme::light().apply();
    const QSize phone(390, 844);
    const QSize desktop(1280, 800);
    const Shot shots[] = {
        {"phone_board", phone, What::Board},
        {"desktop_board", desktop, What::Board},
        {"phone_picker", phone, What::Picker},
        {"desktop_picker", desktop, What::Picker},
        {"phone_settings", phone, What::Settings},
        {"desktop_settings", desktop, What::Settings},
        {"phone_settings_one", phone, What::SettingsOne},
        {"desktop_settings_one", desktop, What::SettingsOne},
        {"phone_form", phone, What::Form},
        {"desktop_form", desktop, What::Form},
        {"phone_qr", phone, What::Qr},
        {"desktop_qr", desktop, What::Qr},
        {"phone_qr_status", phone, What::QrStatus},
        {"desktop_qr_status", desktop, What::QrStatus},
        {"phone_qr_offline", phone, What::QrOffline},
        {"desktop_qr_offline", desktop, What::QrOffline},
        {"phone_inbox", phone, What::Inbox},
        {"desktop_inbox", desktop, What::Inbox},
        {"phone_inbox_one", phone, What::InboxOne},
        {"desktop_inbox_one", desktop, What::InboxOne},
        {"phone_detail", phone, What::Detail},
        {"desktop_detail", desktop, What::Detail},
        {"phone_conflict", phone, What::Conflict},
        {"desktop_conflict", desktop, What::Conflict},
        {"phone_self_order", phone, What::SelfOrder},
        {"desktop_self_order", desktop, What::SelfOrder},
    };
    // Cleared by a failed shot without ending the loop, so the remaining pictures are still made
    // and the program then returns 1.
    bool ok = true;
    for (const Shot &shot : shots)
        ok &= render(shot, folder);
    return ok ? 0 : 1;
}
