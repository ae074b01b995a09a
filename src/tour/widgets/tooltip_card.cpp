/*
 * Lays out one step's card, places it beside the target and plays its entrance. The constructor
 * builds the widgets first, because placing and animating both need the finished box and its size.
 * A resize or a new target goes through place(), which works out position and arrow from the
 * layer's size and then calls animate() with the last progress, so a move in mid-entrance does not
 * restart it. The entrance timer feeds the same animate(), the one place that moves the card.
 * Clicks and keys end in the callbacks handed to the constructor.
 */
#include "tour/widgets/tooltip_card.h"

#include "tour/widgets/progress_indicator.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

using namespace TooltipLayout;

constexpr int padding = 16;
constexpr double cornerRadius = 16;
constexpr int iconSize = 20;
// Room around the box for its shadow (blur 16, 8 down) and its arrow.
constexpr int motionMargin = 28;
// Shared out over the eight shadow layers, 0.0375 each; where they overlap they blend to about
// 0.26.
constexpr double shadowOpacity = 0.3;
constexpr int shadowBlur = 16;
constexpr int shadowDrop = 8;
// Share of the box's own width or height that a slide travels: 84 pixels sideways for the 280 wide
// card.
constexpr double slideFraction = 0.3;

// Undoes the sRGB curve for one channel in 0..1, with the straight segment near black. A channel
// of 0.5 comes out at about 0.214.
double linearChannel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The kit draws its two button glyphs itself, so it needs nothing of the application.
QIcon buttonGlyph(NextButtonKind kind, const QColor &color)
{
    constexpr int side = 40;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, side / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Glyph points are given on a 24 × 24 grid and scaled to the pixmap, so (12, 12) lands on (20,
    // 20). The pen width of side / 12 is two grid units.
    const auto at = [](double x, double y) { return QPointF(x * side / 24, y * side / 24); };
    if (kind == NextButtonKind::Chevron) {
        painter.drawPolyline(QPolygonF({at(9, 6), at(15, 12), at(9, 18)}));
    } else {
        painter.drawEllipse(QRectF(at(3, 3), at(21, 21)));
        painter.drawPolyline(QPolygonF({at(8, 12.2), at(10.8, 15), at(16.2, 9.4)}));
    }
    painter.end();
    return QIcon(pixmap);
}

// Recolours an icon by its alpha alone, so its own colours are lost. An icon that yields no pixmap
// is handed back null, since a painter cannot open on it.
QPixmap tintedIcon(const QIcon &icon, const QColor &color, qreal ratio)
{
    QPixmap pixmap = icon.pixmap(QSize(iconSize, iconSize), ratio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the existing alpha and replaces the colour. The filled rect is in device
    // pixels, so above ratio 1 it overshoots the logical area and is clipped.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    return pixmap;
}

// A flat button in the card's text colour; compact ones (skip) sit closer to the edge.
QString buttonStyle(const QColor &text, int pixelSize, bool compact)
{
    QColor hover = text;
    hover.setAlphaF(0.12f);
    // Colours are written as #AARRGGBB to carry their alpha into the style sheet. The three-string
    // arg() fills %1 to %3 and leaves %4 for the pixel size.
    return QStringLiteral("QPushButton, QToolButton { background: transparent; border: none; "
                          "border-radius: 8px; color: %1; padding: %3; font-size: %4px; "
                          "font-weight: 600; }"
                          "QPushButton:hover, QToolButton:hover { background: %2; }")
        .arg(text.name(QColor::HexArgb), hover.name(QColor::HexArgb),
             compact ? QStringLiteral("2px 4px") : QStringLiteral("4px 8px"))
        .arg(pixelSize);
}

// Fades, scales and turns the card about its centre while it enters; sliding moves the widget.
class EntranceEffect final : public QGraphicsEffect
{
public:
    void setState(double opacity, double scale, double rotation)
    {
        m_opacity = opacity;
        m_scale = scale;
        m_rotation = rotation;
        update();
    }

    // Pixels outside this rect may be clipped or left behind. A 336 × 250 source gains 50.4 on
    // each side, 15% of its longer side.
    QRectF boundingRectFor(const QRectF &rect) const override
    {
        // An elastic scale overshoots and a turn swings the corners out.
        const double grow = std::max(rect.width(), rect.height()) * 0.15;
        return rect.adjusted(-grow, -grow, grow, grow);
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        // The pixmap comes in device coordinates, so the transform below replaces the painter's
        // own instead of adding to it, which would apply the widget's offset twice.
        const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset);
        if (pixmap.isNull())
            return;
        painter->save();
        const QPointF centre = QRectF(offset, QSizeF(pixmap.size())).center();
        QTransform transform;
        // Calls apply to points in reverse order: centre to origin, scale, turn, then back.
        // Without the two translations the card would swing about the device's origin.
        transform.translate(centre.x(), centre.y());
        transform.rotateRadians(m_rotation);
        transform.scale(m_scale, m_scale);
        transform.translate(-centre.x(), -centre.y());
        painter->setWorldTransform(transform);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_opacity = 0;
    double m_scale = 1;
    double m_rotation = 0;
};

// The box with its shadow and arrow; the content sits in the box.
class CardMotion final : public QWidget
{
public:
    CardMotion(QColor background, QWidget *parent)
        : QWidget(parent)
        , m_background(background)
    {}

    // The offset counts from the box's top-left, not from this widget's, which lies motionMargin
    // further out.
    void setArrow(ArrowDirection direction, QPointF offset)
    {
        m_arrow = direction;
        m_arrowOffset = offset;
        update();
    }
    // Must match the geometry buildContent gives m_box, or the content would sit off the painted
    // background.
    [[nodiscard]] QRectF box() const
    {
        return QRectF(rect()).adjusted(motionMargin, motionMargin, -motionMargin, -motionMargin);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF card = box();
        // A soft shadow from stacked, widening layers.
        constexpr int layers = 8;
        for (int layer = layers; layer >= 1; --layer) {
            // The spread equals the layer number here, from 8 down to 1. With the drop of 8 the
            // shadow ends 16 below the box, well inside the margin of 28.
            const double spread = shadowBlur * layer / double(layers) / 2;
            painter.setBrush(QColor::fromRgbF(0, 0, 0, float(shadowOpacity / layers)));
            painter.drawRoundedRect(
                card.translated(0, shadowDrop).adjusted(-spread, -spread, spread, spread),
                cornerRadius + spread, cornerRadius + spread);
        }
        painter.setBrush(m_background);
        painter.drawRoundedRect(card, cornerRadius, cornerRadius);
        // The arrow's box touches the card from outside. In each case below, the triangle's base
        // lies on the shared edge and its tip on the far side.
        const QRectF arrow(card.topLeft() + m_arrowOffset, QSizeF(arrowSize, arrowSize));
        QPolygonF triangle;
        switch (m_arrow) {
        case ArrowDirection::Up:
            triangle << arrow.bottomLeft() << QPointF(arrow.center().x(), arrow.top())
                     << arrow.bottomRight();
            break;
        case ArrowDirection::Down:
            triangle << arrow.topLeft() << QPointF(arrow.center().x(), arrow.bottom())
                     << arrow.topRight();
            break;
        case ArrowDirection::Left:
            triangle << arrow.topRight() << QPointF(arrow.left(), arrow.center().y())
                     << arrow.bottomRight();
            break;
        case ArrowDirection::Right:
            triangle << arrow.topLeft() << QPointF(arrow.right(), arrow.center().y())
                     << arrow.bottomLeft();
            break;
        }
        painter.drawPolygon(triangle);
    }

private:
    QColor m_background;
    ArrowDirection m_arrow = ArrowDirection::Up;
    QPointF m_arrowOffset;
};

} // namespace

namespace TooltipLayout {

// Picks a side, centres the card on the target along it, then pulls the card inside the margins.
// Take an 800 × 600 screen and a target at (100, 450) sized 200 × 50: 100 is free below, short of
// the 196 needed, but 450 is free above, so Auto becomes Top. The card goes to (200 − 140, 450 −
// 180 − 16) = (60, 254) with its arrow down.
Placement calculatePositionAndArrow(QSizeF screen, QRectF target, TooltipPosition position)
{
    const double width = screen.width();
    const double height = screen.height();
    if (width <= 0 || height <= 0)
        return {QPointF(0, 0), ArrowDirection::Up};
    const double need = assumedHeight + gap;
    TooltipPosition side = position;
    // Below and above need 196 free, the right side 296. Left is the fallback and its room is not
    // checked; the clamping at the end still applies.
    if (side == TooltipPosition::Auto) {
        if (height - target.bottom() >= need)
            side = TooltipPosition::Bottom;
        else if (target.top() >= need)
            side = TooltipPosition::Top;
        else if (width - target.right() >= cardWidth + gap)
            side = TooltipPosition::Right;
        else
            side = TooltipPosition::Left;
    }
    const QPointF centre = target.center();
    double left = 0;
    double top = 0;
    ArrowDirection arrow = ArrowDirection::Up;
    switch (side) {
    case TooltipPosition::Top:
        left = centre.x() - cardWidth / 2;
        top = target.top() - assumedHeight - gap;
        arrow = ArrowDirection::Down;
        break;
    // Auto has been resolved by now; its label just keeps the switch complete.
    case TooltipPosition::Auto:
    case TooltipPosition::Bottom:
        left = centre.x() - cardWidth / 2;
        top = target.bottom() + gap;
        arrow = ArrowDirection::Up;
        break;
    case TooltipPosition::Left:
        left = target.left() - cardWidth - gap;
        top = centre.y() - assumedHeight / 2;
        arrow = ArrowDirection::Right;
        break;
    case TooltipPosition::Right:
        left = target.right() + gap;
        top = centre.y() - assumedHeight / 2;
        arrow = ArrowDirection::Left;
        break;
    }
    // Not std::clamp: below 320 × 220 the upper bound falls under the margin, and the card then
    // stays at the margin.
    left = std::max(screenMargin, std::min(left, width - cardWidth - screenMargin));
    top = std::max(screenMargin, std::min(top, height - assumedHeight - screenMargin));
    return {QPointF(left, top), arrow};
}

// Clamps the target's centre, relative to the card, before taking off half the arrow. Along the
// top or bottom the offset therefore stays within 14..254, which keeps the arrow 14 from either
// end of a 280 wide card; down a side it stays within 24..144. With the target's centre at x 200
// and the card at 60, the result is 140 − 6 = 134.
QPointF calculateArrowOffset(ArrowDirection arrow, QRectF target, QPointF cardPosition,
                             QSizeF cardSize)
{
    const double half = arrowSize / 2;
    const double along = std::clamp(target.center().x() - cardPosition.x(), 20.0, 260.0) - half;
    const double down = std::clamp(target.center().y() - cardPosition.y(), 30.0, 150.0) - half;
    switch (arrow) {
    case ArrowDirection::Up:
        return {along, -arrowSize};
    case ArrowDirection::Down:
        return {along, cardSize.height()};
    case ArrowDirection::Left:
        return {-arrowSize, down};
    case ArrowDirection::Right:
        return {cardSize.width(), down};
    }
    // Reached just for a value outside the enum, and treated as Up.
    return {along, -arrowSize};
}

// Converts to RGB first, so colours held in another model work too. Alpha plays no part. Pure
// green gives 0.7152.
double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF())
           + 0.0722 * linearChannel(rgb.blueF());
}

// The comparison is strict, and luminance is not brightness: a mid grey of 0.5 per channel has
// luminance 0.214 and so gets white text.
QColor contrastingTextColor(const QColor &background)
{
    return relativeLuminance(background) > 0.5 ? QColor::fromRgbF(0, 0, 0, 0.87f)
                                               : QColor(Qt::white);
}

// Matches the exact, case-sensitive label. A translated label, or "Next" on the last step, falls
// through to Text.
NextButtonKind nextButtonKind(const QString &label, bool isLast)
{
    if (label == QLatin1String("Next") && !isLast)
        return NextButtonKind::Chevron;
    if (label == QLatin1String("Done") && isLast)
        return NextButtonKind::CheckCircle;
    return NextButtonKind::Text;
}

} // namespace TooltipLayout

TooltipCard::TooltipCard(const TourStep &step, QRectF target, int currentIndex, int stepCount,
                         TooltipActions actions, int durationMs, QEasingCurve curve,
                         QWidget *parent)
    : QWidget(parent)
    , m_step(step)
    , m_target(target)
    , m_index(currentIndex)
    , m_actions(std::move(actions))
    , m_curve(curve)
    , m_textColor(contrastingTextColor(step.backgroundColor))
    , m_nextKind(nextButtonKind(step.nextLabel, step.isLast))
    , m_entrance(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Reads m_textColor and m_nextKind, set in the initialiser list, and creates m_motion and
    // m_box, which animate() dereferences below.
    buildContent(step, currentIndex, stepCount);

    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    // Zero or a negative duration becomes one millisecond, so the entrance still runs to its
    // finished signal.
    m_entrance->setDuration(std::max(durationMs, 1));
    // The animation keeps its default linear easing and delivers raw progress. animate() applies
    // m_curve itself, because the elastic scale needs the uneased value.
    connect(m_entrance, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { animate(value.toDouble()); });
    connect(m_entrance, &QVariantAnimation::finished, this, [this] {
        animate(1.0);
        // Removing the effect deletes it, and the card then paints directly instead of through a
        // pixmap. animate() copes with the missing effect.
        m_motion->setGraphicsEffect(nullptr);
    });
    if (step.animation != StepAnimation::None)
        m_motion->setGraphicsEffect(new EntranceEffect);
    // Without an entrance the card goes straight to its end state, which also sets m_entered and
    // so keeps showEvent from starting the timer.
    animate(step.animation == StepAnimation::None ? 1.0 : 0.0);
}

// Runs once, from the constructor. The box gets its final width first and its height from the
// wrapped text, so place() can rely on both.
void TooltipCard::buildContent(const TourStep &step, int currentIndex, int stepCount)
{
    auto *motion = new CardMotion(step.backgroundColor, this);
    m_motion = motion;
    m_box = new QWidget(m_motion);
    auto *column = new QVBoxLayout(m_box);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    if (!step.icon.isNull()) {
        auto *icon = new QLabel(m_box);
        icon->setPixmap(tintedIcon(step.icon, step.iconColor, devicePixelRatioF()));
        icon->setFixedSize(iconSize, iconSize);
        header->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *title = new QLabel(step.title, m_box);
    title->setObjectName(QStringLiteral("tour_title"));
    // Plain text stops a title that looks like markup from being rendered as such.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(step.titleStyle.font);
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(step.titleStyle.color.name(QColor::HexArgb)));
    header->addWidget(title, 1);
    column->addLayout(header);

    auto *description = new QLabel(m_box);
    description->setObjectName(QStringLiteral("tour_description"));
    description->setWordWrap(true);
    description->setTextFormat(Qt::RichText);
    description->setFont(step.descriptionStyle.font);
    description->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                   .arg(step.descriptionStyle.color.name(QColor::HexArgb)));
    // Rich text serves the line height, 1.5 becoming 150%; the description itself is escaped and
    // shows its markup literally. It is inserted last, so a "%1" inside it is not taken for a
    // placeholder.
    description->setText(QStringLiteral("<div style=\"line-height: %1%;\">%2</div>")
                             .arg(qRound(step.descriptionStyle.lineHeight * 100))
                             .arg(step.description.toHtmlEscaped()));
    column->addWidget(description);
    column->addSpacing(8);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    QColor skipColor = m_textColor;
    // Scales the alpha instead of setting it, so the near-black text colour at 0.87 gives about
    // 0.7.
    skipColor.setAlphaF(skipColor.alphaF() * 0.8f);
    auto *skip = new QPushButton(step.skipLabel, m_box);
    skip->setObjectName(QStringLiteral("tour_skip"));
    skip->setStyleSheet(buttonStyle(skipColor, 12, true));
    m_skip = skip;
    actions->addWidget(skip);
    actions->addStretch(1);
    // On the first step, or when the step hides it, no button is made and m_previous stays null;
    // callers of previousButton() must expect that.
    if (currentIndex != 0 && step.showPrevious) {
        auto *previous = new QPushButton(step.previousLabel, m_box);
        previous->setObjectName(QStringLiteral("tour_previous"));
        previous->setStyleSheet(buttonStyle(m_textColor, 14, false));
        m_previous = previous;
        actions->addWidget(previous);
    }
    TourTextStyle progressStyle = step.descriptionStyle;
    progressStyle.font.setPixelSize(13);
    progressStyle.color = m_textColor;
    QColor inactive = m_textColor;
    inactive.setAlphaF(inactive.alphaF() * 0.3f);
    m_progress =
        new TourProgressIndicator(currentIndex, stepCount, ProgressIndicatorStyle::TextCompact,
                                  m_textColor, inactive, progressStyle, m_box);
    actions->addWidget(m_progress);
    if (m_nextKind == NextButtonKind::Text) {
        auto *next = new QPushButton(step.nextLabel, m_box);
        next->setStyleSheet(buttonStyle(m_textColor, 14, false));
        m_next = next;
    } else {
        auto *next = new QToolButton(m_box);
        next->setIcon(buttonGlyph(m_nextKind, m_textColor));
        next->setIconSize(QSize(iconSize, iconSize));
        next->setMinimumSize(32, 32);
        // The glyph replaces the written label, which remains available as a tooltip.
        next->setToolTip(step.nextLabel);
        next->setStyleSheet(buttonStyle(m_textColor, 14, false));
        m_next = next;
    }
    m_next->setObjectName(QStringLiteral("tour_next"));
    actions->addWidget(m_next);
    column->addLayout(actions);

    // The card keeps the focus: a focused button would take Space and Enter for itself.
    for (QAbstractButton *button : m_box->findChildren<QAbstractButton *>()) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
    }
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a callback that was not supplied is skipped.
        if (m_actions.skip)
            m_actions.skip();
    });
    if (m_previous) {
        connect(m_previous, &QAbstractButton::clicked, this, [this] {
            if (m_actions.previous)
                m_actions.previous();
        });
    }
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_actions.next)
            m_actions.next();
    });

    const int width = int(cardWidth);
    // Word-wrapped labels make the height depend on the width, so it is asked for at 280. The
    // plain size hint serves a layout without such a dependency.
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                                   : column->totalSizeHint().height();
    m_box->setGeometry(motionMargin, motionMargin, width, height);
    m_motion->resize(width + 2 * motionMargin, height + 2 * motionMargin);
}

void TooltipCard::setTarget(QRectF target)
{
    m_target = target;
    place();
}

// Built from the placement, not from m_motion's position, so a running slide does not show in it.
QRect TooltipCard::cardGeometry() const
{
    return QRect(m_placement.position.toPoint(), m_box->size());
}

QRectF TooltipCard::arrowGeometry() const
{
    return QRectF(m_placement.position
                      + calculateArrowOffset(m_placement.arrow, m_target, m_placement.position,
                                             QSizeF(m_box->size())),
                  QSizeF(arrowSize, arrowSize));
}

// Needs m_box at its final size, because a Down or Right arrow sits on the real far edge. The cast
// holds since buildContent stores a CardMotion in m_motion.
void TooltipCard::place()
{
    m_placement = calculatePositionAndArrow(QSizeF(size()), m_target, m_step.position);
    static_cast<CardMotion *>(m_motion)->setArrow(
        m_placement.arrow, calculateArrowOffset(m_placement.arrow, m_target, m_placement.position,
                                                QSizeF(m_box->size())));
    animate(m_progressT);
}

// Sets position, opacity, scale and turn for raw progress t in 0..1. Opacity, slide and turn
// follow m_curve; the elastic scale follows t. With OutCubic at t = 0.5 the eased value is 0.875,
// so rest is 0.125 and a 200 high box sliding up is still 0.3 × 200 × 0.125 = 7.5 pixels below its
// place.
void TooltipCard::animate(double t)
{
    const double eased = m_curve.valueForProgress(t);
    const double rest = 1 - eased;
    QPointF slide;
    double scale = 1;
    double rotation = 0;
    const QSizeF box(m_box->size());
    switch (m_step.animation) {
    case StepAnimation::FadeSlideUp:
        slide = {0, slideFraction * box.height() * rest};
        break;
    case StepAnimation::FadeSlideDown:
        slide = {0, -slideFraction * box.height() * rest};
        break;
    case StepAnimation::FadeSlideLeft:
        slide = {slideFraction * box.width() * rest, 0};
        break;
    case StepAnimation::FadeSlideRight:
        slide = {-slideFraction * box.width() * rest, 0};
        break;
    case StepAnimation::Scale:
    case StepAnimation::Bounce:
        // Starts at 0.8 and settles at 1, passing it on the way because the curve overshoots.
        scale = 0.8 + 0.2 * QEasingCurve(QEasingCurve::OutElastic).valueForProgress(t);
        break;
    case StepAnimation::Rotate:
        // In radians: the card starts about 5.7 degrees anticlockwise and straightens.
        rotation = -0.1 * rest;
        break;
    case StepAnimation::Fade:
    case StepAnimation::None:
        break;
    }
    // The placement is for the box, while m_motion also carries the margin around it, so the
    // margin comes off here.
    m_motion->move((m_placement.position + slide).toPoint() - QPoint(motionMargin, motionMargin));
    if (auto *effect = static_cast<EntranceEffect *>(m_motion->graphicsEffect()))
        effect->setState(eased, scale, rotation);
    // Kept so that place() can repeat this state at a new position.
    m_progressT = t;
    if (t >= 1.0)
        m_entered = true;
}

// Copies the chosen callback and accepts the event before calling it, and the call comes last, so
// no member is read after the callback returns. Keep that order if a callback may destroy the
// card.
void TooltipCard::keyPressEvent(QKeyEvent *event)
{
    std::function<void()> action;
    switch (event->key()) {
    case Qt::Key_Escape:
        action = m_actions.skip;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        action = m_actions.next;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Handled on the first step too, where it does nothing.
        if (m_index > 0)
            action = m_actions.previous;
        break;
    default:
        // Other keys are ignored explicitly, which lets Qt pass them on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    if (action)
        action();
}

// Accepting ends the event here; QWidget's default would ignore it and pass it to the parent.
void TooltipCard::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TooltipCard::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

// This widget's size is the screen that place() measures against, so a new size means a new
// placement.
void TooltipCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TooltipCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keys reach keyPressEvent while the card has the focus, and its buttons refuse it, so the
    // card claims it on being shown.
    setFocus(Qt::OtherFocusReason);
    // A completed entrance is not replayed when the card is hidden and shown again, and one still
    // running is left alone.
    if (m_step.animation != StepAnimation::None && !m_entered
        && m_entrance->state() != QAbstractAnimation::Running) {
        m_entrance->start();
    }
}
