#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace plat {

class BarButtonItem;
class Button;
class Label;
class NavigationBar;

// What a navigation bar shows for one screen. Changes show at once on the bar that holds the item.
class NavigationItem : public std::enable_shared_from_this<NavigationItem> {
public:
    NavigationItem() = default;
    explicit NavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    std::shared_ptr<View> titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);
    // The first of the left items.
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const {
        return left_.empty() ? nullptr : left_.front();
    }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // Shown left to right in place of the back button.
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // Shown by the bar's back button while this item lies under the top one (its title counts).
    std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool animated = false);

private:
    friend class NavigationBar;
    void changed();
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::vector<std::shared_ptr<BarButtonItem>> left_;
    std::shared_ptr<BarButtonItem> right_, back_;
    bool hidesBackButton_ = false;
    std::weak_ptr<NavigationBar> bar_;
};

// The look every new navigation bar starts with (the platform's appearance proxy).
struct NavigationBarAppearance {
    ImagePtr backgroundImage;
    std::optional<Color> barTintColor;
    std::optional<Color> tintColor;
    std::optional<Color> titleColor;
    std::optional<Font> titleFont;
    std::optional<ImagePtr> shadowImage;
    ImagePtr backIndicatorImage;
    ImagePtr backIndicatorTransitionMaskImage;
    std::optional<bool> translucent;
    std::optional<BarStyle> barStyle;
};

// A bar with a title (or a title view) between a left and a right button; the left one is the back
// button while an item lies under the top one. It covers the status bar (kHeight includes it); its
// items sit in the kContentHeight row below.
class NavigationBar : public View {
public:
    static constexpr double kHeight = 64, kStatusBarHeight = 20, kContentHeight = 44;
    static NavigationBarAppearance& appearance();

    NavigationBar();
    explicit NavigationBar(const Rect& frame);

    // ---- look
    ImagePtr backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(ImagePtr image);
    std::optional<Color> barTintColor() const { return barTintColor_; }
    void setBarTintColor(const std::optional<Color>& color);
    // Colour of the buttons.
    Color barItemTint() const;
    std::optional<Color> titleColor;
    std::optional<Font> titleFont;
    // An empty image hides the hairline along the bottom.
    std::optional<ImagePtr> shadowImage;
    // Its alignment insets place it in the back button.
    ImagePtr backIndicatorImage;
    // Kept with the look; the bar's own transitions draw no mask.
    ImagePtr backIndicatorTransitionMaskImage;
    bool translucent = true;
    BarStyle barStyle = BarStyle::Default;

    // ---- items
    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
    void pushNavigationItem(const std::shared_ptr<NavigationItem>& item, bool animated = false);
    std::shared_ptr<NavigationItem> popNavigationItem(bool animated = false);
    std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
    std::shared_ptr<NavigationItem> backItem() const {
        return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
    }
    // Runs when the back button is pressed; without it the bar pops its top item.
    std::function<void()> onBack;

    // The views on show (for tests and the renderer).
    std::shared_ptr<Button> backButton() const { return backButton_; }
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    // The text of the back button: the back item's back button title, else its title, else "Back".
    std::string backButtonTitle() const;

    void layoutSubviews() override;
    void willMoveToSuperview(View* newSuperview) override;
    Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    friend class NavigationItem;
    void setup();
    void adopt(const std::shared_ptr<NavigationItem>& item);
    ImagePtr backgroundImage_;
    std::optional<Color> barTintColor_;
    std::vector<std::shared_ptr<NavigationItem>> items_;
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<Label> titleLabel_;
    std::vector<std::shared_ptr<View>> shown_;
};

}  // namespace plat
