#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/core/Time.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Screen.h"

namespace plat {

// The screen as the desktop window shows it: every visible window, lowest level first, drawn into
// one bitmap that is kept from frame to frame. It also tells when a new frame is worth drawing: at
// once when something on screen changed since the last one (a view's or layer's geometry or look,
// the tree, content that asked to be redrawn), at the next step of a running animation, and never
// while nothing changes. Main thread only.
class ScreenFrames {
public:
    explicit ScreenFrames(double scale = Screen::kScale);

    static constexpr double kAnimationFrameInterval = 1.0 / 60;

    double scale() const { return scale_; }
    // Zero when the screen changed since the last frame; the time to the next animation step (one
    // step after the last frame) while something animates; none when nothing changes until the main
    // loop runs again.
    std::optional<Seconds> timeUntilNextFrame();
    // Lays the windows out and draws them.
    void draw();
    std::size_t frameCount() const { return frames_; }
    // The last frame, in place.
    GraphicsContext::Pixels pixels() const { return context_.pixels(); }
    // The last frame as a PNG file (written atomically).
    bool writePNG(const std::filesystem::path& path) const;

private:
    struct Scan;
    Scan scan(double asOf) const;

    double scale_;
    GraphicsContext context_;
    std::size_t frames_ = 0;
    std::uint64_t drawnFingerprint_ = 0;
    bool drawnWhileAnimating_ = false;
    double drawnAt_ = 0;  // media time of the last frame
};

}  // namespace plat
