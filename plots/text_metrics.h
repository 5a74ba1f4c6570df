// Text widths in the pictures' first font, DejaVu Sans, for laying out the
// columns of labels so that the widest text they hold fits: the advance
// widths of its printable ASCII glyphs, regular and bold, summed. Kerning is
// left out (it only narrows the upper-case labels these columns hold), so a
// width is an upper bound for those; a byte outside printable ASCII counts as
// one em, as wide as the widest regular glyph.
#pragma once

#include <string_view>

namespace plots {

// The width in pixels of `text` at `size` pixels.
double TextWidth(std::string_view text, double size, bool bold = false);

}  // namespace plots
