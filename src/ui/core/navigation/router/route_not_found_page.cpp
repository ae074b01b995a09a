/*
 * Builds a centred column with a fixed heading and, under it, the location that could not be
 * shown.
 */
#include "ui/core/navigation/router/route_not_found_page.h"

#include "ui/core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

RouteNotFoundPage::RouteNotFoundPage(const QString &location, QWidget *parent)
    : QWidget(parent)
    , m_location(location)
{
    // Filled with the window colour so that a page beneath does not show through during a
    // transition.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(AppSpacing::sm);
    auto *heading = new QLabel(QStringLiteral("Halaman tidak ditemukan"), this);
    AppTheme::setTextRole(heading, AppTextRole::HeadlineSmall);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *note = new QLabel(location, this);
    AppTheme::setTextRole(note, AppTextRole::BodyMedium);
    AppTheme::setTextTone(note, AppTextTone::Muted);
    note->setAlignment(Qt::AlignCenter);
    // A label guesses its format by default; plain text keeps a location containing tags from
    // being drawn as markup.
    note->setTextFormat(Qt::PlainText);
    column->addWidget(note);
}
