/*
 * Makes theme-styled labels and three widgets built on them: an icon box with a count badge, a
 * tappable entry and a key figure. HubEntry and HubFigure get their texts from the HubWidgets
 * helpers and embed a HubIconBox, while their own paintEvent draws just the surface behind those
 * children. Setters pass the new value on to the children, then repaint or refit. HubEntry works
 * out again how many subtitle lines fit whenever its size, padding, title lines or chevron change.
 */
#include "ui/common/hub_widgets.h"

#include "ui/core/widgets/bd_badge.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_skeleton.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace HubWidgets {

// The label has no parent yet, so it belongs to the caller until a layout or a parent takes it.
QLabel *text(const QString &value, AppTextRole role, AppTextTone tone)
{
    auto *label = new QLabel(value);
    // With the format fixed, a value such as "<b>A</b>" shows its characters; QLabel's default
    // would detect it as rich text.
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    AppTheme::setTextTone(label, tone);
    return label;
}

BdElidedLabel *elided(const QString &value, AppTextRole role, int maxLines, AppTextTone tone)
{
    auto *label = new BdElidedLabel(role, maxLines);
    label->setText(value);
    label->setTone(tone);
    return label;
}

QLabel *heading(const QString &value)
{
    QLabel *label = text(value, AppTextRole::TitleSmall);
    label->setObjectName(QStringLiteral("hubHeading"));
    return label;
}

} // namespace HubWidgets

HubIconBox::HubIconBox(BdIcon icon, QRgb accent, int side, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_accent(accent)
{
    setFixedSize(side, side);
}

void HubIconBox::setAccent(QRgb accent)
{
    m_accent = accent;
    update();
}

// The count is kept as given, and badgeText() decides at paint time whether and how it shows.
void HubIconBox::setBadge(int count)
{
    m_badge = count;
    update();
}

QString HubIconBox::badgeText() const
{
    return BdBadge::text(m_badge);
}

void HubIconBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(m_accent, 0.12));
    const QRectF box(rect());
    painter.drawRoundedRect(box, AppTheme::radius * 2, AppTheme::radius * 2);
    // The icon takes 55% of the side and is centred: 22 in a box of 40.
    const double icon = box.width() * 0.55;
    BdIcons::paint(painter,
                   QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon),
                   m_icon, toColor(m_accent));
    // The badge sits on the box's top right corner, inside the widget.
    BdBadge::paint(painter, QPointF(box.right() - 8, box.top() + 8), badgeText(), font());
}

HubEntry::HubEntry(Shape shape, BdIcon icon, const QString &title, const QString &subtitle,
                   int subtitleLines, std::function<void()> onTap, QWidget *parent)
    : BdTappable(parent)
    , m_shape(shape)
    , m_subtitleLines(subtitleLines)
{
    auto *row = new QHBoxLayout(this);
    const int pad = shape == Shape::Card ? AppSpacing::md : AppSpacing::lg;
    row->setContentsMargins(pad, AppSpacing::md, pad, AppSpacing::md);
    row->setSpacing(AppSpacing::md);
    m_icon =
        new HubIconBox(icon, AppTheme::current().colors.primary, shape == Shape::Card ? 36 : 40);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = HubWidgets::elided(title, AppTextRole::TitleSmall, 1);
    m_subtitle =
        HubWidgets::elided(subtitle, AppTextRole::BodySmall, subtitleLines, AppTextTone::Muted);
    // The texts stand together in the middle of a card taller than they are.
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    auto *chevron = new BdIconLabel;
    chevron->setIcon(BdIcons::icon(BdIcon::ChevronRight));
    m_chevron = chevron;
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    setOnTap(std::move(onTap));
}

QString HubEntry::title() const
{
    return m_title->text();
}

QString HubEntry::subtitle() const
{
    return m_subtitle->text();
}

// The chevron's width goes to or comes from the texts, which can change how the title wraps, so
// the subtitle lines are fitted again.
void HubEntry::setChevron(bool shown)
{
    m_chevron->setVisible(shown);
    fitLines();
}

void HubEntry::setTitleLines(int lines)
{
    m_title->setMaxLines(lines);
    fitLines();
}

void HubEntry::setVerticalPadding(int pixels)
{
    QMargins margins = layout()->contentsMargins();
    margins.setTop(pixels);
    margins.setBottom(pixels);
    layout()->setContentsMargins(margins);
    fitLines();
}

void HubEntry::resizeEvent(QResizeEvent *event)
{
    BdTappable::resizeEvent(event);
    fitLines();
}

// Gives the subtitle as many whole lines as a card of fixed height has left under the title. With
// a height of 100, margins of 12 above and below, a title 20 high and lines of 16, the room is 100
// - 24 - 2 - 20 = 54, so 54 / 16 gives 3 lines, or 2 if m_subtitleLines is 2.
void HubEntry::fitLines()
{
    // Equal minimum and maximum heights mark a fixed height. Without one the entry can grow with
    // its texts, so the subtitle's line count is left alone.
    if (minimumHeight() != maximumHeight() || width() <= 0)
        return;
    const QMargins margins = layout()->contentsMargins();
    // Qt can report a spacing of -1, which would otherwise widen the text.
    const int spacing = std::max(0, layout()->spacing());
    int textWidth = width() - margins.left() - margins.right() - m_icon->width() - spacing;
    // isHidden() tells of an explicit hide, so this holds before the window is shown; isVisible()
    // would be false then.
    if (!m_chevron->isHidden())
        textWidth -= m_chevron->sizeHint().width() + spacing;
    if (textWidth <= 0)
        return;
    // The 2 is the spacing set between title and subtitle in the constructor; change both
    // together.
    const int room =
        height() - margins.top() - margins.bottom() - 2 - m_title->heightForWidth(textWidth);
    const int line = QFontMetrics(m_subtitle->textFont()).height();
    // The inner max avoids a division by zero. One line stays even when there is no room, and
    // std::clamp needs m_subtitleLines to be at least 1.
    m_subtitle->setMaxLines(std::clamp(room / std::max(1, line), 1, m_subtitleLines));
}

// A card paints its surface in every state, with the shade passed along; a row paints nothing
// unless there is a shade.
void HubEntry::paintEvent(QPaintEvent *)
{
    if (m_shape == Shape::Card) {
        BdCard::paintSurface(this, tapShade());
        return;
    }
    if (const auto shade = tapShade()) {
        QPainter painter(this);
        painter.fillRect(rect(), *shade);
    }
}

HubFigure::HubFigure(std::optional<BdIcon> icon, const QString &label, const QString &caption,
                     QWidget *parent)
    : QWidget(parent)
    , m_accent(AppTheme::current().colors.primary)
{
    // The icon stands beside the label and the value; the caption runs under both, across the
    // whole card, so a narrow card cuts neither.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    grid->setHorizontalSpacing(AppSpacing::md);
    grid->setVerticalSpacing(2);
    // The text column is 1 beside an icon and 0 without one; the caption's span of texts + 1 then
    // covers the full width in both cases.
    const int texts = icon ? 1 : 0;
    if (icon) {
        m_icon = new HubIconBox(*icon, m_accent, 36);
        grid->addWidget(m_icon, 0, 0, 2, 1, Qt::AlignTop);
    }
    m_label = HubWidgets::text(label, AppTextRole::LabelMedium, AppTextTone::Muted);
    grid->addWidget(m_label, 0, texts);
    // Page 0 is the placeholder bar and page 1 the value. setValue() and isPlaceholder() rely on
    // this order.
    m_valueFace = new QStackedWidget;
    auto *bar = new QWidget;
    auto *barRow = new QVBoxLayout(bar);
    barRow->setContentsMargins(0, 4, 0, 4);
    barRow->addWidget(new BdSkeleton(72, 20), 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_valueFace->addWidget(bar);
    m_value = HubWidgets::text(QString(), AppTextRole::HeadlineSmall);
    m_value->setObjectName(QStringLiteral("hubFigureValue"));
    m_valueFace->addWidget(m_value);
    // A fixed height keeps the card from jumping when the value replaces the bar.
    m_valueFace->setFixedHeight(m_value->sizeHint().height());
    grid->addWidget(m_valueFace, 1, texts);
    if (!caption.isEmpty()) {
        BdElidedLabel *below =
            HubWidgets::elided(caption, AppTextRole::BodySmall, 1, AppTextTone::Muted);
        below->setObjectName(QStringLiteral("hubFigureCaption"));
        grid->addWidget(below, 2, 0, 1, texts + 1);
    }
    grid->setColumnStretch(texts, 1);
    // The empty row 3 takes spare height, so the content stays at the top of a tall card.
    grid->setRowStretch(3, 1);
    setValue(std::nullopt, m_accent);
}

// An empty string counts as a value and shows page 1; just nullopt brings back the bar.
void HubFigure::setValue(const std::optional<QString> &value, QRgb accent)
{
    m_accent = accent;
    m_valueFace->setCurrentIndex(value ? 1 : 0);
    m_value->setText(value.value_or(QString()));
    // name() gives "#rrggbb", so an accent's alpha does not reach the text colour.
    m_value->setStyleSheet(QStringLiteral("color: %1;").arg(toColor(accent).name()));
    if (m_icon)
        m_icon->setAccent(accent);
    update();
}

QString HubFigure::label() const
{
    return m_label->text();
}

// Gives an empty string for the placeholder too; ask isPlaceholder() to tell that from an empty
// value.
QString HubFigure::value() const
{
    return isPlaceholder() ? QString() : m_value->text();
}

bool HubFigure::isPlaceholder() const
{
    return m_valueFace->currentIndex() == 0;
}

void HubFigure::paintEvent(QPaintEvent *)
{
    BdCard::paintSurface(this, std::nullopt);
}
