/*
 * Tests the settings hub: which entries it shows for a role, window size and language, and what
 * tapping them does. The tests read the menu's own data through small lookups by label, run an
 * entry's tap callback, and then watch the feature flags, the router or the theme state for the
 * result. Flag changes pass through the settings store and finish later, so they are waited for.
 * One test goes to the actual switch widgets and the scroll bar, because the menu's position
 * cannot be seen in its data.
 */
#include "ui/settings/settings_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/pushed_page.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_menu_view.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "application/onboarding/main_navigation_tour_controller.h"
#include "application/settings/feature_flags.h"
#include "application/common/locale_controller.h"
#include "application/settings/settings_providers.h"
#include "application/settings/theme_mode_controller.h"
#include "ui/settings/widgets/tap_switch.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class SettingsPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // The switches go through the real map and settings store on the test database.
        container.overrideWith<std::shared_ptr<FeatureFlagsNotifier>>(
            featureFlagsProvider, [this](ProviderRef &) {
                FeatureFlagStore store;
                // Given as a function, so the repository is looked up when the store asks for it
                // and not when the store is set up.
                store.repository = [this] { return container.read(settingsRepositoryProvider); };
                return std::make_shared<FeatureFlagsNotifier>(store);
            });
    }

    // Adds a fresh layout to the shared window. To show a second page in one test, delete the
    // first page and the window's layout beforehand, since Qt does not replace a layout that is
    // still set.
    SettingsPage *show(QSize size)
    {
        window.resize(size);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new SettingsPage(container);
        column->addWidget(page);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        return page;
    }

    // Returns a copy of the first match, or nothing if there is no menu or no such label. The copy
    // does not follow later changes, so look the entry up again after a flag, role or language
    // change.
    static std::optional<BdMenuEntry> entry(SettingsPage *page, const QString &label)
    {
        if (!page->menu())
            return std::nullopt;
        for (const BdMenuSection &section : page->menu()->shownSections())
            for (const BdMenuEntry &e : section.entries)
                if (e.label == label)
                    return e;
        return std::nullopt;
    }
    // Section titles are put in brackets so a title and an entry with the same words stay apart.
    // The page must already have its menu.
    static QStringList labels(SettingsPage *page)
    {
        QStringList all;
        for (const BdMenuSection &section : page->menu()->shownSections()) {
            all << QStringLiteral("[") + section.title + QStringLiteral("]");
            for (const BdMenuEntry &e : section.entries)
                all << e.label;
        }
        return all;
    }
    // A flag that has no value yet counts as off.
    bool isOn(const QString &key) const { return container_flags()->state().value(key, false); }
    // The cast lets the const isOn() read the provider from the container.
    std::shared_ptr<FeatureFlagsNotifier> container_flags() const
    {
        return const_cast<ProviderContainer &>(container).read(featureFlagsProvider);
    }
    // The result is dropped, so the caller has to wait on isOn() before relying on the new value.
    void setFlag(const QString &key, bool on)
    {
        (void)container.read(featureFlagsProvider)->setEnabled(key, on);
    }

    QWidget window;
};

} // namespace

TEST_F(SettingsPageTest, CashierGetsOnlyTheCashierMenuOnEveryLayout)
{
    signIn(kShellRoles.kasir);
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        SettingsPage *page = show(size);
        EXPECT_TRUE(page->showsCashierMenu());
        EXPECT_FALSE(entry(page, QStringLiteral("Format Struk")));
        delete page;
        // The page goes first, then the layout, so the next round can install its own.
        delete window.layout();
    }
}

TEST_F(SettingsPageTest, LoyaltyEntryFollowsTheManagerRole)
{
    const struct
    {
        const char *name;
        std::optional<QString> role;
        bool loyalty;
    } cases[] = {{"owner", kShellRoles.owner, true},
                 {"admin", kShellRoles.admin, true},
                 {"no user", std::nullopt, false}};
    // One page serves all three cases, so its menu has to follow the session while it is open.
    SettingsPage *page = show({390, 844});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.role)
            signIn(*c.role);
        else
            session->set({std::nullopt, true});
        EXPECT_FALSE(page->showsCashierMenu());
        EXPECT_EQ(entry(page, QStringLiteral("Loyalty")).has_value(), c.loyalty);
    }
}

TEST_F(SettingsPageTest, ModuleEntriesSwitchOrOpenTheirPage)
{
    SettingsPage *page = show({390, 844});
    entry(page, QStringLiteral("Self Order"))->onTap();
    // Self-ordering needs the tables: with them off the tap changes nothing.
    EXPECT_FALSE(QTest::qWaitFor([&] { return isOn(QString(FeatureKeys::SelfOrder)); }, 200));
    // A page of another feature opens through its route, over this one.
    entry(page, QStringLiteral("Daftar Meja"))->onTap();
    AppRouter &router = *container.read(routerProvider);
    ASSERT_TRUE(
        waitUntil([&] { return router.stack().last() == QStringLiteral("/settingsTablesPage"); }));
    router.pop();
    // The tap opened the page and did not switch the tables on, unlike the entries for
    // self-ordering and production.
    EXPECT_FALSE(isOn(QString(FeatureKeys::Tables)));

    setFlag(QString(FeatureKeys::Tables), true);
    ASSERT_TRUE(waitUntil([&] { return isOn(QString(FeatureKeys::Tables)); }));
    entry(page, QStringLiteral("Self Order"))->onTap();
    ASSERT_TRUE(waitUntil([&] { return isOn(QString(FeatureKeys::SelfOrder)); }));
    // Looked up anew, as an entry fetched before the tap would still carry the old subtitle.
    EXPECT_TRUE(
        entry(page, QStringLiteral("Self Order"))->subtitle.startsWith(QStringLiteral("Aktif · ")));
    entry(page, QStringLiteral("Produksi & Bahan Baku"))->onTap();
    ASSERT_TRUE(waitUntil([&] { return isOn(QString(FeatureKeys::Production)); }));

    // Tables off takes self-ordering with them.
    setFlag(QString(FeatureKeys::Tables), false);
    // Only the tables were switched off; self-ordering follows because it cannot run without them.
    ASSERT_TRUE(waitUntil([&] { return !isOn(QString(FeatureKeys::SelfOrder)); }));
    EXPECT_FALSE(isOn(QString(FeatureKeys::Tables)));
}

// Flipping a module's switch far down the phone menu leaves the menu where the user had it.
TEST_F(SettingsPageTest, AModuleSwitchLeavesTheMenuWhereItWas)
{
    SettingsPage *page = show({390, 844});
    // Found afresh on each call, since flipping a switch can replace the menu's widgets and leave
    // an old pointer dangling.
    const auto scrollBar = [&]() -> QScrollBar * {
        auto *area = page->menu() ? page->menu()->findChild<QScrollArea *>() : nullptr;
        return area ? area->verticalScrollBar() : nullptr;
    };
    // Goes from the visible label to its parent row and takes the switch found there. Hidden
    // labels are skipped, so a row that is not on screen is not picked.
    const auto switchOf = [&](const QString &label) -> TapSwitch * {
        for (BdElidedLabel *text : page->findChildren<BdElidedLabel *>()) {
            if (text->text() == label && text->isVisible())
                return text->parentWidget()->findChild<TapSwitch *>();
        }
        return nullptr;
    };
    // The menu must be laid out and taller than its viewport first, or there would be no position
    // to lose.
    ASSERT_TRUE(waitUntil([&] { return scrollBar() && scrollBar()->maximum() > 0; }));
    scrollBar()->setValue(scrollBar()->maximum());
    const int kept = scrollBar()->value();
    ASSERT_GT(kept, 0);
    const struct
    {
        const char *label;
        QLatin1StringView key;
    } cases[] = {{"Daftar Meja", FeatureKeys::Tables},
                 {"Self Order", FeatureKeys::SelfOrder},
                 {"Produksi & Bahan Baku", FeatureKeys::Production}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TapSwitch *flipped = switchOf(QString::fromUtf8(c.label));
        ASSERT_NE(flipped, nullptr);
        flipped->flip();
        ASSERT_TRUE(waitUntil([&] { return isOn(QString(c.key)); }));
        ASSERT_TRUE(waitUntil([&] {
            const TapSwitch *shown = switchOf(QString::fromUtf8(c.label));
            // A different pointer shows that the row was rebuilt, which is the moment the scroll
            // position could be lost. The old switch may be deleted by now, so its address is
            // compared but never followed.
            return shown && shown != flipped && shown->isOn();
        }));
        // The position may take a moment to come back after the rebuild; the next line then makes
        // sure it does not drift away again.
        EXPECT_TRUE(waitUntil([&] { return scrollBar() && scrollBar()->value() == kept; }));
        EXPECT_TRUE(staysFalse([&] { return scrollBar()->value() != kept; }));
    }
}

TEST_F(SettingsPageTest, PhonesReachThePrinterPageFromTheHub)
{
    SettingsPage *page = show({390, 844});
    // The copy keeps its callback, so it can be tapped without another lookup.
    const std::optional<BdMenuEntry> printer = entry(page, QStringLiteral("Printer"));
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->subtitle, QStringLiteral("Printer thermal Bluetooth"));
    printer->onTap();
    AppRouter &router = *container.read(routerProvider);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return router.stack().last() == QStringLiteral("/settingsPrinterPage"); }, 10000));
}

TEST_F(SettingsPageTest, EnglishTranslatesAllButTheFixedTexts)
{
    SettingsPage *page = show({390, 844});
    const QStringList indonesian = labels(page);
    container.read(localeControllerProvider)->setLocale(QStringLiteral("en"));
    const QStringList english = labels(page);
    // Changing the language must not add or drop an entry. The lists must still differ, or nothing
    // was translated.
    ASSERT_EQ(english.size(), indonesian.size());
    EXPECT_NE(english, indonesian);
    // These labels stay the same in both languages, and so does the subtitle checked below.
    for (const QString &fixed :
         {QStringLiteral("Loyalty"), QStringLiteral("Satuan"), QStringLiteral("[Fitur Produksi]")})
        EXPECT_TRUE(english.contains(fixed)) << fixed.toStdString();
    EXPECT_EQ(entry(page, QStringLiteral("Satuan"))->subtitle,
              QStringLiteral("Master satuan produk & konversi stok"));
}

TEST_F(SettingsPageTest, TourEntryOnPhonesOnlyAndThemePickerSetsTheMode)
{
    SettingsPage *tablet = show({1280, 800});
    EXPECT_FALSE(entry(tablet, QStringLiteral("Lihat Panduan Menu")));
    // The same page is made narrow while open, so the tour entry has to appear without a new page
    // being built.
    window.resize(390, 844);
    ASSERT_TRUE(
        waitUntil([&] { return entry(tablet, QStringLiteral("Lihat Panduan Menu")).has_value(); }));

    tablet->pickTheme();
    BdRadioGroup *group = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The picker is not looked for under the page but among all top-level widgets, and only a
        // visible radio group counts.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = top->findChild<BdRadioGroup *>(); found && found->isVisible())
                group = found;
        return group != nullptr;
    }));
    EXPECT_EQ(group->value().toInt(), int(ThemeMode::System));
    QWidget *dark = group->row(2);
    QTest::mouseClick(dark, Qt::LeftButton);
    EXPECT_EQ(container.read(themeModeProvider)->state(), ThemeMode::Dark);
    // The menu entry behind the picker must show the new mode too, so it is fetched again after
    // the click.
    EXPECT_EQ(entry(tablet, QStringLiteral("Tampilan"))->subtitle, QStringLiteral("Gelap"));
}
