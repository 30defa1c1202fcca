#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace plat {

class Label;
class ImageView;

// A short message in a dark rounded box in the centre of a view, with an optional image above the
// text. It fades in, stays, and is gone from the view tree once its duration has passed.
class Toast : public View {
public:
    static constexpr double kFadeDuration = 0.2, kMaxWidth = 260;

    static std::shared_ptr<Toast> show(const std::string& message, const std::shared_ptr<View>& inView,
                                       Seconds duration, ImagePtr image = nullptr);
    Toast(const std::string& message, ImagePtr image);

    const std::string& message() const { return message_; }
    std::shared_ptr<Label> label() const { return label_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }
    void dismiss();
    // Toasts on screen now, oldest first.
    static std::vector<std::shared_ptr<Toast>> visibleToasts();

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

private:
    std::string message_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<ImageView> imageView_;
    TimerHandle fadeTimer_, endTimer_;
};

}  // namespace plat
