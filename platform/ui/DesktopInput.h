#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"

namespace plat {

class Label;
class View;
class Window;

// What a person does with mouse and keyboard, made into what the phone's screen gets: the left
// button is one finger (through the windows' touch input, as the tests' touch injector sends it),
// the wheel scrolls the scroll view under the pointer, typed text and editing keys go to the first
// responder, and an input method's unfinished text shows in a small bubble over the text input.
// Positions are in the desktop window's pixels. Main thread only.
class DesktopInput {
public:
    explicit DesktopInput(double scale);
    ~DesktopInput();

    static constexpr double kWheelStep = 40;  // points per wheel notch

    void pointerDown(Point pixels);
    // Moves count only while the button is down.
    void pointerMoved(Point pixels);
    void pointerUp(Point pixels);
    // The pointer left the window with the button down: the touch is cancelled.
    void pointerCancelled();
    bool isPointerDown() const { return touchWindow_ != nullptr; }
    // Notches: `dy` above 0 turns the wheel away from the person (the content moves down, as on
    // the phone when the finger moves down); `dx` above 0 to the right.
    void wheel(Point pixels, double dx, double dy);

    enum class Key { Backspace, Return };
    void key(Key key);
    // Finished text of the keyboard or the input method.
    void textInput(const std::string& text);
    // The input method's text being composed; empty when it is done or abandoned.
    void textEditing(const std::string& composition);
    // The first responder's frame in the window's pixels, where an input method puts its choices.
    std::optional<Rect> textInputRect() const;

private:
    Point toPoints(Point pixels) const { return {pixels.x / scale_, pixels.y / scale_}; }
    void showComposition();

    double scale_;
    std::shared_ptr<Window> touchWindow_;  // the window the pressed button's touch belongs to
    std::string composition_;
    std::shared_ptr<Window> compositionWindow_;
    std::shared_ptr<Label> compositionLabel_;
};

}  // namespace plat
