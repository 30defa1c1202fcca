/*
 * Declares three small views that draw themselves: a progress bar, a spinner and page dots.
 * Setters store the state and draw reads it; optional colours left unset fall back to defaults
 * chosen while drawing. Only the page dots respond to touch.
 */
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/View.h"

namespace plat {

// A bar filled to `progress` (0...1).
class ProgressView : public View {
public:
    ProgressView();
    explicit ProgressView(const Rect& frame);
    double progress() const { return progress_; }
    void setProgress(double progress, bool animated = false);
    std::optional<Color> progressTintColor, trackTintColor;
    ImagePtr progressImage, trackImage;
    // Keeps a positive proposed width and otherwise uses 150; the proposed height is ignored.
    Size sizeThatFits(Size size) const override { return {size.width > 0 ? size.width : 150, 2}; }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    // Stays within 0 to 1, as setProgress is the only writer.
    double progress_ = 0;
};

// A spinning indicator; hidden while stopped when hidesWhenStopped.
class ActivityIndicatorView : public View {
public:
    // Selects the size, 37 for WhiteLarge and 20 for the others, and the default colour.
    enum class Style { WhiteLarge, White, Gray };
    explicit ActivityIndicatorView(Style style = Style::White);
    Style style() const { return style_; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // Read at construction and on stopping, so changing it does not by itself show or hide the
    // view.
    bool hidesWhenStopped = true;
    std::optional<Color> color;
    Size sizeThatFits(Size) const override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    Style style_;
    bool animating_ = false;
};

// Dots for pages; a tap left or right of the current dot moves one page and sends value-changed.
class PageControl : public Control {
public:
    PageControl();
    explicit PageControl(const Rect& frame);
    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    // Affects drawing only; sizeThatFits still reserves room for the one dot.
    bool hidesForSinglePage = false;
    std::optional<Color> pageIndicatorTintColor, currentPageIndicatorTintColor;
    static constexpr double kDotSize = 7, kDotSpacing = 9;
    Size sizeForNumberOfPages(int pages) const;
    void endTracking(const Touch& touch) override;
    Size sizeThatFits(Size) const override { return sizeForNumberOfPages(pages_); }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    // current_ stays within 0 to pages_ - 1, and is 0 when there are no pages.
    int pages_ = 0, current_ = 0;
};

}  // namespace plat
