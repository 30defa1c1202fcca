#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace vtest {

// The texts of every label on show under `view` (hidden views and their subviews left out), in
// tree order.
inline void collectLabelTexts(const plat::View& view, std::vector<std::string>& texts) {
    if (view.isHidden()) return;
    if (const auto* label = dynamic_cast<const plat::Label*>(&view); label && !label->text().empty())
        texts.push_back(label->text());
    for (const auto& child : view.subviews()) collectLabelTexts(*child, texts);
}

inline std::vector<std::string> labelTexts(const plat::View& view) {
    std::vector<std::string> texts;
    collectLabelTexts(view, texts);
    return texts;
}

inline bool showsText(const plat::View& view, const std::string& text) {
    for (const auto& shown : labelTexts(view))
        if (shown == text) return true;
    return false;
}

}  // namespace vtest
