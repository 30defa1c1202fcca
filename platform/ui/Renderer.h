#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"

namespace plat {

class GraphicsContext;
class View;

// Draws a view tree as it looks now (presentation values of running animations at the current
// media time): frames, transforms, alpha, hidden views, clipping, corner radius, border, shadow,
// background, the blur of what lies beneath a layer with a backdrop, free-standing layers, each view's
// own drawing and scroll offsets (bounds origins).
// The view itself is drawn at the origin, whatever its frame.
ImagePtr renderView(View& view, double scale = Screen::kScale);
void renderView(View& view, GraphicsContext& context);
// Into pixels the caller owns (see GraphicsContext), cleared first; nothing is copied.
void renderView(View& view, std::uint32_t* pixels, int pixelWidth, int pixelHeight, int bytesPerRow,
                double scale = Screen::kScale);

// Draws frame after frame into one bitmap of the view's size, kept between frames and made anew
// only when that size changes.
class Renderer {
public:
    explicit Renderer(double scale = Screen::kScale);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The frame's bitmap, readable until the next frame.
    const GraphicsContext& render(View& view);
    // How many bitmaps were made so far.
    int surfacesMade() const { return surfacesMade_; }

private:
    double scale_;
    std::unique_ptr<GraphicsContext> context_;
    int surfacesMade_ = 0;
};

// Whether the view or one in its tree asks to be drawn.
bool treeNeedsDisplay(const View& view);

// Lays the tree out, renders it and writes a PNG atomically. False when it cannot be written.
bool writeSnapshotPNG(View& view, const std::filesystem::path& path, double scale = Screen::kScale);

}  // namespace plat
