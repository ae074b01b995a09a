/*
 * Builds the plain widgets of a settings page: a scrolling column, cards to put into it and
 * headings. Each constructor lays out its fixed parts and keeps a pointer to the one part that
 * changes later. Sections and card contents are appended in call order, below whatever is already
 * there.
 */
#include "features/settings/presentation/settings_section_stand_ins.h"

#include "core/theme/app_theme.h"
#include "core/widgets/bd_icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *text(const QString &value, AppTextRole role, AppTextTone tone = AppTextTone::Default)
{
    auto *label = new QLabel(value);
    // Plain text keeps a title or description that contains markup from being rendered as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

} // namespace

SettingsDetailBody::SettingsDetailBody(int bottomPadding, QWidget *parent)
    : QWidget(parent)
{
    auto *inner = new QWidget;
    inner->setMaximumWidth(720);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(16, 16, 16, bottomPadding);
    m_column->setSpacing(16);
    // The scroll area stretches this outer widget over the whole viewport, while the inner one
    // stops at 720. The row layout centres a widget that cannot fill its cell: in a 1000 wide
    // viewport, 140 stays free on either side.
    auto *centre = new QWidget;
    auto *row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(inner);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Without this the content would keep its own size hint instead of following the viewport's
    // width.
    scroll->setWidgetResizable(true);
    scroll->setWidget(centre);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

// The layout makes the section a child of the inner widget, which then owns it. A stretch above 0
// gives the section a share of spare height.
void SettingsDetailBody::addSection(QWidget *section, int stretch)
{
    m_column->addWidget(section, stretch);
}

SettingsSectionCard::SettingsSectionCard(const QIcon &icon, const QString &title,
                                         const QString &description, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsSectionCard"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // object name in the selector keeps the border and background off the widgets inside the card.
    setAttribute(Qt::WA_StyledBackground);
    const AppColorScheme &colors = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("#settingsSectionCard { background: %1; border: 1px solid %2; "
                                 "border-radius: 4px; }")
                      .arg(toColor(colors.surface).name(), toColor(colors.outline).name()));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *mark = new BdIconLabel;
    mark->setIcon(icon);
    mark->setTone(AppTextTone::Primary);
    head->addWidget(mark, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(title, AppTextRole::TitleSmall));
    titles->addWidget(text(description, AppTextRole::BodySmall, AppTextTone::Muted));
    // The titles take all the spare width, so the icon keeps its own size and long descriptions
    // wrap beside it.
    head->addLayout(titles, 1);
    m_column->addLayout(head);
}

void SettingsSectionCard::addContent(QWidget *content)
{
    m_column->addWidget(content);
}

SettingsSectionHeading::SettingsSectionHeading(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(text(title, AppTextRole::TitleMedium));
    // Starts empty and is filled through setLine; the label keeps its place in the column either
    // way.
    m_line = text(QString(), AppTextRole::BodySmall, AppTextTone::Muted);
    m_line->setObjectName(QStringLiteral("headingLine"));
    column->addWidget(m_line);
}

void SettingsSectionHeading::setLine(const QString &line)
{
    m_line->setText(line);
}
