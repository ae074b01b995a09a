#include "ui/core/widgets/bd_bottom_sheet.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_sheet_handle.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QWidget *sheetLine(const char *words)
{
    auto *label = new QLabel(QString::fromUtf8(words));
    label->setMinimumHeight(120);
    return label;
}

// A body that puts a handle of its own on top of its rows.
QWidget *bodyWithItsOwnHandle()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->addWidget(new BdSheetHandle, 0, Qt::AlignHCenter);
    column->addWidget(sheetLine("Cetak / Pratinjau"));
    return body;
}

} // namespace

// A sheet shows one drag handle on top, whatever its body brings: a body wrapped to stand alone
// or one that draws a handle of its own adds none. Its top corners are the kit's 4 px.
TEST(BdBottomSheetTest, ShowsOneDragHandleAtItsTop)
{
    AppTheme::light().apply();
    QWidget window;
    window.resize(390, 844);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct
    {
        const char *name;
        QWidget *body;
    } cases[] = {
        {"plain body", sheetLine("Pilih akun penerima")},
        {"wrapped body", BdSheetHandle::wrap(sheetLine("Pilih akun penerima"))},
        {"body with its own handle", bodyWithItsOwnHandle()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BdBottomSheet *sheet = BdBottomSheet::open(&window, c.body, 0.9);
        QApplication::processEvents();
        QList<const BdSheetHandle *> shown;
        for (const BdSheetHandle *handle : sheet->findChildren<BdSheetHandle *>()) {
            if (handle->isVisibleTo(sheet))
                shown << handle;
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first()->mapTo(sheet->panel(), QPoint(0, 0)).y(), 0);

        const QImage picture = window.grab().toImage();
        const QPoint corner = sheet->panel()->geometry().topLeft() + QPoint(2, 1);
        EXPECT_EQ(picture.pixel(corner), AppTheme::current().colors.surface);
        sheet->dismiss();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
