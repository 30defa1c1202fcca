/*
 * Turns mouse, wheel and keyboard input into touches, scrolling and text edits. Pixel positions
 * are divided by the scale, matched to a window and shifted into its coordinates. A press
 * remembers its window in touchWindow_, and the move, release or cancel that follows goes there,
 * wherever the pointer is by then. Keys and text go to the first responder, while unfinished text
 * stays in composition_, which blocks the editing keys and drives a bubble window created on first
 * need.
 */
#include "platform/ui/DesktopInput.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MapView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace plat {
namespace {

constexpr int kMouseFinger = 1;

// The topmost visible window with an interactive view under the point (screen points).
std::shared_ptr<Window> windowAt(Point point) {
    auto windows = Application::sharedApplication().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const Rect frame = (*it)->frame();
        if ((*it)->hitTest({point.x - frame.x(), point.y - frame.y()})) return *it;
    }
    return nullptr;
}

Point inWindow(const Window& window, Point point) {
    const Rect frame = window.frame();
    return {point.x - frame.x(), point.y - frame.y()};
}

// How far a scroll view may move along one axis from where it is: {towards smaller, towards larger}.
std::pair<double, double> room(const ScrollView& scroll, bool horizontal) {
    // An offset of 30 between limits 0 and 100 gives {30, 70}. An offset already beyond a limit
    // gives a negative number, which wheel() treats as no room.
    const Point offset = scroll.contentOffset(), low = scroll.minimumContentOffset(),
                high = scroll.maximumContentOffset();
    return horizontal ? std::pair{offset.x - low.x, high.x - offset.x}
                      : std::pair{offset.y - low.y, high.y - offset.y};
}

}  // namespace

// A zero, negative or NaN scale is replaced, so toPoints() does not divide by zero.
DesktopInput::DesktopInput(double scale) : scale_(scale > 0 ? scale : Screen::kScale) {}

DesktopInput::~DesktopInput() {
    if (compositionWindow_) compositionWindow_->setHidden(true);
}

void DesktopInput::pointerDown(Point pixels) {
    // A second press without a release cancels the old touch first, because both use the same
    // finger number.
    if (touchWindow_) pointerCancelled();
    const Point point = toPoints(pixels);
    touchWindow_ = windowAt(point);
    if (touchWindow_) touchWindow_->sendTouchBegan(kMouseFinger, inWindow(*touchWindow_, point));
}

void DesktopInput::pointerMoved(Point pixels) {
    if (touchWindow_) touchWindow_->sendTouchMoved(kMouseFinger, inWindow(*touchWindow_, toPoints(pixels)));
}

void DesktopInput::pointerUp(Point pixels) {
    if (!touchWindow_) return;
    // The member is cleared before the event goes out, so code run by it sees isPointerDown() as
    // false, and the local pointer keeps the window alive during the call.
    auto window = std::move(touchWindow_);
    touchWindow_ = nullptr;
    window->sendTouchEnded(kMouseFinger, inWindow(*window, toPoints(pixels)));
}

void DesktopInput::pointerCancelled() {
    if (!touchWindow_) return;
    auto window = std::move(touchWindow_);
    touchWindow_ = nullptr;
    window->sendTouchCancelled(kMouseFinger);
}

void DesktopInput::wheel(Point pixels, double dx, double dy) {
    const Point point = toPoints(pixels);
    auto window = windowAt(point);
    if (!window || (dx == 0 && dy == 0)) return;
    // A map under the pointer zooms around it instead of scrolling.
    for (auto view = window->hitTest(inWindow(*window, point)); view; view = view->superview()) {
        // This walk covers all the superviews before scroll views are considered, so a map wins
        // even over a scroll view nested inside it.
        if (auto map = std::dynamic_pointer_cast<MapView>(view)) {
            map->scrollWheel(map->convertPointFromView(inWindow(*window, point), nullptr), dy);
            return;
        }
    }
    const bool horizontal = std::fabs(dx) > std::fabs(dy);
    // The wheel away from the person shows what lies above: the offset gets smaller.
    const double notches = horizontal ? dx : -dy;
    // The innermost scroll view under the pointer that can still move that way takes the wheel.
    for (auto view = window->hitTest(inWindow(*window, point)); view; view = view->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(view);
        if (!scroll || !scroll->scrollEnabled()) continue;
        auto [towardsLow, towardsHigh] = room(*scroll, horizontal);
        const double available = notches < 0 ? towardsLow : towardsHigh;
        // Half a point or less of room counts as being at the end, which leaves the wheel to an
        // enclosing scroll view.
        if (available <= 0.5) continue;
        const Size page = scroll->bounds().size;
        // A paging scroll view turns one page per notch.
        const double step =
            scroll->pagingEnabled ? (horizontal ? page.width : page.height) : kWheelStep * std::fabs(notches);
        // The distance is positive until copysign gives it the direction. With dy = -2, notches is
        // 2 and the step 80; if only 30 points are left, the offset grows by 30.
        const double move = std::copysign(std::min(step, available), notches);
        Point offset = scroll->contentOffset();
        (horizontal ? offset.x : offset.y) += move;
        scroll->setContentOffset(offset, scroll->pagingEnabled);
        return;
    }
}

void DesktopInput::key(Key key) {
    auto responder = View::currentFirstResponder();
    // While text is being composed, Backspace and Return are dropped here, so they cannot change
    // text already entered.
    if (!responder || !composition_.empty()) return;
    auto field = std::dynamic_pointer_cast<TextField>(responder);
    auto text = std::dynamic_pointer_cast<TextView>(responder);
    switch (key) {
        case Key::Backspace:
            if (field) field->deleteBackward();
            if (text) text->deleteBackward();
            break;
        case Key::Return:
            if (field) field->returnKey();
            if (text) text->insertText("\n");
            break;
    }
}

void DesktopInput::textInput(const std::string& text) {
    // Ends the composition first, so the bubble goes away even if the text is empty or nothing has
    // focus.
    textEditing("");
    auto responder = View::currentFirstResponder();
    if (!responder || text.empty()) return;
    if (auto field = std::dynamic_pointer_cast<TextField>(responder)) field->insertText(text);
    if (auto view = std::dynamic_pointer_cast<TextView>(responder)) view->insertText(text);
}

void DesktopInput::textEditing(const std::string& composition) {
    if (composition == composition_) return;
    composition_ = composition;
    showComposition();
}

std::optional<Rect> DesktopInput::textInputRect() const {
    auto responder = View::currentFirstResponder();
    if (!responder || !responder->window()) return std::nullopt;
    // The null view stands for window coordinates; adding the window's origin gives screen points,
    // and the scale gives pixels. A responder at x = 10 in a window at x = 5 ends up at 30 with
    // scale 2.
    Rect r = responder->convertRectToView(responder->bounds(), nullptr);
    const Rect frame = responder->window()->frame();
    return Rect{(r.x() + frame.x()) * scale_, (r.y() + frame.y()) * scale_, r.width() * scale_,
                r.height() * scale_};
}

void DesktopInput::showComposition() {
    auto target = textInputRect();
    if (composition_.empty() || !target) {
        if (compositionWindow_) compositionWindow_->setHidden(true);
        return;
    }
    if (!compositionWindow_) {
        compositionWindow_ = std::make_shared<Window>();
        compositionWindow_->windowLevel = Window::kLevelAlert + 1;
        compositionWindow_->userInteractionEnabled = false;
        compositionWindow_->setBackgroundColor(std::nullopt);
        compositionLabel_ = std::make_shared<Label>();
        compositionLabel_->setFont(Font::systemFont(15));
        compositionLabel_->setTextColor(Color::whiteColor());
        compositionLabel_->setTextAlignment(TextAlignment::Center);
        compositionLabel_->setBackgroundColor(Color::white(0.2, 0.9));
        compositionLabel_->layer()->cornerRadius = 4;
        compositionLabel_->setClipsToBounds(true);
        compositionWindow_->addSubview(compositionLabel_);
    }
    compositionLabel_->setText(composition_);
    Size size = compositionLabel_->sizeThatFits({Screen::kWidth - 16, 40});
    // Adds 16 points across and 8 down as padding. The width cap also keeps the upper limit of the
    // clamp below from dropping under 8, which std::clamp requires.
    size = {std::min(Screen::kWidth - 16, size.width + 16), size.height + 8};
    // Just above the text input, inside the screen.
    const Rect field{target->x() / scale_, target->y() / scale_, target->width() / scale_,
                     target->height() / scale_};
    const double x = std::clamp(field.x(), 8.0, Screen::kWidth - 8 - size.width);
    // For a bubble 26 high, a field at y = 100 puts it at 70. A field at y = 20 would give -10, so
    // the bubble goes 4 points below the field instead.
    const double y = field.y() - size.height - 4 >= 0 ? field.y() - size.height - 4 : field.maxY() + 4;
    compositionLabel_->setFrame({x, y, size.width, size.height});
    compositionWindow_->setHidden(false);
}

}  // namespace plat
