/*
 * Checks four screens from the outside: a log viewer, a help guide, a sliding card and an overlay.
 * A shared helper presents the first two inside a navigation controller, while the card is shown
 * directly and the overlay is added to the top view. Slides and alerts need time on the loop, so
 * the tests act, run the loop for a set time or until a condition holds, and then read frames,
 * texts or opened addresses. The log tests write real files into the logs folder before the viewer
 * is created.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "tests/ui/personal/PersonalFixture.h"
#include "ui/personal/VLMCompanyInfoView.h"
#include "ui/personal/VLMDeveloperView.h"
#include "ui/personal/VLMInstructionViewController.h"
#include "ui/personal/VLMLogViewController.h"
#include "ui/personal/VLMRebootViewController.h"

namespace vtest {
namespace {

namespace fs = std::filesystem;

class UnopenedScreensTest : public PersonalFixture {
protected:
    // Puts T in a navigation controller over a plain root, without animation, and returns T itself
    // so that a test can reach its fields. The 0.6 seconds let the loop work through what the
    // presentation started.
    template <class T>
    std::shared_ptr<T> present() {
        show(std::make_shared<plat::ViewController>());
        auto screen = std::make_shared<T>();
        top()->presentViewController(std::make_shared<plat::NavigationController>(screen), false);
        loop().runFor(0.6s);
        return screen;
    }
    // Sets the modification time after the write, because writing stamps the file with the current
    // time. A negative age gives a time in the future: -60 is one minute ahead. Returns void
    // because ASSERT_TRUE leaves the function with a plain return.
    static void writeLog(const std::string& name, const std::string& text, int ageSeconds) {
        const fs::path path = plat::Paths::logsDir() / name;
        ASSERT_TRUE(plat::writeFileAtomically(path, text));
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    }
};

TEST_F(UnopenedScreensTest, TheLogViewerShowsTheOldestFile) {
    // By name mid.log would come first, so showing old.log proves that the choice does not go by
    // name.
    writeLog("old.log", "the oldest line", 3600);
    writeLog("mid.log", "later lines", 600);
    writeLog("new.log", "the newest line", -60);
    auto viewer = present<VLMLogViewController>();
    EXPECT_EQ(viewer->navigationItem()->leftBarButtonItem()->title, plat::localized("close"));
    EXPECT_EQ(viewer->navigationItem()->rightBarButtonItem()->title, plat::localized("clearing"));
    waitFor([&] { return viewer->webView->laidOutText().find("the oldest line") != std::string::npos; });
    // Showing it again does not add to what it shows.
    viewer->loadLogData();
    waitFor([&] { return !viewer->webView->isLoading(); });
    // Comparing the whole text catches a second copy of the line, which the search with find above
    // would accept.
    EXPECT_EQ(viewer->webView->laidOutText(), "the oldest line");
}

TEST_F(UnopenedScreensTest, ClearingEmptiesTheFolderAndLoggingGoesOn) {
    writeLog("old.log", "older lines", 3600);
    auto viewer = present<VLMLogViewController>();
    auto clear = viewer->navigationItem()->rightBarButtonItem();
    clear->action(*clear);
    waitAnimated([&] { return !root->presentedViewController(); });
    EXPECT_FALSE(fs::exists(plat::Paths::logsDir() / "old.log"));
    LOG_INFO("after clearing");
    // The line must be on disk before readFile looks for it.
    plat::log::flush();
    auto kept = VLMLogViewController::oldestLogFile();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->parent_path(), plat::Paths::logsDir());
    EXPECT_NE(plat::readFile(*kept).value_or("").find("after clearing"), std::string::npos);
}

TEST_F(UnopenedScreensTest, TheGuideOpensSettingsTheHelpPageAndTheHotline) {
    auto guide = present<VLMRebootViewController>();
    EXPECT_EQ(guide->title(), plat::localized("check_step_message"));
    EXPECT_EQ(guide->serviceLabel->text(),
              plat::localized("servicephone") + VLMRebootViewController::hotlineDisplayNumber());
    EXPECT_EQ(guide->openSettingButton->layer()->cornerRadius, 3);
    auto& app = plat::ApplicationCore::shared();
    // The application object is shared and its list may already hold addresses, so the checks
    // compare with a count taken before the tap.
    const auto before = app.openedURLs().size();
    tap(*guide->openSafariButton);
    ASSERT_EQ(app.openedURLs().size(), before + 1);
    EXPECT_EQ(app.openedURLs().back(), VLMRebootViewController::helpPageAddress());
    EXPECT_EQ(app.openedURLs().back().rfind("http://", 0), 0u);

    // Cancel dials nothing; "call" dials the digits only.
    for (int button : {0, 1}) {
        // The button index is also the number of addresses it should add: 0 leaves the count as it
        // was, 1 adds one. The trace names the button when a check fails.
        SCOPED_TRACE(button);
        const auto count = app.openedURLs().size();
        tap(*guide->serviceLabel);
        loop().runFor(0.5s);
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        // The label shows the display form of the number, while the alert and the dialled address
        // use hotlineNumber.
        EXPECT_EQ(alert->message, plat::localized("servicephone") + VLMCompanyInfoView::hotlineNumber());
        pressAlertButton(button);
        EXPECT_EQ(app.openedURLs().size(), count + button);
        if (button == 1) {
            EXPECT_EQ(app.openedURLs().back(), "tel://" + VLMCompanyInfoView::hotlineNumber());
        }
    }
    auto close = guide->navigationItem()->rightBarButtonItem();
    close->action(*close);
    waitAnimated([&] { return !root->presentedViewController(); });
}

TEST_F(UnopenedScreensTest, WithoutASettingsAddressTheGuideExplains) {
    auto guide = present<VLMRebootViewController>();
    auto& app = plat::ApplicationCore::shared();
    // Whether the settings address can be opened depends on the application, so both outcomes are
    // covered. When it is offered, the address opens and the test ends early; otherwise the count
    // stays and an alert explains.
    const bool offered = app.canOpenURL(VLMRebootViewController::kSettingsAddress);
    const auto count = app.openedURLs().size();
    tap(*guide->openSettingButton);
    loop().runFor(0.5s);
    if (offered) {
        EXPECT_EQ(app.openedURLs().back(), VLMRebootViewController::kSettingsAddress);
        return;
    }
    EXPECT_EQ(app.openedURLs().size(), count);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, plat::localized("open_setup_message"));
    EXPECT_EQ(alert->numberOfButtons(), 1);
}

// Shown twice, the card keeps one closing tap: one tap, one action.
TEST_F(UnopenedScreensTest, TheCardSlidesUpAndOneTapClosesItOnce) {
    auto card = std::make_shared<VLMInstructionViewController>();
    show(card);
    const double height = card->view()->bounds().height();
    // y grows downwards, so a top edge at or past the view's height puts the card out of sight.
    EXPECT_GE(card->containerView->frame().minY(), height) << "below the bottom edge";
    int taps = 0;
    card->showContentWithTarget([&] { ++taps; });
    card->showContentWithTarget([&] { ++taps; });
    loop().runFor(0.6s);
    EXPECT_EQ(card->containerView->frame().maxY(), height);
    EXPECT_NEAR(card->view()->backgroundColor()->alpha, 165.0 / 255.0, 1e-9);
    // A second recognizer would let one tap run two actions.
    EXPECT_EQ(card->touchableView->gestureRecognizers().size(), 1u);
    // Between the bar and the card.
    touches->tap({187, 150});
    EXPECT_EQ(taps, 1);
    // Empty until the completion runs, which tells a call with false from no call.
    std::optional<bool> finished;
    card->dismissWithCompletion([&](bool done) { finished = done; });
    loop().runFor(0.6s);
    EXPECT_EQ(finished, true);
    EXPECT_EQ(card->containerView->frame().minY(), height);
}

TEST_F(UnopenedScreensTest, TheOverlaySlidesDownAndGoes) {
    show(std::make_shared<plat::ViewController>());
    auto overlay = VLMDeveloperView::make(top()->view()->bounds());
    top()->view()->addSubview(overlay);
    EXPECT_TRUE(overlay->topView->isHidden());
    overlay->showTopView();
    EXPECT_FALSE(overlay->topView->isHidden());
    EXPECT_EQ(overlay->closeButton->frame(), (plat::Rect{0, 20, 40, 44}));
    EXPECT_EQ(overlay->scrollView->contentSize(), overlay->imageView->frame().size);
    // The screen's bar lies over the overlay's own top bar here.
    overlay->closeButton->sendActionsForControlEvents(plat::ControlEventTouchUpInside);
    loop().runFor(0.3s);
    // After 0.3 seconds the overlay must still be attached; after 0.7 it must have left its
    // superview.
    EXPECT_TRUE(overlay->superview());
    loop().runFor(0.4s);
    EXPECT_FALSE(overlay->superview());
}

}  // namespace
}  // namespace vtest
