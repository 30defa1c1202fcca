#pragma once

#include <memory>
#include <string_view>

#include "platform/graphics/Font.h"

namespace plat {

// Widths of one-line runs of text in one font, for measuring many short runs (a web page's words):
// each character's advance is measured once and the advances summed, kerning left out. Text that
// needs shaping (marks, joining or complex scripts, controls, invalid UTF-8) is laid out in full.
// Unrounded points; safe from any thread.
class TextAdvances {
public:
    // The set of advances for a font (made on first use and kept, a bounded number of fonts).
    static std::shared_ptr<TextAdvances> forFont(const Font& font);
    ~TextAdvances();
    TextAdvances(const TextAdvances&) = delete;
    TextAdvances& operator=(const TextAdvances&) = delete;

    double width(std::string_view text);

    struct Impl;
    explicit TextAdvances(const Font& font);

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
