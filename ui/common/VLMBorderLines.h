#pragma once

#include <array>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

// The four border lines of a cell, left, right, top and bottom, held by the cell's own members.
using VLMBorderLineSlots = std::array<std::shared_ptr<plat::View>*, 4>;

// Makes the four lines in `color` inside `container`, all hidden.
void vlm_makeBorderLines(plat::View& container, const plat::Color& color, const VLMBorderLineSlots& lines);
// Shows exactly the lines whose bit is set: 1 left, 2 right, 4 top, 8 bottom. Lines not made yet are skipped.
void vlm_showBorderLines(long mask, const VLMBorderLineSlots& lines);
// Each line `width` thick along its whole edge of `bounds`.
void vlm_layoutBorderLines(const plat::Rect& bounds, double width, const VLMBorderLineSlots& lines);
