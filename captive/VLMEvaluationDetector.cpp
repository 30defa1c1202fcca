/*
 * Turns activations of the application into survey screens. The notification handler sends a query
 * through VLMEvaluationDataGetter, and its callback leads to presentEvaluationView, which gets a
 * controller from the authentication coordinator and attaches it to the one getCurrentVC finds.
 * Nothing happens before startMonitoring has run, and stopMonitoring ends only the observation: a
 * query already sent can still bring up a survey.
 */
#include "captive/VLMEvaluationDetector.h"

#include "captive/VLMAuthenticationCoordinator.h"
#include "module/evaluation/VLMEvaluationDataGetter.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "platform/system/Application.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// Process-wide, for the log lines only.
long queryCount = 0;
// Counts callbacks that ask for a survey, including those where no screen could then be shown.
long surveyCount = 0;

}  // namespace

VLMEvaluationDetector& VLMEvaluationDetector::sharedInstance() {
    // The centre is made first so that it outlives the detector on reset.
    plat::NotificationCenter::defaultCenter();
    return plat::sharedInstance<VLMEvaluationDetector>();
}

VLMEvaluationDetector::VLMEvaluationDetector() = default;

VLMEvaluationDetector::~VLMEvaluationDetector() = default;

void VLMEvaluationDetector::startMonitoring() {
    ASSERT_MAIN_THREAD();
    // The handler captures a plain this, which holds because the subscription is a member and goes
    // away with the detector. A repeated call replaces the earlier subscription.
    becameActive_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::kApplicationDidBecomeActiveNotification,
        [this](const plat::Notification&) { applicationDidBecomeActive(); });
}

void VLMEvaluationDetector::stopMonitoring() {
    ASSERT_MAIN_THREAD();
    becameActive_.reset();
}

void VLMEvaluationDetector::applicationDidBecomeActive() {
    ASSERT_MAIN_THREAD();
    ++queryCount;
    LOG_INFO("-[VLMEvaluationDetector applicationDidBecomeActive] - query server for evaluation {} time",
             queryCount);
    // The answer may come after the detector is gone. The weak pointer lets it go meanwhile, and
    // the locked one keeps it alive while the survey is laid out.
    VLMEvaluationDataGetter::sharedInstance().queryServer([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        ++surveyCount;
        LOG_INFO("-[VLMEvaluationDetector applicationDidBecomeActive] - success, begin evaluation {} time",
                 surveyCount);
        self->presentEvaluationView();
    });
}

void VLMEvaluationDetector::presentEvaluationView() {
    ASSERT_MAIN_THREAD();
    auto survey = VLMAuthenticationCoordinator::sharedInstance().makeSpotEvaluationViewController();
    if (!survey) {
        LOG_WARN("-[VLMEvaluationDetector presentEvaluationView] - no survey screen");
        return;
    }
    auto front = getCurrentVC();
    if (!front) return;
    auto frontView = front->view();
    // The survey takes the front view's frame once, here; this code does not adjust it later.
    survey->view()->setFrame(frontView->frame());
    front->addChildViewController(survey);
    frontView->addSubview(survey->view());
}

std::shared_ptr<plat::ViewController> VLMEvaluationDetector::getCurrentVC() const {
    ASSERT_MAIN_THREAD();
    auto& application = plat::Application::sharedApplication();
    auto window = application.keyWindow();
    // A key window above or below the normal level, such as one for an alert, is passed over for
    // the first normal one. If no window has that level, the key window stays chosen.
    if (window && window->windowLevel != plat::Window::kLevelNormal) {
        for (const auto& candidate : application.windows()) {
            if (candidate->windowLevel == plat::Window::kLevelNormal) {
                window = candidate;
                break;
            }
        }
    }
    if (!window) return nullptr;
    const auto& subviews = window->subviews();
    // A first subview without a controller falls through to the root view controller, which may
    // itself be null, so callers must check the result.
    if (!subviews.empty())
        if (auto controller = subviews.front()->viewController()) return controller;
    return window->rootViewController();
}
