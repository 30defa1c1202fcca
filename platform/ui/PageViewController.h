/*
 * Declares a controller that swipes between pages supplied one at a time by a data source. The
 * controller asks for the neighbours of the current page, and the delegate hears when a drag
 * begins and when it settles. Page changes made through setViewControllers report to their
 * completion instead.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace plat {

class PageViewController;

// Null means there is no page on that side. The same question comes up at layout and again at the
// start of a drag, and the layout answer is used just to see whether a page exists.
class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    virtual std::shared_ptr<ViewController> viewControllerBeforeViewController(PageViewController&,
                                                                               ViewController&) = 0;
    virtual std::shared_ptr<ViewController> viewControllerAfterViewController(PageViewController&,
                                                                              ViewController&) = 0;
};

class PageViewControllerDelegate {
public:
    virtual ~PageViewControllerDelegate() = default;
    // Gets the pages on both sides, where they exist, before it is known which one the drag will
    // reach.
    virtual void willTransitionToViewControllers(PageViewController&,
                                                 const std::vector<std::shared_ptr<ViewController>>&) {}
    // After a swipe settles: completed is false when the page on screen stayed the same.
    virtual void didFinishAnimating(
        PageViewController&, bool /*finished*/,
        const std::vector<std::shared_ptr<ViewController>>& /*previousViewControllers*/, bool /*completed*/) {
    }
};

enum class PageViewControllerNavigationDirection { Forward, Reverse };

// Horizontally scrolling pages: a paging scroll view holds the page on screen and, while the user
// drags, its neighbours from the data source.
class PageViewController : public ViewController {
public:
    using Completion = std::function<void(bool finished)>;
    static constexpr double kTransitionDuration = 0.3;

    PageViewController() = default;

    std::weak_ptr<PageViewControllerDataSource> dataSource;
    std::weak_ptr<PageViewControllerDelegate> delegate;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return pages_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                            PageViewControllerNavigationDirection direction, bool animated,
                            Completion completion = {});
    std::shared_ptr<ScrollView> scrollView();

    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    class Scroller;
    friend class Scroller;
    void layoutPages();
    void beginDrag();
    void settle();
    void show(const std::shared_ptr<ViewController>& page, Rect frame);
    void hide(const std::shared_ptr<ViewController>& page);
    Rect slot(int index) const;

    // Holds the current page alone, or nothing before the first setViewControllers.
    std::vector<std::shared_ptr<ViewController>> pages_;
    // Set from the start of a drag until it settles.
    std::shared_ptr<ViewController> before_, after_;
    // Null until loadView has run.
    std::shared_ptr<ScrollView> scroll_;
    std::shared_ptr<Scroller> scroller_;
    // dragging_ stays true through the deceleration after the finger lifts.
    bool dragging_ = false, animating_ = false;
};

}  // namespace plat
