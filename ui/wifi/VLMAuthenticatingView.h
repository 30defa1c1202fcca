#pragma once

#include <memory>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// What the automatic-login overlay tells the controller it lies over.
class VLMAuthenticatingViewOwner {
public:
    virtual ~VLMAuthenticatingViewOwner() = default;
    virtual void showAccountView() = 0;
    virtual void giveupAuthenticating() = 0;
    virtual void doRetry() = 0;
    virtual void onSuccessTimeup() = 0;
};

// The full-screen overlay of the login at launch, standing in until the login-status views are built:
// one line of text per state, and the account, give-up and retry buttons where they belong. One
// second after it shows success it tells its owner.
class VLMAuthenticatingView : public plat::View {
public:
    static constexpr double kSuccessDisplay = 1.0;

    static std::shared_ptr<VLMAuthenticatingView> fromNib();
    VLMAuthenticatingView();

    void setRootVC(const std::shared_ptr<VLMAuthenticatingViewOwner>& owner) { rootVC = owner; }
    void setAsDetecting();
    void setAsAuthenticating();
    void setAsSuccess();
    void setAsFailedWithMessage(const std::string& message);
    void layoutSubviews() override;

    enum class State { Detecting, Authenticating, Success, Failed };
    State state() const { return state_; }

    std::weak_ptr<VLMAuthenticatingViewOwner> rootVC;
    std::shared_ptr<plat::Label> textLabel;
    std::shared_ptr<plat::Button> accountButton, giveupButton, retryButton;

private:
    void build();
    void showButtons(bool account, bool giveup, bool retry);

    State state_ = State::Detecting;
    plat::TimerHandle successTimer_;
};
