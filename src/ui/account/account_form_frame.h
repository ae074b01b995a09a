#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

// Lays out a small account form in `page`: its own top bar when pushed, then one card in a
// scrolling list. Returns the card's column for the fields.
[[nodiscard]] QVBoxLayout *accountFormFrame(QWidget *page, const QString &pushedTitle,
                                            bool inShell);
