/*
 * Creates, shows and places a cell's four border lines through pointers to the cell's own members.
 * The slot order ties the mask bits and the frames together, so all three must change as one.
 */
#include "ui/common/VLMBorderLines.h"

// Call once per container: a second call would overwrite the slots but leave the earlier lines in
// place.
void vlm_makeBorderLines(plat::View& container, const plat::Color& color, const VLMBorderLineSlots& lines) {
    for (auto* slot : lines) {
        auto line = std::make_shared<plat::View>();
        line->translatesAutoresizingMaskIntoConstraints = false;
        line->setBackgroundColor(color);
        line->setHidden(true);
        container.addSubview(line);
        *slot = line;
    }
}

void vlm_showBorderLines(long mask, const VLMBorderLineSlots& lines) {
    // Bit i belongs to slot i: mask 5 is 1 + 4, so left and top show and the other two hide.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (const auto& line = *lines[i]) line->setHidden((mask & (1L << i)) == 0);
}

void vlm_layoutBorderLines(const plat::Rect& bounds, double width, const VLMBorderLineSlots& lines) {
    const double w = bounds.width(), h = bounds.height();
    const plat::Rect frames[] = {
        {0, 0, width, h}, {w - width, 0, width, h}, {0, 0, w, width}, {0, h - width, w, width}};
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (const auto& line = *lines[i]) line->setFrame(frames[i]);
}
