/*
 * Loads pictures into image views that may be reused meanwhile, and makes the web page screens
 * that the district's lists open.
 */
#include "ui/portal/VLMDistrictViews.h"

#include "platform/core/WeakSelf.h"
#include "platform/net/ImageLoader.h"
#include "ui/common/VLMWebContentViewController.h"

void vlm_loadPicture(plat::ImageView& view, const std::optional<plat::Url>& url,
                     const VLMPictureGeneration& generation) {
    // Counted up before the address is checked, so a call without one also outdates a pending
    // load. If loads 1 and 2 overlap, picture 1 finds the counter at 2 and is dropped.
    const unsigned wanted = ++*generation;
    view.setImage(nullptr);
    if (!url) return;
    auto weakView = plat::weakSelf(&view);
    // Held weakly, so a pending load does not keep its owner's counter alive.
    std::weak_ptr<unsigned> weakGeneration = generation;
    plat::ImageLoader::shared().loadImage(
        *url, plat::ImageLoader::kNone,
        [weakView, weakGeneration, wanted](plat::ImagePtr image, const auto&, auto) {
            auto shown = weakView.lock();
            auto current = weakGeneration.lock();
            if (!shown || !current || !image || *current != wanted) return;
            shown->setImage(image);
        });
}

std::shared_ptr<VLMWebContentViewController> vlm_districtWebPage(const std::optional<std::string>& title,
                                                                 const std::optional<std::string>& address) {
    auto web = VLMWebContentViewController::init();
    if (title) web->setTitle(*title);
    // An address that is absent or does not parse still gives a screen, with nothing opened in it.
    if (auto url = address ? plat::Url::parse(*address) : std::nullopt) web->openURL(*url);
    return web;
}
