/*
 * Checks the helper that ties an asynchronous operation to a page: it follows a future and turns
 * its end into callbacks and a snackbar on that page. The fixture supplies a page in a shown
 * window and promises that the test settles by hand, so the state before and after the end can be
 * checked apart. Results come through the event loop, so the tests let it run after settling a
 * promise.
 */
#include "ui/core/widgets/bd_use_case.h"

#include "foundation/utils/app_exception.h"
#include "ui/core/theme/app_theme.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The page is a child of the window, which deletes it at the end; a test may also delete it
// earlier to play a page that has closed.
class BdUseCaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppTheme::light().apply();
        page = new QWidget(&window);
        window.resize(400, 600);
        window.show();
    }

    // A use case still running: settled by the test.
    template<typename T>
    std::shared_ptr<QPromise<T>> running()
    {
        // The caller has to keep this pointer until it settles the promise: destroying an
        // unfinished QPromise cancels its future.
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        return promise;
    }

    // The exception is stored before finish(), because a finished promise accepts no further
    // result or exception.
    template<typename T>
    static void fail(QPromise<T> &promise, std::exception_ptr error)
    {
        promise.setException(std::move(error));
        promise.finish();
    }

    // Gives an empty text both when the page has no snackbar and when its snackbar has been
    // hidden.
    [[nodiscard]] QString snackbarText() const
    {
        const BdSnackbar *shown = BdSnackbar::shownOn(page);
        return shown && !shown->isHidden() ? shown->message() : QString();
    }

    QWidget window;
    QWidget *page = nullptr;
};

} // namespace

TEST_F(BdUseCaseTest, SuccessClearsBusyThenShowsItsTextAndHandsOnTheAnswer)
{
    auto promise = running<int>();
    QList<bool> busy;
    std::optional<int> answer;
    bdRunUseCase(page, promise->future(),
                 BdOutcome<int>{.busy = [&](bool on) { busy << on; },
                                .success = QStringLiteral("Disimpan"),
                                .done = [&](int value) { answer = value; }});
    // The busy callback has already run with true when bdRunUseCase returns, before the promise is
    // settled.
    EXPECT_EQ(busy, QList<bool>{true});
    promise->addResult(7);
    promise->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, 7);
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(snackbarText(), QStringLiteral("Disimpan"));
}

TEST_F(BdUseCaseTest, FailureTextComesFromTheRefusalTheFallbackOrThePage)
{
    // With an empty `describe`, an AppException shows its own text while the HTTP and runtime
    // errors show the fallback. With `describe` set, its answer is shown instead, even for an
    // AppException.
    const struct
    {
        const char *name;
        std::exception_ptr error;
        std::function<QString(const std::exception_ptr &)> describe;
        QString shown;
    } cases[] = {
        {"refusal's own text",
         std::make_exception_ptr(AppException("Stok tidak cukup")),
         {},
         "Stok tidak cukup"},
        {"HTTP failure says the fallback",
         std::make_exception_ptr(HttpException(500, "Server")),
         {},
         "Gagal menyimpan"},
        {"any other failure says the fallback",
         std::make_exception_ptr(std::runtime_error("x")),
         {},
         "Gagal menyimpan"},
        {"the same text whatever the failure",
         std::make_exception_ptr(AppException("Stok tidak cukup")), bdSays("Coba lagi"),
         "Coba lagi"},
        {"the failure's code", std::make_exception_ptr(HttpException(503, "Server")), bdErrorCode,
         "HTTP 503"},
    };
    // The cases share one page, so each text has to take the place of the snackbar left by the
    // case before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto promise = running<void>();
        bool failed = false;
        bdRunUseCase(page, promise->future(),
                     BdOutcome<void>{.done = [] { FAIL() << "no success after a failure"; },
                                     .failed = [&] { failed = true; },
                                     .failure = QStringLiteral("Gagal menyimpan"),
                                     .describe = c.describe});
        fail(*promise, c.error);
        ASSERT_TRUE(QTest::qWaitFor([&] { return failed; }));
        EXPECT_EQ(snackbarText(), c.shown);
        EXPECT_EQ(BdSnackbar::shownOn(page)->kind(), BdSnackbarKind::Error);
    }
}

TEST_F(BdUseCaseTest, PageShowsTheFailureItselfAndGetsTheError)
{
    auto promise = running<QString>();
    QString shownText;
    std::exception_ptr seen;
    // A given `show` receives the text in place of the snackbar, while `failed` receives the
    // exception.
    bdRunUseCase(
        page, promise->future(),
        BdOutcome<QString>{.failed = [&](const std::exception_ptr &error) { seen = error; },
                           .show = [&](const QString &text) { shownText = text; }});
    const auto refusal = std::make_exception_ptr(AppException("Meja masih dipakai"));
    fail(*promise, refusal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(seen); }));
    // Equal exception pointers refer to the same exception object, so the page gets the original
    // error and can inspect its type.
    EXPECT_EQ(seen, refusal);
    EXPECT_EQ(shownText, QStringLiteral("Meja masih dipakai"));
    EXPECT_EQ(BdSnackbar::shownOn(page), nullptr);
}

TEST_F(BdUseCaseTest, NothingRunsOnceThePageIsGone)
{
    auto promise = running<void>();
    bool ran = false;
    // busy(true) is called while the page still exists, so only a call with false counts as one
    // that came too late.
    bdRunUseCase(page, promise->future(),
                 BdOutcome<void>{.busy = [&](bool on) { ran = ran || !on; },
                                 .done = [&] { ran = true; },
                                 .failed = [&] { ran = true; }});
    // Deleting a child also removes it from its parent, so the window will not delete the page a
    // second time.
    delete page;
    page = nullptr;
    // The promise ends only now, with the page gone. The turns of the event loop below give a
    // queued callback its chance to run before the check.
    promise->finish();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
