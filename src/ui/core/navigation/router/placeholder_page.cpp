/*
 * Builds a centred column with the title as heading and, when a detail text is given, a muted line
 * under it.
 */
#include "ui/core/navigation/router/placeholder_page.h"

#include "ui/core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    // A plain child widget paints no background of its own, so without this a page lying beneath
    // in the same stack would show through.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(AppSpacing::sm);
    auto *heading = new QLabel(title, this);
    AppTheme::setTextRole(heading, AppTextRole::HeadlineSmall);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    if (!detail.isEmpty()) {
        auto *note = new QLabel(detail, this);
        AppTheme::setTextRole(note, AppTextRole::BodyMedium);
        AppTheme::setTextTone(note, AppTextTone::Muted);
        note->setAlignment(Qt::AlignCenter);
        column->addWidget(note);
    }
}
