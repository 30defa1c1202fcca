/*
 * Shows an alert with numbered buttons by driving an AlertController inside a separate window. An
 * index means the same in titles_, in the controller's actions and in the delegate calls, because
 * show adds the actions in titles_ order. A press returns through onPress to pressed, which tells
 * the delegate and then starts the dismissal. When that ends, the window is hidden, the earlier
 * key window gets its role back and the registry lets the alert go.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/core/SharedInstance.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {
// Shown alert views, kept alive until they are dismissed.
struct AlertViewRegistry {
    std::vector<std::shared_ptr<AlertView>> shown;
};
AlertViewRegistry& registry() {
    return sharedInstance<AlertViewRegistry>();
}
}  // namespace

AlertView::AlertView(std::optional<std::string> t, std::optional<std::string> m,
                     std::weak_ptr<AlertViewDelegate> d, std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title(std::move(t)), message(std::move(m)), delegate(std::move(d)) {
    if (cancelButtonTitle) {
        titles_.push_back(*cancelButtonTitle);
        hasCancel_ = true;
    }
    for (auto& other : otherButtonTitles) titles_.push_back(other);
    // A height of 0 means none was chosen; show makes it 50 if there are custom views.
    contentView_ = std::make_shared<View>(Rect{0, 0, 270, 0});
}

AlertView::~AlertView() = default;

int AlertView::addButtonWithTitle(const std::string& t) {
    titles_.push_back(t);
    return static_cast<int>(titles_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return titles_[static_cast<std::size_t>(index)];
}

// With only a cancel button, first is 1 and so is the count, so the result is -1.
int AlertView::firstOtherButtonIndex() const {
    int first = hasCancel_ ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

// Returns a copy, so a caller can dismiss alerts while looping over it.
std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlertViews() {
    return registry().shown;
}

std::shared_ptr<Button> AlertView::buttonAtIndex(int index) const {
    // Bounded by the controller's actions, not titles_, since a title added after show has no
    // button.
    if (!controller_ || index < 0 || index >= static_cast<int>(controller_->actions().size())) return nullptr;
    return controller_->buttonForAction(*controller_->actions()[static_cast<std::size_t>(index)]);
}

void AlertView::show() {
    if (visible_) return;
    // Requires the alert to be owned by a shared_ptr already.
    auto self = shared_from_this();
    visible_ = true;
    registry().shown.push_back(self);
    controller_ = AlertController::make(title, message, AlertControllerStyle::Alert);
    for (int i = 0; i < numberOfButtons(); ++i)
        controller_->addAction(AlertAction::make(
            titles_[static_cast<std::size_t>(i)],
            i == cancelButtonIndex() ? AlertActionStyle::Cancel : AlertActionStyle::Default));
    // Handed over before the controller's view is loaded, as it affects the order of the buttons.
    if (!contentView_->subviews().empty()) {
        if (contentView_->frame().height() <= 0) contentView_->setFrame({0, 0, 270, 50});
        controller_->contentView = contentView_;
    }
    std::weak_ptr<AlertView> weak = self;
    // The alert owns the controller and the controller owns this function, hence the weak
    // reference. The index comes from the order of adding, so a cancel button shown last in a
    // column still reports 0.
    controller_->onPress = [weak](const std::shared_ptr<AlertAction>& action) {
        auto me = weak.lock();
        if (!me || !me->controller_) return;
        auto& actions = me->controller_->actions();
        auto it = std::find(actions.begin(), actions.end(), action);
        if (it != actions.end()) me->pressed(static_cast<int>(it - actions.begin()));
    };
    // Must be read before the new window becomes key.
    previousKey_ = Application::sharedApplication().keyWindow();
    window_ = std::make_shared<Window>();
    window_->windowLevel = Window::kLevelAlert;
    auto root = std::make_shared<ViewController>();
    root->setView(std::make_shared<View>(window_->bounds()));
    window_->setRootViewController(root);
    window_->makeKeyAndVisible();
    if (auto d = delegate.lock()) d->willPresentAlertView(*this);
    root->presentViewController(controller_, true, [weak] {
        auto me = weak.lock();
        if (!me) return;
        if (auto d = me->delegate.lock()) d->didPresentAlertView(*me);
    });
}

void AlertView::pressed(int index) {
    auto self = shared_from_this();
    if (auto d = delegate.lock()) d->clickedButtonAtIndex(*this, index);
    // If the delegate has already dismissed the alert from its click callback, visible_ is false
    // and this call does nothing.
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!visible_ || !controller_) return;
    auto self = shared_from_this();
    if (auto d = delegate.lock()) d->willDismissWithButtonIndex(*this, index);
    // Cleared before the animation starts, so a second dismissal is ignored. Until the animation
    // ends the alert is still listed in visibleAlertViews.
    visible_ = false;
    // The shown list keeps the alert alive until the dismissal ends.
    std::weak_ptr<AlertView> weak = self;
    controller_->dismissViewController(animated, [weak, index] {
        auto self = weak.lock();
        if (!self) return;
        if (self->window_) self->window_->setHidden(true);
        if (auto previous = self->previousKey_.lock(); previous && previous->isVisible())
            previous->makeKeyWindow();
        self->window_.reset();
        auto& shown = registry().shown;
        // The local self keeps the object alive once the list has dropped it.
        shown.erase(std::remove(shown.begin(), shown.end(), self), shown.end());
        if (auto d = self->delegate.lock()) d->didDismissWithButtonIndex(*self, index);
        self->controller_.reset();
    });
}

}  // namespace plat
