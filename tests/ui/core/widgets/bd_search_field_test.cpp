#include "ui/core/widgets/bd_search_field.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_icon_button.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// Typing shows the clear button and reports each edit; clearing empties the field, hides the
// button and reports the empty text once; a trailing widget stays beside the button.
TEST(BdSearchFieldTest, ClearFollowsTheTextAndReportsTheEmptiedField)
{
    AppTheme::light().apply();
    QWidget window;
    QStringList seen;
    auto *trailing = new QWidget;
    const BdSearchFieldParts parts =
        bdSearchField({.objectName = QStringLiteral("someSearch"),
                       .hint = QStringLiteral("Cari"),
                       .clearObjectName = QStringLiteral("someSearchClear")},
                      [&seen](const QString &text) { seen.append(text); }, trailing);
    parts.field->setParent(&window);
    window.resize(400, 120);
    window.show();
    auto *line = qobject_cast<QLineEdit *>(parts.field->editor());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(parts.clear->isHidden());
    EXPECT_EQ(parts.clear->toolTip(), QStringLiteral("Bersihkan"));
    EXPECT_TRUE(parts.field->isAncestorOf(trailing));

    QTest::keyClicks(line, QStringLiteral("ab"));
    EXPECT_EQ(seen, QStringList({QStringLiteral("a"), QStringLiteral("ab")}));
    EXPECT_FALSE(parts.clear->isHidden());

    seen.clear();
    parts.clear->click();
    EXPECT_EQ(parts.field->text(), QString());
    EXPECT_EQ(seen, QStringList({QString()}));
    EXPECT_TRUE(parts.clear->isHidden());

    // Erasing by hand hides it too.
    QTest::keyClicks(line, QStringLiteral("c"));
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_TRUE(parts.clear->isHidden());
    EXPECT_EQ(seen.last(), QString());
}
