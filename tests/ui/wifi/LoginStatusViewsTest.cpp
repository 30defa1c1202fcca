/*
 * Checks what the login views show and whom they tell: a full-window overlay, a small pill with
 * the login steps and a pop-in alert. The overlay tests share a fixture that puts a new overlay in
 * a window with a recording owner; a test sets a state or taps a button, then reads the label, the
 * pictures or the owner's list of calls. The alert tests also read the layer's presented values,
 * because the pop-in is judged while it runs. Time passes through the fixture's loop, so a delay
 * can be checked on both sides of its end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/graphics/Text.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/common/Palette.h"
#include "ui/wifi/LoginAlertView.h"
#include "ui/wifi/VLMAuthenticatingView.h"
#include "ui/wifi/VLMConnectionIndicator.h"

namespace {

using namespace std::chrono_literals;
using plat::Rect;

class Owner : public VLMAuthenticatingViewOwner {
public:
    // Kept in order of arrival, so one comparison checks which callbacks ran, how often and in
    // what order.
    std::vector<std::string> calls;
    void showAccountView() override { calls.push_back("account"); }
    void giveupAuthenticating() override { calls.push_back("give up"); }
    void doRetry() override { calls.push_back("retry"); }
    void onSuccessTimeup() override { calls.push_back("success timeup"); }
};

// A missing picture becomes "(none)", which gives a readable mismatch instead of a null
// dereference.
std::vector<std::string> names(const std::vector<plat::ImagePtr>& images) {
    std::vector<std::string> list;
    for (const auto& image : images) list.push_back(image ? image->name() : "(none)");
    return list;
}

class LoginStatusViewsTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        overlay = VLMAuthenticatingView::fromNib();
        overlay->setRootVC(owner);
        overlay->setFrame(window->bounds());
        window->addSubview(overlay);
        window->layoutIfNeeded();
    }
    // The order is account, give up, retry, as in each case's `buttons`: {false, true, false}
    // means that only the give-up button shows.
    std::vector<bool> buttonsShown() const {
        return {!overlay->accountButton->isHidden(), !overlay->giveupButton->isHidden(),
                !overlay->retryButton->isHidden()};
    }
    std::string shownImage() const {
        auto image = overlay->imageView->displayedImage();
        return image ? image->name() : "(none)";
    }

    std::shared_ptr<VLMAuthenticatingView> overlay;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(LoginStatusViewsTest, EachOverlayStateHasItsTextColourPictureAndButtons) {
    EXPECT_EQ(names(overlay->imageView->animationImages),
              (std::vector<std::string>{"img_checking_1", "img_checking_2", "img_checking_3"}));
    EXPECT_DOUBLE_EQ(overlay->imageView->animationDuration, 1.0);
    EXPECT_EQ(overlay->imageView->animationRepeatCount, 0);
    EXPECT_EQ(overlay->accountButton->layer()->cornerRadius, 4);
    EXPECT_TRUE(overlay->accountButton->clipsToBounds());
    EXPECT_EQ(overlay->retryButton->layer()->cornerRadius, 4);

    struct Case {
        const char* name;
        std::function<void(VLMAuthenticatingView&)> set;
        std::string text;
        plat::Color colour;
        bool animating;
        std::string image;  // when not animating
        std::vector<bool> buttons;
    };
    // The rows are steps of one sequence on one overlay, not independent cases: the third row
    // turns the text red and the rows below it expect that red, so moving a row across it changes
    // the colour to expect.
    const std::vector<Case> cases = {
        {"detecting",
         [](auto& v) { v.setAsDetecting(); },
         "当前正在使用Velmora\n为您检查网络是否可用",
         paletteDarkTextColor(),
         true,
         "",
         {false, true, false}},
        {"authenticating",
         [](auto& v) { v.setAsAuthenticating(); },
         "Velmora需要认证\n正在为您登录",
         paletteDarkTextColor(),
         true,
         "",
         {false, true, false}},
        {"failed",
         [](auto& v) { v.setAsFailedWithMessage("账号或密码错误"); },
         "账号或密码错误",
         paletteThemeRedColor(),
         false,
         "img_login_failed",
         {true, true, true}},
        // The failure's red stays when a later state sets its text.
        {"detecting after a failure",
         [](auto& v) { v.setAsDetecting(); },
         "当前正在使用Velmora\n为您检查网络是否可用",
         paletteThemeRedColor(),
         true,
         "",
         {false, true, false}},
        {"success after a failure",
         [](auto& v) { v.setAsSuccess(); },
         "Velmora登录成功~",
         paletteThemeRedColor(),
         false,
         "img_login_success",
         {false, false, false}},
        {"failed after success",
         [](auto& v) { v.setAsFailedWithMessage("网络错误"); },
         "网络错误",
         paletteThemeRedColor(),
         false,
         "img_login_failed",
         {true, true, true}},
        {"authenticating after a failure",
         [](auto& v) { v.setAsAuthenticating(); },
         "Velmora需要认证\n正在为您登录",
         paletteThemeRedColor(),
         true,
         "",
         {false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*overlay);
        EXPECT_EQ(overlay->infoLabel->text(), c.text);
        EXPECT_EQ(overlay->infoLabel->textColor(), c.colour);
        EXPECT_EQ(overlay->imageView->isAnimating(), c.animating);
        if (!c.animating) {
            EXPECT_EQ(shownImage(), c.image);
        }
        EXPECT_EQ(buttonsShown(), c.buttons);
    }
    EXPECT_EQ(overlay->accountButton->titleForState(plat::ControlStateNormal), "修改账号密码");
}

// Three pictures in 1.0 s get about 333 ms each, so the second is up at 400 ms and the third at
// 700 ms. A restart at 400 ms would bring back the first at once and still show it 300 ms later.
TEST_F(LoginStatusViewsTest, DetectingAgainDoesNotRestartThePictures) {
    overlay->setAsDetecting();
    EXPECT_EQ(shownImage(), "img_checking_1");
    loop().runFor(400ms);
    EXPECT_EQ(shownImage(), "img_checking_2");
    overlay->setAsDetecting();
    overlay->setAsAuthenticating();
    EXPECT_EQ(shownImage(), "img_checking_2");
    loop().runFor(300ms);
    EXPECT_EQ(shownImage(), "img_checking_3");
}

TEST_F(LoginStatusViewsTest, TheButtonsCallTheOwner) {
    overlay->setAsFailedWithMessage("失败");
    window->layoutIfNeeded();
    touches->tapView(*overlay->accountButton);
    touches->tapView(*overlay->giveupButton);
    touches->tapView(*overlay->retryButton);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"account", "give up", "retry"}));
}

// Each ask has its own delay: the one made at 0 ms is due at 1000 ms, the one made at 999 ms at
// 1999 ms. The list is therefore empty at 999 ms, has one entry at 1000 ms and two at 2000 ms.
TEST_F(LoginStatusViewsTest, SuccessTellsTheOwnerASecondLaterEvenWhenTheOverlayIsGone) {
    overlay->setAsSuccess();
    loop().runFor(999ms);
    EXPECT_TRUE(owner->calls.empty());
    // A second success half a second later asks again; the owner decides what a second ask means.
    overlay->setAsSuccess();
    // The window's hold and the test's own pointer both go while two calls are pending, so the
    // calls must reach the owner without them.
    overlay->removeFromSuperview();
    overlay.reset();
    loop().runFor(1ms);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"success timeup"}));
    loop().runFor(1s);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"success timeup", "success timeup"}));

    // Without its owner nothing happens.
    auto lone = VLMAuthenticatingView::fromNib();
    // This overlay never got an owner through setRootVC; the check is that its delay runs out
    // without a crash.
    lone->setAsSuccess();
    owner.reset();
    loop().runFor(2s);
}

TEST_F(LoginStatusViewsTest, ThePillGrowsWithItsTextAndShowsTheLoginSteps) {
    auto pill = VLMConnectionIndicator::make();
    EXPECT_EQ(pill->backgroundColor(), paletteBlackColor());
    EXPECT_EQ(pill->layer()->cornerRadius, 4);
    EXPECT_TRUE(pill->clipsToBounds());
    EXPECT_EQ(pill->infoLabel->textColor(), paletteWhiteColor());
    EXPECT_EQ(pill->infoLabel->font().pointSize, 18);
    EXPECT_EQ(pill->indicatorView->contentMode, plat::ContentMode::Center);

    pill->showAsConnecting();
    EXPECT_EQ(pill->infoLabel->text(), "登录中");
    EXPECT_EQ(pill->indicatorView->image()->name(), "icon_process_1");
    EXPECT_EQ(names(pill->indicatorView->animationImages),
              (std::vector<std::string>{"icon_process_1", "icon_process_2", "icon_process_3"}));
    EXPECT_DOUBLE_EQ(pill->indicatorView->animationDuration, 1.0);
    EXPECT_TRUE(pill->indicatorView->isAnimating());

    // The width is 12 before the text, the text, a gap of 2, a picture of 16 and 10 after it: text
    // + 40. For a text of 54 the pill is 94 wide, the picture starts at 94 - 26 = 68 and the label
    // runs from 12 to 66, its middle at 39 = 94 / 2 - 8. The picture's top of 9.5 centres 16 in
    // 35.
    const double text = plat::measureText("登录中", pill->infoLabel->font()).width;
    const plat::Size size = pill->sizeThatFits({0, 0});
    EXPECT_DOUBLE_EQ(size.width, text + 40);
    EXPECT_EQ(size.height, 35);
    pill->setFrame({0, 0, size.width, size.height});
    pill->layoutIfNeeded();
    const Rect image = pill->indicatorView->frame();
    EXPECT_EQ(image, (Rect{size.width - 26, 9.5, 16, 16}));
    const Rect label = pill->infoLabel->frame();
    EXPECT_DOUBLE_EQ(label.midX(), size.width / 2 - 8);
    EXPECT_DOUBLE_EQ(label.maxX(), image.x() - 2);
    EXPECT_NEAR(label.width(), text, 1e-9);

    pill->showAsConnected();
    EXPECT_EQ(pill->infoLabel->text(), "登录成功");
    EXPECT_FALSE(pill->indicatorView->isAnimating());
    EXPECT_EQ(pill->indicatorView->image()->name(), "icon_success");

    // Setting the label directly, past the showAs methods, shows that the size follows the label's
    // current text; only the width grows.
    pill->infoLabel->setText("登录成功，欢迎使用");
    const double longer = plat::measureText("登录成功，欢迎使用", pill->infoLabel->font()).width;
    EXPECT_DOUBLE_EQ(pill->sizeThatFits({0, 0}).width, longer + 40);
    EXPECT_EQ(pill->sizeThatFits({0, 0}).height, 35);
}

class LoginAlertViewTest : public vtest::UiFixture {
protected:
    // The -1 for a missing presented value matches no alpha expected here, so a missing value
    // fails the check.
    double presentedAlpha(const plat::View& view) {
        auto value = view.layer()->presentationValue("opacity");
        return value ? std::get<double>(*value) : -1;
    }
    double presentedScale(const plat::View& view) {
        auto value = view.layer()->presentationValue("transform");
        return value ? std::get<plat::AffineTransform>(*value).a : -1;
    }
};

TEST_F(LoginAlertViewTest, PopsInOverTheViewAndFadesOutBeforeItsAction) {
    auto alert = LoginAlertView::fromXIB();
    alert->setTitle("登录失败");
    alert->setMessage("账号或密码错误");
    EXPECT_EQ(alert->title(), "登录失败");
    EXPECT_EQ(alert->titleLabel->text(), "登录失败");
    EXPECT_EQ(alert->messageLabel->text(), "账号或密码错误");
    EXPECT_EQ(alert->contentView->layer()->cornerRadius, 13);
    EXPECT_TRUE(alert->contentView->clipsToBounds());
    std::vector<std::string> ran;
    // Plain "other" means that the alert had left its superview before the action ran. The capture
    // is by reference because a copied pointer, stored in the alert's own action, would keep the
    // alert alive.
    alert->otherAction = [&] { ran.push_back(alert->superview() ? "other in the tree" : "other"); };

    alert->showInView(window);
    EXPECT_EQ(alert->superview(), window);
    EXPECT_EQ(alert->frame(), window->bounds());
    EXPECT_NEAR(presentedAlpha(*alert), 0, 1e-6);
    EXPECT_NEAR(presentedScale(*alert), 1.2, 1e-6);
    loop().runFor(410ms);
    EXPECT_NEAR(presentedAlpha(*alert), 1, 1e-6);
    EXPECT_NEAR(presentedScale(*alert), 1, 1e-6);

    window->layoutIfNeeded();
    // Each tap takes 0.05 s of the clock.
    touches->tapView(*alert->otherButton);
    // This tap comes while the alert is closing and must add no second entry. Counted from the
    // start of the first tap, the list is still empty at 50 + 50 + 150 = 250 ms and has one entry
    // at 350 ms.
    touches->tapView(*alert->otherButton);
    loop().runFor(150ms);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(alert->superview());
    loop().runFor(100ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"other"}));
    EXPECT_FALSE(alert->superview());
}

// Closing has no guard of its own: a second press that reaches the alert before its fade ends fades
// it again and runs the action again, after the fade.
TEST_F(LoginAlertViewTest, EachPressFadesAndRunsItsAction) {
    auto alert = LoginAlertView::fromXIB();
    int others = 0;
    alert->otherAction = [&] { ++others; };
    alert->showInView(window);
    loop().runFor(500ms);
    // Calling the handler directly skips touch delivery, so both presses count. They come at 0 and
    // 100 ms; one action has run at 350 ms and both at 450 ms, which puts the delay of a press
    // between 250 and 350 ms.
    alert->onOtherButtonPressed();
    loop().runFor(100ms);
    alert->onOtherButtonPressed();
    loop().runFor(250ms);
    EXPECT_EQ(others, 1);
    loop().runFor(100ms);
    EXPECT_EQ(others, 2);
    EXPECT_FALSE(alert->superview());
}

// With no cancel action set, the counter shows that the cancel button does not fall back on the
// other action.
TEST_F(LoginAlertViewTest, TheFirstButtonOnlyClosesWithoutACancelAction) {
    auto alert = LoginAlertView::fromXIB();
    int others = 0;
    alert->otherAction = [&] { ++others; };
    alert->showInView(window);
    loop().runFor(500ms);
    window->layoutIfNeeded();
    touches->tapView(*alert->cancelButton);
    loop().runFor(400ms);
    EXPECT_FALSE(alert->superview());
    EXPECT_EQ(others, 0);
}

}  // namespace
