/*
 * Builds a centred column with the logo, the name and a loading sign, all owned by the page
 * through Qt's parent links.
 */
#include "ui/app/splash_page.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_logo.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The stylesheet of the name label spells this same colour as text, so the two must change
// together.
constexpr QRgb brandColor = 0xFF1DC0B6;

} // namespace

SplashPage::SplashPage(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base); // the theme's surface colour

    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(0);

    auto *name = new QLabel(QStringLiteral("Brindo"), this);
    name->setObjectName(QStringLiteral("splashName"));
    name->setFont(AppTextStyle{24, 700, 1.2, brandColor}.font());
    // Size and weight repeat those of the font set above; a change to one needs the other.
    name->setStyleSheet(QStringLiteral("color: #1dc0b6; font-size: 24px; font-weight: 700;"));
    name->setAlignment(Qt::AlignCenter);

    column->addWidget(new BdLogo(96, this), 0, Qt::AlignHCenter);
    column->addSpacing(AppSpacing::xl);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addSpacing(AppSpacing::xxl);
    column->addWidget(new BdLoading(14, 6, this), 0, Qt::AlignHCenter);
}
