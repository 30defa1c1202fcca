#pragma once

// Which fonts set a text, for the layouts of Text.cpp. Only .cpp files include this header.
#include <pango/pangocairo.h>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/graphics/Font.h"

namespace plat::detail {

// Pango's description of a font: its family, then the CJK family, so that Chinese always finds its
// glyphs, then sans-serif. The caller frees it.
PangoFontDescription* describeFont(const Font& font);
// Sends the few code points the CJK family claims but draws as empty glyphs (℃, Ⅴ, pinyin tone vowels)
// past it to the Latin family, by attributes added to `attrs`.
void routeAroundBlankGlyphs(const std::string& text, PangoAttrList* attrs);
// A letter and the marks on it are set in one font, the first that has them all, where the letter's own
// font (the first that has the letter) lacks one of its marks: per character fallback would set the marks
// it lacks in other fonts, a run of its own for each change of font (a letter with thirty marks drawn in
// as many runs), and marks in another font than their letter's land beside it rather than on it. Where no
// font has them all the characters fall back one by one, as anywhere else. Ranges `skip` covers (runs with
// a font of their own) are left alone. Adds the families chosen to `attrs`.
void keepClustersInOneFont(PangoContext* context, const PangoFontDescription* desc, const char* text,
                           std::size_t bytes, PangoAttrList* attrs,
                           const std::function<bool(std::size_t)>& skip = {});

}  // namespace plat::detail
