/*
 * Drives the change-password form and the safety-message screen by taps and typing against the
 * simulated web service, and checks what the user sees, what was sent and what stays stored. Both
 * fixtures present their screen over the window's root controller, so an empty
 * presentedViewController() is the sign that the screen has closed itself. Login and manager state
 * that a screen reads at load have to be in place before open(). After that a test acts, waits for
 * the answer, and compares alerts or toasts with the request journal and the shared managers,
 * which outlive the screen.
 */
#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "tests/support/CaseName.h"
#include "tests/ui/personal/PersonalFixture.h"
#include "ui/common/VLMTextFieldAlertView.h"
#include "ui/personal/VLMModifyPasswordViewController.h"
#include "ui/personal/VLMSafeMessageViewController.h"

namespace vtest {
namespace {

// Form tests for the new password. open() puts the form up, fill() types all three fields, and
// changes() tells from the journal how many requests really left, whatever the screen shows.
class PasswordTest : public PersonalFixture {
protected:
    // A plain controller is shown first and the form is presented over root, not pushed, so a
    // successful change can be seen as a dismissal. No login is needed here: tests that send log
    // in themselves.
    void open() {
        show(std::make_shared<plat::ViewController>());
        screen = std::make_shared<VLMModifyPasswordViewController>();
        root->presentViewController(std::make_shared<plat::NavigationController>(screen), false);
        loop().runFor(0.3s);
    }
    // Clears each field before typing, so a test can call it again on the same form without the
    // previous round's text being left in front.
    void fill(const std::string& current, const std::string& next, const std::string& confirmation) {
        clearAndType(screen->currentPasswordField, current);
        clearAndType(screen->nextPasswordField, next);
        clearAndType(screen->confirmPasswordField, confirmation);
    }
    std::size_t changes() { return count("POST", "/api/account/password/change"); }

    std::shared_ptr<VLMModifyPasswordViewController> screen;
};

TEST_F(PasswordTest, TheNewPasswordIsCheckedBeforeAnythingIsSent) {
    struct Case {
        std::string next, confirmation, message;
    };
    // The first row is both too short and mismatched and must give the length message, which fixes
    // the order of the two checks. In the last row only a trailing blank differs, so the
    // comparison must not trim.
    const Case cases[] = {
        {"12345", "99999", plat::localized("password_error_limit_length")},
        {"", "", plat::localized("password_error_limit_length")},
        {"abcdef", "abcdeg", plat::localized("password_error_not_match")},
        {"abcdef", "abcdef ", plat::localized("password_error_not_match")},
    };
    logIn();
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next + "/" + c.confirmation);
        // The current password is right in each round, so a refusal can come only from the two new
        // entries.
        fill(kPassword, c.next, c.confirmation);
        tap(*screen->confirmButton);
        auto alert = shownAlert();
        // ASSERT, as the next lines read through the pointer and would crash without an alert.
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, plat::localized("error"));
        EXPECT_EQ(alert->message, c.message);
        // The alert has to go before the next round, which taps the form beneath it and expects an
        // alert of its own.
        pressAlertButton(0);
    }
    EXPECT_EQ(changes(), 0u);
    // Counted in UTF-16 units as typed: six blanks and a pair of surrogates with four more pass.
    EXPECT_TRUE(VLMModifyPasswordViewController::isLongEnough("      "));
    EXPECT_TRUE(VLMModifyPasswordViewController::isLongEnough("\U0001F511abcd"));
    // Two Chinese characters and two digits are 4 UTF-16 units but 8 bytes in UTF-8, so a count of
    // bytes would wrongly accept this against the minimum of 6.
    EXPECT_FALSE(VLMModifyPasswordViewController::isLongEnough("密码12"));
}

// Typing goes through the shared input and not to a named field, so text lands wherever the first
// responder is. That makes this a test of focus moving with the tap.
TEST_F(PasswordTest, ATappedFieldTakesTheTyping) {
    open();
    const std::shared_ptr<plat::TextField> fields[] = {
        screen->currentPasswordField, screen->nextPasswordField, screen->confirmPasswordField};
    for (const auto& field : fields) {
        tap(*field);
        EXPECT_TRUE(field->isFirstResponder());
        input.textInput("pw-");
    }
    // Checked after the loop and not inside it: a field that also received the text of a later one
    // would hold "pw-pw-" by now.
    for (const auto& field : fields) EXPECT_EQ(field->text(), "pw-");
    // A tap beside the fields still puts the keyboard away.
    touches->tap({5, 300});
    for (const auto& field : fields) EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(PasswordTest, AChangeIsStoredWithTheAccount) {
    logIn();
    // logIn() stores the account without a token. Saving it again with "tok-1" gives the test a
    // value that must survive when only the password is replaced.
    VLMAccountManager::sharedInstance().saveAccount(VLMAccount(kPhone, kPassword, std::string("tok-1"), 1));
    open();
    fill(kPassword, "new-secret", "new-secret");
    // The return key of the last field submits; the buttons wait for the answer.
    screen->textFieldShouldReturn(*screen->confirmPasswordField);
    EXPECT_FALSE(screen->confirmButton->isEnabled());
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
    // The form closes with an animation once the answer is in, so the clock has to move; waitFor()
    // alone would leave the dismissal unfinished.
    waitAnimated([&] { return !root->presentedViewController(); });
    EXPECT_EQ(changes(), 1u);
    const auto sent = sim().journal().matching("POST", "/api/account/password/change").back();
    EXPECT_EQ(sent.scheme, "https");
    EXPECT_EQ(sent.formValue("oldpassword"), kPassword);
    EXPECT_EQ(sent.formValue("password"), "new-secret");
    // Read back from the manager after the screen is gone: name, token and environment must be as
    // saved above, with the password alone changed.
    const auto stored = VLMAccountManager::sharedInstance().getCurrentEnvironAccount();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->username(), kPhone);
    EXPECT_EQ(stored->password(), "new-secret");
    EXPECT_EQ(stored->authToken(), "tok-1");
    EXPECT_EQ(stored->environ(), 1);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{plat::localized("change_password_success")});
}

TEST_F(PasswordTest, ARefusalKeepsTheFormAndTheStoredAccount) {
    logIn();
    open();
    fill("wrong", "new-secret", "new-secret");
    tap(*screen->confirmButton);
    // Unlike the length and match errors, this alert depends on the service's answer, so it isn't
    // there right after the tap.
    waitFor([&] { return shownAlert() != nullptr; });
    EXPECT_EQ(shownAlert()->message, "原密码错误");
    EXPECT_TRUE(screen->confirmButton->isEnabled());
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_EQ(screen->nextPasswordField->text(), "new-secret");
    // The stored password may change only after the service accepts. Had it been overwritten on
    // sending, this would read "new-secret".
    EXPECT_EQ(VLMAccountManager::sharedInstance().getCurrentEnvironAccount()->password(), kPassword);
    pressAlertButton(0);

    // Without a message the screen says it failed.
    service().serve("POST", "api/account/password/change",
                    [](const sim::Request&) { return sim::Response::text("<html>", "text/html", 502); });
    // The 502 answer is HTML and carries no message, which leads to the fallback text. The empty
    // current password is used to show that it isn't checked locally: it is sent as it stands and
    // arrives as "".
    fill("", "new-secret", "new-secret");
    tap(*screen->confirmButton);
    waitFor([&] { return shownAlert() != nullptr; });
    EXPECT_EQ(shownAlert()->message, plat::localized("change_password_failure"));
    EXPECT_EQ(
        sim().journal().matching("POST", "/api/account/password/change").back().formValue("oldpassword"), "");
}

TEST_F(PasswordTest, AChangeWithoutAStoredAccountStillSaysItSucceeded) {
    logIn();
    open();
    // Deleted after logIn() has logged into the service and the form is open, so the change itself
    // still goes through and only the step of updating a stored account has nothing to work on.
    VLMAccountManager::sharedInstance().deleteAccount();
    fill(kPassword, "new-secret", "new-secret");
    tap(*screen->confirmButton);
    waitAnimated([&] { return !root->presentedViewController(); });
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(toastTexts(), std::vector<std::string>{plat::localized("change_password_success")});
    // The success path must not create an account out of the new password when none is stored.
    EXPECT_FALSE(VLMAccountManager::sharedInstance().getCurrentEnvironAccount());
}

// The disabled buttons do not hold back the return key of the last field.
TEST_F(PasswordTest, TheReturnKeySubmitsWhileAChangeRuns) {
    logIn();
    open();
    // The handler holds its answer until releaseWaits(), so the first change is surely still
    // running when the return key is pressed again. The hour is just an upper bound on the wait.
    service().serve("POST", "api/account/password/change", [this](const sim::Request&) {
        sim().waitUnlessStopped(std::chrono::hours(1));
        return sim::webServiceJson({{"message", "原密码错误"}}, 400);
    });
    fill(kPassword, "new-secret", "new-secret");
    screen->textFieldShouldReturn(*screen->confirmPasswordField);
    EXPECT_FALSE(screen->confirmButton->isEnabled());
    screen->textFieldShouldReturn(*screen->confirmPasswordField);
    // Both requests must have reached the service before the waits are released; otherwise the
    // first answer could arrive early and the second press would no longer overlap it.
    waitFor([&] { return changes() == 2; });
    sim().releaseWaits();
    // Lets both refusals arrive before counting again, which shows that an answer doesn't set off
    // a further request.
    settle();
    EXPECT_EQ(changes(), 2u);
}

// The rounded border paints its own white inside: nothing square is drawn behind it.
TEST_F(PasswordTest, NoSquareCornersBehindTheRoundedFields) {
    open();
    for (const auto& field :
         {screen->currentPasswordField, screen->nextPasswordField, screen->confirmPasswordField}) {
        EXPECT_EQ(field->borderStyle, plat::TextBorderStyle::RoundedRect);
        const auto background = field->backgroundColor();
        // A field passes with no background, with a clear one, or with a filled one that is
        // clipped to a corner radius of at least 5. A filled, unclipped background would show
        // square corners.
        EXPECT_TRUE(!background || background->isClear() ||
                    (field->layer()->cornerRadius >= 5 && field->clipsToBounds()));
    }
}

TEST_F(PasswordTest, TheKeyboardLiftsTheFormAndPutsItBack) {
    logIn();
    open();
    // The screen rests below the opaque bar and goes back there.
    const double resting = screen->view()->frame().origin.y;
    EXPECT_EQ(resting, plat::NavigationBar::kHeight);
    const auto& field = *screen->currentPasswordField;
    // Taken in window coordinates before the keyboard appears, since lifting the view moves the
    // field too. The limit below is built from this resting position.
    const double fieldTop = field.convertRectToView(field.bounds(), nullptr).minY();
    auto& center = plat::NotificationCenter::defaultCenter();
    // The keyboard's frame runs from y 267 to 667. It is posted by hand, so the test controls the
    // size and the number of notifications.
    const plat::Json tallKeyboard = {
        {plat::kKeyboardFrameEndUserInfoKey, plat::rectToJson({0, 267, 375, 400})}};
    center.post(plat::kKeyboardWillShowNotification, tallKeyboard);
    loop().runFor(0.5s);
    const double lifted = screen->view()->frame().origin.y;
    EXPECT_LT(lifted, resting);
    // Never further than the first field under the bar.
    EXPECT_GE(lifted, resting - (fieldTop - 64 - 10));
    // A second show without a hide in between must leave the form where it is: the lift is not
    // added to a form that is already lifted.
    center.post(plat::kKeyboardWillShowNotification, tallKeyboard);
    loop().runFor(0.5s);
    EXPECT_DOUBLE_EQ(screen->view()->frame().origin.y, lifted);
    center.post(plat::kKeyboardWillHideNotification);
    loop().runFor(0.5s);
    EXPECT_DOUBLE_EQ(screen->view()->frame().origin.y, resting);

    // Once the screen is going, the keyboard no longer moves it.
    screen->viewWillDisappear(false);
    center.post(plat::kKeyboardWillShowNotification, tallKeyboard);
    loop().runFor(0.5s);
    EXPECT_DOUBLE_EQ(screen->view()->frame().origin.y, resting);
}

// One state of the safety message and what the screen shows for it. `title` and `button` are
// localization keys, not texts, and are looked up in the test. PrintTo lets a failure print the
// name instead of raw bytes.
struct SafeCase {
    const char* name;
    VLMSafeMessageState state;
    const char* title;
    const char* button;
    friend void PrintTo(const SafeCase& c, std::ostream* os) { *os << c.name; }
};

// Fixture for the safety-message screen, whose input field sits in an alert and not on the screen
// itself. send() goes the whole way from the button to the confirmation, and puts() counts the
// requests.
class SafeMessageTest : public PersonalFixture {
protected:
    // The manager's safeMessageSet has to be set before this call, because the title and button
    // are taken from it when the view loads.
    void open() {
        show(std::make_shared<plat::ViewController>());
        screen = std::make_shared<VLMSafeMessageViewController>();
        root->presentViewController(std::make_shared<plat::NavigationController>(screen), false);
        loop().runFor(0.3s);
    }
    // Types the message into the alert and confirms.
    void send(const std::string& message) {
        tap(*screen->button);
        loop().runFor(0.5s);
        // A failed ASSERT in a helper leaves only the helper. The calling test goes on, so its own
        // checks fail as well.
        ASSERT_TRUE(screen->alert);
        clearAndType(screen->alert->inputTextField, message);
        pressAlertButton(1);
    }
    std::size_t puts() { return count("PUT", "/api/account/personal_message"); }

    std::shared_ptr<VLMSafeMessageViewController> screen;
};

class SafeMessageStateTest : public SafeMessageTest, public testing::WithParamInterface<SafeCase> {};

TEST_P(SafeMessageStateTest, TitlesFollowTheStateAtLoad) {
    logIn();
    VLMSafeMessageManager::sharedInstance().safeMessageSet = GetParam().state;
    open();
    EXPECT_EQ(screen->title(), plat::localized(GetParam().title));
    EXPECT_EQ(screen->button->currentTitle(), plat::localized(GetParam().button));
}

// Unknown has a title of its own but shares its button with NotSet: until a message is known to be
// set, the screen offers to set one up and not to update it.
INSTANTIATE_TEST_SUITE_P(States, SafeMessageStateTest,
                         testing::Values(SafeCase{"set", VLMSafeMessageState::Set,
                                                  "safe_message_setup_finish", "update_safe_message"},
                                         SafeCase{"unset", VLMSafeMessageState::NotSet,
                                                  "safe_message_setup_unfinish", "setup_safe_tips"},
                                         SafeCase{"unknown", VLMSafeMessageState::Unknown,
                                                  "safe_message_check_failed", "setup_safe_tips"}),
                         CaseName());

TEST_F(SafeMessageTest, LengthsOutsideFourToFiftyAreRefusedHere) {
    struct Case {
        std::string message;
        const char* refusal;  // null: sent
    };
    // Each row lies just outside the range: 0 and 3 characters below four, 51 above fifty. The
    // three Chinese characters take 9 bytes in UTF-8, so the length is counted in characters, not
    // bytes.
    const Case cases[] = {{"", "print_error_too_short"},
                          {"abc", "print_error_too_short"},
                          {std::string(51, 'x'), "print_error_too_long"},
                          {"一二三", "print_error_too_short"}};
    logIn();
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        send(c.message);
        EXPECT_EQ(toastTexts(), std::vector<std::string>{plat::localized(c.refusal)});
        // Gives the toast time to go, as the next round expects to find exactly one text. The
        // screen must still be presented after that: a refused length doesn't close it.
        loop().runFor(1.1s);
        EXPECT_TRUE(root->presentedViewController());
    }
    EXPECT_EQ(puts(), 0u);
    // Cancel sends nothing either.
    tap(*screen->button);
    loop().runFor(0.5s);
    pressAlertButton(0);
    EXPECT_EQ(puts(), 0u);
}

TEST_F(SafeMessageTest, FourAndFiftyCharactersAreSetAndTheStateFollows) {
    // Both ends of the accepted range, 4 and 50. The first is 12 bytes in UTF-8 and must be stored
    // by the service unchanged.
    for (const std::string& message : {std::string("一二三四"), std::string(50, 'y')}) {
        SCOPED_TRACE(message);
        // The account stored in the first round is still there in the second, so the login is done
        // once.
        if (!VLMAccountManager::sharedInstance().accountCanLogin()) logIn();
        // The first round ends with Set; without this reset the second could pass although its own
        // send changed nothing.
        VLMSafeMessageManager::sharedInstance().safeMessageSet = VLMSafeMessageState::NotSet;
        open();
        send(message);
        waitAnimated([&] { return !root->presentedViewController(); });
        EXPECT_EQ(service().accounts().safetyMessage(kPhone), message);
        EXPECT_EQ(VLMSafeMessageManager::sharedInstance().safeMessageSet, VLMSafeMessageState::Set);
        EXPECT_EQ(toastTexts(), std::vector<std::string>{plat::localized("setup_success")});
        loop().runFor(1.1s);
        // open() puts a new controller into `navigation`, and TearDown removes just the one held
        // there. The old view is therefore taken down here, before the next round replaces it.
        navigation->view()->removeFromSuperview();
        navigation->removeFromParentViewController();
    }
}

TEST_F(SafeMessageTest, AFailureStillClosesAndKeepsTheState) {
    logIn();
    VLMSafeMessageManager::sharedInstance().safeMessageSet = VLMSafeMessageState::NotSet;
    // Replaces the answer for this one request; the login above has already had its normal
    // answers.
    service().serveError("PUT", "api/account/personal_message", "服务暂停", 503);
    open();
    send("回家的路");
    waitAnimated([&] { return !root->presentedViewController(); });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{plat::localized("setup_failure")});
    EXPECT_EQ(VLMSafeMessageManager::sharedInstance().safeMessageSet, VLMSafeMessageState::NotSet);
}

TEST_F(SafeMessageTest, ASecondSendWhileOneRunsSendsAgain) {
    logIn();
    service().serve("PUT", "api/account/personal_message", [this](const sim::Request&) {
        sim().waitUnlessStopped(std::chrono::hours(1));
        return sim::webServiceJson({{"message", "服务暂停"}}, 503);
    });
    open();
    send("回家的路");
    // Waits until the first request is at the service, so the second send surely happens while
    // that one is held back.
    waitFor([&] { return puts() == 1; });
    send("回家的路");
    waitFor([&] { return puts() == 2; });
    sim().releaseWaits();
    settle();
    EXPECT_EQ(puts(), 2u);
}

TEST_F(SafeMessageTest, NotLoggedInTheServiceRefusesAndNothingChanges) {
    // There is no logIn() and no served answer: the refusal comes from the simulated service
    // itself. The four characters sent pass the length check, so the request does go out. Starting
    // from Unknown shows that a failure isn't recorded as NotSet.
    VLMSafeMessageManager::sharedInstance().safeMessageSet = VLMSafeMessageState::Unknown;
    open();
    send("没有登录");
    waitAnimated([&] { return !root->presentedViewController(); });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{plat::localized("setup_failure")});
    EXPECT_EQ(VLMSafeMessageManager::sharedInstance().safeMessageSet, VLMSafeMessageState::Unknown);
}

}  // namespace
}  // namespace vtest
