/*
 * Exercises the settings pages that each deal with one topic, the column they are laid out in, and
 * the wide summary with its status and module cards. A page test first prepares providers and
 * preferences, then places the page in a shared window, clicks it, and compares the visible texts
 * with the state or preference behind them. Work that would finish at an unknown moment is held
 * back by the test: the update check waits on a gate, and the payment methods stay in loading
 * until the test supplies them. Layout rules are checked through static functions and one real
 * window.
 */
#include "ui/settings/app_update_page.h"
#include "foundation/utils/json.h"
#include "ui/settings/language_page.h"
#include "ui/settings/notification_settings_page.h"
#include "ui/settings/tablet_settings_summary.h"
#include "ui/settings/theme_settings_page.h"
#include "ui/common/settings_detail_layout.h"

#include "ui/core/navigation/router/app_router.h"
#include "application/core/app/app_providers.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "application/common/locale_controller.h"
#include "application/settings/settings_providers.h"
#include "application/settings/theme_mode_controller.h"
#include "application/units/unit_providers.h"
#include "application/services/printer/printer_providers.h"
#include "application/services/update/app_update_controller.h"
#include "application/services/update/app_update_providers.h"
#include "support/fake_http_transport.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"

#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// An update service that counts its checks and answers when the test lets it.
class GatedUpdateService final : public AppUpdateService
{
public:
    // The base class wants a callback that takes a text; check() below makes no use of it.
    GatedUpdateService()
        : AppUpdateService([](const QString &) { return true; })
    {}
    // The count goes up before the wait, so a test can see that a check has begun while the gate
    // is still shut. The loop blocks its thread, so it must not run on the test's own thread,
    // which is the one that opens the gate. An empty result means there is no update to offer.
    std::optional<AppUpdateOffer> check() override
    {
        ++checks;
        while (!open)
            QThread::msleep(5);
        return std::nullopt;
    }
    // Both are atomic because the test thread and the checking thread share them. A test that
    // starts a check must set open, or the loop never ends.
    std::atomic<int> checks = 0;
    std::atomic<bool> open = false;
};

class SettingsDetailPagesTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // Nothing these pages start may leave the process.
        container.overrideWithValue<std::shared_ptr<HttpTransport>>(
            httpTransportProvider, std::make_shared<FakeHttpTransport>([](const HttpRequest &) {
                // Whatever the request, the answer is a success with an empty data object.
                return jsonResponse(200, Json{{"data", Json::object()}});
            }));
        window.resize(390, 844);
    }
    // Call it once per test, as a widget takes only one layout. The layout makes the window the
    // page's parent, so the window deletes it; the typed pointer is handed back for convenience.
    template<typename P>
    P *show(P *page)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        return page;
    }
    // Finds the title by object name, so the page must contain a label with that name.
    QString sectionTitle(QWidget *page)
    {
        return page->findChild<QLabel *>(QStringLiteral("settingsSectionTitle"))->text();
    }

    // A member of the derived fixture is destroyed before those of its base, so the pages in this
    // window are gone before the container they were built with.
    QWidget window;
};

} // namespace

TEST(SettingsLayoutTest, ColumnIsCappedAndCentredWithRoomBelow)
{
    // A wide window gets the cap of 720; a narrow one gets its width less 32, so 390 gives 358.
    EXPECT_EQ(SettingsDetailBody::columnWidth(1280), 720);
    EXPECT_EQ(SettingsDetailBody::columnWidth(390), 358);
    QWidget window;
    window.resize(1280, 800);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *last = new QLabel(QStringLiteral("akhir"));
    auto *body = new SettingsDetailBody({last}, SettingsDetailBody::floatingButtonSpace);
    column->addWidget(body);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The column's place is measured inside the scrolled content, which is where centring has to
    // hold.
    const QRect placed(body->column()->mapTo(body->widget(), QPoint()), body->column()->size());
    EXPECT_EQ(placed.width(), 720);
    // One pixel of slack covers integer rounding: in a 1280 wide viewport the column spans 280 to
    // 999, whose centre is 639, against 640 for half the width.
    EXPECT_NEAR(placed.center().x(), body->viewport()->width() / 2, 1);
    // The floating button space passed to the constructor shows up in this bottom margin, so the
    // last item can be scrolled clear of a button.
    EXPECT_EQ(body->widget()->layout()->contentsMargins().bottom(), 112);
}

TEST(SettingsSummaryLayoutTest, ColumnsByWidth)
{
    const struct
    {
        int width;
        int status;
        int modules;
    } cases[] = {{823, 2, 2}, {824, 4, 2}, {407, 1, 1}, {408, 2, 1}, {647, 2, 1}, {648, 2, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(SettingsSummaryLayout::statusColumns(c.width), c.status);
        EXPECT_EQ(SettingsSummaryLayout::moduleColumns(c.width), c.modules);
    }
}

TEST_F(SettingsDetailPagesTest, LanguagePageTurnsEnglishButKeepsItsOptionLabels)
{
    prefs->remove(QStringLiteral("app_locale"));
    // Removing the preference is not enough if the controller has already been read; invalidating
    // it makes the next read start from the preferences, here without a stored choice, which gives
    // Indonesian.
    container.invalidate(localeControllerProvider);
    auto *page = show(new LanguagePage(container));
    EXPECT_EQ(page->options()->value().toString(), QStringLiteral("id"));
    EXPECT_EQ(sectionTitle(page), QStringLiteral("Bahasa aplikasi"));
    QTest::mouseClick(page->options()->row(1), Qt::LeftButton);
    EXPECT_EQ(prefs->getString(QStringLiteral("app_locale")), QStringLiteral("en"));
    EXPECT_EQ(page->options()->value().toString(), QStringLiteral("en"));
    // It is enough that the open page's title changed; the English wording is not pinned down
    // here.
    EXPECT_NE(sectionTitle(page), QStringLiteral("Bahasa aplikasi"));
    QStringList labels;
    for (QLabel *label : page->options()->findChildren<QLabel *>())
        labels << label->text();
    // Each language is listed under its own name, so somebody in the wrong language can still find
    // theirs.
    EXPECT_TRUE(labels.contains(QStringLiteral("Bahasa Indonesia")));
    EXPECT_TRUE(labels.contains(QStringLiteral("English")));
}

TEST_F(SettingsDetailPagesTest, ThemePageSetsTheModeAndStaysIndonesian)
{
    // English is chosen before the page is built, so an Indonesian title shows that this page does
    // not follow the language.
    container.read(localeControllerProvider)->setLocale(QStringLiteral("en"));
    auto *page = show(new ThemeSettingsPage(container));
    EXPECT_EQ(sectionTitle(page), QStringLiteral("Tema aplikasi"));
    EXPECT_EQ(page->options()->value().toInt(), int(ThemeMode::System));
    QTest::mouseClick(page->options()->row(2), Qt::LeftButton);
    EXPECT_EQ(container.read(themeModeProvider)->state(), ThemeMode::Dark);
    // The choice is both applied to the running app and written to the preferences.
    EXPECT_EQ(prefs->getString(QStringLiteral("theme_mode")), QStringLiteral("dark"));
}

TEST_F(SettingsDetailPagesTest, DesktopRefusesPushAndASecondChangeWaits)
{
    auto *page = show(new NotificationSettingsPage(container));
    // Looks through the labels inside the switch tile, since the status text is part of the tile
    // and not of the page around it.
    const auto shows = [page](const QString &text) {
        for (const QLabel *label : page->pushSwitch()->findChildren<QLabel *>())
            if (label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(shows(QStringLiteral("Notifikasi aplikasi sedang nonaktif.")));
    // Here the call starts a change of the push setting, which runs on after it returns. The page
    // is busy at once, so the next call is certain to meet the first one still under way.
    page->setEnabled(true);
    EXPECT_TRUE(page->isBusy());
    page->setEnabled(false); // ignored: the first change still runs
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    ASSERT_TRUE(BdSnackbar::shownOn(page));
    EXPECT_EQ(BdSnackbar::shownOn(page)->message(),
              QStringLiteral("Izin notifikasi belum diberikan. Anda dapat mengaktifkannya dari "
                             "pengaturan perangkat."));
    // The refused change leaves the switch off.
    EXPECT_FALSE(page->pushSwitch()->value());

    page->deviceSettingsButton()->click();
    EXPECT_EQ(BdSnackbar::shownOn(page)->message(),
              QStringLiteral("Atur izin notifikasi melalui pengaturan desktop Anda."));
}

TEST_F(SettingsDetailPagesTest, UpdatePageShowsEachPhaseAndChecksOnce)
{
    auto service = std::make_shared<GatedUpdateService>();
    // The override must precede the page, or the page could pick up the real update service.
    container.overrideWithValue<std::shared_ptr<AppUpdateService>>(appUpdateServiceProvider,
                                                                   service);
    auto *shown = new AppUpdatePage(container);
    // Read before the event loop has run, while the version is still being fetched.
    EXPECT_EQ(shown->versionLabel()->text(), QStringLiteral("Memuat versi aplikasi…"));
    auto *page = show(shown);
    ASSERT_TRUE(waitUntil([&] {
        return page->versionLabel()->text().startsWith(QStringLiteral("Versi terpasang: "));
    }));
    EXPECT_TRUE(page->versionLabel()->text().endsWith(QLatin1Char(')')));
    EXPECT_EQ(page->phaseLabel()->text(),
              QStringLiteral("Brindo akan memeriksa pembaruan tanpa menghambat mode offline."));

    // Two clicks in a row: the second finds a check already running and must not start another.
    page->checkButton()->click();
    page->checkButton()->click();
    ASSERT_TRUE(waitUntil([&] { return service->checks == 1; }));
    // The gate is still shut, so the page cannot move past this phase before the text is compared.
    EXPECT_EQ(page->phaseLabel()->text(), QStringLiteral("Sedang memeriksa pembaruan…"));
    service->open = true;
    ASSERT_TRUE(waitUntil([&] {
        return page->phaseLabel()->text()
               == QStringLiteral("Brindo sudah menggunakan versi terbaru.");
    }));
    // Counted again once the check has finished, because the earlier wait would also have passed
    // just before a second one began.
    EXPECT_EQ(service->checks, 1);

    // The page is not driven into these phases; their texts are read from the static function
    // instead.
    const struct
    {
        AppUpdatePhase phase;
        const char *text;
    } phases[] = {
        {AppUpdatePhase::Available, "Versi baru tersedia."},
        {AppUpdatePhase::Applying, "Pembaruan sedang diproses…"},
        {AppUpdatePhase::Completed, "Store telah dibuka atau pembaruan siap diselesaikan."},
        {AppUpdatePhase::Dismissed, "Pembaruan akan diingatkan kembali nanti."},
        {AppUpdatePhase::Failed, "Pembaruan belum dapat diperiksa. Coba lagi saat online."},
    };
    for (const auto &p : phases) {
        SCOPED_TRACE(p.text);
        // The texts hold an ellipsis outside ASCII, so they must be read as UTF-8.
        EXPECT_EQ(AppUpdatePage::phaseText(p.phase), QString::fromUtf8(p.text));
    }
}

TEST_F(SettingsDetailPagesTest, SummaryShowsStatusValuesAndFlipsProduction)
{
    window.resize(1280, 800);
    // A printer name of blanks alone counts as no printer chosen.
    container.overrideWithValue<std::optional<QString>>(printerNameProvider, QStringLiteral("   "));
    // Kept in a local so the test can finish the loading later; until then the payment card has no
    // value to show.
    auto methods = std::make_shared<FutureNotifier<QList<SettingPaymentMethod>>>(
        AsyncValue<QList<SettingPaymentMethod>>::loading());
    container.overrideWithValue(paymentMethodsAllProvider, methods);
    // Units that failed to load are shown as a count of zero, not as an error.
    container.overrideWithValue(unitsProvider,
                                std::make_shared<FutureNotifier<QList<MeasurementUnit>>>(
                                    AsyncValue<QList<MeasurementUnit>>::failure(failure())));
    container.overrideWith<std::shared_ptr<FeatureFlagsNotifier>>(
        featureFlagsProvider, [this](ProviderRef &) {
            FeatureFlagStore store;
            store.repository = [this] { return container.read(settingsRepositoryProvider); };
            return std::make_shared<FeatureFlagsNotifier>(store);
        });
    prefs->remove(QStringLiteral("app_locale"));
    container.invalidate(localeControllerProvider);
    auto *summary = show(new TabletSettingsSummary(container));
    EXPECT_EQ(summary->valueOf(QStringLiteral("Printer")), QStringLiteral("Belum dipilih"));
    EXPECT_EQ(summary->valueOf(QStringLiteral("Pembayaran")), QString()); // a skeleton
    EXPECT_EQ(summary->valueOf(QStringLiteral("Bahasa")), QStringLiteral("Bahasa Indonesia"));
    EXPECT_EQ(summary->valueOf(QStringLiteral("Satuan")), QStringLiteral("0 satuan"));

    QList<SettingPaymentMethod> five;
    for (int i = 0; i < 5; ++i) {
        SettingPaymentMethod method;
        method.name = QStringLiteral("m%1").arg(i);
        // Only m0 and m1 are active, so the card must say 2 although five methods are loaded.
        method.status = i < 2 ? QStringLiteral("Active") : QStringLiteral("Inactive");
        five << method;
    }
    methods->load([five] { return five; });
    ASSERT_TRUE(waitUntil([&] {
        return summary->valueOf(QStringLiteral("Pembayaran")) == QStringLiteral("2 metode aktif");
    }));
    container.read(localeControllerProvider)->setLocale(QStringLiteral("en"));
    // The card is still looked up by its Indonesian name; only the value it shows changes with the
    // language.
    EXPECT_EQ(summary->valueOf(QStringLiteral("Pembayaran")), QStringLiteral("2 active methods"));
    EXPECT_EQ(summary->valueOf(QStringLiteral("Bahasa")), QStringLiteral("English"));
    // The checks that follow compare Indonesian values.
    container.read(localeControllerProvider)->setLocale(QStringLiteral("id"));

    EXPECT_EQ(summary->valueOf(QStringLiteral("Produksi & Bahan Baku")),
              QStringLiteral("Nonaktif"));
    summary->card(QStringLiteral("Produksi & Bahan Baku"))->setFocus();
    QTest::mouseClick(summary->card(QStringLiteral("Produksi & Bahan Baku")), Qt::LeftButton);
    // The click writes the flag through the settings store, so the new value shows only after a
    // while.
    ASSERT_TRUE(waitUntil([&] {
        return summary->valueOf(QStringLiteral("Produksi & Bahan Baku")) == QStringLiteral("Aktif");
    }));

    // Unlike the production card, which flips in place, this one opens a page.
    QTest::mouseClick(summary->card(QStringLiteral("Daftar Meja")), Qt::LeftButton);
    EXPECT_EQ(container.read(routerProvider)->location(), QStringLiteral("/settingsTablesPage"));
    QTest::mouseClick(summary->themeLink(), Qt::LeftButton);
    EXPECT_EQ(container.read(routerProvider)->location(), QStringLiteral("/settingsThemePage"));
}
