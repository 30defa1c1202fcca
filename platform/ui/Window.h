#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace plat {

class ViewController;

// A window: the root of a view tree on the screen. Windows are hidden until made visible; only
// views in a visible window make their controllers appear. Higher levels lie over lower ones.
class Window : public View {
public:
    static constexpr double kLevelNormal = 0, kLevelStatusBar = 1000, kLevelAlert = 2000;

    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    double windowLevel = kLevelNormal;
    // Shows the window and makes it the key window.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    bool isVisible() const { return !isHidden() && visible_; }
    void setHidden(bool hidden) override;

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // Puts the controller's view over the whole window (the previous root's view leaves).
    void setRootViewController(const std::shared_ptr<ViewController>& controller);

    // Touch input in window coordinates; the touch injector and the desktop window send them.
    void sendTouchBegan(int identifier, Point location);
    void sendTouchMoved(int identifier, Point location);
    void sendTouchEnded(int identifier, Point location);
    void sendTouchCancelled(int identifier);

private:
    friend class View;
    struct TouchState;
    void deliver(TouchPhase phase, int identifier, Point location);
    void setVisible(bool visible);
    std::shared_ptr<ViewController> root_;
    bool visible_ = false;
    bool layoutPassPending_ = false;
    std::unique_ptr<TouchState> touches_;
};

}  // namespace plat
