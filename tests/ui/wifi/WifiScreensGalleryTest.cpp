// Renders the login and the new-device verification screens into PNG files for people to look at
// (<build>/tests/gallery/wifi/). Nothing here compares pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/text/Localization.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "tests/ui/wifi/WifiScreenFixture.h"
#include "ui/wifi/VLMAuthenticationChallengeViewController.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

// The platform draws no keyboard: the pictures get a plain one where the keyboard's frame lies.
std::shared_ptr<plat::View> keyboardPicture() {
    const plat::Rect frame = plat::Keyboard::shared().frame();
    auto board = std::make_shared<plat::View>(frame);
    board->setBackgroundColor(plat::Color::hex(0xD1D4DA));
    const char* rows[] = {"1234567890", "-/:;()$&@\"", ".,?!'"};
    const double keyWidth = (frame.width() - 6) / 10, keyHeight = 42;
    for (int r = 0; r < 3; ++r) {
        const std::string row = rows[r];
        const double indent = (frame.width() - keyWidth * static_cast<double>(row.size())) / 2;
        for (std::size_t i = 0; i < row.size(); ++i) {
            auto key = std::make_shared<plat::Label>(plat::Rect{
                indent + keyWidth * static_cast<double>(i) + 3, 10 + r * 52.0, keyWidth - 6, keyHeight});
            key->setText(row.substr(i, 1));
            key->setFont(plat::Font::systemFont(20));
            key->setTextAlignment(plat::TextAlignment::Center);
            key->setBackgroundColor(plat::Color::whiteColor());
            key->layer()->cornerRadius = 5;
            key->setClipsToBounds(true);
            board->addSubview(key);
        }
    }
    auto done = std::make_shared<plat::Label>(plat::Rect{frame.width() - 96, 166, 90, keyHeight});
    done->setText("完成");
    done->setFont(plat::Font::systemFont(16));
    done->setTextAlignment(plat::TextAlignment::Center);
    done->setBackgroundColor(plat::Color::hex(0xABB1BA));
    done->layer()->cornerRadius = 5;
    done->setClipsToBounds(true);
    board->addSubview(done);
    auto letters = std::make_shared<plat::Label>(plat::Rect{6, 166, 84, keyHeight});
    letters->setText("ABC");
    letters->setFont(plat::Font::systemFont(16));
    letters->setTextAlignment(plat::TextAlignment::Center);
    letters->setBackgroundColor(plat::Color::hex(0xABB1BA));
    letters->layer()->cornerRadius = 5;
    letters->setClipsToBounds(true);
    board->addSubview(letters);
    auto space = std::make_shared<plat::Label>(plat::Rect{96, 166, frame.width() - 198, keyHeight});
    space->setText("空格");
    space->setFont(plat::Font::systemFont(16));
    space->setTextAlignment(plat::TextAlignment::Center);
    space->setBackgroundColor(plat::Color::whiteColor());
    space->layer()->cornerRadius = 5;
    space->setClipsToBounds(true);
    board->addSubview(space);
    return board;
}

class WifiScreensGallery : public WifiScreenFixture {
protected:
    void write(const std::string& name) {
        fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "gallery" / "wifi";
        fs::create_directories(dir);
        const fs::path path = dir / name;
        window->layoutIfNeeded();
        ASSERT_TRUE(plat::writeSnapshotPNG(*window, path));
        EXPECT_GT(fs::file_size(path), 1000u);
    }
};

TEST_F(WifiScreensGallery, LoginScreenWithTheKeyboardUp) {
    onCityWifi();
    world().setNetwork(sim::Network::OwnPortal);
    auto screen = openLoginScreen(true);
    ASSERT_TRUE(screen);
    clearAndType(screen->phoneNumberTextField, "13812345678");
    type(screen->passwordTextField, "4821");
    ASSERT_TRUE(plat::Keyboard::shared().isVisible());
    loop().runFor(plat::Seconds(0.5));
    auto board = keyboardPicture();
    window->addSubview(board);
    write("login-screen.png");
    // What the picture shows: both fields filled, the password hidden, the login button clear of the
    // keyboard.
    EXPECT_EQ(screen->phoneNumberTextField->displayedText(), "13812345678");
    EXPECT_EQ(screen->passwordTextField->displayedText(), "••••");
    EXPECT_TRUE(screen->passwordTextField->isFirstResponder());
    const plat::Rect button =
        screen->connectButton->convertRectToView(screen->connectButton->bounds(), nullptr);
    EXPECT_LE(button.maxY() + 10, plat::Keyboard::shared().frame().minY() + 1e-9);
    board->removeFromSuperview();

    screen->dismissKeyboard();
    loop().runFor(plat::Seconds(0.5));
    tap(*screen->getPasswordButton);
    loop().runFor(plat::Seconds(0.6));
    write("login-password-overlay.png");
    // The overlay's card, centred, names the number the password goes to.
    auto overlay = screen->textMessageInfoView;
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview(), screen->view());
    EXPECT_EQ(overlay->phoneLabel->text(), "13812345678");
    EXPECT_DOUBLE_EQ(overlay->containerView->frame().midY(), overlay->bounds().midY());
    EXPECT_DOUBLE_EQ(overlay->containerView->frame().midX(), overlay->bounds().midX());
    tap(*overlay->confirmButton);
    loop().runFor(plat::Seconds(0.6));
    write("login-password-countdown.png");
    // The overlay has gone and the get-password button counts down.
    EXPECT_FALSE(screen->textMessageInfoView);
    EXPECT_FALSE(overlay->superview());
    EXPECT_FALSE(screen->getPasswordButton->isEnabled());
    EXPECT_EQ(screen->getPasswordButton->currentTitle(), "15秒后重试");
}

TEST_F(WifiScreensGallery, NewDeviceVerification) {
    auto screen = std::make_shared<VLMAuthenticationChallengeViewController>();
    root->presentViewController(std::make_shared<plat::NavigationController>(screen), false);
    loop().runFor(plat::Seconds(0.6));
    clearAndType(screen->challengeTextFiled, "379721");
    // A press on resend puts the keyboard down and counts down from its own start; what the request
    // answers has passed (and any word of it faded) three seconds on.
    tap(*screen->resendButton);
    settle();
    loop().runFor(plat::Seconds(3.5));
    write("new-device-verification.png");
    // The code typed, the keyboard down and the resend button waiting out its countdown.
    EXPECT_EQ(root->presentedViewController()->childViewControllers().front(), screen);
    EXPECT_EQ(screen->challengeTextFiled->text(), "379721");
    EXPECT_FALSE(screen->challengeTextFiled->isFirstResponder());
    EXPECT_FALSE(screen->resendButton->isEnabled());
    EXPECT_EQ(screen->resendButton->titleLabel()->text(), "12 " + plat::localized("try_again_message"));
    EXPECT_TRUE(screen->confirmButton->isEnabled());
}

}  // namespace
}  // namespace vtest
