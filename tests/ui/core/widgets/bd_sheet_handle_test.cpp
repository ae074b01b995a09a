/*
 * Checks that a sheet puts its handle on top and gives the body the remaining height, even when
 * the content is far taller than the sheet.
 */
#include "ui/core/widgets/bd_sheet_handle.h"

#include "ui/core/theme/app_theme.h"

#include <QScrollArea>

#include <gtest/gtest.h>

TEST(BdSheetHandleTest, WrappedBodyShrinksUnderTheHandleInAShortSheet)
{
    AppTheme::light().apply();
    auto *body = new QScrollArea;
    auto *content = new QWidget;
    content->setFixedHeight(2000);
    body->setWidget(content);
    QWidget *sheet = BdSheetHandle::wrap(body);
    sheet->resize(360, 300);
    sheet->show();
    const auto *handle = sheet->findChild<BdSheetHandle *>();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->geometry().top(), 0);
    EXPECT_EQ(body->geometry().top(), handle->height());
    // QRect::bottom is top + height - 1, so 299 is the last row of 300.
    EXPECT_EQ(body->geometry().bottom(), 299);
    delete sheet;
}
