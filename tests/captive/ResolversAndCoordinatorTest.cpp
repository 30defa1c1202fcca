/*
 * Checks how portal and web-service login results become texts for the user, and how the
 * coordinator drives the login screen and its alert. The resolver tests are tables: each row's
 * success flag, error or result code goes through a resolver, and the outcome is compared with a
 * localized or literal text. The coordinator tests put a recording fake behind the shared
 * coordinator, call the coordinator, then read from the fake what reached the screens. That
 * coordinator outlives a single test, so the fake must be installed before a test body runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMCaptiveAuthenticationResolver.h"
#include "captive/VLMPasswordResultResolver.h"
#include "captive/VLMWSAuthenticationResolver.h"
#include "module/account/VLMAuthResultInfo.h"
#include "module/login/VLMLoginManager.h"
#include "platform/text/Localization.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::localized;

class ResolversTest : public vtest::PlatformFixture {};

TEST_F(ResolversTest, CaptiveLoginFailureTexts) {
    struct Case {
        const char* name;
        std::optional<plat::Error> error;
        std::string text;
    };
    const std::string domain = kVLMCaptiveErrorDomain;
    // The order of choice is domain, then message, then code. An error of another domain gets the
    // general text even with code 4 and a usable message. Within the domain a message needs at
    // least two characters, counted as characters and not bytes: "错" takes three bytes in UTF-8,
    // yet falls back to the text of code 5.
    const std::vector<Case> cases = {
        {"no error", std::nullopt, localized("signin_vLM_failure")},
        {"another domain", plat::Error{"other", 4, "portal says no"}, localized("signin_vLM_failure")},
        {"portal message wins", plat::Error{domain, 4, "用户已欠费"}, "用户已欠费"},
        {"one-character message falls back to the code", plat::Error{domain, 4, "x"},
         localized("phonenumber_or_password_error")},
        {"one Chinese character is still one", plat::Error{domain, 5, "错"},
         localized("only_run_in_vLMWiFi")},
        {"code 6", plat::Error{domain, 6, ""}, localized("client_no_support_this_vLMWiFi")},
        {"code 7 without message", plat::Error{domain, 7, ""}, localized("signin_vLM_failure")},
        {"code 0 without message", plat::Error{domain, 0, ""}, localized("signin_vLM_failure")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VLMCaptiveAuthenticationResolver().resolveAuthenticationError(c.error), c.text);
    }
    for (long code : {1L, 2L, 3L, 4L, 5L, 6L}) {
        auto text = captiveErrorMessageForCode(code);
        ASSERT_TRUE(text.has_value());
        EXPECT_GE(text->size(), 2u) << "code " << code << " has a text in the table";
    }
    // Codes 0 and 7 have no entry, which is why their rows above end at the general failure text.
    EXPECT_FALSE(captiveErrorMessageForCode(0));
    EXPECT_FALSE(captiveErrorMessageForCode(7));
}

TEST_F(ResolversTest, WebServiceLoginOutcomes) {
    struct Case {
        const char* name;
        bool success;
        std::optional<plat::Error> error;
        int result;
        bool lowVersion;
        std::optional<std::string> message;
    };
    // Code 0 in the auth domain sets lowVersion whether or not the login succeeded; success
    // decides the rest. With success true the result is 0 and there is no message, with false it
    // is 1 and the server's message is kept. The other domain gives result 2 and drops its
    // message, so "timeout" is not passed on.
    const std::vector<Case> cases = {
        {"success", true, std::nullopt, 0, false, std::nullopt},
        {"success with a newer version offered", true, plat::Error{kVLMWebserviceAuthErrorDomain, 0, ""}, 0,
         true, std::nullopt},
        {"forced update", false, plat::Error{kVLMWebserviceAuthErrorDomain, 0, "请升级"}, 1, true, "请升级"},
        {"refused with the server's message", false,
         plat::Error{kVLMWebserviceAuthErrorDomain, 1, "密码错误"}, 1, false, "密码错误"},
        {"refused without error", false, std::nullopt, 1, false, localized("signin_vLM_failure")},
        {"other failure", false, plat::Error{kVLMWebserviceOtherErrorDomain, 3, "timeout"}, 2, false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outcome is stored in the resolver's fields, so a new one for each row keeps an
        // earlier row's values out of the comparison.
        VLMWSAuthenticationResolver resolver;
        resolver.resolveAuthenticationResult(c.success, c.error);
        EXPECT_EQ(static_cast<int>(resolver.result), c.result);
        EXPECT_EQ(resolver.lowVersion, c.lowVersion);
        EXPECT_EQ(resolver.message, c.message);
    }
}

TEST_F(ResolversTest, PasswordTexts) {
    VLMPasswordResultResolver resolver;
    struct Case {
        int result;
        std::string text;
    };
    // The message argument has no influence here: each row passes "ignored" and expects a text
    // chosen by the result alone. Result 2 joins two localized texts with a full-width comma, and
    // 9 gets the same text as 1.
    const std::vector<Case> captive = {
        {0, localized("get_password_success_message")},
        {1, localized("get_password_failure")},
        {2, localized("get_password_failure") + "，" + localized("client_no_support_this_vLMWiFi")},
        {3, "本场点由电信提供服务，暂不支持Velmora客户端"},
        {9, localized("get_password_failure")},
    };
    for (const auto& c : captive)
        EXPECT_EQ(resolver.resolveCaptiveResult(static_cast<VLMCaptivePasswordResult>(c.result), "ignored"),
                  c.text)
            << c.result;
    EXPECT_EQ(resolver.resolveWSResult(true, "x"), localized("get_password_success_message"));
    // On failure the server's message is used as it stands; an empty one and an absent one both
    // give the general text.
    EXPECT_EQ(resolver.resolveWSResult(false, "号码未注册"), "号码未注册");
    EXPECT_EQ(resolver.resolveWSResult(false, ""), localized("get_password_failure"));
    EXPECT_EQ(resolver.resolveWSResult(false, std::nullopt), localized("get_password_failure"));
}

// Records what the coordinator asked the screens to do.
class FakeScreens : public VLMAuthenticationScreens {
public:
    bool hasMainWindow() const override { return window; }
    bool isShowingConnectionViewController() const override { return loginScreens > 0; }
    bool isShowingLoginAlertView() const override { return alert.has_value(); }
    void presentConnectionViewController(bool passwordChange, bool forAuthen,
                                         std::shared_ptr<VLMConnectionVCDelegate> delegate) override {
        ++loginScreens;
        lastPasswordChange = passwordChange;
        lastForAuthen = forAuthen;
        // Held weakly, so that the fake never keeps a delegate alive itself and lifetime checks
        // see only other owners.
        lastDelegate = delegate;
    }
    void dismissConnectionViewController() override {
        ++dismissCalls;
        if (loginScreens > 0) --loginScreens;
    }
    void showLoginAlertView(const std::string& title, const std::string& message,
                            std::function<void()> otherAction) override {
        alert = title + "|" + message;
        other = std::move(otherAction);
    }
    // The alert's other button: the alert goes, then its action runs.
    void pressOther() {
        alert.reset();
        // The action is taken out and the member cleared before it runs, so an alert shown from
        // inside the action keeps its own new action. A second press finds nothing to run.
        auto action = std::move(other);
        other = nullptr;
        if (action) action();
    }

    bool window = true;
    int loginScreens = 0;
    int dismissCalls = 0;
    // This and the next flag start opposite to what the alert test expects, so that test passes
    // only if the screen was really presented with those values.
    bool lastPasswordChange = true;
    bool lastForAuthen = false;
    std::weak_ptr<VLMConnectionVCDelegate> lastDelegate;
    std::optional<std::string> alert;
    std::function<void()> other;
};

class NullDelegate : public VLMConnectionVCDelegate {
public:
    void onLoginSucceeded() override {}
    void onLoginFailed() override {}
    void onLoginGiveup() override {}
};

class CoordinatorTest : public vtest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        coordinator().setScreens(screens);
    }
    VLMAuthenticationCoordinator& coordinator() { return VLMAuthenticationCoordinator::sharedInstance(); }
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
};

TEST_F(CoordinatorTest, OneLoginScreenAtATime) {
    auto delegate = std::make_shared<NullDelegate>();
    EXPECT_TRUE(coordinator().showConnectionViewControllerForPasswordChange(true, true, delegate));
    // The refused call passes false for both flags; lastPasswordChange staying true below shows
    // that it never reached the screens.
    EXPECT_FALSE(coordinator().showConnectionViewControllerForPasswordChange(false, false, delegate));
    EXPECT_EQ(screens->loginScreens, 1);
    EXPECT_TRUE(screens->lastPasswordChange);
    EXPECT_TRUE(coordinator().isShowingConnectionViewController());
    coordinator().dismissConnectionViewController();
    EXPECT_FALSE(coordinator().isShowingConnectionViewController());
    coordinator().dismissConnectionViewController();  // none showing: nothing happens
    EXPECT_EQ(screens->loginScreens, 0);
}

TEST_F(CoordinatorTest, AlertOpensTheLoginScreenAndHoldsTheDelegate) {
    std::weak_ptr<VLMConnectionVCDelegate> weakDelegate;
    {
        // The block ends the test's own ownership, so the delegate can outlive it only through the
        // action stored with the alert.
        auto delegate = std::make_shared<NullDelegate>();
        weakDelegate = delegate;
        coordinator().showLoginFailedAlertView("登录失败", "账号或密码错误", true, delegate);
    }
    EXPECT_TRUE(coordinator().isShowingLoginAlertView());
    EXPECT_EQ(screens->alert, "登录失败|账号或密码错误");
    EXPECT_FALSE(weakDelegate.expired()) << "the alert's action keeps the delegate";
    // The alert is cleared before the action presents the login screen, so afterwards one login
    // screen is counted and no alert is left.
    screens->pressOther();
    EXPECT_EQ(screens->loginScreens, 1);
    EXPECT_FALSE(screens->lastPasswordChange);
    EXPECT_TRUE(screens->lastForAuthen);
    EXPECT_FALSE(coordinator().isShowingLoginAlertView());
}

TEST_F(CoordinatorTest, NoAlertWithoutMainWindow) {
    screens->window = false;
    // The fake records an alert even without a window, so an empty alert shows that the
    // coordinator itself held the call back.
    coordinator().showLoginFailedAlertView("t", "m", false, nullptr);
    EXPECT_FALSE(screens->alert.has_value());
}

}  // namespace
