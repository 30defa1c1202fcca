/*
 * Builds the title control, child pages, indicator and map controls for screens that switch
 * between pages. The functions keep no state of their own: the indicator lives in the caller's
 * slot, and the current page is the first entry in the screen's child list. Replacing a page takes
 * that first child off and then goes through the same path as showing one. Callbacks are
 * registered together with a weak owner, so these helpers do not keep the screen alive.
 */
#include "ui/common/VLMMapListPages.h"

#include "platform/core/BuildSettings.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Layer.h"
#include "platform/ui/SegmentedControl.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewController.h"

std::shared_ptr<plat::SegmentedControl> vlm_makeSegmentTitleView(VLMViewController& screen,
                                                                 const std::string& first,
                                                                 const std::string& second,
                                                                 VLMControlAction changed,
                                                                 std::weak_ptr<const void> owner) {
    auto control = std::make_shared<plat::SegmentedControl>(std::vector<std::string>{first, second});
    // Set before the action is attached, so this initial choice cannot reach `changed`.
    control->setSelectedSegmentIndex(0);
    control->tint = paletteWhiteColor();
    // The selected segment is filled white: its title takes the bar's colour.
    plat::TextAttributes selected;
    selected.foregroundColor = paletteThemeRedColor();
    control->setTitleTextAttributes(selected, plat::ControlStateSelected);
    control->setFrame({0, 0, 240, 30});
    control->addTarget(std::move(changed), plat::ControlEventValueChanged, std::move(owner));
    // A screen without its own bar still gets the control back and can place it itself.
    if (screen.customNavigationBar()) screen.customNavigationBar()->setTitleView(control);
    return control;
}

void vlm_showChildPage(VLMViewController& screen, const std::shared_ptr<plat::ViewController>& page) {
    // The page becomes a child before its view is inserted, and is told that the move is complete
    // only after that.
    screen.addChildViewController(page);
    auto pageView = page->view();
    // Bounds, not frame, since the page's view is placed in the coordinates of the screen's view;
    // the mask then follows later size changes.
    pageView->setFrame(screen.view()->bounds());
    pageView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    // Under the screen's own navigation bar, which stays on top.
    if (screen.customNavigationBar())
        screen.view()->insertSubviewBelow(pageView, screen.customNavigationBar());
    else
        screen.view()->addSubview(pageView);
    page->didMoveToParentViewController(&screen);
}

void vlm_replaceChildPage(VLMViewController& screen, const std::shared_ptr<plat::ViewController>& page) {
    // With no new page, the current one stays in place.
    if (!page) return;
    if (!screen.childViewControllers().empty()) {
        // A copy of the pointer, so the page outlives its removal from the child list in the lines
        // below.
        const auto current = screen.childViewControllers().front();
        // Removal mirrors showing: the page is told first, then its view goes, then the parent
        // link.
        current->willMoveToParentViewController(nullptr);
        current->view()->removeFromSuperview();
        current->removeFromParentViewController();
    }
    vlm_showChildPage(screen, page);
}

void vlm_startIndicator(plat::View& view, std::shared_ptr<plat::ActivityIndicatorView>& slot) {
    // The filled slot marks a running indicator, so repeated starts do not stack several of them.
    if (slot) return;
    slot = std::make_shared<plat::ActivityIndicatorView>(plat::ActivityIndicatorView::Style::WhiteLarge);
    slot->color = paletteBlackColor();
    slot->sizeToFit();
    const plat::Rect frame = view.frame();
    // The centre is in the view's own coordinates, so only the frame's size counts: a 320 by 480
    // view gives (160, 240) wherever it lies.
    slot->setCenter({frame.width() / 2, frame.height() / 2});
    view.addSubview(slot);
    slot->startAnimating();
}

void vlm_stopIndicator(std::shared_ptr<plat::ActivityIndicatorView>& slot) {
    if (!slot) return;
    slot->stopAnimating();
    slot->removeFromSuperview();
    // An empty slot lets the next start create a new indicator, and makes a second stop harmless.
    slot.reset();
}

std::shared_ptr<plat::MapView> vlm_makeUserMap(plat::View& parent, plat::LocationCoordinate centre,
                                               std::optional<double> zoomLevel,
                                               std::weak_ptr<plat::MapViewDelegate> delegate) {
    auto map = std::make_shared<plat::MapView>(parent.bounds());
    map->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    // Without a zoom level the map keeps its own default.
    if (zoomLevel) map->setZoomLevel(*zoomLevel);
    map->setCenterCoordinate(centre);
    map->delegate = std::move(delegate);
    map->setShowsUserLocation(true);
    // Following starts at once, which is why the locate button also begins with the following
    // image.
    map->setUserTrackingMode(plat::UserTrackingMode::Follow);
    map->showsScale = true;
    map->showsCompass = true;
    parent.addSubview(map);
    return map;
}

std::shared_ptr<plat::TapGestureRecognizer> vlm_addMapTapRecognizer(
    plat::MapView& map, std::function<void(plat::GestureRecognizer&)> action,
    std::weak_ptr<const void> owner) {
    auto recognizer = plat::TapGestureRecognizer::make(std::move(action), std::move(owner));
    // The map's own marker taps still get their touches.
    recognizer->cancelsTouchesInView = false;
    map.addGestureRecognizer(recognizer);
    return recognizer;
}

std::shared_ptr<plat::Button> vlm_addLocateButton(plat::MapView& map, VLMControlAction pressed,
                                                  std::weak_ptr<const void> owner) {
    auto button = plat::Button::make(plat::ButtonType::Custom);
    // The top edge lies 60 points above the map's bottom, so a 600 point high map puts the button
    // at y 540 with 20 points below it.
    button->setFrame({10, map.bounds().height() - 60, 40, 40});
    // The flexible right and top margins keep the distances to the left and bottom edges when the
    // map resizes.
    button->autoresizingMask = plat::FlexibleRightMargin | plat::FlexibleTopMargin;
    button->addTarget(std::move(pressed), plat::ControlEventTouchUpInside, std::move(owner));
    // Matches the mode set in vlm_makeUserMap(); the caller updates the image when the mode
    // changes later.
    vlm_showTrackingMode(*button, plat::UserTrackingMode::Follow);
    map.addSubview(button);
    return button;
}

void vlm_showTrackingMode(plat::Button& button, plat::UserTrackingMode mode) {
    // Any mode other than None counts as following.
    button.setImage(plat::Image::named(mode != plat::UserTrackingMode::None ? "location_yes" : "location_no"),
                    plat::ControlStateNormal);
}

namespace {
// Kessmont's centre, when the settings give none.
constexpr plat::LocationCoordinate kDefaultCityCenter{27.2304, 131.4737};
}  // namespace

plat::LocationCoordinate vlm_cityMapCenter() {
    const plat::Json& centre = plat::BuildSettings::shared().value("cityMapCenter");
    // The type and size tests come first, so the two elements are read only from an array that has
    // them; a wrong shape or a non-number gives the default.
    if (!centre.is_array() || centre.size() != 2 || !centre[0].is_number() || !centre[1].is_number())
        return kDefaultCityCenter;
    // Latitude comes first, then longitude; a pair swapped in the settings is caught only if it
    // falls outside the valid range.
    const plat::LocationCoordinate c{centre[0].get<double>(), centre[1].get<double>()};
    return plat::isValidCoordinate(c) ? c : kDefaultCityCenter;
}

void vlm_addBounceAnimation(plat::View& view) {
    auto bounce = plat::KeyframeAnimation::withKeyPath("transform.scale");
    // Grows from a twentieth of the size past full size to 1.1, dips to 0.9 and ends at 1.0, so
    // the marker finishes unscaled.
    bounce->values = {0.05, 1.1, 0.9, 1.0};
    bounce->duration = 0.6;
    bounce->timingFunctions.assign(4, plat::TimingFunction::easeInEaseOut());
    bounce->removedOnCompletion = false;
    view.layer()->addAnimation(bounce, "bounce");
}
