#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

// A one-line white label that, when its text is wider than the view, scrolls it left without end,
// one point every 0.02 s, copies following each other 50 points apart. It scrolls whatever the player
// does, paused or not, as long as the text is too wide.
class TextFlowView : public plat::View {
public:
    static constexpr double kGap = 50;
    static constexpr double kTick = 0.02;

    TextFlowView(const plat::Rect& frame, const std::string& text);
    ~TextFlowView() override;

    // A different text is measured against the view's width of that moment, which decides whether it
    // scrolls; a later resize keeps that decision.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setFont(const plat::Font& font) { font_ = font; }
    const plat::Font& font() const { return font_; }
    // 0 left, 1 centre, 2 right; only while the text fits.
    void setTextAlignment(long alignment) { alignment_ = alignment; }
    long alignment() const { return alignment_; }

    bool needFlow() const { return needFlow_; }
    double XOffset() const { return xOffset_; }
    plat::Size textSize() const { return textSize_; }
    // The rectangle each copy of the text is laid out in, as drawing places them.
    std::vector<plat::Rect> copyRects() const;
    // What the last drawing drew: each copy's text, its rectangle and the size the text took in it.
    struct DrawnCopy {
        std::string text;
        plat::Rect rect;
        plat::Size used;
    };
    const std::vector<DrawnCopy>& drawnCopies() const { return drawn_; }
    void timerAction();

    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

private:
    void setup();
    void decide();
    void startRun();
    void cancelRun();

    std::string text_;
    bool hasText_ = false;
    plat::Font font_ = plat::Font::systemFont(24);
    long alignment_ = 1;
    plat::Size textSize_{0, 0};
    bool needFlow_ = false;
    double xOffset_ = 0;
    plat::TimerHandle timer_;
    bool paused_ = false;
    std::vector<DrawnCopy> drawn_;
};
