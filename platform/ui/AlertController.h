#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace plat {

class AlertAction;
class Button;
class Label;
class TextField;

enum class AlertActionStyle { Default, Cancel, Destructive };
enum class AlertControllerStyle { ActionSheet, Alert };

class AlertAction {
public:
    using Handler = std::function<void(AlertAction&)>;
    static std::shared_ptr<AlertAction> make(const std::string& title, AlertActionStyle style,
                                             Handler handler = {});
    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool enabled = true;

private:
    friend class AlertController;
    std::string title_;
    AlertActionStyle style_ = AlertActionStyle::Default;
    Handler handler_;
};

// A message with buttons over the dimmed screen: a box in the middle (alert) or a column at the
// bottom (action sheet). Presented with presentViewController; pressing a button dismisses it, and
// the action's handler runs once it is gone.
class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController> make(std::optional<std::string> title,
                                                 std::optional<std::string> message,
                                                 AlertControllerStyle style);
    AlertController(std::optional<std::string> title, std::optional<std::string> message,
                    AlertControllerStyle style);

    AlertControllerStyle preferredStyle() const { return style_; }
    std::optional<std::string> message() const { return message_; }
    std::optional<std::string> alertTitle() const { return alertTitle_; }
    void addAction(const std::shared_ptr<AlertAction>& action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    std::shared_ptr<AlertAction> preferredAction;
    // Alerts only; the handler configures the new field.
    void addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }
    // A view of the caller's own between the message and the buttons (its height counts).
    std::shared_ptr<View> contentView;

    // The button of an action, laid out in the order shown (cancel last on action sheets).
    std::shared_ptr<Button> buttonForAction(const AlertAction& action);
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<Label> messageLabel() const { return messageLabel_; }
    // What a press on the action's button does.
    void pressAction(const std::shared_ptr<AlertAction>& action);
    // Called instead of dismissing when the alert is not presented (alert views use it).
    std::function<void(const std::shared_ptr<AlertAction>&)> onPress;

    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

private:
    std::vector<std::shared_ptr<AlertAction>> orderedActions() const;
    void build();

    AlertControllerStyle style_;
    std::optional<std::string> alertTitle_, message_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::vector<std::shared_ptr<TextField>> textFields_;
    std::shared_ptr<View> box_, cancelBox_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<std::pair<std::shared_ptr<AlertAction>, std::shared_ptr<Button>>> buttons_;
    bool pressed_ = false;
};

}  // namespace plat
