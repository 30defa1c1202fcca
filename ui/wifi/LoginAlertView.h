#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The alert laid over the whole window after a failed automatic login: a title, a message and two
// buttons, each of which fades the alert out and then runs its action, when it has one.
class LoginAlertView : public plat::View {
public:
    static constexpr double kPopDuration = 0.404;
    static constexpr double kFadeDuration = 0.3;
    static constexpr double kSpringDamping = 45.71;
    static constexpr double kPopScale = 1.2;

    static std::shared_ptr<LoginAlertView> fromXIB();
    LoginAlertView();

    void setTitle(const std::string& title);
    void setMessage(const std::string& message);
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    void awakeFromNib();
    // Fades out, leaves the view tree, then runs `completion`.
    void dismiss(std::function<void()> completion);
    void onCancelButtonPressed();
    void onOtherButtonPressed();
    // Fills the view and pops in from a larger size.
    void showInView(const std::shared_ptr<plat::View>& view);
    void layoutSubviews() override;

    std::function<void()> cancelAction;
    std::function<void()> otherAction;
    std::shared_ptr<plat::View> contentView;
    std::shared_ptr<plat::Label> titleLabel, messageLabel;
    std::shared_ptr<plat::Button> cancelButton, otherButton;

private:
    void build();
    void close(bool other);

    std::string title_, message_;
};
