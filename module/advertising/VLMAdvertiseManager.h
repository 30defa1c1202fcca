#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/advertising/VLMAdvertise.h"
#include "platform/core/Callback.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"

// One advertisement ready to show.
struct VLMAdvertiseEntity {
    std::optional<std::string> displayUrl;
    plat::ImagePtr image;
    std::optional<std::vector<std::string>> displayTrackUrls;
    std::optional<std::string> clickUrl;
    std::optional<std::vector<std::string>> clickTrackUrls;
};
using VLMAdvertiseEntityPtr = std::shared_ptr<VLMAdvertiseEntity>;

// Resolves one splash advertisement: the operator's list, the outside network of its first entry
// when it has one, then the picture; at most one answer, within kTimeout of the request. Also sends an
// advertisement's tracking requests. One manager per fetch, held in a shared_ptr; main loop only.
class VLMAdvertiseManager : public std::enable_shared_from_this<VLMAdvertiseManager> {
public:
    using Callback = plat::OnceCallback<void(VLMAdvertiseEntityPtr entity)>;
    using ImageCallback = std::function<void(plat::ImagePtr image)>;
    static constexpr double kTimeout = 10.0;

    static std::shared_ptr<VLMAdvertiseManager> create() { return std::make_shared<VLMAdvertiseManager>(); }

    // The callback runs exactly once, on the main loop: the entity, or null when there is none or the
    // time ran out.
    void getAd(Callback callback);
    void performCallbackWithEntity(VLMAdvertiseEntityPtr entity);
    // Only the first completion of the loader counts.
    void getImageFromURL(const std::optional<std::string>& address, ImageCallback callback);
    // One GET per non-empty http(s) address of the display or click tracking list.
    void showAd(const VLMAdvertiseEntity& entity);
    void clickAd(const VLMAdvertiseEntity& entity);
    void timeUpHandler();

    bool timedup = false;
    Callback callback;

    // Whether the fetch has answered (with an entity, nil, or by its time-out).
    bool finished() const { return finished_; }

private:
    void resolve(const VLMAdvertise& ad, VLMAdvertiseEntityPtr entity);
    void loadImage(VLMAdvertiseEntityPtr entity);
    static void track(const std::optional<std::vector<std::string>>& urls, const char* kind);

    plat::TimerHandle timeUp_;
    bool finished_ = false;
};
