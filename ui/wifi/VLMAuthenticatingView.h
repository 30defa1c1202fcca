#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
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

// The full-screen overlay of the login at launch: an animated checking picture and a two-line text
// while the network is checked and the login runs, then success (its owner hears of it a second
// later) or the failure's message with the account, give-up and retry buttons.
class VLMAuthenticatingView : public plat::View {
public:
    static constexpr double kSuccessDisplay = 1.0;
    static constexpr double kAnimationDuration = 1.0;
    static constexpr const char* kAccountTitle = "修改账号密码";

    // The overlay as its layout makes it, over the whole screen.
    static std::shared_ptr<VLMAuthenticatingView> fromNib();
    VLMAuthenticatingView();

    void awakeFromNib();
    void setAsDetecting();
    void setAsAuthenticating();
    void setAsSuccess();
    void setAsFailedWithMessage(const std::string& message);
    void onAccountButtonPressed();
    void onGiveupButtonPressed();
    void onRetryButtonPressed();
    void setButton(plat::Button& button, const std::string& title);
    void setRootVC(const std::shared_ptr<VLMAuthenticatingViewOwner>& owner) { rootVC = owner; }
    void layoutSubviews() override;

    enum class State { Detecting, Authenticating, Success, Failed };
    // The state last set.
    State state() const { return state_; }

    std::shared_ptr<plat::Label> infoLabel;
    std::shared_ptr<plat::Button> accountButton, giveupButton, retryButton;
    std::shared_ptr<plat::ImageView> imageView;
    std::weak_ptr<VLMAuthenticatingViewOwner> rootVC;

private:
    void build();
    void showButtons(bool account, bool giveup, bool retry);
    void startAnimatingUnlessRunning();

    State state_ = State::Detecting;
};
