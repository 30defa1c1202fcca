#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/system/Location.h"
#include "platform/ui/MapView.h"

namespace plat {
class ActivityIndicatorView;
class Button;
class Control;
class GestureRecognizer;
class SegmentedControl;
class TapGestureRecognizer;
}  // namespace plat

class VLMViewController;

// What the screens share that switch between a map page and a list page in their navigation bar (the
// hotspot finder, the river screen): the two-segment title view, one child page at a time under the
// bar, a centred activity indicator, and the map page's map with its locate button.

using VLMControlAction = std::function<void(plat::Control& sender)>;

// Segments `first` and `second` (the first selected) as `screen`'s title view, 240 x 30 points, white,
// the selected title in the bar's colour; each change runs `changed` while `owner` exists.
std::shared_ptr<plat::SegmentedControl> vlm_makeSegmentTitleView(VLMViewController& screen,
                                                                 const std::string& first,
                                                                 const std::string& second,
                                                                 VLMControlAction changed,
                                                                 std::weak_ptr<const void> owner);
// `page` as the screen's child, its view filling the screen under the screen's own bar.
void vlm_showChildPage(VLMViewController& screen, const std::shared_ptr<plat::ViewController>& page);
// The first child page taken off (its owner keeps it), then `page` shown in its place.
void vlm_replaceChildPage(VLMViewController& screen, const std::shared_ptr<plat::ViewController>& page);

// A large indicator in black, centred in `view` and spinning, kept in `slot`; nothing while one is there.
void vlm_startIndicator(plat::View& view, std::shared_ptr<plat::ActivityIndicatorView>& slot);
// Stops and removes the indicator in `slot`, which is emptied.
void vlm_stopIndicator(std::shared_ptr<plat::ActivityIndicatorView>& slot);

// The city's map centre from the build settings ("cityMapCenter": [lat, lon]), Kessmont's centre when
// they give none or an invalid one.
plat::LocationCoordinate vlm_cityMapCenter();
// A marker view that grows in with a small bounce.
void vlm_addBounceAnimation(plat::View& view);

// A map filling `parent` and resizing with it, centred on `centre` (and at `zoomLevel` when one is
// given), showing and following the user with its scale and compass, told to `delegate`.
std::shared_ptr<plat::MapView> vlm_makeUserMap(plat::View& parent, plat::LocationCoordinate centre,
                                               std::optional<double> zoomLevel,
                                               std::weak_ptr<plat::MapViewDelegate> delegate);
// A tap recogniser on the map that leaves the markers' taps to the map: `action` runs while `owner`
// exists.
std::shared_ptr<plat::TapGestureRecognizer> vlm_addMapTapRecognizer(
    plat::MapView& map, std::function<void(plat::GestureRecognizer&)> action,
    std::weak_ptr<const void> owner);
// The button in the map's lower left corner that follows the user again: `pressed` runs while `owner`
// exists.
std::shared_ptr<plat::Button> vlm_addLocateButton(plat::MapView& map, VLMControlAction pressed,
                                                  std::weak_ptr<const void> owner);
// The locate button's image for a tracking mode: "location_no" while not following.
void vlm_showTrackingMode(plat::Button& button, plat::UserTrackingMode mode);
