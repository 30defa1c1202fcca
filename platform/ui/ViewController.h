#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace plat {

class Window;
class NavigationItem;
class NavigationController;

// FullScreen hides the presenter once the presented view covers it; OverFullScreen keeps it
// underneath (for alerts and other partly transparent screens) and fades in and out.
enum class ModalPresentationStyle { FullScreen, OverFullScreen };

enum class StatusBarStyle { Default, LightContent };

// Owns a view, loaded on first access (loadView, then viewDidLoad), and hears the appearance cycle
// in the platform's order. Parents hold children strongly; the parent link is weak.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // ---- the view
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    void setView(const std::shared_ptr<View>& view);
    void loadViewIfNeeded() { view(); }
    // Default: a plain view the size of the screen.
    virtual void loadView();
    virtual void viewDidLoad() {}

    // ---- appearance
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // For containers that run their own transitions.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    // Runs after every controller's viewDidAppear (appeared true) and viewDidDisappear (false), so that
    // the application can report page views of every screen in one place.
    using AppearanceHook = std::function<void(ViewController& controller, bool appeared)>;
    static void setAppearanceHook(AppearanceHook hook);
    // The name the usage statistics know the screen by; empty (the default): no page view is reported.
    // A named screen's page view begins right after its viewDidAppear and ends right before its
    // viewDidDisappear, through the page-view hook.
    void setPageName(std::string name) { pageName_ = std::move(name); }
    const std::string& pageName() const { return pageName_; }
    using PageViewHook = std::function<void(const std::string& pageName, bool visible)>;
    static void setPageViewHook(PageViewHook hook);
    // The controller's class name without its namespace ("NavigationController").
    std::string className() const;

    // ---- containment
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    // Calls willMoveToParentViewController on the child.
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    // Calls didMoveToParentViewController(nullptr).
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(ViewController* /*parent*/) {}

    // ---- modal presentation over the whole screen; the presented view slides up from the bottom
    // in 0.4 s when animated. The completion runs after the appearance calls. Refused (with a
    // warning) while the presenter's view is in no window or it already presents a controller.
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller presents, or this controller when it is presented.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    static constexpr double kPresentationDuration = 0.4, kFadePresentationDuration = 0.2;
    ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::FullScreen;

    // ---- navigation
    // Made on first use, titled with the controller's title (and following it).
    std::shared_ptr<NavigationItem> navigationItem();
    // The nearest navigation controller among the ancestors.
    std::shared_ptr<NavigationController> navigationController() const;

    // ---- other
    const std::string& title() const { return title_; }
    virtual void setTitle(const std::string& title);
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    void setNeedsStatusBarAppearanceUpdate() {}
    // The window its view is in, if any.
    std::shared_ptr<Window> window() const;

private:
    std::string pageName_;
    friend class View;
    friend class Window;
    // Called while the view enters or leaves a window.
    void viewWillMoveToWindow(Window* oldWindow, Window* newWindow);
    void viewDidMoveToWindow(Window* oldWindow, Window* newWindow);
    void forwardToChildren(const std::function<void(ViewController&)>& f);
    std::shared_ptr<ViewController> rootAncestor();
    static void presentOverFullScreen(const std::shared_ptr<ViewController>& host,
                                      const std::shared_ptr<ViewController>& controller, bool animated,
                                      std::function<void()> completion);
    static void dismissOverFullScreen(const std::shared_ptr<ViewController>& host,
                                      const std::shared_ptr<ViewController>& presented, bool animated,
                                      std::function<void()> completion);

    std::shared_ptr<View> view_;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::weak_ptr<ViewController> parent_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<ViewController> presentationHost_;  // whose view the presentation covers
    Appearance appearance_ = Appearance::Disappeared;
    bool animatedTransition_ = false;
    bool loading_ = false;
};

// While alive, views entering or leaving windows do not make controllers appear or disappear.
struct AppearanceSuppressor {
    AppearanceSuppressor();
    ~AppearanceSuppressor();
    static bool active();
};

}  // namespace plat
