#include "ui/fm/VLMFMImages.h"

#include <map>

#include "platform/graphics/Image.h"
#include "platform/net/ImageLoader.h"
#include "platform/net/Url.h"

namespace {

// The address each view asked for last; an answer for an older one is dropped.
std::map<const plat::ImageView*, std::string>& requested() {
    static std::map<const plat::ImageView*, std::string> table;
    return table;
}

}  // namespace

void vlm_fmLoadImage(plat::ImageView& view, const std::optional<std::string>& address) {
    const std::string wanted = address.value_or("");
    auto& table = requested();
    auto known = table.find(&view);
    // The same address again (every second from the mini bar): the view already shows it or waits.
    if (known != table.end() && known->second == wanted && view.image()) return;
    table[&view] = wanted;
    view.setImage(plat::Image::namedIfPresent(kVLMFMPlaceholderImage));
    const auto url = address ? plat::Url::parse(*address) : std::nullopt;
    if (!url) return;
    std::weak_ptr<plat::View> weak = view.shared_from_this();
    const plat::ImageView* key = &view;
    plat::ImageLoader::shared().loadImage(
        *url, plat::ImageLoader::kNone, [weak, key, wanted](plat::ImagePtr image, const auto&, auto) {
            auto view = std::static_pointer_cast<plat::ImageView>(weak.lock());
            if (!view || !image) return;
            auto it = requested().find(key);
            if (it == requested().end() || it->second != wanted) return;
            view->setImage(image);
        });
}
