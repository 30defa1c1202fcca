/*
 * These tests present alerts, action sheets, alert views and short messages in a window and press
 * their buttons. Time moves only when a test runs the loop, so the state during a dismissal can be
 * checked apart from the state after it. A press starts the dismissal, and the action's handler or
 * the delegate's dismissal call comes once that is over. Several checks concern lifetime: what
 * keeps an alert view alive while it is shown, and what must let go of it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/SharedInstance.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;

class AlertTest : public vtest::UiFixture {
protected:
    // The base goes first, as the window used below comes from it.
    void SetUp() override {
        UiFixture::SetUp();
        host = std::make_shared<ViewController>();
        window->setRootViewController(host);
    }
    std::shared_ptr<ViewController> host;
};

TEST_F(AlertTest, PressingAButtonDismissesTheAlertThenRunsItsHandler) {
    std::vector<std::string> ran;
    // The buttons are added with OK first, yet cancel must appear on the left, so the position
    // follows the style and not the order of adding.
    auto alert = AlertController::make("提示", "网络不登录可能无法使用", AlertControllerStyle::Alert);
    auto cancel = AlertAction::make("取消", AlertActionStyle::Cancel,
                                    [&](AlertAction& a) { ran.push_back(a.title()); });
    auto ok = AlertAction::make("确定", AlertActionStyle::Default,
                                [&](AlertAction& a) { ran.push_back(a.title()); });
    alert->addAction(ok);
    alert->addAction(cancel);
    host->presentViewController(alert, true);
    // Lets the presentation finish before the alert is examined and touched.
    loop().runFor(0.3s);
    ASSERT_EQ(host->presentedViewController(), alert);
    EXPECT_TRUE(host->view()->window());  // the screen stays under the alert

    auto found = std::dynamic_pointer_cast<AlertController>(host->presentedViewController());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->titleLabel()->text(), "提示");
    auto okButton = found->buttonForAction(*ok), cancelButton = found->buttonForAction(*cancel);
    EXPECT_LT(cancelButton->frame().x(), okButton->frame().x());  // cancel on the left of a pair
    touches->tapView(*okButton);
    // The press alone must not run the handler. It runs after the dismissal, so a handler could
    // present another screen without meeting the old alert.
    EXPECT_TRUE(ran.empty());
    loop().runFor(0.3s);
    EXPECT_EQ(ran, (std::vector<std::string>{"确定"}));
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_FALSE(alert->view()->window());
    touches->tapView(*cancelButton);  // gone: a second press does nothing
    loop().runFor(0.3s);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(AlertTest, TextFieldsAndActionSheetLayout) {
    auto alert = AlertController::make("Login", std::nullopt, AlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([](TextField& f) { f.setPlaceholder("phone"); });
    std::string typed;
    // The alert is captured by reference. A copied shared pointer would sit in an action that the
    // alert itself holds, and the two would keep each other alive.
    alert->addAction(AlertAction::make("OK", AlertActionStyle::Default,
                                       [&](AlertAction&) { typed = alert->textFields()[0]->text(); }));
    host->presentViewController(alert, false);
    alert->textFields()[0]->setText("138");
    // Presses the action by calling the controller, without a touch. The handler still has to wait
    // for the loop to run.
    alert->pressAction(alert->actions()[0]);
    loop().runFor(0.3s);
    EXPECT_EQ(typed, "138");

    auto sheet = AlertController::make(std::nullopt, std::nullopt, AlertControllerStyle::ActionSheet);
    auto cancel = AlertAction::make("Cancel", AlertActionStyle::Cancel);
    auto del = AlertAction::make("Delete", AlertActionStyle::Destructive);
    sheet->addAction(cancel);
    sheet->addAction(del);
    host->presentViewController(sheet, false);
    // The two buttons may have different parents, so both rectangles are converted with a null
    // target to a common coordinate space before they are compared.
    Rect c = sheet->buttonForAction(*cancel)->convertRectToView(sheet->buttonForAction(*cancel)->bounds(),
                                                                nullptr);
    Rect d = sheet->buttonForAction(*del)->convertRectToView(sheet->buttonForAction(*del)->bounds(), nullptr);
    // Cancel was added first but must lie below the other button.
    EXPECT_GT(c.minY(), d.maxY());  // cancel stands alone at the bottom
    EXPECT_EQ(c.maxY(), 667 - 8);
    EXPECT_EQ(sheet->buttonForAction(*del)->currentTitleColor(), Color::rgb(255, 59, 48));
}

// Records the delegate calls in one list, so that their order is checked along with their indexes.
class Clicks : public AlertViewDelegate {
public:
    void clickedButtonAtIndex(AlertView&, int i) override { calls.push_back("clicked " + std::to_string(i)); }
    void didDismissWithButtonIndex(AlertView&, int i) override {
        calls.push_back("dismissed " + std::to_string(i));
    }
    std::vector<std::string> calls;
};

TEST_F(AlertTest, AnAlertViewTellsItsDelegateTheIndexPressed) {
    auto clicks = std::make_shared<Clicks>();
    {
        // The cancel button takes index 0 and the others follow, so "a" is 1 and "b" is 2. The
        // block ends the test's own reference right after show().
        auto alert = std::make_shared<AlertView>("prompt", "message", clicks, "ok",
                                                 std::vector<std::string>{"a", "b"});
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
        alert->contentView()->addSubview(std::make_shared<Label>(Rect{10, 10, 100, 20}));
        alert->show();
    }
    auto shown = AlertView::visibleAlertViews();
    ASSERT_EQ(shown.size(), 1u);  // kept alive while on screen
    loop().runFor(0.3s);
    // The alert has a window of its own above the main one, so touches need an injector bound to
    // that window.
    auto alertWindow = shown[0]->buttonAtIndex(2)->window();
    ASSERT_TRUE(alertWindow);
    EXPECT_EQ(alertWindow->windowLevel, Window::kLevelAlert);
    EXPECT_TRUE(shown[0]->contentView()->window());
    plat::TouchInjector onAlert(alertWindow);
    onAlert.tapView(*shown[0]->buttonAtIndex(2));
    // The click is reported at once, the dismissal only after the loop has run.
    EXPECT_EQ(clicks->calls, (std::vector<std::string>{"clicked 2"}));
    loop().runFor(0.3s);
    EXPECT_EQ(clicks->calls, (std::vector<std::string>{"clicked 2", "dismissed 2"}));
    EXPECT_TRUE(AlertView::visibleAlertViews().empty());
    // The main window must get its key status back once the alert's window is gone.
    EXPECT_TRUE(window->isKeyWindow());
}

// The loop reset in the middle of the dismissal: its completion never runs, and nothing it holds
// keeps the alert view alive once the list of shown alerts goes.
TEST_F(AlertTest, AnAlertViewDismissedWhenTheLoopIsResetIsFreed) {
    // Passes an empty delegate pointer, so the view has to do without anyone to inform.
    auto alert = std::make_shared<AlertView>("prompt", "message", std::weak_ptr<AlertViewDelegate>(), "ok",
                                             std::vector<std::string>{});
    // Observes the object without keeping it alive, so it can tell at the end whether the last
    // owner has let go.
    std::weak_ptr<AlertView> weak = alert;
    alert->show();
    loop().runFor(0.3s);
    alert->dismissWithClickedButtonIndex(0, true);
    // Long enough for the dismissal to begin and too short for it to end, which the next check
    // confirms.
    loop().runFor(0.05s);
    ASSERT_EQ(AlertView::visibleAlertViews().size(), 1u);  // still dismissing
    loop().reset();
    // Order matters for the final check: the pending loop work goes first, then the test's
    // reference, then the shared list of visible alerts. Any owner left after that would show as a
    // leak.
    alert.reset();
    plat::resetSharedInstances();
    EXPECT_TRUE(weak.expired());
}

TEST_F(AlertTest, AMessageIsGoneAfterItsDuration) {
    auto page = host->view();
    auto toast =
        Toast::show("加载失败，刷新试试吧", page, 2s, Image::withColor(Color::whiteColor(), {20, 20}));
    EXPECT_EQ(toast->superview(), page);
    EXPECT_EQ(toast->center(), page->bounds().center());
    EXPECT_EQ(Toast::visibleToasts().size(), 1u);
    // The two runs stand on either side of the duration: 1.9 s is just before the end, and 0.11 s
    // more makes 2.01 s, just past it.
    loop().runFor(1.9s);
    EXPECT_TRUE(toast->superview());
    loop().runFor(0.11s);
    EXPECT_FALSE(toast->superview());
    EXPECT_TRUE(Toast::visibleToasts().empty());
}

}  // namespace
