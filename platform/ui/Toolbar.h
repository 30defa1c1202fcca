#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace plat {

class BarButtonItem;

enum class BarStyle { Default, Black };

// A bar of items laid out left to right; flexible spaces share what is left over. Translucent, its
// layer blurs what lies beneath it and tints it with the bar's colour, so the layer alone can serve
// as a backdrop.
class Toolbar : public View {
public:
    Toolbar();
    explicit Toolbar(const Rect& frame);

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    std::optional<Color> barTintColor() const { return barTintColor_; }
    void setBarTintColor(const std::optional<Color>& color);
    bool translucent = true;

    static constexpr double kHeight = 44;
    // The blur of what lies beneath a translucent bar, in points.
    static constexpr double kBackdropBlurRadius = 20;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    void updateBackground();
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    std::vector<std::shared_ptr<View>> itemViews_;
    BarStyle barStyle_ = BarStyle::Default;
    std::optional<Color> barTintColor_;
};

}  // namespace plat
