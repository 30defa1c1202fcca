#pragma once

#include <memory>

#include "platform/core/Observation.h"

namespace plat {
class ViewController;
}

// Invites the user to rate the hotspot they used last: while started, every activation of the
// application asks the evaluation getter whether a survey is due, and each time it is, a survey (made by
// the screen layer through the authentication coordinator) is laid over the screen in front; the
// getter's quiet time after a survey keeps the next one away. Main loop only.
class VLMEvaluationDetector : public std::enable_shared_from_this<VLMEvaluationDetector> {
public:
    static VLMEvaluationDetector& sharedInstance();

    // Observes the application's activations (once, however often it is called).
    void startMonitoring();
    void stopMonitoring();
    void applicationDidBecomeActive();
    // Lays a new survey over the front controller, whether or not an earlier one still shows.
    void presentEvaluationView();
    // The view controller in front: of the key window (or, when that is no normal-level window, of the
    // first normal-level one) the controller of its first subview, else its root view controller.
    std::shared_ptr<plat::ViewController> getCurrentVC() const;

    VLMEvaluationDetector();  // use sharedInstance()
    ~VLMEvaluationDetector();
    VLMEvaluationDetector(const VLMEvaluationDetector&) = delete;
    VLMEvaluationDetector& operator=(const VLMEvaluationDetector&) = delete;

private:
    plat::Subscription becameActive_;
};
