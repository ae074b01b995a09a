/*
 * A push button whose enabled state follows from its handler and its loading flag. Both setters go
 * through updateEnabled(), so code that calls setEnabled directly is overruled at the next change.
 * Painting edits a copy of the style option: the style draws the fill, the shortened label and the
 * tinted icon, then the focus ring and the spinner go on top. While loading, the spinner's
 * animation drives the repaints.
 */
#include "ui/core/widgets/bd_button.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button_text.h"
#include "ui/core/widgets/bd_focus_ring.h"
#include "ui/core/widgets/bd_glyphs.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariantAnimation>

namespace {

constexpr int spinnerSize = 20;
constexpr double spinnerStroke = 2.4;
constexpr int iconSpacing = 8;

const char *variantName(BdButtonVariant variant)
{
    switch (variant) {
    case BdButtonVariant::Primary:
        return "primary";
    case BdButtonVariant::Secondary:
        return "secondary";
    case BdButtonVariant::Text:
        return "text";
    case BdButtonVariant::Danger:
        return "danger";
    case BdButtonVariant::Neutral:
        return "neutral";
    case BdButtonVariant::Accent:
        return "accent";
    }
    // Reached only by a value outside the enum.
    return "primary";
}

} // namespace

BdButton::BdButton(const QString &label, QWidget *parent)
    : BdButton(label, BdButtonVariant::Primary, parent)
{}

BdButton::BdButton(const QString &label, BdButtonVariant variant, QWidget *parent)
    : QPushButton(bdButtonText(label), parent)
    , m_label(label)
    , m_variant(variant)
    , m_spin(new QVariantAnimation(this))
{
    setProperty("bdVariant", QString::fromLatin1(variantName(variant)));
    setIconSize(QSize(AppTheme::iconSize, AppTheme::iconSize));
    setFixedHeight(AppTheme::controlHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    // Repeats one turn a second until setLoading(false) stops it.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QPushButton::clicked, this, [this] {
        // A copy: the handler may replace itself while it runs.
        if (m_onPressed && !m_loading) {
            const Handler run = m_onPressed;
            run();
        }
    });
    // There is no handler yet, so a new button starts disabled.
    updateEnabled();
}

void BdButton::setLabel(const QString &label)
{
    // The label is kept as given; the text on the button is what bdButtonText makes of it.
    m_label = label;
    setText(bdButtonText(label));
    updateGeometry();
}

void BdButton::setOnPressed(Handler onPressed)
{
    m_onPressed = std::move(onPressed);
    updateEnabled();
}

void BdButton::setVariant(BdButtonVariant variant)
{
    if (variant == m_variant)
        return;
    m_variant = variant;
    setProperty("bdVariant", QString::fromLatin1(variantName(variant)));
    // A style does not look at a changed property by itself. Removing and applying it again, after
    // the property is set, makes the new variant take effect.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void BdButton::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading)
        m_spin->start();
    else
        m_spin->stop();
    // Text and icon stay set while loading and are left out in painting alone, so the size hint
    // does not change and the layout does not jump.
    updateEnabled();
    update();
}

void BdButton::setExpand(bool expand)
{
    m_expand = expand;
    // Maximum makes the size hint the upper limit, while the button can still shrink and shorten
    // its label.
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize BdButton::sizeHint() const
{
    // QPushButton counts 4 px between icon and label; the label is drawn iconSpacing away.
    QSize hint = QPushButton::sizeHint();
    if (!icon().isNull())
        hint.rwidth() += iconSpacing - 4;
    return hint;
}

QSize BdButton::minimumSizeHint() const
{
    // The label gives way with an ellipsis before the button overflows.
    return {height(), height()};
}

void BdButton::updateEnabled()
{
    // Loading disables the button without dropping the handler, so it works again when loading
    // ends.
    setEnabled(m_onPressed && !m_loading);
}

void BdButton::focusInEvent(QFocusEvent *event)
{
    BdFocusRing::focusIn(this, *event);
    QPushButton::focusInEvent(event);
}

void BdButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The kit draws its own ring below; the style's focus frame would sit over the label.
    option.state &= ~QStyle::State_HasFocus;
    // A loading button is disabled too and takes the disabled colours.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor foreground = palette().color(group, QPalette::ButtonText);
    if (m_loading) {
        // Cleared in the option only, so the style still draws the fill beneath the spinner.
        option.text.clear();
        option.icon = QIcon();
    } else {
        const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        int room = content.width();
        if (!option.icon.isNull()) {
            // A content width of 100 with a 20 px icon leaves 72 for the label. In a very narrow
            // button this can drop below zero, hence the qMax below.
            room -= option.iconSize.width() + iconSpacing;
            // Icons are drawn in the label's colour, as monochrome glyphs.
            option.icon =
                QIcon(BdGlyphs::tinted(option.icon, QSize(AppTheme::iconSize, AppTheme::iconSize),
                                       devicePixelRatioF(), foreground));
        }
        option.text = fontMetrics().elidedText(option.text, Qt::ElideRight, qMax(room, 0),
                                               Qt::TextShowMnemonic);
    }
    QPainter painter(this);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    // In the label's colour, which stands out on every variant's fill.
    if (BdFocusRing::shown(this))
        BdFocusRing::paint(painter, QRectF(rect()), foreground);
    if (!m_loading)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(toColor(AppTheme::current().colors.primary), spinnerStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // A stroke is centred on its path, so the arc is drawn in by half the stroke: 17.6 across,
    // with its outer edge at 20.
    const double inset = spinnerStroke / 2;
    const QRectF box(QPointF(0, 0), QSizeF(spinnerSize, spinnerSize));
    QRectF arc = box.adjusted(inset, inset, -inset, -inset);
    arc.moveCenter(QRectF(rect()).center());
    // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the minus sign turns the
    // spinner clockwise. At 90 degrees the start is -1440; the sweep of 270 degrees leaves a
    // quarter open.
    const int start = -int(m_spin->currentValue().toDouble() * 16);
    painter.drawArc(arc, start, 270 * 16);
}
