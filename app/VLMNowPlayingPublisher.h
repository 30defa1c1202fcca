#pragma once

#include <optional>
#include <string>

#include "platform/core/Observation.h"

// Shows the radio player's now-playing information on the desktop's media player and lets the desktop's
// controls reach the application delegate. Main loop only.
class VLMNowPlayingPublisher {
public:
    static VLMNowPlayingPublisher& sharedInstance();

    // Publishes on the session bus when there is one and follows the player from then on.
    void start();

    VLMNowPlayingPublisher() = default;  // use sharedInstance()

private:
    void scheduleRefresh();
    void refresh();

    plat::Subscription playingChanges_, timeChanges_;
    bool refreshPending_ = false;
    // The episode the now-playing information was made for.
    std::optional<std::string> trackId_, cover_;
};
