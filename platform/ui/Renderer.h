#pragma once

#include <filesystem>
#include <memory>

#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"

namespace plat {

class GraphicsContext;
class View;

// Draws a view tree as it looks now (presentation values of running animations at the current
// media time): frames, transforms, alpha, hidden views, clipping, corner radius, border, shadow,
// background, free-standing layers, each view's own drawing and scroll offsets (bounds origins).
// The view itself is drawn at the origin, whatever its frame.
ImagePtr renderView(View& view, double scale = Screen::kScale);
void renderView(View& view, GraphicsContext& context);
// Lays the tree out, renders it and writes a PNG atomically. False when it cannot be written.
bool writeSnapshotPNG(View& view, const std::filesystem::path& path, double scale = Screen::kScale);

}  // namespace plat
