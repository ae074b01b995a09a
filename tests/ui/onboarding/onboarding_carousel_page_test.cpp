/*
 * Drives the onboarding carousel page against a scripted server, with no shell around it. Each
 * test builds a CarouselFixture, which creates and shows the page, turns it through button clicks
 * or hand-made mouse events, and jumps running slides to their end instead of waiting for them.
 * Outcomes are read from the page's widgets, the stored preference, the recorded analytics events
 * and the router location. Starting a demo finishes asynchronously, so the tests that pick a
 * package wait on a condition before they check the result.
 */
#include "ui/onboarding/onboarding_carousel_page.h"

#include "ui/core/widgets/bd_button.h"
#include "ui/auth/demo_package_dialog.h"
#include "ui/onboarding/widgets/onboarding_art.h"
#include "ui/onboarding/widgets/onboarding_dots.h"
#include "ui/onboarding/widgets/onboarding_pager.h"
#include "ui/onboarding/widgets/onboarding_slide_view.h"
#include "onboarding_page_fixture.h"
#include "support/wait.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct CarouselFixture : OnboardingPageFixture
{
    // The page has to be shown before a test reads it: isVisible() is false for the children of a
    // window that was never shown, and the layout gets its real sizes only then.
    explicit CarouselFixture(QSize size = {390, 844})
    {
        page = std::make_unique<OnboardingCarouselPage>(container);
        page->resize(size);
        page->show();
        settle();
    }

    // Ends the running page animation at once, as if its 280 ms had passed.
    void finishSlide()
    {
        // Setting the time to the full duration makes a running animation apply its end value,
        // stop and emit finished within this call, so callers can read the new page at once.
        QVariantAnimation *slide = page->pager()->animation();
        slide->setCurrentTime(slide->duration());
    }

    void goToPage(int index)
    {
        // Moves forward only: an index at or below the current one does nothing. Each slide is
        // finished before the next click, so goToPage(2) from page 0 is two complete turns. The
        // index must be reachable with the next button, or the loop does not end.
        while (page->currentIndex() < index) {
            page->nextButton()->click();
            finishSlide();
        }
    }

    void drag(int fromX, int toX)
    {
        // The sign of toX - fromX gives the direction: drag(300, 100) pulls the page 200 px left
        // and goes forward, drag(100, 300) goes back.
        OnboardingPager *pager = page->pager();
        const QPointF from(fromX, 200);
        const QPointF to(toX, 200);
        QMouseEvent press(QEvent::MouseButtonPress, from, pager->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // A move has no button of its own but keeps the left one in the held set; the release
        // below is the reverse. This is how Qt reports a real drag, and a pager that checks
        // buttons() depends on it.
        QMouseEvent move(QEvent::MouseMove, to, pager->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, to, pager->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pager, &press);
        QCoreApplication::sendEvent(pager, &move);
        QCoreApplication::sendEvent(pager, &release);
        finishSlide();
    }

    [[nodiscard]] bool seen() const
    {
        // A preference that was never written counts as not seen, the same as a stored false.
        return prefs->getBool(QStringLiteral("onboarding_seen")).value_or(false);
    }

    [[nodiscard]] DemoPackageDialog *openDemo()
    {
        // The search works only because the dialog opens without blocking inside click(). The
        // result is null when no dialog opened, so callers assert on it first.
        page->demoButton()->click();
        return page->findChild<DemoPackageDialog *>();
    }

    // As a member of the derived struct, the page is destroyed before the base fixture's
    // container, with which it was built.
    std::unique_ptr<OnboardingCarouselPage> page;
};

} // namespace

TEST(OnboardingCarouselPageTest, ControlsFollowThePage)
{
    CarouselFixture device;
    // One device walks through all the pages, so each round also checks that the controls left the
    // state of the previous page behind.
    for (int index = 0; index < OnboardingCarouselPage::pageCount; ++index) {
        SCOPED_TRACE(index);
        device.goToPage(index);
        ASSERT_EQ(device.page->currentIndex(), index);
        const bool onStart = index == OnboardingCarouselPage::startPage;
        EXPECT_EQ(device.page->nextButton()->isVisible(), !onStart);
        EXPECT_EQ(device.page->backButton()->isVisible(), index > 0 && !onStart);
        EXPECT_EQ(device.page->signInButton()->isVisible(), onStart);
        EXPECT_EQ(device.page->demoButton()->isVisible(), onStart);
        // Skip is checked by its enabled state because it disappears through an opacity fade,
        // which is tested on its own after the loop.
        EXPECT_EQ(device.page->skipButton()->isEnabled(), !onStart);
        EXPECT_EQ(device.page->dots()->current(), index);
        if (!onStart) {
            const auto *slide =
                qobject_cast<OnboardingSlideView *>(device.page->pager()->page(index));
            ASSERT_NE(slide, nullptr);
            // findChild() gives null when there is no badge, so this one comparison checks its
            // presence on slide 4 and its absence on the others.
            EXPECT_EQ(slide->findChild<QLabel *>(QStringLiteral("onboarding_badge")) != nullptr,
                      index == 4);
            // No artwork ships: the tinted box with the slide's icon shows.
            EXPECT_TRUE(slide->art()->showsFallback());
            EXPECT_EQ(slide->findChild<QLabel *>(QStringLiteral("onboarding_title"))->text(),
                      onboardingSlides().at(index).title);
        }
    }
    // "Lewati" fades out on the start page over 200 ms and back in when leaving it.
    QPropertyAnimation *fade = device.page->skipFade();
    EXPECT_EQ(fade->duration(), 200);
    fade->setCurrentTime(fade->duration());
    EXPECT_DOUBLE_EQ(device.page->skipOpacity(), 0.0);
    // click() does nothing on a disabled button, so a faded-out skip must leave the carousel
    // unseen.
    device.page->skipButton()->click();
    EXPECT_FALSE(device.seen());

    // The last page has nothing after it, so a forward drag stays on 5. The drag back then leaves
    // the start page and must bring skip back.
    device.drag(300, 100);
    EXPECT_EQ(device.page->currentIndex(), 5);
    device.drag(100, 300);
    EXPECT_EQ(device.page->currentIndex(), 4);
    // finishSlide() ends the pager's animation only; the fade runs separately and needs its own
    // jump to the end.
    fade->setCurrentTime(fade->duration());
    EXPECT_DOUBLE_EQ(device.page->skipOpacity(), 1.0);
    EXPECT_TRUE(device.page->skipButton()->isEnabled());
}

TEST(OnboardingCarouselPageTest, PagesTurnByDraggingPastAShareOfTheWidth)
{
    CarouselFixture device;
    device.drag(100, 300); // nothing before the first page
    EXPECT_EQ(device.page->currentIndex(), 0);
    // 4 px of a 390 px wide pager is about 1 % and does not turn the page; the 200 px drag below
    // is about 51 % and does.
    device.drag(300, 296); // a nudge
    EXPECT_EQ(device.page->currentIndex(), 0);
    device.drag(300, 100);
    EXPECT_EQ(device.page->currentIndex(), 1);
    // x() of 0 shows that the new page ended flush with the pager's left edge and did not stop
    // part-way.
    EXPECT_EQ(device.page->pager()->page(1)->x(), 0);
    device.drag(100, 320);
    EXPECT_EQ(device.page->currentIndex(), 0);
}

TEST(OnboardingCarouselPageTest, TheCurrentDotWidensOver240Ms)
{
    CarouselFixture device;
    device.goToPage(2);
    OnboardingDots *dots = device.page->dots();
    EXPECT_EQ(dots->animation()->duration(), 240);
    // The dots have an animation of their own that goToPage() leaves running, so it is rewound
    // here to read the width at the start and then moved to its end. Dot 2 grows from 8 to 22,
    // while dots 1 and 0, both left on the way, must be back at 8.
    dots->animation()->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(dots->widthOf(2), 8);
    dots->animation()->setCurrentTime(240);
    EXPECT_DOUBLE_EQ(dots->widthOf(2), 22);
    EXPECT_DOUBLE_EQ(dots->widthOf(1), 8);
    EXPECT_DOUBLE_EQ(dots->widthOf(0), 8);
}

TEST(OnboardingCarouselPageTest, SkipAndSignInMarkTheCarouselSeenAndGoToSignIn)
{
    for (const bool fromStart : {false, true}) {
        SCOPED_TRACE(fromStart);
        // A new device for each way out starts with an empty event list and an unset preference.
        // Comparing the whole list then also proves that the event is recorded once.
        CarouselFixture device;
        if (fromStart) {
            device.goToPage(OnboardingCarouselPage::startPage);
            device.page->signInButton()->click();
        } else {
            device.goToPage(2);
            device.page->skipButton()->click();
        }
        EXPECT_TRUE(device.seen());
        EXPECT_EQ(device.analytics->events(), QStringList{QStringLiteral("onboarding_complete")});
        EXPECT_EQ(device.location(), QStringLiteral("/loginPage"));
    }
}

TEST(OnboardingCarouselPageTest, CancellingTheDemoDialogChangesNothing)
{
    CarouselFixture device;
    device.goToPage(OnboardingCarouselPage::startPage);
    DemoPackageDialog *dialog = device.openDemo();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    // Settling first gives a login started by mistake time to reach the transport; without it the
    // empty request list would prove little.
    device.settle();
    EXPECT_TRUE(device.transport.requests().isEmpty());
    EXPECT_FALSE(device.seen());
    EXPECT_EQ(device.location(), QStringLiteral("/"));
}

TEST(OnboardingCarouselPageTest, AFailedDemoStartSaysWhyAndLeavesTheCarouselUnseen)
{
    CarouselFixture device;
    // The server handler reads this flag when a login arrives, so it must be set before a package
    // is clicked.
    device.credentialsAccepted = false;
    device.goToPage(OnboardingCarouselPage::startPage);
    DemoPackageDialog *dialog = device.openDemo();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton *>(QStringLiteral("demo_package_lite"))->click();
    // Checked right after the click, while the login is still under way: the page must lock its
    // buttons before the answer arrives.
    EXPECT_FALSE(device.page->signInButton()->isEnabled());
    EXPECT_TRUE(device.page->demoButton()->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !device.page->demoButton()->isLoading(); }));

    // The server refused the account: not the user's connection.
    EXPECT_TRUE(
        device.snackbarText(device.page.get())
            .startsWith(QStringLiteral("Gagal memulai Demo Lite. Coba lagi nanti. (kode: ")))
        << device.snackbarText(device.page.get()).toStdString();
    EXPECT_FALSE(device.seen());
    EXPECT_EQ(device.location(), QStringLiteral("/"));
    EXPECT_TRUE(device.page->signInButton()->isEnabled());
    EXPECT_FALSE(device.page->demoButton()->isLoading());

    // An error that is not a demo failure gets the general text.
    AuthSessionState failed{{}, true};
    // Putting the error straight into the session state bypasses the login, so the page reacts to
    // the state change alone and has no package name or code to show.
    failed.error = std::make_exception_ptr(std::runtime_error("socket"));
    device.container.read(authControllerProvider)->set(failed);
    EXPECT_EQ(device.snackbarText(device.page.get()),
              QStringLiteral("Gagal memulai mode demo. Periksa koneksi lalu coba lagi."));
}

TEST(OnboardingCarouselPageTest, AStartedDemoMarksTheCarouselSeenAndGoesHome)
{
    CarouselFixture device;
    device.goToPage(OnboardingCarouselPage::startPage);
    DemoPackageDialog *dialog = device.openDemo();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton *>(QStringLiteral("demo_package_lite"))->click();
    ASSERT_TRUE(waitUntil([&] { return device.location() == QStringLiteral("/homePage"); }));

    const QList<HttpRequest> logins = device.transport.requestsTo(QStringLiteral("/auth/login"));
    ASSERT_EQ(logins.size(), 1);
    // The fixture builds the account from the package name plus "@demo.id", so the address in the
    // request body tells which package was started.
    EXPECT_EQ(requestJson(logins.first()).at("email").get<std::string>(), "lite@demo.id");
    EXPECT_TRUE(device.seen());
    EXPECT_EQ(device.location(), QStringLiteral("/homePage"));
}

TEST(OnboardingCarouselPageTest, TheColumnFillsAPhoneAndIsCentredAndNarrowOnADesktop)
{
    // A phone column takes the full 390 px. On a 1280 px window it stops at 560, which leaves 360
    // px on each side.
    const struct
    {
        QSize window;
        int width;
    } cases[] = {{{390, 844}, 390}, {{1280, 800}, 560}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window.width());
        CarouselFixture device(c.window);
        const QWidget *pager = device.page->pager();
        const QRect box(pager->mapTo(device.page.get(), QPoint(0, 0)), pager->size());
        EXPECT_EQ(box.width(), c.width);
        // QRect::center() rounds down: a column from 360 to 919 has its centre at 639, not 640,
        // hence the tolerance of 1.
        EXPECT_NEAR(box.center().x(), c.window.width() / 2, 1);
    }
}
