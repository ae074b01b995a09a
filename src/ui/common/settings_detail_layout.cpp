/*
 * Lays out settings pages: a scrolling body that holds a centred column of limited width, plus the
 * cards and headings that go into it. The body sets the column's width and the background again on
 * each resize and show, since both depend on sizes not settled at construction. The card and the
 * heading are built once in their constructors; of their texts, just the heading's description has
 * a setter.
 */
#include "ui/common/settings_detail_layout.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// Writes the colour as "#AARRGGBB", which Qt style sheets accept, so alpha is kept: 0x80112233
// becomes "#80112233". fromRgba() matters here, as QColor's QRgb constructor ignores alpha.
QString css(QRgb color)
{
    return QColor::fromRgba(color).name(QColor::HexArgb);
}

} // namespace

SettingsDetailBody::SettingsDetailBody(QList<QWidget *> children, int bottomSpace, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("settingsDetailBody"));
    // The content follows the viewport's width, so it wraps instead of scrolling sideways; the
    // horizontal bar is off for the same reason.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsDetailContent"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(sideMargin, sideMargin, sideMargin, bottomSpace);
    row->setSpacing(0);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("settingsDetailColumn"));
    m_column->setMaximumWidth(maxColumnWidth);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Adding a child to the layout makes it a child of the column, which then deletes it; list
    // order is the order from top to bottom.
    for (QWidget *child : children)
        column->addWidget(child);
    // Spare height goes below the last child, so a short page does not spread its sections apart.
    column->addStretch(1);
    row->addStretch(0);
    row->addWidget(m_column, 1, Qt::AlignHCenter);
    row->addStretch(0);
    setWidget(content);
    applyBackground();
}

// Takes a margin off each side, then limits the result to 0 up to maxColumnWidth: 360 gives 328,
// 1000 gives 720, and 20 gives 0 rather than -12.
int SettingsDetailBody::columnWidth(int bodyWidth)
{
    return std::max(0, std::min(maxColumnWidth, bodyWidth - 2 * sideMargin));
}

void SettingsDetailBody::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The viewport's width leaves out a vertical scroll bar that takes up room, so the column is
    // never laid out beneath it.
    m_column->setFixedWidth(columnWidth(viewport()->width()));
    applyBackground();
}

// By now the body sits in its real window. Before it had a parent, window() was the body itself,
// and the tablet test would have measured the wrong size.
void SettingsDetailBody::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    m_column->setFixedWidth(columnWidth(viewport()->width()));
    applyBackground();
}

void SettingsDetailBody::applyBackground()
{
    const AppColorScheme &colors = AppTheme::current().colors;
    const bool tablet = BreakpointX::isTablet(window()->size());
    QWidget *content = widget();
    // A plain child widget does not fill itself with its palette's Window colour unless this is
    // on.
    content->setAutoFillBackground(true);
    // Changing a copy of the current palette leaves its other colour roles as they were.
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window,
                     QColor::fromRgba(tablet ? colors.pageBackground : colors.surface));
    content->setPalette(palette);
}

SettingsSectionCard::SettingsSectionCard(const QIcon &icon, const QString &title,
                                         const QString &description, QWidget *child,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsSectionCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new BdCard;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    const AppColorScheme &colors = AppTheme::current().colors;
    auto *badge = new QLabel;
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icon.pixmap(20, 20));
    // A radius of 18 is half the 36 side, which makes the badge a circle.
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 18px; }")
                             .arg(css(colors.primaryContainer)));
    head->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("settingsSectionTitle"));
    titleLabel->setWordWrap(true);
    AppTheme::setTextRole(titleLabel, AppTextRole::TitleMedium);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto *descriptionLabel = new QLabel(description);
    descriptionLabel->setObjectName(QStringLiteral("settingsSectionDescription"));
    descriptionLabel->setWordWrap(true);
    AppTheme::setTextRole(descriptionLabel, AppTextRole::BodySmall);
    AppTheme::setTextTone(descriptionLabel, AppTextTone::Muted);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    head->addLayout(texts, 1);
    column->addLayout(head);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(css(colors.outline)));
    column->addWidget(divider);
    // The layout makes the given child a child of the card's body, so the caller must not delete
    // it separately.
    column->addWidget(child);
    card->setChild(body);
    outer->addWidget(card);
}

SettingsSectionHeading::SettingsSectionHeading(const QString &title, const QString &description,
                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsSectionHeading"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Upper-casing happens once here, and the original spelling is not kept.
    auto *titleLabel = new QLabel(title.toUpper());
    AppTheme::setTextRole(titleLabel, AppTextRole::LabelSmall);
    AppTheme::setTextTone(titleLabel, AppTextTone::Muted);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 700; letter-spacing: 0.6px;"));
    m_description = new QLabel(description);
    m_description->setWordWrap(true);
    AppTheme::setTextRole(m_description, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_description, AppTextTone::Muted);
    column->addWidget(titleLabel, 0, Qt::AlignLeft);
    column->addWidget(m_description);
}

// The label wraps, so a longer text can make the heading taller.
void SettingsSectionHeading::setDescription(const QString &description)
{
    m_description->setText(description);
}
