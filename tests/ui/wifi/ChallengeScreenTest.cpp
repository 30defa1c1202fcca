/*
 * Drives the code entry screen against the simulated web service and judges it by three things:
 * the requests in the simulator's journal, the toasts and spinner on the screen, and the
 * notification posted once this device has become the main one. The fixture logs in, has a code
 * sent and presents the screen, so each test starts with a valid code and one request already
 * counted. Tests then type, tap and run the loop for exact times. Answers of the change can be
 * held back until a test releases them, which is how late and overlapping answers are made.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "module/account/VLMAccount.h"
#include "module/account/VLMAccountManager.h"
#include "module/devices/VLMDeviceManager.h"
#include "module/login/VLMLoginManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/CaseName.h"
#include "tests/ui/wifi/WifiScreenFixture.h"
#include "ui/common/Palette.h"
#include "ui/wifi/VLMAuthenticationChallengeViewController.h"

namespace vtest {
namespace {

constexpr const char* kPhone = "13812340000";
constexpr const char* kPassword = "pw-7731";
// Written with a leading slash, as the journal is searched; the serve calls take the same path
// without it.
constexpr const char* kChangePath = "/api/account/devices/master/change";
constexpr const char* kRequestPath = "/api/account/devices/master/request";

// Logged into the web service with a code sent by SMS, and the verification screen presented in a
// navigation controller over the root controller.
class ChallengeScreenTest : public WifiScreenFixture {
protected:
    // The order is fixed: the account must exist on both sides before the login, and the code can
    // be read from the simulator only after its request has succeeded.
    void SetUp() override {
        WifiScreenFixture::SetUp();
        service().accounts().addAccount(kPhone, kPassword);
        ASSERT_TRUE(
            VLMAccountManager::sharedInstance().saveAccount(VLMAccount(kPhone, kPassword, std::nullopt, 1)));
        bool loggedIn = false;
        ASSERT_TRUE(VLMLoginManager::sharedInstance().doWebserviceLoginWithCredential(
            *VLMAccountManager::sharedInstance().getCurrentEnvironAccount()->makeCredential(),
            [&](bool result, const std::optional<plat::Error>&) { loggedIn = result; }));
        ASSERT_TRUE(loop().runUntil([&] { return loggedIn; }, plat::Seconds(10)));
        bool sent = false;
        VLMDeviceManager::sharedInstance().requestMainDeviceWithSuccess([&] { sent = true; },
                                                                        [](const auto&) {});
        ASSERT_TRUE(loop().runUntil([&] { return sent; }, plat::Seconds(10)));
        // A missing code becomes an empty string and stops the setup at the next line, instead of
        // letting tests send blanks as the valid code.
        code = service().accounts().challenge(kPhone).value_or("");
        ASSERT_FALSE(code.empty());

        observation = plat::NotificationCenter::defaultCenter().addObserver(
            VLM_BECOME_MAINDEVICE_NOTIFICATION, [this](const plat::Notification&) {
                ++posted;
                // Notes at the moment of posting whether the screen was still presented;
                // afterwards the order of the two could no longer be told.
                presentedWhenPosted = root->presentedViewController() != nullptr;
            });
        screen = std::make_shared<VLMAuthenticationChallengeViewController>();
        navigation = std::make_shared<plat::NavigationController>(screen);
        root->presentViewController(navigation, true);
        // Lets the animated presentation end, so that taps reach a screen at rest.
        loop().runFor(plat::Seconds(0.6));
        ASSERT_EQ(root->presentedViewController(), navigation);
    }
    void TearDown() override {
        // Dropped first, because the observer's callback uses this fixture and its root
        // controller.
        observation = {};
        screen.reset();
        navigation.reset();
        WifiScreenFixture::TearDown();
    }

    // Replaces what the field holds and confirms. It does not wait, so a spinner can be looked at
    // right after it.
    void send(const std::string& typed) {
        clearAndType(screen->challengeTextFiled, typed);
        tap(*screen->confirmButton);
    }
    // Holds the answers of the main-device change until released; they then refuse the code.
    void holdChanges() {
        // The hour is a bound that no test reaches: releaseWaits ends the wait, and the handler
        // then answers with status 400 and its own message.
        service().serve("POST", "api/account/devices/master/change", [this](const sim::Request&) {
            sim().waitUnlessStopped(std::chrono::hours(1));
            return sim::webServiceJson(plat::Json{{"message", "验证码已过期"}}, 400);
        });
    }
    // The spinner may be absent altogether, before a first confirmation and after it has been
    // taken away, so the pointer is checked first.
    bool spinning() const { return screen->activityView && screen->activityView->isAnimating(); }

    std::string code;
    std::shared_ptr<VLMAuthenticationChallengeViewController> screen;
    std::shared_ptr<plat::NavigationController> navigation;
    plat::Subscription observation;
    int posted = 0;
    // Starts as true, so the check for false passes only if a notification has really come.
    bool presentedWhenPosted = true;
};

TEST_F(ChallengeScreenTest, ShowsItsTextsAndAFreeResendButton) {
    EXPECT_EQ(screen->title(), plat::localized("verify_new_device"));
    EXPECT_EQ(screen->messageLabel->text(), plat::localized("print_code_message"));
    EXPECT_EQ(screen->infoLabel->text(), plat::localized("message_no_receive"));
    EXPECT_EQ(screen->confirmButton->currentTitle(), plat::localized("yes"));
    EXPECT_TRUE(screen->resendButton->isEnabled());
    EXPECT_EQ(screen->resendButton->currentTitle(), plat::localized("resend"));
    // The disabled title is ready before the first press, so the countdown opens at 15 without
    // showing another text.
    EXPECT_EQ(screen->resendButton->titleForState(plat::ControlStateDisabled),
              "15 " + plat::localized("try_again_message"));
    // Both buttons have the shared red style and nothing of their own.
    auto styled = plat::Button::make();
    // A fresh button in the shared style serves as the reference, which keeps colours out of the
    // test when the palette changes.
    styleButtonWithKind(*styled, VLMButtonKindRed);
    for (const auto& button : {screen->confirmButton, screen->resendButton})
        for (unsigned state :
             {plat::ControlStateNormal, plat::ControlStateHighlighted, plat::ControlStateDisabled})
            EXPECT_EQ(button->titleColorForState(state), styled->titleColorForState(state));
    ASSERT_TRUE(screen->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem()->title, plat::localized("giveup"));
    EXPECT_EQ(screen->countDown, 0);
}

// The cases run in order on one screen. The successful one has to be last, because it dismisses
// the screen the others type into.
TEST_F(ChallengeScreenTest, CodeEntry) {
    struct Case {
        const char* name;
        std::string typed;
        bool sent;
        std::string message;  // empty: the change succeeds
        double duration;
    };
    const Case cases[] = {
        {"three characters", "123", false, plat::localized("code_error_message"), 1.0},
        {"two characters and blanks", "12  \u3000", false, plat::localized("code_error_message"), 1.0},
        {"four letters are sent", "abcd", true, "验证码错误", 1.5},
        {"the code in blanks", "", true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = count("POST", kChangePath);
        // An empty typed text stands for the valid code, set between a blank and a line break. The
        // form value checked below must be the bare code.
        send(c.typed.empty() ? " " + code + "\n" : c.typed);
        if (c.sent) {
            EXPECT_TRUE(spinning());
            ASSERT_TRUE(loop().runUntil([&] { return !spinning(); }, plat::Seconds(10)));
            const auto changes = sim().journal().matching("POST", kChangePath);
            // Exactly one more than before the tap, so a change sent twice would be noticed.
            ASSERT_EQ(changes.size(), before + 1);
            EXPECT_EQ(changes.back().formValue("challenge"), c.typed.empty() ? code : c.typed);
        } else {
            settle();
            EXPECT_EQ(count("POST", kChangePath), before);
            // A code refused on the device must not even create a spinner, just as it sends
            // nothing.
            EXPECT_FALSE(screen->activityView);
        }
        // Leaves the loop for the success checks, which expect no toast.
        if (c.message.empty()) break;
        ASSERT_EQ(toastTexts(), std::vector<std::string>{c.message});
        const auto toast = plat::Toast::visibleToasts().front();
        ASSERT_TRUE(toast->imageView() && toast->imageView()->image());
        EXPECT_EQ(toast->imageView()->image()->name(), "icon_login_exclamation.png");
        EXPECT_EQ(toast->superview(), screen->view());
        // Looks shortly before and after the end: a toast of 1.5 s is still there at 1.4 s and
        // gone at 1.8 s.
        loop().runFor(plat::Seconds(c.duration - 0.1));
        EXPECT_FALSE(toastTexts().empty());
        loop().runFor(plat::Seconds(0.4));
        EXPECT_TRUE(toastTexts().empty());
        EXPECT_EQ(root->presentedViewController(), navigation);
    }
    // Success: the screen goes, and only once it is gone the change is announced, once.
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(root->presentedViewController(), navigation);
    loop().runFor(plat::Seconds(1));
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(presentedWhenPosted);
    EXPECT_TRUE(VLMDeviceManager::sharedInstance().isMainDevice);
    // Time for a second announcement to arrive, if there were one.
    loop().runFor(plat::Seconds(5));
    EXPECT_EQ(posted, 1);
}

TEST_F(ChallengeScreenTest, ResendCountsDownFifteenSeconds) {
    const std::string again = plat::localized("try_again_message");
    tap(*screen->resendButton);
    EXPECT_FALSE(screen->resendButton->isEnabled());
    // Reads the label on display, not the title stored for a state, so it shows what the user sees
    // while the button is disabled.
    EXPECT_EQ(screen->resendButton->titleLabel()->text(), "15 " + again);
    loop().runFor(plat::Seconds(1));
    EXPECT_EQ(screen->resendButton->titleLabel()->text(), "14 " + again);
    // One second and thirteen more make 14, so "1" is shown and the button is still disabled. The
    // fifteenth second frees it and brings the plain title back.
    loop().runFor(plat::Seconds(13));
    EXPECT_EQ(screen->resendButton->titleLabel()->text(), "1 " + again);
    EXPECT_FALSE(screen->resendButton->isEnabled());
    loop().runFor(plat::Seconds(1));
    EXPECT_TRUE(screen->resendButton->isEnabled());
    EXPECT_EQ(screen->resendButton->titleLabel()->text(), plat::localized("resend"));
    settle();
    EXPECT_EQ(count("POST", kRequestPath), 2u);  // the fixture's and the press's
    EXPECT_TRUE(toastTexts().empty());

    // A refused request shows the server's message for 3 s; the countdown runs all the same.
    service().serveError("POST", "api/account/devices/master/request", "请求过于频繁");
    tap(*screen->resendButton);
    ASSERT_TRUE(loop().runUntil([&] { return !toastTexts().empty(); }, plat::Seconds(10)));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"请求过于频繁"});
    // Still shown at 2.9 s and gone at 3.3 s, which brackets the 3 s.
    loop().runFor(plat::Seconds(2.9));
    EXPECT_FALSE(toastTexts().empty());
    loop().runFor(plat::Seconds(0.4));
    EXPECT_TRUE(toastTexts().empty());
    // Little more than 3 of the 15 seconds have passed, so the refusal has not freed the button
    // early.
    EXPECT_FALSE(screen->resendButton->isEnabled());
}

// A refusal shows what the server said, even an empty text; the default text only when it said nothing.
struct RefusalCase {
    std::string name;
    // The answer's whole body, sent with status 400 to both the change and the request for a new
    // code.
    plat::Json body;
    std::string shown;
};

class Refusal : public ChallengeScreenTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ShowsTheServersMessageAsItCame) {
    const auto& c = GetParam();
    service().serveJson("POST", "api/account/devices/master/change", c.body, 400);
    service().serveJson("POST", "api/account/devices/master/request", c.body, 400);
    send("abcd");
    ASSERT_TRUE(loop().runUntil([&] { return !toastTexts().empty(); }, plat::Seconds(10)));
    // An empty message still has to raise a toast: the list then holds one empty text, which
    // differs from an empty list.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{c.shown});
    // The first toast must be gone before the next tap, or the following wait would be met by the
    // old one.
    loop().runFor(plat::Seconds(2));
    ASSERT_TRUE(toastTexts().empty());
    tap(*screen->resendButton);
    ASSERT_TRUE(loop().runUntil([&] { return !toastTexts().empty(); }, plat::Seconds(10)));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{c.shown});
}

INSTANTIATE_TEST_SUITE_P(Messages, Refusal,
                         ::testing::Values(RefusalCase{"a message", plat::Json{{"message", "验证码错误"}},
                                                       "验证码错误"},
                                           RefusalCase{"an empty message", plat::Json{{"message", ""}}, ""},
                                           RefusalCase{"no message", plat::Json::object(),
                                                       plat::localized("apply_device_management_failure")}),
                         CaseName());

// A second confirmation: each press sends its code; a spinner already turning takes no second one; and
// the first spinner's 40 s limit ends whatever spinner shows then, the second's included.
struct SecondPressCase {
    std::string name;
    double firstAnswersAt;  // seconds after the first press; negative: it never answers
    double secondPressAt;
    // Follows from the times: a second press at 2 s finds the spinner if the first is unanswered,
    // but not if that was refused at 1 s; at 41 s the limit has removed it.
    bool sameSpinner;      // the second press finds the first spinner still turning
    double spinnerEndsAt;  // when the spinner shown after the second press goes; negative: not looked at
    friend void PrintTo(const SecondPressCase& c, std::ostream* os) { *os << c.name; }
};

class SecondPress : public ChallengeScreenTest, public ::testing::WithParamInterface<SecondPressCase> {};

// Times are counted from the first press. The first change is either left waiting or released
// early, the second press is made at its time, and the spinner is then compared with the first
// one.
TEST_P(SecondPress, SendsAgainAndTheFirstLimitEndsTheSpinner) {
    const auto& c = GetParam();
    holdChanges();
    send("abcd");
    ASSERT_TRUE(loop().runUntil([&] { return count("POST", kChangePath) == 1; }, plat::Seconds(10)));
    // Keeping the first spinner alive also makes the later comparison reliable, as a new one
    // cannot take its address.
    auto first = screen->activityView;
    ASSERT_TRUE(first);
    double now = 0;
    if (c.firstAnswersAt >= 0) {
        loop().runFor(plat::Seconds(c.firstAnswersAt));
        sim().releaseWaits();
        ASSERT_TRUE(loop().runUntil([&] { return !spinning(); }, plat::Seconds(10)));
        now = c.firstAnswersAt;
    }
    // Waits for the rest of the time: with an answer at 1 s and the second press at 2 s, one more
    // second is run.
    loop().runFor(plat::Seconds(c.secondPressAt - now));
    EXPECT_EQ(spinning(), c.sameSpinner);
    tap(*screen->confirmButton);
    ASSERT_TRUE(loop().runUntil([&] { return count("POST", kChangePath) == 2; }, plat::Seconds(10)));
    ASSERT_TRUE(spinning());
    EXPECT_EQ(screen->activityView == first, c.sameSpinner);
    // The spinner has to be the topmost view even when it was already there before the second
    // press.
    EXPECT_EQ(screen->view()->subviews().back(), screen->activityView);
    if (c.spinnerEndsAt >= 0) {
        // For an end at 40 s and a press at 2 s this runs 37.8 s, to 39.8 s after the first press;
        // 0.4 s more passes the limit. A spinner begun at 2 s thus lasts 38 s, not 40.
        loop().runFor(plat::Seconds(c.spinnerEndsAt - c.secondPressAt - 0.2));
        EXPECT_TRUE(spinning());
        loop().runFor(plat::Seconds(0.4));
        EXPECT_FALSE(screen->activityView);
    }
    EXPECT_EQ(root->presentedViewController(), navigation);
    // Whatever is still held is refused now, and each refusal is shown.
    service().serveError("POST", "api/account/devices/master/change", "验证码错误");
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return !toastTexts().empty(); }, plat::Seconds(10)));
    settle();
    // Refusals must not make the screen send again, so the count stays at the two presses.
    EXPECT_EQ(count("POST", kChangePath), 2u);
}

// A negative end skips the look at the limit. That is needed for the press at 41 s, when the first
// spinner's 40 s are already over.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecondPress,
    ::testing::Values(SecondPressCase{"while the first spinner turns", -1, 2, true, 40},
                      // The screen is usable again once the first spinner's limit has passed.
                      SecondPressCase{"after the limit of a change that never answers", -1, 41, false, -1},
                      SecondPressCase{"after the first was refused", 1, 2, false, 40}),
    CaseName());

// A change refused after 45 s shows its message after the spinner has gone at 40 s.
TEST_F(ChallengeScreenTest, ALateRefusalIsShownAfterTheSpinnerHasGone) {
    holdChanges();
    send("abcd");
    ASSERT_TRUE(loop().runUntil([&] { return count("POST", kChangePath) == 1; }, plat::Seconds(10)));
    // 39.8 s is just inside the limit and 0.3 s more just outside. Five further seconds put the
    // refusal at about 45 s.
    loop().runFor(plat::Seconds(39.8));
    EXPECT_TRUE(spinning());
    loop().runFor(plat::Seconds(0.3));
    EXPECT_FALSE(screen->activityView);
    loop().runFor(plat::Seconds(5));
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return !toastTexts().empty(); }, plat::Seconds(10)));
    // The text is the one from holdChanges, so the toast belongs to the held change and not to
    // some message for the time limit.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"验证码已过期"});
    EXPECT_EQ(root->presentedViewController(), navigation);
}

// Presses the bar item directly. The settling before the last check gives a change sent on the way
// out time to reach the journal.
TEST_F(ChallengeScreenTest, GivingUpDismissesWithoutAnnouncing) {
    screen->navigationItem()->rightBarButtonItem()->press();
    loop().runFor(plat::Seconds(1));
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(posted, 0);
    settle();
    EXPECT_EQ(count("POST", kChangePath), 0u);
}

}  // namespace
}  // namespace vtest
