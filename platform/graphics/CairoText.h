#pragma once

// Pango layouts for the graphics and ui code. Only .cpp files include this header.
#include <pango/pangocairo.h>

#include <string_view>

#include "platform/graphics/Text.h"

namespace plat::detail {

// A layout of `text` with `style` on `cr` (a measuring context when null). `width` and `height`
// <= 0 mean unlimited. The caller unrefs the result.
PangoLayout* makeLayout(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                        double height);
// The same layout, kept among the recently used ones for the text, its style (less its colour), the
// box and cr's transform (the measuring context when null), so that a text measured and drawn again
// unchanged is laid out once. They are kept per thread within `kKeptLayoutBytes` of what their layouts
// hold in the heap, the least recently used going first but never one the frame being drawn used: a
// screen of a web page's words at 6 px, each letter piling thirty marks, holds about 30 MB. While the
// frame's own fill the bound, a new layout is used once and not kept. The caller unrefs the result;
// never change it.
inline constexpr std::size_t kKeptLayoutBytes = 48u << 20;
PangoLayout* keptLayout(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                        double height, const TextPieces& pieces = {});
// A frame of a web page is drawn between these: what it uses stays kept until the next frame begins.
void beginTextFrame();
void endTextFrame();
// Whether a layout made now would be kept, not let go at once for want of room.
bool keptLayoutsHaveRoom();
// Whether keptLayout would find the layout kept rather than lay the text out afresh.
bool isLayoutKept(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                  double height, const TextPieces& pieces = {});
// Whether a text's letters carry so many marks (eight in a row or more) that no writing system comes
// close: thirty glyphs piled on a letter cost more to shape and draw than a line of other text.
bool pilesMarks(std::string_view text);
// Such a text drawn unrotated: its ink at cr's scale as an A8 mask, rendered once and kept with its
// layout, so that a frame drawing it again composites one mask instead of its glyphs; (x, y) places the
// mask in device pixels from the text's origin. Null mask for other texts, or past `kKeptInkBytes` of
// masks kept per thread (the least recently used go first, never those the frame being drawn used). The mask
// belongs to the kept layouts: use it before laying out another text.
struct KeptInk {
    cairo_surface_t* mask = nullptr;
    int x = 0, y = 0;
};
inline constexpr std::size_t kKeptInkBytes = 32u << 20;
KeptInk keptInk(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                double height);
// Lets this thread's kept masks go (a page of such text closed).
void releaseKeptInk();
// The bytes of the masks this thread keeps.
std::size_t keptInkBytes();
// The bytes of text this thread has laid out afresh so far (not found among the kept layouts).
std::size_t freshlyLaidOutBytes();
// Height of the first `lines` lines of the layout (all when lines <= 0 or fewer lines exist).
double heightOfLines(PangoLayout* layout, int lines);

}  // namespace plat::detail
