#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/net/Url.h"
#include "platform/ui/ImageView.h"

class VLMWebContentViewController;

// What the district's screens share.

// Which load of a view's picture counts; its owner keeps one per image view.
using VLMPictureGeneration = std::shared_ptr<unsigned>;
inline VLMPictureGeneration vlm_pictureGeneration() {
    return std::make_shared<unsigned>(0);
}

// Clears `view`, then shows the picture at `url` through the image loader; no address leaves it
// empty. Each call moves `generation` on, so that a picture still arriving for an earlier call is
// dropped (a reused row never shows the previous row's picture).
void vlm_loadPicture(plat::ImageView& view, const std::optional<plat::Url>& url,
                     const VLMPictureGeneration& generation);

// The in-app web page screen titled `title` (none when nothing), opening `address` when it is one.
std::shared_ptr<VLMWebContentViewController> vlm_districtWebPage(const std::optional<std::string>& title,
                                                                 const std::optional<std::string>& address);
