#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace plat {

class View;
class Button;

enum class BarButtonItemStyle { Plain, Done };
// Refresh shows the platform's circular-arrow picture.
enum class BarButtonSystemItem { None, FlexibleSpace, FixedSpace, Refresh };

// The look every bar button takes (the platform's appearance proxy of bar-button items).
struct BarButtonItemAppearance {
    // Moves the titles of navigation bars' back buttons, whichever bar and whenever set.
    Point backButtonTitlePositionAdjustment{0, 0};
};

// A button of a navigation bar or toolbar: a title, an image or a custom view, and an action.
// Spaces only take room in a toolbar.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem&)>;
    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> withTitle(const std::string& title, BarButtonItemStyle style,
                                                    Action action);
    static std::shared_ptr<BarButtonItem> withImage(ImagePtr image, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
    static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, Action action = {});
    static BarButtonItemAppearance& appearance();

    std::string title;
    ImagePtr image;
    BarButtonItemStyle style = BarButtonItemStyle::Plain;
    BarButtonSystemItem systemItem = BarButtonSystemItem::None;
    std::optional<Color> tintColor;
    double width = 0;  // fixed spaces; 0 elsewhere means "as wide as its content"
    int tag = 0;
    Action action;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    std::shared_ptr<View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    bool isSpace() const {
        return systemItem == BarButtonSystemItem::FlexibleSpace ||
               systemItem == BarButtonSystemItem::FixedSpace;
    }

    // The view the bar shows: the custom view, else a button made on first use.
    std::shared_ptr<View> view(const Color& barTint);
    // What a tap on the item does (the button's action).
    void press();

private:
    std::shared_ptr<View> customView_;
    std::shared_ptr<Button> button_;
    bool enabled_ = true;
};

}  // namespace plat
