#pragma once

#include <cstddef>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/ImageBytes.h"

namespace plat {

// Where one of a page's pictures stands against what the page's scroll view shows.
struct PictureSpot {
    double distance = 0;  // from what is shown, in points; infinite when it is not shown at all
    bool boxed = false;   // an <img>, not a background or a list marker
    PixelSize cover;      // the pixels its box takes on the screen
    PixelSize declared;
    bool holds = false;         // pixels decoded or being decoded
    std::size_t heldBytes = 0;  // of those
    std::size_t order = 0;      // among the page's pictures
};

// A picture's place at the screen's scale: `boxes` those of its <img> elements (none for a background
// or a list marker, drawn at most as wide as the page), `view` what is shown, in the document's
// coordinates.
PictureSpot spotOf(const std::vector<Rect>* boxes, PixelSize declared, const Rect& view, Size page);

// What a picture's pixels are to do.
struct Placing {
    enum class What {
        Keep,    // it holds pixels and keeps them
        LetGo,   // it holds pixels, too far or beyond the total
        Wanted,  // near and within the total: decoded at `factor` into `bytes` when it holds none
        Far,     // neither near nor within the total
    } what = What::Far;
    int factor = 1;
    std::size_t bytes = 0;
};

// Pixels are held for the pictures in and near what is shown, nearest first, within `room` bytes:
// those within kNearScreens of what is shown are decoded, those beyond kKeptScreens or the total let
// theirs go. A picture holding pixels is ranked as if kClearlyNearer of a screen nearer, so that only
// a clearly nearer one takes its place and a small move back and forth decodes nothing. Pictures in
// view when the total is short are scaled down further. One answer a spot, in the spots' order.
std::vector<Placing> placePictures(const std::vector<PictureSpot>& spots, double screen, std::size_t room);

constexpr double kNearScreens = 1;
constexpr double kKeptScreens = 2;
constexpr double kClearlyNearer = 0.25;

// The bytes of pixels a picture decoded at `factor` keeps for a box of `cover` pixels.
std::size_t keptPixelBytes(PixelSize declared, PixelSize cover, int factor);

}  // namespace plat
