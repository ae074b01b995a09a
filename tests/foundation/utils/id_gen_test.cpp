#include "foundation/utils/id_gen.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(IdGenTest, LowerCaseVersion4Uuids)
{
    const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = IdGen::v4();
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(IdGenTest, ARunOfOneChangeIsDistinctVersion4UuidsSideBySide)
{
    const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(IdGen::v4Run(0).isEmpty());
    QSet<QString> seen;
    for (int run = 0; run < 50; ++run) {
        const QStringList ids = IdGen::v4Run(12);
        ASSERT_EQ(ids.size(), 12);
        for (const QString &id : ids) {
            EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
            // One run shares all but its count, so its keys sort next to each other.
            EXPECT_EQ(id.left(28), ids.first().left(28));
            seen.insert(id);
        }
    }
    EXPECT_EQ(seen.size(), 50 * 12);
}
