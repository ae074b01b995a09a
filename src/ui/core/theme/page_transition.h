#pragma once

class QPropertyAnimation;
class QWidget;

// Pages enter from one page width to the right and leave the same way; the page underneath
// stays where it is.
namespace PageTransition {

inline constexpr int durationMs = 300;

// Both start at once, belong to the page and delete themselves when done.
QPropertyAnimation *slideIn(QWidget *page);
QPropertyAnimation *slideOut(QWidget *page);

} // namespace PageTransition
