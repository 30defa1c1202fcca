/*
 * Drives the feedback screen, and the problem-report screen it presents, against a simulated web
 * service and judges them by what a person sees and what the service received. The first fixture
 * logs in and pushes the feedback screen; the second builds on it and opens the report by tapping.
 * A test that needs a special answer sets it up before acting, then runs the event loop until a
 * condition holds and reads the request journal, the toasts or the log. The journal gathers
 * requests across a whole test, so the loops that count them clear it in each round.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/storage/Zip.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toast.h"
#include "tests/ui/personal/PersonalFixture.h"
#include "tools/sim/ResourceEndpoints.h"
#include "tools/sim/WebService.h"
#include "ui/personal/VLMFeedbackViewController.h"

namespace vtest {
namespace {

class FeedbackTest : public PersonalFixture {
protected:
    void SetUp() override {
        PersonalFixture::SetUp();
        logIn();
        // A plain screen lies underneath, so leaving the feedback screen shows as a change of
        // top().
        show(std::make_shared<plat::ViewController>());
        screen = std::make_shared<VLMFeedbackViewController>();
        push(screen);
    }
    void TearDown() override {
        // The fixture's own reference goes first, so it does not keep the screen alive while the
        // base class tears down.
        screen.reset();
        PersonalFixture::TearDown();
    }
    void submit(const std::string& text) {
        screen->inputTextView->setText(text);
        tap(*screen->submitButton);
    }
    // The journal is asked with a leading slash, while the serve calls name the same path without
    // one.
    std::vector<sim::Request> sent() { return sim().journal().matching("POST", "/api/feedback/user"); }
    static std::vector<std::string> toasts() {
        std::vector<std::string> messages;
        for (const auto& toast : plat::Toast::visibleToasts()) messages.push_back(toast->message());
        return messages;
    }

    std::shared_ptr<VLMFeedbackViewController> screen;
};

TEST_F(FeedbackTest, ShowsItsTextsAndButtons) {
    EXPECT_EQ(screen->title(), plat::localized("user_feedback"));
    EXPECT_EQ(screen->inputTextView->placeholder, plat::localized("please_send_suggestion_message"));
    EXPECT_EQ(screen->submitButton->titleForState(plat::ControlStateNormal), plat::localized("提交"));
    EXPECT_EQ(screen->infoLabel->text(), plat::localized("please_send_report_message"));
    EXPECT_EQ(screen->sendPRTButton->titleForState(plat::ControlStateNormal),
              plat::localized("send_problem_report"));
    EXPECT_EQ(screen->inputTextView->layer()->borderWidth, 0.5);
    EXPECT_EQ(screen->inputTextView->layer()->cornerRadius, 5);
}

// Length after trimming, in UTF-16 code units: under 2 is refused and nothing is sent.
TEST_F(FeedbackTest, TooShortIsRefusedAndTheRestIsSentTrimmed) {
    struct Case {
        std::string typed;
        std::optional<std::string> sent;
    };
    // The emoji is one character but a surrogate pair, so it counts 2 units and just passes;
    // "\na\n" trims to 1 unit and fails. The ideographic-space literal is split because a
    // following "a" would be read as another hex digit of the escape.
    const Case cases[] = {
        {"  ", std::nullopt},
        {"\na\n", std::nullopt},
        {"\xE3\x80\x80"
         "a\xC2\xA0",
         std::nullopt},  // an ideographic and a no-break space
        {"", std::nullopt},
        {"  ok  ", "ok"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // one character outside the basic plane
        {"\t信号 很弱\r\n", "信号 很弱"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // An accepted text closes the screen, so the next case pushes the same object again; a
        // refused one leaves it in place.
        if (top() != screen) push(screen);
        sim().journal().clear();
        submit(c.typed);
        // For a refused text the condition holds from the start, so only an accepted one really
        // waits for the screen to go.
        waitAnimated([&] { return !c.sent || top() != screen; });
        if (!c.sent) {
            EXPECT_EQ(top(), screen);
            EXPECT_EQ(toasts().back(), plat::localized("print_error_too_short"));
            EXPECT_TRUE(sent().empty());
            continue;
        }
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(plat::Json::parse(sent()[0].body), (plat::Json{{"content", *c.sent}}));
        EXPECT_EQ(sent()[0].scheme, "https");
    }
}

TEST_F(FeedbackTest, ThanksComeOnlyOnceTheServiceTookIt) {
    // The answer is held back until releaseWaits(), which keeps the screen in its waiting state
    // long enough to look at.
    sim().webService().serveSlow("POST", "api/feedback/user");
    submit("地铁站的信号时有时无");
    loop().runFor(0.1s);
    // Waiting: no thanks yet, the screen stays.
    EXPECT_EQ(top(), screen);
    EXPECT_TRUE(toasts().empty());
    // The request must have arrived before the answer is released; the thanks below then follow
    // from that answer.
    waitFor([&] { return count("POST", "/api/feedback/user") == 1; });
    sim().releaseWaits();
    waitAnimated([&] { return top() != screen; });
    ASSERT_FALSE(plat::Toast::visibleToasts().empty());
    const auto thanks = plat::Toast::visibleToasts().back();
    EXPECT_EQ(thanks->message(), plat::localized("thx_for_your_suggestion"));
    EXPECT_EQ(thanks->imageView()->image()->name(), "icon_general_tick");
    EXPECT_NE(allLogText().find("feedback : 地铁站的信号时有时无"), std::string::npos);
}

// A refusal shows the server's message, a failure the general one; the text stays for another try.
TEST_F(FeedbackTest, RefusalOrFailureSaysSoAndKeepsTheText) {
    struct Case {
        const char* name;
        std::function<void()> shape;
        std::string message;
    };
    // The 429 answer carries a message to show. The 502 answer is an HTML page instead, so the
    // app's own text is expected.
    const Case cases[] = {
        {"refused", [&] { sim().webService().serveError("POST", "api/feedback/user", "提交太频繁", 429); },
         "提交太频繁"},
        {"html", [&] { sim().webService().serveHtmlError("POST", "api/feedback/user", 502); },
         plat::localized("feedback_send_failure")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.shape();
        submit("  晚上连不上  ");
        // Both conditions matter: the activity indicator has stopped, and there is a message to
        // read.
        waitFor([&] { return !screen->activityView.isAnimating() && !toasts().empty(); });
        // Time for a closing animation to finish if one had wrongly started, so that the check of
        // top() means something.
        loop().runFor(0.6s);
        EXPECT_EQ(top(), screen);
        EXPECT_EQ(toasts().back(), c.message);
        EXPECT_EQ(screen->inputTextView->text(), "  晚上连不上  ");
        // Gives this toast time to leave; a leftover one could satisfy the next round's wait.
        loop().runFor(1.5s);
    }
}

class ProblemReportTest : public FeedbackTest {
protected:
    // Taps through from the feedback screen and gives the presentation time to finish. Callers
    // assert the result before using it, since a failed presentation leaves nothing to return.
    std::shared_ptr<VLMSendPRTViewController> openReport() {
        tap(*screen->sendPRTButton);
        loop().runFor(0.6s);
        return presentedRoot<VLMSendPRTViewController>(root);
    }
    std::vector<sim::Request> reports() {
        return sim().journal().matching("POST", "/api/feedback/crashReport");
    }
};

TEST_F(ProblemReportTest, SendsTheDescriptionAndTheLogArchiveInOrder) {
    ASSERT_TRUE(
        plat::writeFileAtomically(plat::Paths::logsDir() / "velmora-extra.log", "probe answered 204\n"));
    // The second round sends an empty description, which must still give all three parts. It also
    // runs with the first round's archive on disk.
    for (const std::string& description : {std::string("  首页一直转圈 "), std::string()}) {
        SCOPED_TRACE(description);
        sim().journal().clear();
        auto report = openReport();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->title(), plat::localized("send_problem_report"));
        EXPECT_EQ(report->inputTextView->placeholder,
                  plat::localized("send_program_performance_data_to_server"));
        report->inputTextView->setText(description);
        tap(*report->sendPRTButton);
        // The closing is awaited before the request, as the screen does not depend on the report's
        // outcome.
        waitAnimated([&] { return !root->presentedViewController(); });
        waitFor([&] { return reports().size() == 1; });
        auto parts = sim::multipartParts(reports()[0]);
        ASSERT_TRUE(parts);
        ASSERT_EQ(parts->size(), 3u);
        EXPECT_EQ((*parts)[0].name, "userDescription");
        EXPECT_EQ((*parts)[0].bytes, description);  // as typed, not trimmed
        EXPECT_EQ((*parts)[1].name, "deviceOs");
        EXPECT_EQ((*parts)[1].bytes, "iOS");
        EXPECT_EQ((*parts)[2].name, "file");
        EXPECT_EQ((*parts)[2].fileName, "prt.zip");
        EXPECT_EQ((*parts)[2].contentType, "application/zip");
        auto entries = plat::readZipArchive((*parts)[2].bytes);
        ASSERT_TRUE(entries);
        // Stays false both when the entry is missing and when its bytes differ. Other entries are
        // ignored, as the folder may hold more logs.
        bool found = false;
        for (const auto& entry : *entries)
            if (entry.name == "velmora-extra.log") found = entry.bytes == "probe answered 204\n";
        EXPECT_TRUE(found);
        // The archive stays, as do the logs.
        EXPECT_TRUE(std::filesystem::exists(plat::Paths::cachesDir() / "PRT" / "prt.zip"));
        EXPECT_TRUE(std::filesystem::exists(plat::Paths::logsDir() / "velmora-extra.log"));
    }
}

TEST_F(ProblemReportTest, WithoutAnArchiveTheScreenClosesAtOnceAndSaysNothing) {
    // A file where the archive's folder should be: the archive cannot be made.
    std::filesystem::remove_all(plat::Paths::cachesDir() / "PRT");
    ASSERT_TRUE(plat::writeFileAtomically(plat::Paths::cachesDir() / "PRT", "in the way"));
    auto report = openReport();
    ASSERT_TRUE(report);
    report->inputTextView->setText("登录失败");
    tap(*report->sendPRTButton);
    waitAnimated([&] { return !root->presentedViewController(); });
    EXPECT_TRUE(toasts().empty());
    // The report still goes out without its archive; only its arrival is checked here, not its
    // parts.
    waitFor([&] { return reports().size() == 1; });
}

TEST_F(ProblemReportTest, ARefusedReportIsLoggedAndTheScreenHasClosed) {
    sim().webService().serveError("POST", "api/feedback/crashReport", "服务维护中", 503);
    auto report = openReport();
    ASSERT_TRUE(report);
    tap(*report->sendPRTButton);
    waitAnimated([&] { return !root->presentedViewController(); });
    // The screen has already closed, so the log is where this test looks for the failure.
    waitFor([&] { return allLogText().find("sendPRT - failure") != std::string::npos; });
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(ProblemReportTest, CloseSendsNothing) {
    auto report = openReport();
    ASSERT_TRUE(report);
    report->inputTextView->setText("不发了");
    auto close = report->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->title, plat::localized("close"));
    // The action is called directly with the item itself as its sender.
    close->action(*close);
    waitAnimated([&] { return !root->presentedViewController(); });
    // An absent request cannot be waited for, so a late one gets half a second to appear.
    loop().runFor(0.5s);
    EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace vtest
