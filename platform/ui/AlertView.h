#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace plat {

class AlertView;
class AlertController;
class Button;
class Window;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, int /*buttonIndex*/) {}
    virtual void willPresentAlertView(AlertView&) {}
    virtual void didPresentAlertView(AlertView&) {}
    virtual void willDismissWithButtonIndex(AlertView&, int /*buttonIndex*/) {}
    virtual void didDismissWithButtonIndex(AlertView&, int /*buttonIndex*/) {}
};

// The older alert: buttons by index (the cancel button first, then the others in order), a delegate
// told which one was pressed, and a content view for custom views between the message and the
// buttons. It shows in a window of its own above the application's and stays alive while shown.
class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    AlertView(std::optional<std::string> title, std::optional<std::string> message,
              std::weak_ptr<AlertViewDelegate> delegate, std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles);
    virtual ~AlertView();

    std::optional<std::string> title, message;
    std::weak_ptr<AlertViewDelegate> delegate;
    int tag = 0;

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(titles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    // -1 without a cancel button.
    int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
    int firstOtherButtonIndex() const;

    // Custom views go here; its frame height is the room it gets (50 points when it has none).
    std::shared_ptr<View> contentView() const { return contentView_; }

    void show();
    void dismissWithClickedButtonIndex(int index, bool animated);
    bool isVisible() const { return visible_; }
    // The button shown for an index (after show).
    std::shared_ptr<Button> buttonAtIndex(int index) const;

    // Alert views on screen now, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlertViews();

private:
    void pressed(int index);
    std::vector<std::string> titles_;
    bool hasCancel_ = false;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<AlertController> controller_;
    std::weak_ptr<Window> previousKey_;
    bool visible_ = false;
};

}  // namespace plat
