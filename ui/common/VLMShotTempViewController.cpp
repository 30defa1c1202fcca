/*
 * Shows a single still picture on each of two screens, one with a navigation bar and one without.
 * Both create the picture in viewDidLoad and size it in viewDidLayoutSubviews, which therefore
 * relies on the view having loaded.
 */
#include "ui/common/VLMShotTempViewController.h"

#include "platform/graphics/Screen.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"

namespace {

// The screen height of the smallest phones, which get a shorter picture.
constexpr double kSmallScreenHeight = 480;

// Aspect fill can make the picture larger than its frame, so clipping cuts off the overflow.
std::shared_ptr<plat::ImageView> pictureView(const std::string& name) {
    auto view = std::make_shared<plat::ImageView>(plat::Image::named(name));
    view->contentMode = plat::ContentMode::ScaleAspectFill;
    view->setClipsToBounds(true);
    return view;
}

}  // namespace

void VLMShotTempViewController::viewDidLoad() {
    imageView = pictureView("bg_shot_temp");
    view()->setBackgroundColor(paletteWhiteColor());
    view()->addSubview(imageView);
    // The base class adds the bar after the picture, which puts the bar on top.
    VLMViewController::viewDidLoad();
    setTitle(plat::localized("albums"));
    if (plat::Screen::bounds().height() == kSmallScreenHeight)
        imageView->setImage(plat::Image::named("bg_shot_temp_4s.jpg"));
}

void VLMShotTempViewController::viewDidLayoutSubviews() {
    VLMViewController::viewDidLayoutSubviews();
    const plat::Rect bounds = view()->bounds();
    // On a view of 320 by 480 the picture is 320 by 416, starting at y 64.
    imageView->setFrame({0, 64, bounds.width(), bounds.height() - 64});
}

void VLMTrafficTempViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    imageView = pictureView("bg_traffic_coming.jpg");
    view()->addSubview(imageView);
}

void VLMTrafficTempViewController::viewDidLayoutSubviews() {
    plat::ViewController::viewDidLayoutSubviews();
    imageView->setFrame(view()->bounds());
}
