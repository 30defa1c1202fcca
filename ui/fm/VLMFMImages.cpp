#include "ui/fm/VLMFMImages.h"

#include <map>
#include <memory>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/net/ImageLoader.h"
#include "platform/net/Url.h"

namespace {

// The address each view asked for last; an answer for an older one is dropped. Views are known by
// their owner, not their address, so a new view where a destroyed one lay is a stranger here.
using ViewKey = std::weak_ptr<const plat::View>;
using Requests = std::map<ViewKey, std::string, std::owner_less<ViewKey>>;

Requests& requested() {
    static Requests table;
    return table;
}

}  // namespace

void vlm_fmLoadImage(plat::ImageView& view, const std::optional<std::string>& address) {
    const std::string wanted = address.value_or("");
    auto& table = requested();
    std::erase_if(table, [](const auto& entry) { return entry.first.expired(); });
    const ViewKey key = std::shared_ptr<const plat::View>(view.shared_from_this());
    auto known = table.find(key);
    // The same address again (every second from the mini bar): the view already shows it or waits.
    if (known != table.end() && known->second == wanted && view.image()) return;
    table[key] = wanted;
    view.setImage(plat::Image::namedIfPresent(kVLMFMPlaceholderImage));
    const auto url = address ? plat::Url::parse(*address) : std::nullopt;
    if (!url) return;
    plat::ImageLoader::shared().loadImage(
        *url, plat::ImageLoader::kNone,
        [key, wanted, weak = plat::weakSelf(&view)](plat::ImagePtr image, const auto&, auto) {
            auto view = weak.lock();
            if (!view || !image) return;
            auto it = requested().find(key);
            if (it == requested().end() || it->second != wanted) return;
            view->setImage(image);
        });
}
