/*
 * Checks how the colour text of a stage is turned into an ARGB value, with a muted fallback, and
 * how a stage is looked up by id.
 */
#include "ui/jobs/widgets/job_status_chip.h"

#include "ui/core/theme/app_theme.h"

#include <gtest/gtest.h>

TEST(JobStatusChipTest, ColourTextsReadAsOpaqueArgbOrMuted)
{
    // The fallback is a theme colour, so the theme is applied before it is read.
    AppTheme::light().apply();
    const QRgb muted = AppTheme::current().colors.onSurfaceVariant;
    // Six digits gain full alpha, eight keep their own, and shorter texts are padded with zeros on
    // the left: fff gives 0xFF000FFF, not white.
    const struct
    {
        const char *name;
        std::optional<QString> text;
        QRgb colour;
    } cases[] = {
        {"six digits", QStringLiteral("2563EB"), 0xFF2563EB},
        {"eight digits", QStringLiteral("802563EB"), 0x802563EB},
        {"hash", QStringLiteral("#2563EB"), 0xFF2563EB},
        {"short", QStringLiteral("fff"), 0xFF000FFF},
        {"empty", QStringLiteral(""), muted},
        {"absent", std::nullopt, muted},
        {"not hex", QStringLiteral("zz"), muted},
        {"hash only", QStringLiteral("#"), muted},
        {"signed", QStringLiteral("-2563EB"), muted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JobStatusChip::colorOf(c.text), c.colour);
    }
}

TEST(JobStatusChipTest, StagesAreFoundByIdOnly)
{
    JobStatus first;
    first.id = QStringLiteral("s1");
    first.name = QStringLiteral("Diterima");
    // Both entries carry s1, so the lookup must return the earlier one.
    JobStatus twin = first;
    twin.name = QStringLiteral("Kembar");
    const QList<JobStatus> stages{first, twin};
    EXPECT_EQ(jobStatusById(stages, QStringLiteral("s1"))->name, QStringLiteral("Diterima"));
    EXPECT_FALSE(jobStatusById(stages, QStringLiteral("s9")));
    EXPECT_FALSE(jobStatusById(stages, std::nullopt));
}
