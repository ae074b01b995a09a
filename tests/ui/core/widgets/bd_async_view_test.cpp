/*
 * Drives a BdAsyncView through loading, data, reloading and error values and checks which face it
 * shows. The fixture hands each AsyncValue to the view together with a callback that writes the
 * number into the content label, so the label's text tells which result was last rendered. The
 * last test puts the view in a real layout and measures its height.
 */
#include "ui/core/widgets/bd_async_view.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/bd_button.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Wraps a UTF-8 text as an exception_ptr, the form in which an AsyncValue takes its error.
std::exception_ptr failure(const char *text)
{
    return std::make_exception_ptr(AppException(QString::fromUtf8(text)));
}

struct ViewFixture
{
    ViewFixture()
        : content(new QLabel)
        , view(content)
    {
        AppTheme::light().apply();
    }

    void show(const AsyncValue<int> &value)
    {
        view.setValue(value, [this](int v) { content->setText(QString::number(v)); });
    }

    // Declared before the view because members are built in this order and the view's constructor
    // takes this pointer.
    QLabel *content;
    BdAsyncView view;
};

} // namespace

TEST(BdAsyncViewTest, ReloadsKeepTheLastResultOnScreen)
{
    ViewFixture f;
    auto value = AsyncValue<int>::loading();
    f.show(value);
    EXPECT_EQ(f.view.mode(), BdAsyncView::Mode::Loading);

    value = AsyncValue<int>::data(7);
    f.show(value);
    EXPECT_EQ(f.view.mode(), BdAsyncView::Mode::Data);
    EXPECT_EQ(f.content->text(), QStringLiteral("7"));

    // Reloading starts from the value before it, so a view with a 7 on show stays on Data and does
    // not fall back to Loading.
    value = value.reloading();
    f.show(value);
    EXPECT_EQ(f.view.mode(), BdAsyncView::Mode::Data);
    EXPECT_EQ(f.view.currentWidget(), f.content);

    value = value.failed(failure("Gagal memuat produk"));
    f.show(value);
    EXPECT_EQ(f.view.mode(), BdAsyncView::Mode::Error); // even with older data
    EXPECT_EQ(f.view.errorLabel()->text(), QStringLiteral("Gagal memuat produk"));

    // A reload after a failure likewise keeps the error up until a new result comes.
    value = value.reloading();
    f.show(value);
    EXPECT_EQ(f.view.mode(), BdAsyncView::Mode::Error);

    value = AsyncValue<int>::data(8);
    f.show(value);
    EXPECT_EQ(f.content->text(), QStringLiteral("8"));
}

TEST(BdAsyncViewTest, ErrorViewTextAndRetry)
{
    ViewFixture f;
    f.show(AsyncValue<int>::failure(failure("HTTP 500")));
    // The view has not been shown yet, so isVisible() would be false either way; isHidden() tells
    // whether the button itself is hidden.
    EXPECT_TRUE(f.view.retryButton()->isHidden());
    EXPECT_EQ(f.view.errorLabel()->text(), QStringLiteral("HTTP 500"));

    int retries = 0;
    f.view.setOnRetry([&retries] { ++retries; });
    f.view.setErrorText(
        [](const std::exception_ptr &) { return QStringLiteral("Periksa koneksi"); });
    // Set again so the error face is filled with the handler and the text mapping in place.
    f.show(AsyncValue<int>::failure(failure("HTTP 500")));
    EXPECT_EQ(f.view.errorLabel()->text(), QStringLiteral("Periksa koneksi"));
    EXPECT_FALSE(f.view.retryButton()->isHidden());
    EXPECT_EQ(f.view.retryButton()->label(), QStringLiteral("Coba lagi"));
    EXPECT_EQ(f.view.retryButton()->variant(), BdButtonVariant::Primary);
    f.view.show();
    QTest::mouseClick(f.view.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
}

TEST(BdAsyncViewTest, CustomLoadingViewReplacesTheMark)
{
    ViewFixture f;
    auto *skeleton = new QLabel(QStringLiteral("memuat"));
    f.view.setLoadingView(skeleton);
    f.show(AsyncValue<int>::loading());
    EXPECT_EQ(f.view.currentWidget(), skeleton);
}

// A short result under a view whose error face is taller keeps its own height, where a layout
// places it, whatever the width; the error, once shown, has its room.
TEST(BdAsyncViewTest, TakesTheRoomOfTheFaceOnShow)
{
    ViewFixture f;
    f.view.setOnRetry([] {});
    f.content->setFixedHeight(40);
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(&f.view);
    // The stretch takes the spare height of the 800 px host; without it the view could be given
    // more than its 40 px.
    column->addStretch(1);
    for (const int width : {390, 1280}) {
        SCOPED_TRACE(width);
        host.resize(width, 800);
        host.show();
        f.show(AsyncValue<int>::data(1));
        // Layout requests are posted events, so they must run before the height is read.
        QApplication::processEvents();
        EXPECT_EQ(f.view.height(), 40);
        f.show(AsyncValue<int>::failure(failure("Gagal memuat produk")));
        QApplication::processEvents();
        EXPECT_GT(f.view.height(), 100);
        EXPECT_GE(f.view.height(), f.view.errorLabel()->parentWidget()->minimumSizeHint().height());
        f.show(AsyncValue<int>::data(2));
        QApplication::processEvents();
        EXPECT_EQ(f.view.height(), 40);
    }
    // Adding the view to the layout made it a child of host, which is destroyed before the fixture
    // and deletes its children. The view is a member, not a heap object, so it has to be detached
    // first.
    column->removeWidget(&f.view);
    f.view.setParent(nullptr);
}
