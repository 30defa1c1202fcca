#include "ui/fm/TextFlowView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Window.h"
#include "ui/common/Palette.h"

TextFlowView::TextFlowView(const plat::Rect& frame, const std::string& text)
    : plat::View(frame), text_(text) {
    hasText_ = true;
    setBackgroundColor(paletteClearColor());
    // Copies entering and leaving are cut at the edges.
    setClipsToBounds(true);
    setup();
}

TextFlowView::~TextFlowView() {
    timer_.cancel();
}

void TextFlowView::setText(const std::string& text) {
    if (hasText_ && text == text_) return;
    text_ = text;
    hasText_ = true;
    setup();
}

// The width is read only here: a view resized later keeps its decision until its text changes.
void TextFlowView::setup() {
    textSize_ = text_.empty() ? plat::Size{0, 0} : plat::measureText(text_, font_, {10000, 100});
    decide();
}

void TextFlowView::decide() {
    if (textSize_.width > bounds().width()) {
        needFlow_ = true;
        startRun();
    } else {
        needFlow_ = false;
        cancelRun();
        setNeedsDisplay();
    }
}

void TextFlowView::startRun() {
    // A clock that exists, running or paused, fires at once and then keeps its pace.
    if (timer_.isActive() || paused_) {
        timer_.cancel();
        timerAction();
    }
    paused_ = false;
    // The clock does not keep the view: the view cancels it when it goes.
    timer_ = plat::RunLoop::main().scheduleRepeating(plat::Seconds(kTick), [this] { timerAction(); });
}

void TextFlowView::cancelRun() {
    if (!timer_.isActive()) return;
    timer_.cancel();
    paused_ = true;
}

void TextFlowView::timerAction() {
    xOffset_ -= 1;
    if (xOffset_ + textSize_.width <= 0) xOffset_ += textSize_.width + kGap;
    setNeedsDisplay();
}

std::vector<double> TextFlowView::copyOrigins() const {
    if (!needFlow_) {
        const double width = bounds().width();
        if (alignment_ == 1) return {(width - textSize_.width) / 2};
        if (alignment_ == 2) return {width - textSize_.width};
        return {0};
    }
    std::vector<double> origins;
    for (double x = xOffset_; x <= bounds().width(); x += textSize_.width + kGap) origins.push_back(x);
    return origins;
}

void TextFlowView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::View::draw(context, rect);
    if (text_.empty()) return;
    const double y = (bounds().height() - textSize_.height) / 2;
    for (double x : copyOrigins()) context.drawText(text_, {x, y}, font_, paletteWhiteColor());
}
