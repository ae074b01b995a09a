/*
 * Checks the shape, uniqueness and order of generated ids, made singly, in batches and one by one
 * from a run object.
 */
#include "foundation/utils/id_gen.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(IdGenTest, LowerCaseVersion4Uuids)
{
    // The fixed 4 is the UUID version, and [89ab] holds the variant bits.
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

TEST(IdGenTest, IdsOfARunAreDistinctVersion4UuidsInTheOrderMade)
{
    const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(IdGen::v4Run(0).isEmpty());
    QStringList made;
    for (int change = 0; change < 50; ++change) {
        const QStringList ids = IdGen::v4Run(12);
        ASSERT_EQ(ids.size(), 12);
        made << ids;
    }
    // These two join the 600 ids from the batches, so order must hold across separate calls and
    // both ways of making a run.
    IdGen::V4Run run;
    made << run.next() << run.next();
    for (const QString &id : made)
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
    // Each sorts after the one made before it, so rows written in turn are appended to an index.
    QStringList sorted = made;
    sorted.sort();
    EXPECT_EQ(sorted, made);
    // Sorting alone would let equal neighbours through, so distinctness is checked apart.
    EXPECT_EQ(QSet<QString>(made.cbegin(), made.cend()).size(), made.size());
}
