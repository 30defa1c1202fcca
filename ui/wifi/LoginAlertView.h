#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The login-failure alert laid over the whole window, standing in until the login-status views are
// built: a title, a message, and two buttons whose actions run once the alert has faded out.
class LoginAlertView : public plat::View {
public:
    static constexpr double kPopDuration = 0.404;
    static constexpr double kFadeDuration = 0.2;

    static std::shared_ptr<LoginAlertView> fromXIB();
    LoginAlertView();

    void setTitle(const std::string& title);
    void setMessage(const std::string& message);
    // Fills the view and pops in from a larger size.
    void showInView(const std::shared_ptr<plat::View>& view);
    void layoutSubviews() override;

    std::function<void()> otherAction;
    std::function<void()> cancelAction;
    std::shared_ptr<plat::View> box;
    std::shared_ptr<plat::Label> titleLabel, messageLabel;
    std::shared_ptr<plat::Button> cancelButton, otherButton;

private:
    void build();
    void close(bool other);

    bool closing_ = false;
};
