#pragma once

// Pango layouts for the graphics and ui code. Only .cpp files include this header.
#include <pango/pangocairo.h>

#include "platform/graphics/Text.h"

namespace plat::detail {

// A layout of `text` with `style` on `cr` (a measuring context when null). `width` and `height`
// <= 0 mean unlimited. The caller unrefs the result.
PangoLayout* makeLayout(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                        double height);
// The same layout, kept among the recently used ones for the text, its style (less its colour), the
// box and cr's transform (the measuring context when null), so that a text measured and drawn again
// unchanged is laid out once; the `kKeptLayouts` most recently used are kept per thread while their texts
// hold at most `kKeptLayoutBytes` together (a web page draws a screen word by word, several hundred words,
// and its next frame draws most of them again). The caller unrefs the result; never change it.
inline constexpr std::size_t kKeptLayouts = 1024;
inline constexpr std::size_t kKeptLayoutBytes = 256 * 1024;
PangoLayout* keptLayout(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                        double height);
// The bytes of text this thread has laid out afresh so far (not found among the kept layouts).
std::size_t freshlyLaidOutBytes();
// Height of the first `lines` lines of the layout (all when lines <= 0 or fewer lines exist).
double heightOfLines(PangoLayout* layout, int lines);

}  // namespace plat::detail
