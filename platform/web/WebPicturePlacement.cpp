/*
 * Decides which of a page's pictures hold decoded pixels, and how far each is scaled down.
 * spotOf() turns boxes and view into a distance and a size in screen pixels; placePictures() walks
 * the spots by rank and spends `room` as it goes, so earlier choices limit later ones. Nothing is
 * stored between calls: what a picture holds comes in with its spot.
 */
#include "platform/web/WebPicturePlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/Screen.h"

namespace plat {

namespace {

std::size_t pixelBytes(PixelSize size) {
    // Widened before multiplying: 30000 by 30000 pixels at 4 bytes is 3.6 billion, past a 32-bit
    // int.
    return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4;
}

}  // namespace

// No more than the box takes (the whole factor leaves up to twice as many each way), so that a screen
// of pictures fits the page's total.
std::size_t keptPixelBytes(PixelSize declared, PixelSize cover, int factor) {
    const PixelSize kept = keptSize(declared, factor);
    return pixelBytes({std::min(kept.width, cover.width), std::min(kept.height, cover.height)});
}

PictureSpot spotOf(const std::vector<Rect>* boxes, PixelSize declared, const Rect& view, Size page) {
    PictureSpot spot;
    spot.declared = declared;
    std::optional<Size> shownSize;
    if (boxes) {
        spot.boxed = true;
        spot.distance = std::numeric_limits<double>::infinity();
        Size largest;
        for (const Rect& box : *boxes) {
            largest = Size{std::max(largest.width, box.width()), std::max(largest.height, box.height())};
            // The larger of the gaps down and across: a box 300 points below the view and 50 right
            // of it is 300 away.
            const double apart = std::max({0.0, box.y() - view.maxY(), view.y() - box.maxY(),
                                           box.x() - view.maxX(), view.x() - box.maxX()});
            spot.distance = std::min(spot.distance, apart);
        }
        shownSize = largest;
    } else {
        const double fit = std::min(1.0, std::max(page.width, 1.0) / declared.width);
        shownSize = Size{declared.width * fit, declared.height * fit};
    }
    // Negated so that a NaN side counts as not shown.
    if (!(shownSize->width >= 1) || !(shownSize->height >= 1)) {
        spot.distance = std::numeric_limits<double>::infinity();
    } else {
        const double scale = Screen::scale();
        spot.cover = {static_cast<int>(std::ceil(shownSize->width * scale)),
                      static_cast<int>(std::ceil(shownSize->height * scale))};
    }
    return spot;
}

std::vector<Placing> placePictures(const std::vector<PictureSpot>& spots, double screen, std::size_t room) {
    auto rank = [&](const PictureSpot& spot) {
        // With a screen of 800 points a holder 300 away ranks at 100: a newcomer 150 away comes
        // after it, one 90 away before.
        return spot.distance - (spot.holds ? kClearlyNearer * screen : 0);
    };
    std::vector<std::size_t> byRank(spots.size());
    std::iota(byRank.begin(), byRank.end(), std::size_t{0});
    std::stable_sort(byRank.begin(), byRank.end(), [&](std::size_t i, std::size_t j) {
        const PictureSpot &a = spots[i], &b = spots[j];
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        // A shown background has distance 0, so it can tie with images in view; those go first.
        if (a.boxed != b.boxed) return a.boxed;
        return a.order < b.order;
    });
    std::vector<Placing> placings(spots.size());
    using What = Placing::What;
    for (std::size_t i : byRank) {
        const PictureSpot& spot = spots[i];
        Placing& placing = placings[i];
        if (spot.holds) {
            if (spot.distance <= kKeptScreens * screen && spot.heldBytes <= room) {
                room -= spot.heldBytes;
                placing.what = What::Keep;
            } else {
                placing.what = What::LetGo;
            }
            continue;
        }
        // A room of 0 must stop here, as the estimate below divides by it.
        if (spot.distance > kNearScreens * screen || room == 0) continue;
        const PixelSize declared = spot.declared;
        auto bytesAt = [&](int factor) { return keptPixelBytes(declared, spot.cover, factor); };
        int factor = coverFactor(declared, spot.cover);
        if (bytesAt(factor) > room && spot.distance == 0) {
            // Bytes fall about with the square of the factor: 48 MB against 3 MB left starts at 4,
            // and the loop steps on from there.
            factor = std::max(factor, static_cast<int>(std::sqrt(double(bytesAt(1)) / double(room))));
            while (bytesAt(factor) > room && factor < std::max(declared.width, declared.height)) ++factor;
        }
        // What still does not fit stays Far and spends nothing, leaving the room to later spots.
        if (bytesAt(factor) <= room) {
            room -= bytesAt(factor);
            placing = {What::Wanted, factor, bytesAt(factor)};
        }
    }
    return placings;
}

}  // namespace plat
