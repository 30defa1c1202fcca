/*
 * Shows two kinds of alert in a running window, taps them as a finger would and checks what their
 * delegate learns. The alert calls the recorder with the index of the pressed button, and the
 * recorder reads the typed text or the tick inside that call, so the tests only compare its fields
 * afterwards. An alert has to be shown, and the loop run, before a tap, since touches go to
 * whichever window is key at that moment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMAlertCheckboxView.h"
#include "ui/common/VLMTextFieldAlertView.h"

namespace {

using namespace std::chrono_literals;

class Recorder : public plat::AlertViewDelegate {
public:
    void clickedButtonAtIndex(plat::AlertView& alert, int index) override {
        pressed.push_back(index);
        // The alert's concrete type decides which extra field is filled; the other keeps its
        // default, so one recorder serves both tests.
        if (auto* fieldAlert = dynamic_cast<VLMTextFieldAlertView*>(&alert))
            typed = fieldAlert->inputTextField->text();
        if (auto* boxAlert = dynamic_cast<VLMAlertCheckboxView*>(&alert))
            ticked = boxAlert->checkBox()->selected();
    }
    std::vector<int> pressed;
    std::string typed;
    bool ticked = false;
};

class AlertViewsTest : public vtest::UiFixture {
protected:
    // Fingers on the alert's own window, which lies over the application's.
    plat::TouchInjector alertTouches() {
        // Built anew for each tap, so it finds the window that is key after show().
        return plat::TouchInjector(plat::Application::sharedApplication().keyWindow());
    }

    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
};

TEST_F(AlertViewsTest, CheckboxAlertKeepsOneOtherButtonAndReportsTheTick) {
    auto alert = std::make_shared<VLMAlertCheckboxView>(delegate, "提示", "消息", "取消",
                                                        std::vector<std::string>{"确定", "更多"});
    // Three titles go in, two buttons come out: cancel at 0, 确定 at 1, and 更多 is dropped.
    EXPECT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "确定");
    ASSERT_TRUE(alert->checkBox());
    EXPECT_EQ(alert->checkBox()->superview(), alert->contentView());
    EXPECT_EQ(alert->checkBox()->titleLabel->text(), plat::localized("no_show"));
    EXPECT_FALSE(alert->checkBox()->selected());

    alert->show();
    loop().runFor(0.5s);
    EXPECT_EQ(alert->checkBox()->center(), alert->contentView()->bounds().center());
    alertTouches().tapView(*alert->checkBox()->checkBox);
    EXPECT_TRUE(alert->checkBox()->selected());
    alertTouches().tapView(*alert->buttonAtIndex(1));
    EXPECT_EQ(delegate->pressed, (std::vector<int>{1}));
    EXPECT_TRUE(delegate->ticked);
}

TEST_F(AlertViewsTest, TextFieldAlertHandsTheTypedTextToItsDelegate) {
    auto alert = std::make_shared<VLMTextFieldAlertView>("安全信息", std::nullopt, delegate, "取消",
                                                         std::vector<std::string>{"保存", "忽略"});
    EXPECT_EQ(alert->numberOfButtons(), 2);
    auto field = alert->inputTextField;
    ASSERT_TRUE(field);
    EXPECT_EQ(field->superview(), alert->contentView());
    EXPECT_EQ(field->backgroundColor(), paletteWhiteColor());
    EXPECT_EQ(field->layer()->cornerRadius, 3.0);

    alert->show();
    loop().runFor(0.5s);
    const plat::Rect content = alert->contentView()->bounds();
    // A margin of 10 on each side takes 20 off the width, and the 30-point field is centred
    // vertically: a content height of 90 would put it at y = 30.
    EXPECT_EQ(field->frame(), (plat::Rect{10, (content.height() - 30) / 2, content.width() - 20, 30}));
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("早上好");
    alertTouches().tapView(*alert->buttonAtIndex(1));
    EXPECT_EQ(delegate->pressed, (std::vector<int>{1}));
    EXPECT_EQ(delegate->typed, "早上好");
}

}  // namespace
