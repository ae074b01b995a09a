/*
 * Exercises the language step of onboarding: what is preselected, and what a tap and the continue
 * button do to the saved locale, the locale controller and the route. The tests of the page alone
 * build it on a fixture whose container and preferences they can also read, so a write is checked
 * on both sides. The last test goes through the router view instead, with its own container and
 * in-memory stores.
 */
#include "ui/onboarding/intro_language_page.h"

#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/onboarding/onboarding_carousel_page.h"
#include "application/settings/feature_flags.h"
#include "application/common/locale_controller.h"
#include "onboarding_page_fixture.h"
#include "support/wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The page is built from the container that the base struct has already set up. As a member of the
// derived struct it is also destroyed before that container.
struct LanguagePageFixture : OnboardingPageFixture
{
    explicit LanguagePageFixture(QSize size = {390, 844})
    {
        page = std::make_unique<IntroLanguagePage>(container);
        page->resize(size);
        page->show();
        settle();
    }

    std::unique_ptr<IntroLanguagePage> page;
};

} // namespace

TEST(IntroLanguagePageTest, IndonesianIsPreselectedWhateverIsSaved)
{
    for (const char *saved : {"", "en"}) {
        SCOPED_TRACE(saved);
        OnboardingPageFixture device;
        if (*saved)
            device.prefs->setString(QStringLiteral("app_locale"), QString::fromLatin1(saved));
        // The saved value is in place before the page is built, so a constructor that followed it
        // would fail here for "en".
        IntroLanguagePage page(device.container);
        EXPECT_EQ(page.selectedCode(), QStringLiteral("id"));
    }
}

TEST(IntroLanguagePageTest, ChoosingEnglishStoresItAndGoesToSignIn)
{
    LanguagePageFixture device;
    QTest::mouseClick(device.page->optionCard(QStringLiteral("en")), Qt::LeftButton);
    EXPECT_EQ(device.page->selectedCode(), QStringLiteral("en"));
    // A tap changes the selection on the page, but the key stays unset until continue is pressed.
    EXPECT_TRUE(device.prefs->getString(QStringLiteral("app_locale")) == std::nullopt);

    device.page->continueButton()->click();
    EXPECT_EQ(device.prefs->getString(QStringLiteral("app_locale")), QStringLiteral("en"));
    EXPECT_EQ(device.container.read(localeControllerProvider)->state(), QStringLiteral("en"));
    EXPECT_EQ(device.location(), QStringLiteral("/loginPage"));
}

TEST(IntroLanguagePageTest, AFailedWriteSaysSoAndStaysOnThePage)
{
    LanguagePageFixture device;
    // No card is tapped, so continue tries to store the preselected Indonesian. When that write
    // fails, neither the controller nor the route may move on.
    device.prefs->failWrites = true;
    device.page->continueButton()->click();
    EXPECT_EQ(device.snackbarText(device.page.get()),
              QStringLiteral("Preferensi perangkat tidak dapat disimpan."));
    EXPECT_EQ(device.container.read(localeControllerProvider)->state(), std::nullopt);
    EXPECT_EQ(device.location(), QStringLiteral("/"));
}

TEST(IntroLanguagePageTest, TheOptionsFillAPhoneAndStayCentredAndNarrowOnADesktop)
{
    // On the phone 390 - 342 leaves 24 on each side; on the desktop the width stops at 560.
    const struct
    {
        QSize window;
        int width;
    } cases[] = {{{390, 844}, 342}, {{1280, 800}, 560}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window.width());
        LanguagePageFixture device(c.window);
        const QWidget *card = device.page->optionCard(QStringLiteral("id"));
        // The card's own position is relative to its parent, so its corner is mapped into the page
        // before it is compared with the window.
        const QRect box(card->mapTo(device.page.get(), QPoint(0, 0)), card->size());
        EXPECT_EQ(box.width(), c.width);
        // QRect::center() rounds down: a card from 24 to 365 gives 194 where half the window is
        // 195, hence the tolerance of 1.
        EXPECT_NEAR(box.center().x(), c.window.width() / 2, 1);
        EXPECT_LE(device.page->continueButton()->width(), 560);
    }
}

TEST(IntroLanguagePageTest, AFreshInstallationOpensOnItAndGoesOnToTheCarousel)
{
    ProviderContainer container;
    container.overrideWithValue<std::shared_ptr<Preferences>>(
        sharedPrefsProvider, std::make_shared<CountingPreferences>());
    container.overrideWithValue<std::shared_ptr<SecureStorage>>(
        secureStorageProvider, std::make_shared<MemorySecureStorage>());
    container.overrideWithValue(featureFlagStoreProvider, FeatureFlagStore());
    AppRouterView view(container);
    view.resize(390, 844);
    view.show();
    // The first page may appear only after some events have run. The check is fatal because the
    // cast below is dereferenced.
    ASSERT_TRUE(waitUntil(
        [&view] { return qobject_cast<IntroLanguagePage *>(view.currentPage()) != nullptr; }));

    qobject_cast<IntroLanguagePage *>(view.currentPage())->continueButton()->click();
    EXPECT_TRUE(waitUntil(
        [&view] { return qobject_cast<OnboardingCarouselPage *>(view.currentPage()) != nullptr; }));
}
