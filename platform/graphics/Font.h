#pragma once

#include <string>

namespace plat {

// A font of the system family (or a named family) at a size in points.
struct Font {
    std::string family = "sans-serif";
    double pointSize = 17;
    bool bold = false;
    bool italic = false;
    bool operator==(const Font&) const = default;

    static Font systemFont(double size) { return Font{"sans-serif", size, false, false}; }
    static Font boldSystemFont(double size) { return Font{"sans-serif", size, true, false}; }
    static Font italicSystemFont(double size) { return Font{"sans-serif", size, false, true}; }
    static Font named(const std::string& family, double size) { return Font{family, size, false, false}; }
    Font withSize(double size) const {
        Font f = *this;
        f.pointSize = size;
        return f;
    }
    // Line height as Pango lays it out (ascent + descent).
    double lineHeight() const;
};

}  // namespace plat
