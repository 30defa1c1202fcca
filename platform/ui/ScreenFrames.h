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
// one bitmap that is kept from frame to frame (its own, made at the first frame, or the display's). It also
// tells when a new frame is worth drawing: at once when something on screen changed since the last one (a
// view's or layer's geometry or look, the tree, content that asked to be redrawn), at the next step of a
// running animation, and never while nothing changes. Main thread only.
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
    // Draws from now on into pixels the caller owns and keeps alive until the next call (premultiplied
    // 32-bit pixels in native order, 0xAARRGGBB; with `opaque` the top byte is unused), which must be
    // exactly the screen at this scale; false, and back on its own bitmap, when they are not. Null
    // pixels: its own bitmap again. The next frame is drawn in full.
    bool drawInto(std::uint32_t* pixels, int pixelWidth, int pixelHeight, int bytesPerRow, bool opaque);
    // The last frame, in place (empty before the first).
    GraphicsContext::Pixels pixels() const {
        return context_ ? context_->pixels() : GraphicsContext::Pixels{};
    }
    // The last frame as a PNG file (written atomically).
    bool writePNG(const std::filesystem::path& path) const;

private:
    struct Scan;
    Scan scan(double asOf) const;

    double scale_;
    std::unique_ptr<GraphicsContext> context_;
    bool retargeted_ = false;  // the pixels drawn into changed since the last frame
    std::size_t frames_ = 0;
    std::uint64_t drawnFingerprint_ = 0;
    bool drawnWhileAnimating_ = false;
    double drawnAt_ = 0;  // media time of the last frame
};

}  // namespace plat
