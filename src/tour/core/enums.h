#pragma once

// The direction the card's arrow points: towards the target.
enum class ArrowDirection { Up, Down, Left, Right };

// Where the card goes relative to its target; Auto picks the side with room.
enum class TooltipPosition { Auto, Top, Bottom, Left, Right };

// How a step's card enters.
enum class StepAnimation {
    FadeSlideUp,
    FadeSlideDown,
    FadeSlideLeft,
    FadeSlideRight,
    Scale,
    Bounce,
    Rotate,
    Fade,
    None,
};

// The shape cut out of the dimmed screen around the target.
enum class HighlightShape { Rectangle, RoundedRectangle, Circle, Pill };

// How the card shows the tour's progress.
enum class ProgressIndicatorStyle { Dots, Text, TextCompact, None };
