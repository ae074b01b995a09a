#pragma once

#include <QFont>

// The face the painted PDF documents use, whatever the application's font is: one without
// contextual alternates, so that a reader gets back every character drawn (the interface face
// swaps a colon between digits or a hyphen between capitals for glyphs a reader cannot map).
[[nodiscard]] QFont pdfTextFont(double pointSize, bool bold = false);
