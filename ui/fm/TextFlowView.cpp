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

std::vector<plat::Rect> TextFlowView::copyRects() const {
    const plat::Rect b = bounds();
    const double y = (b.height() - textSize_.height) / 2;
    if (!needFlow_) {
        double x = 0;
        if (alignment_ == 1) x = (b.width() - textSize_.width) / 2;
        if (alignment_ == 2) x = b.width() - textSize_.width;
        return {{x, y, b.width(), b.height()}};
    }
    // A copy runs to the right and bottom edges, so one entering from the right wraps in what is left.
    std::vector<plat::Rect> rects;
    for (double x = xOffset_; x <= b.width(); x += textSize_.width + kGap)
        rects.push_back({x, y, b.width() - x, b.height() - y});
    return rects;
}

void TextFlowView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::View::draw(context, rect);
    drawn_.clear();
    if (text_.empty()) return;
    plat::TextStyle style;
    style.font = font_;
    style.color = paletteWhiteColor();
    style.lineBreakMode = plat::LineBreakMode::WordWrap;
    style.numberOfLines = 0;
    const plat::AttributedString text(text_);
    for (const plat::Rect& copy : copyRects())
        drawn_.push_back({text_, copy, context.drawText(text, copy, style)});
}
