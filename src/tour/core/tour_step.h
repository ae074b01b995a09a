#pragma once

#include "tour/core/enums.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

// A font and colour for one text of the card; lineHeight is a multiple of the font's size.
struct TourTextStyle
{
    QFont font;
    QColor color = Qt::black;
    double lineHeight = 1.0;
};

// One step of a tour: what it points at and what its card says. A target that is gone or
// hidden has no view, and the step then shows nothing.
struct TourStep
{
    QPointer<QWidget> target;
    QString title;
    QString description;
    QColor backgroundColor = Qt::white;
    QString nextLabel = QStringLiteral("Next");
    QString previousLabel = QStringLiteral("Back");
    QString skipLabel = QStringLiteral("Skip");
    // Ends the tour: its next button finishes, whatever steps follow.
    bool isLast = false;
    StepAnimation animation = StepAnimation::FadeSlideUp;
    HighlightShape highlightShape = HighlightShape::Rectangle;
    bool showPrevious = true;
    double spotlightPadding = 8;
    TooltipPosition position = TooltipPosition::Auto;
    TourTextStyle titleStyle;
    TourTextStyle descriptionStyle;
    QIcon icon;
    QColor iconColor = Qt::black;
};
